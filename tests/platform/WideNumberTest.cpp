// wcstol-style number reading from UTF-16, checked against the C runtime.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cwchar>
#include <string>

#include "platform/WideNumber.h"

namespace zeb {
namespace {

// Runs tables of number texts through ParseWideLong and WideToLong. ParseWideLong is held both to
// written values and to the C runtime's wcstol, including the errno it leaves. WideToLong has a
// fixed 32-bit range, so its table carries the expected values and range errors itself. Both
// report overflow through errno, which the tests clear before the calls whose error state they
// check.
struct NumberCase {
    const ZChar* text;
    int base;
    long expected;
};

// The runtime's own wcstol over the same (ASCII) text, as the oracle.
long RuntimeWcstol(const ZChar* text, int base) {
    const ZString s = text;
    // Each unit is widened on its own, which is right only for ASCII; a surrogate pair would
    // become two wrong characters where wchar_t is 32 bits.
    const std::wstring wide(s.begin(), s.end());
    return std::wcstol(wide.c_str(), nullptr, base);
}

TEST(ParseWideLong, BehavesLikeWcstol) {
    // A hex prefix counts only when a hex digit follows: 0xg reads the 0 and stops at x. It is
    // also taken only once, so 0x0x41 gives 0.
    const NumberCase cases[] = {
        {ZEB_T("0"), 10, 0},
        {ZEB_T("60"), 10, 60},
        {ZEB_T("65abc"), 10, 65},
        {ZEB_T(" \t\r\n\v\f42"), 10, 42},
        {ZEB_T("+7"), 10, 7},
        {ZEB_T("-65"), 10, -65},
        {ZEB_T(""), 10, 0},
        {ZEB_T("abc"), 10, 0},
        {ZEB_T("-"), 10, 0},
        {ZEB_T("- 5"), 10, 0},
        {ZEB_T("00012"), 10, 12},
        {ZEB_T("0x10"), 10, 0},
        {ZEB_T("3C"), 16, 0x3C},
        {ZEB_T("3c;"), 16, 0x3C},
        {ZEB_T("1F600"), 16, 0x1F600},
        {ZEB_T("0x41"), 16, 0x41},
        {ZEB_T("0X41"), 16, 0x41},
        {ZEB_T("-0x41"), 16, -0x41},
        {ZEB_T("0x"), 16, 0},
        {ZEB_T("0xg"), 16, 0},
        {ZEB_T("0x0x41"), 16, 0},
        {ZEB_T("g"), 16, 0},
        {ZEB_T("fFfF"), 16, 0xFFFF},
        {ZEB_T("7fffffff"), 16, 0x7FFFFFFF},
        {ZEB_T("2147483647"), 10, 2147483647},
        {ZEB_T("-2147483648"), 10, -2147483647L - 1},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(ZString(c.text)) + " base " + std::to_string(c.base));
        EXPECT_EQ(ParseWideLong(c.text, c.base), c.expected);
        EXPECT_EQ(ParseWideLong(c.text, c.base), RuntimeWcstol(c.text, c.base));
    }
}

TEST(ParseWideLong, ClampsOnOverflow) {
    // The values sit on and just past the 64-bit limits. No results are written here because they
    // depend on the width of long: 4294967296 fits in 64 bits but clamps in 32.
    const ZChar* const cases[] = {ZEB_T("99999999999999999999999"),
                                  ZEB_T("-99999999999999999999999"),
                                  ZEB_T("9223372036854775808"),
                                  ZEB_T("-9223372036854775809"),
                                  ZEB_T("9223372036854775807"),
                                  ZEB_T("-9223372036854775808"),
                                  ZEB_T("4294967296")};
    for (const ZChar* text : cases) {
        SCOPED_TRACE(testing::PrintToString(ZString(text)));
        errno = 0;
        const long ours = ParseWideLong(text, 10);
        // Saved at once, because errno is cleared for the runtime's call and may be set by it.
        const int ourErrno = errno;
        errno = 0;
        EXPECT_EQ(ours, RuntimeWcstol(text, 10));
        EXPECT_EQ(ourErrno, errno);
    }
    errno = 0;
    // Twenty hex digits need 80 bits, more than long holds on common platforms.
    EXPECT_EQ(ParseWideLong(ZEB_T("ffffffffffffffffffff"), 16), LONG_MAX);
    EXPECT_EQ(errno, ERANGE);
}

struct WideToLongCase {
    const ZChar* text;
    int32_t expected;
    bool outOfRange;
};

TEST(WideToLong, DecimalClampedToThirtyTwoBits) {
    const WideToLongCase cases[] = {
        {ZEB_T("0"), 0, false},
        {ZEB_T("17"), 17, false},
        {ZEB_T("  \t+42abc"), 42, false},
        {ZEB_T("-7"), -7, false},
        {ZEB_T("0012"), 12, false},
        {ZEB_T(""), 0, false},
        {ZEB_T("x1"), 0, false},
        {ZEB_T("0x10"), 0, false},
        {ZEB_T("1e3"), 1, false},
        {ZEB_T("2147483647"), INT32_MAX, false},
        {ZEB_T("-2147483648"), INT32_MIN, false},
        {ZEB_T("2147483648"), INT32_MAX, true},
        {ZEB_T("9999999999"), INT32_MAX, true},
        {ZEB_T("-2147483649"), INT32_MIN, true},
        {ZEB_T("-99999999999999999999999"), INT32_MIN, true},
    };
    for (const WideToLongCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(ZString(c.text)));
        // A successful call does not clear errno, so ERANGE from an earlier row would otherwise
        // leak into this one.
        errno = 0;
        EXPECT_EQ(WideToLong(c.text), c.expected);
        EXPECT_EQ(errno, c.outOfRange ? ERANGE : 0);
    }
}

}  // namespace
}  // namespace zeb
