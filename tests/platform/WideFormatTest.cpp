// The wide formatter and the logging stand-in: every message the library logs, with its arguments,
// comes out exactly, and the default sink writes one UTF-8 line to standard error.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/TZLog.h"
#include "platform/WideFormat.h"

namespace {

using zeb::FormatWide;

// Literals fix the exact text, because the logged messages depend on it. The extremes matter:
// INT_MIN and LLONG_MIN have no positive counterpart in their own type, so a formatter that simply
// negated them would overflow.
TEST(WideFormat, Conversions) {
    EXPECT_EQ(FormatWide(ZEB_T("%d"), 0), ZEB_T("0"));
    EXPECT_EQ(FormatWide(ZEB_T("%d"), -1), ZEB_T("-1"));
    EXPECT_EQ(FormatWide(ZEB_T("%d"), INT_MIN), ZEB_T("-2147483648"));
    EXPECT_EQ(FormatWide(ZEB_T("%d"), INT_MAX), ZEB_T("2147483647"));
    EXPECT_EQ(FormatWide(ZEB_T("%lld"), LLONG_MIN), ZEB_T("-9223372036854775808"));
    // This is 2 to the 32nd, whose low 32 bits are all zero: an argument cut to an int would print
    // as 0.
    EXPECT_EQ(FormatWide(ZEB_T("%lld"), 4294967296LL), ZEB_T("4294967296"));
    // The second character lies outside the basic plane and takes two UTF-16 units, which have to
    // arrive together and in order.
    EXPECT_EQ(FormatWide(ZEB_T("a%sb"), ZEB_T("\u00e9\U0001F600")), ZEB_T("a\u00e9\U0001F600b"));
    EXPECT_EQ(FormatWide(ZEB_T("%s"), static_cast<const ZChar*>(nullptr)), ZEB_T("(null)"));
    // A doubled percent sign gives one, and an unknown conversion is copied as it stands without
    // taking an argument.
    EXPECT_EQ(FormatWide(ZEB_T("100%% %q")), ZEB_T("100% %q"));
    EXPECT_EQ(FormatWide(ZEB_T("%d|%s|%lld"), 7, ZEB_T("x"), 8LL), ZEB_T("7|x|8"));
}

TEST(WideFormat, DecimalIntoBoundedBuffer) {
    // Twelve units are just enough for any int32_t: a sign, ten digits and the NUL. The returned
    // length leaves the NUL out, hence 11 for INT_MIN.
    ZChar buffer[12];
    EXPECT_EQ(zeb::FormatDecimal(buffer, 12, INT_MIN), 11u);
    EXPECT_EQ(ZString(buffer), ZEB_T("-2147483648"));
    // Every digit count, both signs, and the pairs' edges, against the standard library's text.
    for (int64_t value : {0LL,
                          7LL,
                          9LL,
                          10LL,
                          42LL,
                          99LL,
                          100LL,
                          101LL,
                          999LL,
                          1000LL,
                          12345LL,
                          99999LL,
                          100000LL,
                          1234567LL,
                          10000000LL,
                          123456789LL,
                          2147483647LL,
                          4294967295LL,
                          4294967296LL,
                          9223372036854775807LL,
                          -9223372036854775807LL - 1}) {
        // Each value is tried with both signs, except INT64_MIN, whose negation would overflow; it
        // is tried twice as it is.
        for (int64_t number : {value, value == INT64_MIN ? value : -value}) {
            const std::string expected = std::to_string(number);
            EXPECT_EQ(FormatWide(ZEB_T("%lld"), static_cast<long long>(number)),
                      ZString(expected.begin(), expected.end()));
            // FormatDecimal takes 32 bits, so larger numbers stop here: 2147483647 goes on,
            // 4294967295 does not.
            if (number < INT32_MIN || number > INT32_MAX) continue;
            EXPECT_EQ(zeb::FormatDecimal(buffer, 12, static_cast<int32_t>(number)), expected.size());
            EXPECT_EQ(ZString(buffer), ZString(expected.begin(), expected.end()));
        }
    }
    // The capacity counts the NUL, so four units hold three digits. 12345 is cut to its leading
    // "123", and the result is the 3 units written, not the 5 needed.
    ZChar small[4];
    EXPECT_EQ(zeb::FormatDecimal(small, 4, 12345), 3u);
    EXPECT_EQ(ZString(small), ZEB_T("123"));
}

// The sink is a plain function, so the object to fill travels through the context pointer. Each
// message is copied into a string of its own and does not depend on the caller's buffer
// afterwards.
struct CapturedLog {
    std::vector<ZString> messages;
    static void Sink(const ZChar* message, void* context) {
        static_cast<CapturedLog*>(context)->messages.emplace_back(message);
    }
};

// The texts are the system's own and hosts may match on them.
TEST(LogMessages, EveryMessageWithItsArguments) {
    CapturedLog log;
    TZ_SetLogSink(&CapturedLog::Sink, &log);
    TZ_Log(ZEB_T("[ZEBXml]-ZEBXml Create Instance Failed! Out Of Memory!"));
    // As a signed 32-bit number, 0x80004002 is 2147500034 - 4294967296 = -2147467262, the text
    // expected below.
    TZ_Log(ZEB_T("[ZEBXml]-ZEBXml Create Instance Failed! ReturnValue: %d !"),
           static_cast<HRESULT>(0x80004002));
    TZ_Log(ZEB_T("Invalid blob size:%d or invalid offset: %d"), 0, -20);
    TZ_Log(ZEB_T("blob file overflow, current offset : %lld "), 2147483646LL);
    TZ_Log(ZEB_T("Failed to SetNextDataEx, key name:%s"), ZEB_T("thumb\u00e9"));
    // The sink holds a pointer to the local `log`, so it has to be removed before this test
    // returns; a later message would otherwise write into a dead object.
    TZ_SetLogSink(nullptr, nullptr);
    const std::vector<ZString> expected = {
        ZEB_T("[ZEBXml]-ZEBXml Create Instance Failed! Out Of Memory!"),
        ZEB_T("[ZEBXml]-ZEBXml Create Instance Failed! ReturnValue: -2147467262 !"),
        ZEB_T("Invalid blob size:0 or invalid offset: -20"),
        ZEB_T("blob file overflow, current offset : 2147483646 "),
        ZEB_T("Failed to SetNextDataEx, key name:thumb\u00e9"),
    };
    EXPECT_EQ(log.messages, expected);
}

TEST(LogMessages, DefaultSinkWritesUtf8LineToStandardError) {
    // Anything still buffered goes to the real standard error first, or it would end up in the
    // pipe and in the compared text.
    std::fflush(stderr);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const int savedStderr = dup(2);
    dup2(pipeEnds[1], 2);
    TZ_Log(ZEB_T("key name:%s"), ZEB_T("\u00e9\U0001F600"));
    // The flush has to come while descriptor 2 is still the pipe; the next line points it back at
    // the saved stream.
    std::fflush(stderr);
    dup2(savedStderr, 2);
    close(savedStderr);
    // Restoring descriptor 2 closed one write end and this closes the other. With none left, the
    // read below meets end of file instead of blocking if nothing was logged.
    close(pipeEnds[1]);
    char buffer[64] = {};
    const ssize_t count = read(pipeEnds[0], buffer, sizeof buffer - 1);
    close(pipeEnds[0]);
    // A failed read gives -1 and is compared as empty text. The surrogate pair has to come out as
    // one four-byte sequence, F0 9F 98 80, not as two three-byte ones.
    EXPECT_EQ(std::string(buffer, count > 0 ? count : 0), "key name:\xC3\xA9\xF0\x9F\x98\x80\n");
}

}  // namespace
