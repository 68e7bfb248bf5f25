// Conversion requests: our own UTF-32 <-> UTF-16 codec with its joining rules, the path each pair of
// encodings takes, the loss flag, the capacity rule, and the lenient UTF-8 test.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "encoding/Conversion.h"
#include "tests/support/TestText.h"

namespace zeb {
namespace {

using test::Z;

// Converts in two calls on one request. The first has no output buffer and returns the count; the
// second fills a buffer of that size. Its null target still has to give the same count, so the
// target named in the first call stays in force.
std::vector<uint32_t> ToUtf32(const std::vector<ZChar>& units) {
    ConversionRequest request(ZEB_T("UTF-16"), units.data(), static_cast<int32_t>(units.size()));
    const int32_t count = ConvertText(request, nullptr, ZEB_T("UTF-32"));
    std::vector<uint32_t> out(static_cast<size_t>(count));
    // On the filling call outputCount is the capacity, counted in target units rather than bytes.
    request.outputCount = count;
    EXPECT_EQ(ConvertText(request, out.data(), nullptr), count);
    return out;
}

std::vector<ZChar> ToUtf16(const std::vector<uint32_t>& values) {
    ConversionRequest request(ZEB_T("UTF-32LE"), values.data(), static_cast<int32_t>(values.size()));
    const int32_t count = ConvertText(request, nullptr, ZEB_T("UTF-16"));
    std::vector<ZChar> out(static_cast<size_t>(count));
    request.outputCount = count;
    EXPECT_EQ(ConvertText(request, out.data(), nullptr), count);
    return out;
}

TEST(Utf32Codec, JoinsAndSplitsAsWritten) {
    // 0x1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give 0xD83D and its lower ten,
    // 0x200, give 0xDE00.
    EXPECT_EQ(ToUtf16({0x1F600}), (std::vector<ZChar>{0xD83D, 0xDE00}));
    // Values up to 0xFFFF are copied as one unit, even the lone surrogate 0xD800. 0x10000 is the
    // first to need a pair.
    EXPECT_EQ(ToUtf16({0x41, 0xD800, 0xFFFF, 0x10000}),
              (std::vector<ZChar>{0x41, 0xD800, 0xFFFF, 0xD800, 0xDC00}));
    // Values above U+10FFFF lose their high bits in the pair.
    EXPECT_EQ(ToUtf16({0x110000}), (std::vector<ZChar>{0xD800, 0xDC00}));

    // Joining adds 0x3D shifted left by ten (0xF400), 0x200 and 0x10000. The same sum on 0xDE00
    // and 0x41, with no check of either half's range, is 0x80000 + 0x41 + 0x10000 = 0x90041.
    EXPECT_EQ(ToUtf32({0xD83D, 0xDE00}), (std::vector<uint32_t>{0x1F600}));
    // With no unit after it to join, a surrogate turns into a question mark.
    EXPECT_EQ(ToUtf32({0xD83D}), (std::vector<uint32_t>{0x3F}));
    // A low surrogate joins like a high one; a 0 after a surrogate is kept.
    EXPECT_EQ(ToUtf32({0xDE00, 0x0041}), (std::vector<uint32_t>{0x90041}));
    EXPECT_EQ(ToUtf32({0xD83D, 0x0000, 0x0041}), (std::vector<uint32_t>{0x3F, 0x0000, 0x41}));
    EXPECT_EQ(ToUtf32({0x41, 0xE9}), (std::vector<uint32_t>{0x41, 0xE9}));
}

TEST(Utf32Codec, OnlyUpperCaseUtf32NamesAreOurs) {
    const uint32_t values[] = {0x41};
    for (const ZChar* name : {ZEB_T("UTF-32"), ZEB_T("UTF-32BE"), ZEB_T("UTF-32LE")}) {
        ConversionRequest request(name, values, 1);
        EXPECT_EQ(ConvertText(request, nullptr, ZEB_T("utf-16")), 1);
    }
    // utf-32 is code page 12000, which the platform refuses.
    ConversionRequest request(ZEB_T("utf-32"), values, 1);
    // A refused conversion shows as a count of 0, not as a negative value.
    EXPECT_EQ(ConvertText(request, nullptr, ZEB_T("UTF-16")), 0);
}

TEST(ConvertText, CapacityIsHonoured) {
    const ZChar text[] = {0xD83D, 0xDE00, 0x41};
    ConversionRequest request(ZEB_T("UTF-16"), text, 3);
    ASSERT_EQ(ConvertText(request, nullptr, ZEB_T("UTF-32")), 2);
    // The sevens are guard values: any element that still holds 7 was not written.
    uint32_t out[3] = {7, 7, 7};
    request.outputCount = 1;
    // Two values do not fit a capacity of one, so the call reports 0 rather than a partial count.
    // out[0] is left unchecked; the rule tested is that nothing lands beyond the capacity.
    EXPECT_EQ(ConvertText(request, out, nullptr), 0);
    EXPECT_EQ(out[1], 7u);
    // The failed call leaves the request usable: restoring the capacity is enough, and the target
    // need not be named again.
    request.outputCount = 2;
    EXPECT_EQ(ConvertText(request, out, nullptr), 2);
    EXPECT_EQ(request.outputCount, 2);
    EXPECT_EQ(out[2], 7u);
}

TEST(ConvertText, PathsByPair) {
    const uint8_t bytes[] = {'a', 'b'};
    const ZChar units[] = {'a', 'b'};
    struct Case {
        const char* name;
        const ZChar* source;
        const void* data;
        const ZChar* target;
        int32_t expected;
    } cases[] = {
        {"bytes to UTF-16", ZEB_T("UTF-8"), bytes, ZEB_T("UTF-16"), 2},
        {"unknown name is ANSI", ZEB_T("no-such-name"), bytes, ZEB_T("UTF-16"), 2},
        {"empty name is ANSI", ZEB_T(""), bytes, ZEB_T("UTF-16"), 2},
        {"UTF-16 to bytes", ZEB_T("UTF-16"), units, ZEB_T("latin1"), 2},
        {"UTF-16 to UTF-16 is refused", ZEB_T("UTF-16"), units, ZEB_T("UTF-16"), 0},
        {"UTF-16 to UTF-16BE is refused", ZEB_T("UTF-16"), units, ZEB_T("UTF-16BE"), 0},
        {"bytes to bytes has no path", ZEB_T("UTF-8"), bytes, ZEB_T("latin1"), 0},
        {"UTF-32 to bytes has no path", ZEB_T("UTF-32"), units, ZEB_T("UTF-8"), 0},
        {"bytes from UTF-16BE are refused", ZEB_T("UTF-16BE"), bytes, ZEB_T("UTF-16"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The length counts source units: two bytes in the UTF-8 rows, two 16-bit units in the
        // UTF-16 rows.
        ConversionRequest request(c.source, c.data, 2);
        EXPECT_EQ(ConvertText(request, nullptr, c.target), c.expected);
        // The result also replaces outputCount, including a 0 on refusal, so a caller must set the
        // capacity again before filling.
        EXPECT_EQ(request.outputCount, c.expected);
        // Empty input gives 0 on working paths too, so 0 alone does not tell a refusal from an
        // empty text.
        ConversionRequest empty(c.source, c.data, 0);
        EXPECT_EQ(ConvertText(empty, nullptr, c.target), 0);
    }
}

TEST(ConvertText, LossFlag) {
    struct Case {
        const char* name;
        std::vector<ZChar> text;
        const ZChar* target;
        std::vector<uint8_t> bytes;
        int32_t loss;
    } cases[] = {
        {"1252 holds all", {0x41, 0xE9, 0x20AC}, ZEB_T("windows-1252"), {0x41, 0xE9, 0x80}, 0},
        {"1252 lacks U+4E2D", {0x4E2D}, ZEB_T("windows-1252"), {'?'}, 1},
        {"UTF-8 never reports", {0x4E2D}, ZEB_T("UTF-8"), {0xE4, 0xB8, 0xAD}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConversionRequest request(ZEB_T("UTF-16"), c.text.data(), static_cast<int32_t>(c.text.size()));
        // 5 is neither expected value, so a conversion that left the flag alone would fail the
        // rows for 0 as well as the row for 1.
        request.loss = 5;
        const int32_t count = ConvertText(request, nullptr, c.target);
        // Stops before a wrong count is used to size the buffer.
        ASSERT_EQ(count, static_cast<int32_t>(c.bytes.size()));
        std::vector<uint8_t> out(static_cast<size_t>(count));
        EXPECT_EQ(ConvertText(request, out.data(), nullptr), count);
        EXPECT_EQ(out, c.bytes);
        EXPECT_EQ(request.loss, c.loss);
    }
}

// A lead byte sets how many bytes must follow, and those are tested for their top bit alone. So
// 0xC3 0xC3 passes, while 0xE9 0x20 fails because 0x20 has that bit clear. A 0 byte ends the scan
// with success where a lead is expected, leaving a later 0xFF unseen, but fails where a
// continuation is due.
TEST(IsUtf8Text, LenientRule) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool utf8;
    } cases[] = {
        {"ascii", {0x61, 0x62, 0x63}, true},
        {"e acute", {0xC3, 0xA9}, true},
        {"latin e acute then space", {0xE9, 0x20}, false},
        {"0x85 is a two-byte lead", {0x85, 0x85}, true},
        {"F8 ends the scan", {0xF8}, false},
        {"cut lead at the end", {0xC3}, false},
        {"stops at a 0 byte", {0x61, 0x00, 0xFF}, true},
        {"overlong accepted", {0xC0, 0x80}, true},
        {"surrogate accepted", {0xED, 0xA0, 0x80}, true},
        {"four bytes", {0xF0, 0x9F, 0x8E, 0xAC}, true},
        {"continuation's bit 6 not looked at", {0xC3, 0xC3}, true},
        {"BF is a lead with three continuations: false", {0xBF, 0x80, 0x80, 0x80}, false},
        {"0 in place of a continuation", {0xC3, 0x00}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsUtf8Text(c.bytes.data(), static_cast<int32_t>(c.bytes.size())), c.utf8);
    }
    EXPECT_TRUE(IsUtf8Text(nullptr, 0));
}

}  // namespace
}  // namespace zeb
