// The factory under allocation failure: every failing allocation while the object is built gives
// E_OUTOFMEMORY and its log message, leaks nothing, and leaves the out-pointer alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "component/IZEBXml.h"
#include "platform/TZLog.h"
#include "tests/component/CountdownAllocator.h"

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
        IZEBXml* object = reinterpret_cast<IZEBXml*>(0x1);
        zeb::test::FailAllocation(allowed);
        const HRESULT result = CreateZEBXml(&object);
        zeb::test::DisarmAllocations();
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
        ASSERT_LT(allowed, 100) << "construction never succeeds";
    }
    EXPECT_GE(failures, 2) << "the object and its document both allocate";
}

// With the heap full, the failure path itself cannot allocate: the log message is formatted by the
// logging library, which then runs out of memory too, whether it writes to standard error or to a sink
// that stores the message. Nothing may reach the host but E_OUTOFMEMORY.
TEST(FactoryOutOfMemory, AFullHeapGivesOutOfMemoryAndNoException) {
    for (const bool sink : {false, true}) {
        for (long allowed = 0;; ++allowed) {
            SCOPED_TRACE(std::string(sink ? "sink" : "standard error") +
                         ", allocations allowed: " + std::to_string(allowed));
            CapturedLog log;
            if (sink) TZ_SetLogSink(&CapturedLog::Sink, &log);
            IZEBXml* object = nullptr;
            HRESULT result = 0;
            zeb::test::FailAllocationsFrom(allowed);
            try {
                result = CreateZEBXml(&object);
            } catch (...) {
                zeb::test::DisarmAllocations();
                TZ_SetLogSink(nullptr, nullptr);
                FAIL() << "an exception left the factory";
            }
            zeb::test::DisarmAllocations();
            TZ_SetLogSink(nullptr, nullptr);
            if (result == S_OK) {
                EXPECT_EQ(object->Release(), 0u);
                break;
            }
            EXPECT_EQ(result, static_cast<HRESULT>(0x8007000E));
            EXPECT_EQ(object, nullptr);
            ASSERT_LT(allowed, 100) << "construction never succeeds";
        }
    }
}

}  // namespace
