// The factory under allocation failure: every failing allocation while the object is built gives
// E_OUTOFMEMORY and its log message, leaks nothing, and leaves the out-pointer alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "component/IZEBXml.h"
#include "platform/TZLog.h"

namespace {

// Counts allocations down while armed; the one that reaches zero fails, and later ones succeed.
long gAllocationsLeft = -1;

// With gAllocationsLeft at 2, two calls succeed and take it to 0, and the third throws. At -1
// neither test on the counter applies, so unarmed code just gets malloc.
void* Allocate(std::size_t size) {
    if (gAllocationsLeft == 0) {
        // Disarming before the throw lets the failure path allocate again, as the sink does when
        // it copies the message.
        gAllocationsLeft = -1;
        throw std::bad_alloc();
    }
    if (gAllocationsLeft > 0) --gAllocationsLeft;
    // malloc(0) may return null, which would look like exhausted memory, so a zero size asks for
    // one byte.
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}

namespace {

struct CapturedLog {
    std::vector<std::u16string> messages;
    static void Sink(const ZChar* message, void* context) {
        static_cast<CapturedLog*>(context)->messages.emplace_back(message);
    }
};

TEST(FactoryOutOfMemory, EveryFailingAllocationIsReported) {
    int failures = 0;
    for (long allowed = 0;; ++allowed) {
        CapturedLog log;
        log.messages.reserve(4);
        TZ_SetLogSink(&CapturedLog::Sink, &log);
        // A non-null marker that is never dereferenced on failure; finding it unchanged proves the
        // factory did not write there, not even a null.
        IZEBXml* object = reinterpret_cast<IZEBXml*>(0x1);
        gAllocationsLeft = allowed;
        const HRESULT result = CreateZEBXml(&object);
        // On success the counter may still be armed, perhaps at 0, and the next allocation made by
        // the test itself would then throw.
        gAllocationsLeft = -1;
        // The sink holds the address of this pass's log, so it is detached before log goes out of
        // scope.
        TZ_SetLogSink(nullptr, nullptr);
        if (result == S_OK) {
            EXPECT_TRUE(log.messages.empty());
            EXPECT_EQ(object->Release(), 0u);
            break;
        }
        ++failures;
        SCOPED_TRACE("allocations allowed: " + std::to_string(allowed));
        EXPECT_EQ(result, static_cast<HRESULT>(0x8007000E));
        EXPECT_EQ(object, reinterpret_cast<IZEBXml*>(0x1));
        ASSERT_EQ(log.messages.size(), 1u);
        EXPECT_EQ(log.messages[0], ZString(ZEB_T("[ZEBXml]-ZEBXml Create Instance Failed! Out Of Memory!")));
        // Bounds the search: a factory that fails every time would otherwise keep the loop running
        // for ever.
        ASSERT_LT(allowed, 100) << "construction never succeeds";
    }
    EXPECT_GE(failures, 2) << "the object and its document both allocate";
}

}  // namespace
