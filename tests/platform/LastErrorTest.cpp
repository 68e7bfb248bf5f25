// The last-error seam: codes round trip per thread and every code the file seam uses has a message.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/LastError.h"

namespace zeb {
namespace {

TEST(LastError, CodeRoundTrips) {
    const uint32_t codes[] = {0, 1, kErrorFileNotFound, kErrorAccessDenied, 12345, 0x7FFFFFFF, 0xFFFFFFFF};
    for (const uint32_t code : codes) {
        SetLastErrorCode(code);
        EXPECT_EQ(LastErrorCode(), code);
    }
}

// Each thread sets its code and reads it back after the other one has set its own. The two meet through
// atomics alone: starting and joining a thread may itself change the last error.
TEST(LastError, CodeIsPerThread) {
    std::atomic<int> step{0};
    uint32_t seenThere = 0;
    std::thread other([&] {
        SetLastErrorCode(kErrorAccessDenied);
        step.store(1);
        while (step.load() != 2) {
        }
        seenThere = LastErrorCode();
    });
    while (step.load() != 1) {
    }
    SetLastErrorCode(kErrorFileNotFound);
    step.store(2);
    const uint32_t seenHere = LastErrorCode();
    other.join();
    EXPECT_EQ(seenHere, kErrorFileNotFound);
    EXPECT_EQ(seenThere, kErrorAccessDenied);
}

TEST(LastError, KnownCodesHaveShortMessages) {
    const uint32_t codes[] = {kErrorFileNotFound, kErrorAccessDenied, kErrorInvalidArgument, kErrorReadFault,
                              kErrorWriteFault};
    for (const uint32_t code : codes) {
        SCOPED_TRACE(code);
        const ZString message = LastErrorMessage(code);
        EXPECT_FALSE(message.empty());
        EXPECT_LE(message.size(), 99u);
        EXPECT_EQ(message.find(ZChar(0)), ZString::npos);
        EXPECT_EQ(LastErrorMessage(code), message);
    }
    EXPECT_NE(LastErrorMessage(kErrorFileNotFound), LastErrorMessage(kErrorAccessDenied));
}

TEST(LastError, UnknownCodesStayWithinTheBuffer) {
    for (const uint32_t code : {0x7FFFABCDu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(code);
        EXPECT_LE(LastErrorMessage(code).size(), 99u);
    }
}

TEST(LastError, MessageLeavesTheCodeAlone) {
    for (const uint32_t asked : {kErrorFileNotFound, 0x7FFFABCDu}) {
        SetLastErrorCode(kErrorAccessDenied);
        LastErrorMessage(asked);
        EXPECT_EQ(LastErrorCode(), kErrorAccessDenied);
    }
}

}  // namespace
}  // namespace zeb
