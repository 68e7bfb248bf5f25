// The size and capacity rules of the code-page calls, the same on every system: measuring, exact and
// short buffers, empty and negative counts, the refused pages and the loss flag.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/CodePage.h"

namespace zeb {
namespace {

// Runs the conversions in both directions against small tables of known byte and unit pairs. The
// rows of kPageTexts pass through the parameterized CodePageSizes tests, which check the returned
// count, the converted data and the part of the buffer beyond it. Buffers there are prefilled with
// a canary that occurs in none of the expected texts, so a stray write shows as a changed element.
// The remaining tests carry their own inputs for refused pages, the loss flag and in-place UTF-8.
// The tests share only constants and need no order among themselves.
constexpr ZChar kCanaryUnit = 0x5A5A;
constexpr uint8_t kCanaryByte = 0xA5;

struct PageText {
    const char* name;
    int32_t codePage;
    std::vector<uint8_t> bytes;  // in the page
    std::u16string text;         // the same text in UTF-16
    // False where a non-null loss pointer would itself make the encode return 0, as it does for
    // 65001; the encode test then passes null.
    bool asksLoss;
};

// Both columns must describe the same text exactly, since each is the input of one direction and
// the expected output of the other. Sizes are counted in elements: the Utf8 row has 10 bytes but 5
// units, because its last character takes a surrogate pair.
const PageText kPageTexts[] = {
    {"Latin1252", 1252, {0x41, 0xE9, 0x80, 0x20, 0x9F}, u"A\u00E9\u20AC \u0178", true},
    {"ShiftJis", 932, {0x41, 0x82, 0xA0, 0x92, 0x86, 0xB1}, u"A\u3042\u4E2D\uFF71", true},
    {"Gbk", 936, {0xD6, 0xD0, 0x41, 0xCE, 0xC4}, u"\u4E2DA\u6587", true},
    {"Utf8",
     65001,
     {0x41, 0xC3, 0xA9, 0xE4, 0xB8, 0xAD, 0xF0, 0x9F, 0x98, 0x80},
     u"A\u00E9\u4E2D\U0001F600",
     false},
    {"Uhc", 949, {0xB0, 0xA1, 0x41, 0x81, 0x41}, u"\uAC00A\uAC02", true},
    {"Big5", 950, {0xA4, 0xA4, 0xA4, 0xE5, 0x41}, u"\u4E2D\u6587A", true},
};

// GoogleTest finds this by argument-dependent lookup, so it must keep its name and stay in the
// namespace of PageText. Failure messages then show the row's name instead of its raw contents.
void PrintTo(const PageText& c, std::ostream* os) {
    *os << c.name;
}

// Copies code units one for one, without joining surrogates, so a pair stays two units and a lone
// surrogate passes through unchanged.
std::vector<ZChar> Units(const std::u16string& text) {
    return std::vector<ZChar>(text.begin(), text.end());
}

class CodePageSizes : public testing::TestWithParam<PageText> {};

TEST_P(CodePageSizes, DecodeMeasuresThenFillsExactlyAndRefusesShortRoom) {
    const PageText& c = GetParam();
    const std::vector<ZChar> expected = Units(c.text);
    const int32_t count = static_cast<int32_t>(c.bytes.size());
    const int32_t size = static_cast<int32_t>(expected.size());

    std::vector<ZChar> untouched(4, kCanaryUnit);
    EXPECT_EQ(MultiByteToWide(c.codePage, c.bytes.data(), count, nullptr, 0), size);
    // A room of 0 means measuring even when the pointer is not null, so the full size is expected
    // here and not a refusal.
    EXPECT_EQ(MultiByteToWide(c.codePage, c.bytes.data(), count, untouched.data(), 0), size);
    EXPECT_EQ(untouched, std::vector<ZChar>(4, kCanaryUnit)) << "measuring wrote";

    std::vector<ZChar> exact(expected.size() + 4, kCanaryUnit);
    ASSERT_EQ(MultiByteToWide(c.codePage, c.bytes.data(), count, exact.data(), size), size);
    EXPECT_EQ(std::vector<ZChar>(exact.begin(), exact.begin() + size), expected);
    EXPECT_EQ(std::vector<ZChar>(exact.begin() + size, exact.end()), std::vector<ZChar>(4, kCanaryUnit));

    // Starts at 1 because 0 would measure. For the Utf8 row the rooms run from 1 to 4, and room 4
    // would end between the two halves of the surrogate pair.
    for (int32_t room = 1; room < size; ++room) {
        SCOPED_TRACE("room " + std::to_string(room));
        std::vector<ZChar> buffer(expected.size() + 4, kCanaryUnit);
        EXPECT_EQ(MultiByteToWide(c.codePage, c.bytes.data(), count, buffer.data(), room), 0);
        // Only elements from room onward must be intact; what a refused call leaves inside the
        // room is not checked.
        for (size_t i = static_cast<size_t>(room); i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], kCanaryUnit);
    }
}

TEST_P(CodePageSizes, EncodeMeasuresThenFillsExactlyAndRefusesShortRoom) {
    const PageText& c = GetParam();
    const std::vector<ZChar> text = Units(c.text);
    const int32_t count = static_cast<int32_t>(text.size());
    const int32_t size = static_cast<int32_t>(c.bytes.size());
    // 7 is neither of the flag values 0 and 1 expected in these tests, so a call that never stores
    // the flag can be told from one that reports no loss.
    int32_t loss = 7;
    int32_t* lossFlag = c.asksLoss ? &loss : nullptr;

    std::vector<uint8_t> untouched(4, kCanaryByte);
    EXPECT_EQ(WideToMultiByte(c.codePage, text.data(), count, nullptr, 0, lossFlag), size);
    EXPECT_EQ(WideToMultiByte(c.codePage, text.data(), count, untouched.data(), 0, lossFlag), size);
    EXPECT_EQ(untouched, std::vector<uint8_t>(4, kCanaryByte)) << "measuring wrote";

    std::vector<uint8_t> exact(c.bytes.size() + 4, kCanaryByte);
    // Set again because the measuring calls above were given the same variable and may have stored
    // 0 in it.
    loss = 7;
    ASSERT_EQ(WideToMultiByte(c.codePage, text.data(), count, exact.data(), size, lossFlag), size);
    EXPECT_EQ(std::vector<uint8_t>(exact.begin(), exact.begin() + size), c.bytes);
    EXPECT_EQ(std::vector<uint8_t>(exact.begin() + size, exact.end()), std::vector<uint8_t>(4, kCanaryByte));
    if (c.asksLoss) {
        EXPECT_EQ(loss, 0);
    }

    for (int32_t room = 1; room < size; ++room) {
        SCOPED_TRACE("room " + std::to_string(room));
        std::vector<uint8_t> buffer(c.bytes.size() + 4, kCanaryByte);
        EXPECT_EQ(WideToMultiByte(c.codePage, text.data(), count, buffer.data(), room, lossFlag), 0);
        for (size_t i = static_cast<size_t>(room); i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], kCanaryByte);
    }
}

