// The component object as a host meets it: the factory, reference counting, QueryInterface, the slot
// table by number, and the library's exports.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/HostLibrary.h"

namespace {

// Keeps a copy of each message, so nothing depends on how long the sink's pointer stays valid.
// Sink is static to fit a plain function pointer; the context carries the CapturedLog.
struct CapturedLog {
    std::vector<ZString> messages;
    static void Sink(const ZChar* message, void* context) {
        static_cast<CapturedLog*>(context)->messages.emplace_back(message);
    }
};

class ComponentObject : public testing::Test {
  protected:
    void SetUp() override {
        create_ = host::Factory();
        // A fatal failure in SetUp skips the test body, so no test calls a null factory.
        ASSERT_NE(create_, nullptr) << "cannot load " << host::LibraryPath() << ": "
                                    << host::loader::LastError();
    }
    // Hands the caller the one reference the object starts with; the caller must release it. A
    // failed creation can leave null, so tests assert the pointer before use.
    IZEBXml* Create() {
        IZEBXml* object = nullptr;
        EXPECT_EQ(create_(&object), S_OK);
        return object;
    }
    CreateZEBXmlFunction create_ = nullptr;
};

TEST_F(ComponentObject, FactoryRefusesNullOutPointerWithoutLogging) {
    host::SetLogSinkFunction capture = host::LogCapture();
    ASSERT_NE(capture, nullptr);
    CapturedLog log;
    capture(&CapturedLog::Sink, &log);
    EXPECT_EQ(create_(nullptr), static_cast<HRESULT>(0x80004003));
    // The sink is removed before log goes out of scope, or a later message would be written into a
    // dead local.
    capture(nullptr, nullptr);
    EXPECT_TRUE(log.messages.empty());
}

TEST_F(ComponentObject, FreshObjectHasOneReference) {
    IZEBXml* object = Create();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(object->Release(), 0u);  // destroyed
}

TEST_F(ComponentObject, QueryInterfaceAnswers) {
    IZEBXml* object = Create();
    ASSERT_NE(object, nullptr);

    EXPECT_EQ(object->QueryInterface(IID_IZEBXml, nullptr), 1);  // S_FALSE, not E_POINTER
    EXPECT_EQ(object->AddRef(), 2u) << "a null out-pointer must not change the count";
    object->Release();

    const IID unknownIid = {0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
    // A recognisable value shows that a refused query (E_NOINTERFACE) does not write to the
    // out-pointer, not even null.
    void* untouched = reinterpret_cast<void*>(0x5A5A);
    EXPECT_EQ(object->QueryInterface(unknownIid, &untouched), static_cast<HRESULT>(0x80004002));
    EXPECT_EQ(untouched, reinterpret_cast<void*>(0x5A5A));

    // This is the identifier of IUnknown. Both answers must be the object's own address, and each
    // adds a reference: the count goes from 1 to 3, hence the releases to 2, 1 and 0.
    const IID iidUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    void* asUnknown = nullptr;
    void* asZebXml = nullptr;
    EXPECT_EQ(object->QueryInterface(iidUnknown, &asUnknown), S_OK);
    EXPECT_EQ(object->QueryInterface(IID_IZEBXml, &asZebXml), S_OK);
    EXPECT_EQ(asUnknown, static_cast<void*>(object));
    EXPECT_EQ(asZebXml, static_cast<void*>(object));
    EXPECT_EQ(object->Release(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(object->Release(), 0u);
}

TEST_F(ComponentObject, ReferenceCountIsAtomic) {
    IZEBXml* object = Create();
    ASSERT_NE(object, nullptr);
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // At each moment a thread has added at least as often as it has released, so the count
        // stays at 1 or more and the object lives through the run. A lost update would leave
        // another count than 1 after the join, and the next AddRef would not return 2.
        threads.emplace_back([object] {
            for (int i = 0; i < kRounds; ++i)
                object->AddRef();
            for (int i = 0; i < kRounds; ++i)
                object->Release();
            for (int i = 0; i < kRounds; ++i) {
                object->AddRef();
                object->Release();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(object->Release(), 0u);
}

// Calls slots through raw vtable entries by number, as a host of another compiler would.
TEST_F(ComponentObject, SlotsAreVtableEntriesByNumber) {
    IZEBXml* object = Create();
    ASSERT_NE(object, nullptr);
    // The object's first word points to the table; its entries are called as plain functions with
    // the object as first argument.
    void** vtable = *reinterpret_cast<void***>(object);

    typedef HRESULT(ZEB_STDCALL * QueryInterfaceSlot)(IZEBXml*, const IID&, void**);
    typedef ULONG(ZEB_STDCALL * CountSlot)(IZEBXml*);
    typedef const ZString&(ZEB_STDCALL * GetXmlStringSlot)(IZEBXml*);
    typedef void(ZEB_STDCALL * SetUserValueSlot)(IZEBXml*, uint64_t);
    typedef uint64_t(ZEB_STDCALL * GetUserValueSlot)(IZEBXml*);

    void* out = nullptr;
    EXPECT_EQ(reinterpret_cast<QueryInterfaceSlot>(vtable[0])(object, IID_IZEBXml, &out), S_OK);
    EXPECT_EQ(out, static_cast<void*>(object));
    // Creation and the query above make two references, so AddRef gives 3.
    EXPECT_EQ(reinterpret_cast<CountSlot>(vtable[1])(object), 3u);
    EXPECT_EQ(reinterpret_cast<CountSlot>(vtable[2])(object), 2u);
    EXPECT_EQ(reinterpret_cast<CountSlot>(vtable[2])(object), 1u);

    // Equal addresses show that slot 7 returns the object's own string and not a copy.
    EXPECT_EQ(&reinterpret_cast<GetXmlStringSlot>(vtable[7])(object), &object->GetXmlString());
    reinterpret_cast<SetUserValueSlot>(vtable[42])(object, 0x0123456789ABCDEFull);
    EXPECT_EQ(reinterpret_cast<GetUserValueSlot>(vtable[43])(object), 0x0123456789ABCDEFull);
    EXPECT_EQ(object->GetUserValue(), 0x0123456789ABCDEFull);
    object->Release();
}

TEST_F(ComponentObject, ObjectsShareNothing) {
    IZEBXml* first = Create();
    IZEBXml* second = Create();
    ASSERT_TRUE(first != nullptr && second != nullptr);
    // Both values are set before either is read, so shared storage would make the first object
    // answer 2.
    first->SetUserValue(1);
    second->SetUserValue(2);
    EXPECT_EQ(first->GetUserValue(), 1u);
    EXPECT_EQ(second->GetUserValue(), 2u);
    EXPECT_NE(&first->GetXmlString(), &second->GetXmlString());
    first->Release();
    second->Release();
}

// The export table names exactly one symbol of ours.
TEST(LibraryExports, OnlyTheFactory) {
    ASSERT_NE(host::LibraryHandle(), nullptr);
    std::set<std::string> exported;
    ASSERT_TRUE(host::loader::ExportedNames(host::LibraryPath(), exported))
        << "cannot read the exports of " << host::LibraryPath();
    // Compared as a whole set, so one export too many fails just as a missing factory does.
    EXPECT_EQ(exported, std::set<std::string>{"CreateZEBXml"});
}

}  // namespace