TEST_P(CodePageSizes, EmptyAndNegativeCountsGiveNothing) {
    const PageText& c = GetParam();
    // NUL-terminated sources: a count of -1 must not read up to the NUL.
    const std::vector<uint8_t> bytes = {0x41, 0x42, 0x00};
    const std::u16string text = u"AB";
    // Length 3 takes in the terminator that c_str() guarantees after the two letters, matching the
    // zero at the end of bytes.
    const std::vector<ZChar> units(text.c_str(), text.c_str() + 3);
    for (int32_t count : {0, -1, -2}) {
        SCOPED_TRACE("count " + std::to_string(count));
        ZChar wide[8];
        uint8_t narrow[8];
        EXPECT_EQ(MultiByteToWide(c.codePage, bytes.data(), count, nullptr, 0), 0);
        // Room for 8 is more than the source could need, so a result of 0 comes from the count and
        // not from a short buffer.
        EXPECT_EQ(MultiByteToWide(c.codePage, bytes.data(), count, wide, 8), 0);
        EXPECT_EQ(WideToMultiByte(c.codePage, units.data(), count, nullptr, 0, nullptr), 0);
        EXPECT_EQ(WideToMultiByte(c.codePage, units.data(), count, narrow, 8, nullptr), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(CodePages, CodePageSizes, testing::ValuesIn(kPageTexts),
                         [](const testing::TestParamInfo<PageText>& info) {
                             // GoogleTest builds the test name from this, so names in the table
                             // must be unique and hold only letters, digits or underscores.
                             return std::string(info.param.name);
                         });

TEST(CodePageRefusal, UnicodePagesGiveNothingEitherWay) {
    // Eight bytes make four whole 16-bit units or two whole 32-bit ones, so no page here can
    // return 0 merely because of a truncated unit.
    const uint8_t bytes[] = {0x41, 0x00, 0x42, 0x00, 0x00, 0x00, 0x00, 0x00};
    const ZChar units[] = {0x41, 0x42};
    for (int32_t codePage : {1200, 1201, 12000, 12001}) {
        SCOPED_TRACE(codePage);
        ZChar wide[8];
        uint8_t narrow[16];
        int32_t loss = 7;
        EXPECT_EQ(MultiByteToWide(codePage, bytes, 8, nullptr, 0), 0);
        EXPECT_EQ(MultiByteToWide(codePage, bytes, 8, wide, 8), 0);
        EXPECT_EQ(WideToMultiByte(codePage, units, 2, nullptr, 0, nullptr), 0);
        EXPECT_EQ(WideToMultiByte(codePage, units, 2, narrow, 16, &loss), 0);
        // A refused call still stores the flag: the 7 must have become 0.
        EXPECT_EQ(loss, 0);
    }
}

// The system fails UTF-7 and UTF-8 when asked about loss (wine 8 only UTF-7); both layers always do.
TEST(CodePageLoss, UtfPagesRefuseTheQuestion) {
    const ZChar units[] = {0x41, 0x4E2D};
    for (int32_t codePage : {65000, 65001}) {
        SCOPED_TRACE(codePage);
        uint8_t bytes[16];
        int32_t loss = 0;
        EXPECT_EQ(WideToMultiByte(codePage, units, 2, nullptr, 0, &loss), 0);
        EXPECT_EQ(WideToMultiByte(codePage, units, 2, bytes, 16, &loss), 0);
        // The same units convert once the pointer is null, which shows that the zeros above come
        // from asking about loss and not from the text or the room.
        EXPECT_GT(WideToMultiByte(codePage, units, 2, bytes, 16, nullptr), 0);
    }
}

TEST(CodePageLoss, FlagTellsEachCallWhetherTheDefaultCharacterWasUsed) {
    struct LossCase {
        const char* name;
        int32_t codePage;
        std::u16string text;
        std::vector<uint8_t> bytes;
        int32_t loss;
    };
    const LossCase cases[] = {
        {"held", 1252, u"A\u00E9\u20AC", {0x41, 0xE9, 0x80}, 0},
        {"not held", 1252, u"A\u4E2D", {0x41, 0x3F}, 1},
        {"lone surrogate", 1252, u"A\xD83D", {0x41, 0x3F}, 1},
        {"not held, double-byte", 932, u"\u4E2D\u0E01", {0x92, 0x86, 0x3F}, 1},
        {"held again", 1252, u"B", {0x42}, 0},
    };
    for (const LossCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ZChar> text = Units(c.text);
        uint8_t bytes[16];
        // Measuring and converting get separate variables, so each call has to report the loss by
        // itself.
        int32_t measuredLoss = 7;
        int32_t loss = 7;
        const int32_t size = static_cast<int32_t>(c.bytes.size());
        EXPECT_EQ(WideToMultiByte(c.codePage, text.data(), static_cast<int32_t>(text.size()), nullptr, 0,
                                  &measuredLoss),
                  size);
        EXPECT_EQ(measuredLoss, c.loss);
        // Must stop the test on a mismatch, because the next check reads size bytes from an array
        // that only a successful call has filled.
        ASSERT_EQ(
            WideToMultiByte(c.codePage, text.data(), static_cast<int32_t>(text.size()), bytes, 16, &loss),
            size);
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + size), c.bytes);
        EXPECT_EQ(loss, c.loss);
    }
}

// UTF-8 converted within its own buffer gives the units of one conversion of the whole text, also
// where the conversion goes a piece at a time (the system's call on Windows, 8 KiB a piece) and a piece
// would end inside a character or an ill-formed part.
TEST(Utf8InPlace, GivesOneConversionWhereverAPieceEnds) {
    constexpr size_t kPiece = 8192;
    const std::string sequences[] = {
        "\xC3\xA9",
        "\xE6\x9D\xB1",
        "\xF0\x9F\x8E\xAC",
        "\xF0\x90\x80\x80\x80",
        "\xE6\x9D"
        "x",
        "\xED\xA0\x80",
        "\xC0\x80\xF5",
        "\x80\x80\x80\x80\x80",
    };
    for (const std::string& sequence : sequences) {
        // Places the piece boundary cut bytes after the start of the sequence. With cut 2, E6 9D
        // B1 starts at offset 8190, so B1 at 8192 is the first byte of the next piece. Cut 0
        // starts the sequence on the boundary, and cut 5 ends the longest ones exactly there.
        for (size_t cut = 0; cut <= 5; ++cut) {
            SCOPED_TRACE(testing::PrintToString(sequence) + " " + std::to_string(cut));
            std::string bytes(kPiece - cut, 'x');
            bytes += sequence + std::string(kPiece, 'y');
            const int32_t count = static_cast<int32_t>(bytes.size());
            // One unit for each byte is always enough room: UTF-8 spends at least one byte on a
            // unit, and a four-byte character gives only two.
            std::vector<ZChar> whole(bytes.size());
            whole.resize(static_cast<size_t>(MultiByteToWide(
                65001, reinterpret_cast<const uint8_t*>(bytes.data()), count, whole.data(), count)));
            // The bytes in the upper half of a buffer of as many units.
            std::vector<ZChar> units(bytes.size());
            // The source starts n bytes into a buffer of 2n bytes, while output grows from the
            // front. After r bytes are read at most r units are written, ending at byte 2r, which
            // never passes the read position n + r because r is at most n.
            uint8_t* const upper = reinterpret_cast<uint8_t*>(units.data()) + bytes.size();
            std::copy(bytes.begin(), bytes.end(), upper);
            units.resize(static_cast<size_t>(Utf8ToWideInPlace(upper, count, units.data())));
            // Compared as a plain boolean, so a mismatch reports the sequence and cut from the
            // trace without printing thousands of units.
            EXPECT_TRUE(units == whole);
        }
    }
}

}  // namespace
}  // namespace zeb
