// The block paths of the UTF-8 and single-byte loops held against references they cannot take: ICU's
// UTF-8 converter, the same conversion out of place, and single-byte conversions one unit a call. The
// inputs put well-formed text of every length of sequence, and defects, at every position of a block.
#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "platform/CodePageCatalog.h"
#include "platform/Utf8Codec.h"

namespace zeb {
namespace {

using Bytes = std::vector<uint8_t>;
using Units = std::u16string;

constexpr int32_t kUtf8 = 65001;

// ICU's UTF-8 converter, opened once for the run.
class IcuUtf8 {
  public:
    IcuUtf8() {
        UErrorCode status = U_ZERO_ERROR;
        converter_ = ucnv_open("UTF-8", &status);
    }
    ~IcuUtf8() { ucnv_close(converter_); }
    IcuUtf8(const IcuUtf8&) = delete;
    IcuUtf8& operator=(const IcuUtf8&) = delete;
    UConverter* get() const { return converter_; }

  private:
    UConverter* converter_ = nullptr;
};

Units IcuDecodeUtf8(const Bytes& bytes) {
    static const IcuUtf8 icu;
    EXPECT_NE(icu.get(), nullptr);
    ucnv_reset(icu.get());
    UErrorCode status = U_ZERO_ERROR;
    Units out(bytes.size() + 1, u'\0');
    const int32_t n = ucnv_toUChars(icu.get(), out.data(), static_cast<int32_t>(out.size()),
                                    reinterpret_cast<const char*>(bytes.data()),
                                    static_cast<int32_t>(bytes.size()), &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    out.resize(static_cast<size_t>(std::max(n, 0)));
    return out;
}

// Ours, measured and then converted into exactly the measured room, as a load does it.
Units Decode(const Bytes& bytes) {
    const auto count = static_cast<int32_t>(bytes.size());
    const int32_t measured = MultiByteToWide(kUtf8, bytes.data(), count, nullptr, 0);
    Units out(static_cast<size_t>(measured), u'\0');
    if (measured > 0) {
        EXPECT_EQ(MultiByteToWide(kUtf8, bytes.data(), count, out.data(), measured), measured);
    }
    return out;
}

Bytes Utf8Of(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Text of each length of sequence, dense enough that every 16-byte block holds several characters that
// are not ASCII, and long enough for several blocks.
struct Script {
    const char* name;
    std::string text;
};
const Script kScripts[] = {
    {"two-byte", "Текст документа на русском языке; Ελληνικό κείμενο; Ünïcödé çàfé"},
    {"three-byte", "日本語のテキスト文書です。中文文本，한국어 텍스트"},
    {"four-byte", "😀🎵🎶𝄞𐍈😀🎵🎶𝄞𐍈😀🎵🎶𝄞𐍈😀🎵🎶𝄞𐍈"},
    {"mixed", "a é 中 😀 bç 日本 ñ 𝄞 Ω xyz ǅ 한 ₭ 𐍈 end; ü 語 🎵 ß, ok"},
    {"boundaries",
     "\u0080\u07FF\u0800\uD7FF\uE000\uFFFD\uFFFF\U00010000\U0010FFFF\u00A0\u0FFF\u1000 "
     "\u0080\u07FF\u0800\uD7FF\uE000\uFFFD\uFFFF\U00010000\U0010FFFF\u00A0\u0FFF\u1000\u00FF"},
};

// Defects that each make the text ill-formed at one place.
struct Defect {
    const char* name;
    std::function<void(Bytes&, size_t)> apply;
};
Bytes Inserted(Bytes bytes, size_t at, const Bytes& piece) {
    bytes.insert(bytes.begin() + static_cast<ptrdiff_t>(at), piece.begin(), piece.end());
    return bytes;
}
const std::vector<Defect>& Defects() {
    static const std::vector<Defect> defects = {
        {"byte dropped", [](Bytes& b, size_t at) { b.erase(b.begin() + static_cast<ptrdiff_t>(at)); }},
        {"byte replaced by ASCII", [](Bytes& b, size_t at) { b[at] = 'A'; }},
        {"lead replaced by a continuation", [](Bytes& b, size_t at) { b[at] = 0x80; }},
        {"stray continuation", [](Bytes& b, size_t at) { b = Inserted(b, at, {0xBF}); }},
        {"C0",
         [](Bytes& b, size_t at) {
             b = Inserted(b, at, {0xC0, 0x80});
         }},
        {"C1",
         [](Bytes& b, size_t at) {
             b = Inserted(b, at, {0xC1, 0xBF});
         }},
        {"F5",
         [](Bytes& b, size_t at) {
             b = Inserted(b, at, {0xF5, 0x80, 0x80, 0x80});
         }},
        {"FF", [](Bytes& b, size_t at) { b = Inserted(b, at, {0xFF}); }},
        {"overlong E0",
         [](Bytes& b, size_t at) {
             b = Inserted(b, at, {0xE0, 0x9F, 0xBF});
         }},
        {"surrogate",
         [](Bytes& b, size_t at) {
             b = Inserted(b, at, {0xED, 0xA0, 0x80});
         }},
        {"overlong F0",
         [](Bytes& b, size_t at) {
             b = Inserted(b, at, {0xF0, 0x8F, 0xBF, 0xBF});
         }},
        {"above 10FFFF",
         [](Bytes& b, size_t at) {
             b = Inserted(b, at, {0xF4, 0x90, 0x80, 0x80});
         }},
        {"lead without its last byte",
         [](Bytes& b, size_t at) {
             b = Inserted(b, at, {0xF0, 0x9F, 0x98});
         }},
    };
    return defects;
}

// Each script, with each defect at each of the first 40 bytes, after 0 to 3 bytes of ASCII so that the
// place falls on every position of a block and of a sequence.
TEST(Utf8Blocks, DefectsAtEveryPositionReadAsIcuReadsThem) {
    for (const Script& script : kScripts) {
        const Bytes text = Utf8Of(script.text);
        ASSERT_GE(text.size(), 72u) << script.name;
        for (const Defect& defect : Defects()) {
            for (size_t lead = 0; lead < 4; ++lead) {
                for (size_t at = 0; at < 40; ++at) {
                    Bytes bytes(lead, 'x');
                    bytes.insert(bytes.end(), text.begin(), text.end());
                    defect.apply(bytes, lead + at);
                    ASSERT_EQ(Decode(bytes), IcuDecodeUtf8(bytes))
                        << script.name << ", " << defect.name << " at " << lead + at;
                }
            }
        }
    }
}

// Every pair of bytes where the rules change, at each position of the second block of dense text: the
// pair may end a sequence the block before began, begin one the block after ends, or break either.
TEST(Utf8Blocks, BoundaryPairsInDenseTextReadAsIcuReadsThem) {
    const uint8_t boundary[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
                                0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
    for (const char* context : {"две тысячи двадцать четыре", "二千二十四年の春です", "😀𝄞🎵"}) {
        Bytes text = Utf8Of(context);
        while (text.size() < 64)
            text.insert(text.end(), text.begin(), text.end());
        for (uint8_t a : boundary) {
            for (uint8_t b : boundary) {
                for (size_t at = 12; at < 36; ++at) {
                    Bytes bytes = text;
                    bytes[at] = a;
                    bytes[at + 1] = b;
                    ASSERT_EQ(Decode(bytes), IcuDecodeUtf8(bytes))
                        << context << ": " << int(a) << " " << int(b) << " at " << at;
                }
            }
        }
    }
}

// Random text built from the scripts' characters, ASCII runs and, in some rounds, random bytes.
Bytes RandomText(std::mt19937& random, size_t size, int defectPercent) {
    static const std::vector<Bytes> pieces = [] {
        std::vector<Bytes> all;
        for (const Script& script : kScripts) {
            const Bytes text = Utf8Of(script.text);
            for (size_t i = 0; i < text.size();) {
                size_t length = 1;
                while (i + length < text.size() && (text[i + length] & 0xC0) == 0x80)
                    ++length;
                all.emplace_back(text.begin() + static_cast<ptrdiff_t>(i),
                                 text.begin() + static_cast<ptrdiff_t>(i + length));
                i += length;
            }
        }
        return all;
    }();
    Bytes bytes;
    while (bytes.size() < size) {
        const int kind = static_cast<int>(random() % 100);
        if (kind < defectPercent) {
            bytes.push_back(static_cast<uint8_t>(random()));
        } else if (kind < defectPercent + 10) {
            bytes.insert(bytes.end(), random() % 24, static_cast<uint8_t>('a' + random() % 26));
        } else {
            const Bytes& piece = pieces[random() % pieces.size()];
            bytes.insert(bytes.end(), piece.begin(), piece.end());
        }
    }
    bytes.resize(size);
    return bytes;
}

TEST(Utf8Blocks, RandomTextReadsAsIcuReadsIt) {
    std::mt19937 random(20240611);
    for (int defectPercent : {0, 1, 5, 30}) {
        for (size_t size = 1; size < 300; size += 1 + size / 16) {
            for (int round = 0; round < 8; ++round) {
                const Bytes bytes = RandomText(random, size, defectPercent);
                ASSERT_EQ(Decode(bytes), IcuDecodeUtf8(bytes)) << defectPercent << "% size " << size;
            }
        }
    }
    const Bytes big = RandomText(random, 1 << 18, 1);
    EXPECT_EQ(Decode(big), IcuDecodeUtf8(big));
}

// The block path stores units past the ones it keeps, up to 16 at a step; none may land past the
// capacity, and too small a capacity gives 0.
TEST(Utf8Blocks, NothingIsWrittenPastTheCapacity) {
    constexpr char16_t kGuard = 0xA5A5;
    for (const Script& script : kScripts) {
        for (size_t size : {40u, 63u, 64u, 65u, 100u}) {
            Bytes bytes = Utf8Of(script.text);
            while (bytes.size() < size)
                bytes.insert(bytes.end(), bytes.begin(), bytes.end());
            bytes.resize(size);  // may cut a character: its end reads as U+FFFD
            const auto count = static_cast<int32_t>(bytes.size());
            const Units expected = IcuDecodeUtf8(bytes);
            const auto needed = static_cast<int32_t>(expected.size());
            for (int32_t capacity = std::max(1, needed - 20); capacity <= needed + 2; ++capacity) {
                SCOPED_TRACE(std::string(script.name) + " size " + std::to_string(size) + " capacity " +
                             std::to_string(capacity));
                Units buffer(static_cast<size_t>(capacity) + 24, kGuard);
                const int32_t written = Utf8ToUtf16(bytes.data(), count, buffer.data(), capacity);
                EXPECT_EQ(written, capacity >= needed ? needed : 0);
                if (written != 0) {
                    EXPECT_EQ(buffer.substr(0, static_cast<size_t>(needed)), expected);
                }
                EXPECT_TRUE(std::all_of(buffer.begin() + capacity, buffer.end(),
                                        [](char16_t u) { return u == kGuard; }));
            }
        }
    }
}

// Converting within one buffer, the bytes in the upper half and the units written from the start (the
// way a file's text is loaded), gives what converting out of place gives: the stores never reach bytes
// not yet read. Sizes 0 to 200 and a few large ones, the buffer at every unit alignment of 16 bytes and
// the bytes at the half or one byte past it.
TEST(Utf8Blocks, ConvertingInPlaceGivesWhatConvertingOutOfPlaceGives) {
    std::mt19937 random(20240613);
    std::vector<size_t> sizes;
    for (size_t size = 0; size <= 200; ++size)
        sizes.push_back(size);
    for (size_t size : {1000u, 4099u, 65536u + 13u})
        sizes.push_back(size);
    for (size_t size : sizes) {
        for (int defectPercent : {0, 3, 100}) {
            const Bytes bytes = RandomText(random, size, defectPercent);
            const auto count = static_cast<int32_t>(size);
            Units expected(size, u'\0');
            expected.resize(static_cast<size_t>(Utf8ToUtf16(bytes.data(), count, expected.data(), count)));
            for (size_t offset = 0; offset < 8; ++offset) {
                for (size_t past : {0u, 1u}) {
                    if (size > 1000 && (offset % 3 != 0)) continue;  // the large sizes at fewer alignments
                    Units buffer(size + offset + 1, u'\0');
                    ZChar* units = buffer.data() + offset;
                    uint8_t* upper = reinterpret_cast<uint8_t*>(units) + size + past;
                    std::copy(bytes.begin(), bytes.end(), upper);
                    const int32_t written = Utf8ToUtf16(upper, count, units, count);
                    ASSERT_EQ(Units(units, static_cast<size_t>(written)), expected)
                        << "size " << size << ", " << defectPercent << "% random, offset " << offset
                        << ", past " << past;
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Single-byte pages

std::vector<int32_t> SingleBytePages() {
    std::vector<int32_t> pages;
    for (const CodePageEntry& entry : kCodePageCatalog)
        if (entry.kind == CodePageKind::SingleByte) pages.push_back(entry.codePage);
    return pages;
}

// Bytes mostly ASCII, with other bytes at random places and whole blocks of them, so that the blocks
// of 16 are all ASCII, all not, or mixed at every position.
Bytes MostlyAsciiBytes(std::mt19937& random, size_t size) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) {
        const bool high = (i / 64) % 4 == 3 || random() % 12 == 0;
        bytes[i] = static_cast<uint8_t>(high ? 0x80 | random() : random() % 0x80);
    }
    return bytes;
}

// Every single-byte page reads long text as it reads each of its bytes alone (one byte a call).
TEST(SingleByteBlocks, LongTextReadsAsEachByteReadsAlone) {
    std::mt19937 random(20240614);
    const Bytes text = MostlyAsciiBytes(random, 1031);
    for (int32_t page : SingleBytePages()) {
        SCOPED_TRACE("code page " + std::to_string(page));
        Units alone(256, u'\0');
        for (int b = 0; b < 256; ++b) {
            const auto byte = static_cast<uint8_t>(b);
            ASSERT_EQ(MultiByteToWide(page, &byte, 1, &alone[static_cast<size_t>(b)], 1), 1);
        }
        for (size_t offset : {0u, 1u, 7u}) {
            const auto count = static_cast<int32_t>(text.size() - offset);
            Units expected;
            for (size_t i = offset; i < text.size(); ++i)
                expected.push_back(alone[text[i]]);
            Units ours(text.size(), u'\0');
            ASSERT_EQ(MultiByteToWide(page, text.data() + offset, count, ours.data(), count), count);
            ours.resize(static_cast<size_t>(count));
            ASSERT_EQ(ours, expected) << "offset " << offset;
        }
    }
}

// Every single-byte page writes long text as it writes each of its units alone, with the loss flag of
// the measure and of the conversion the OR of theirs. The text mixes ASCII, the page's own characters
// and characters no single-byte page holds.
TEST(SingleByteBlocks, LongTextWritesAsEachUnitWritesAlone) {
    std::mt19937 random(20240615);
    for (int32_t page : SingleBytePages()) {
        SCOPED_TRACE("code page " + std::to_string(page));
        Bytes all(256);
        for (int b = 0; b < 256; ++b)
            all[static_cast<size_t>(b)] = static_cast<uint8_t>(b);
        Units held(256, u'\0');
        ASSERT_EQ(MultiByteToWide(page, all.data(), 256, held.data(), 256), 256);
        for (int withUnheld : {0, 1}) {
            Units text;
            while (text.size() < 1029) {
                const int kind = static_cast<int>(random() % 100);
                if (kind < 70) {
                    text.push_back(static_cast<char16_t>(random() % 0x80));
                } else if (kind < 97 || withUnheld == 0) {
                    text.push_back(held[random() % 256]);
                } else {
                    text.push_back(kind % 2 == 0 ? u'\u4E2D'
                                                 : static_cast<char16_t>(0xD800 + random() % 0x800));
                }
            }
            Bytes expected;
            int32_t expectedLoss = 0;
            for (char16_t unit : text) {
                uint8_t byte = 0;
                int32_t loss = -1;
                ASSERT_EQ(WideToMultiByte(page, &unit, 1, &byte, 1, &loss), 1);
                expected.push_back(byte);
                expectedLoss |= loss;
            }
            const auto count = static_cast<int32_t>(text.size());
            int32_t measuredLoss = -1, loss = -1;
            EXPECT_EQ(WideToMultiByte(page, text.data(), count, nullptr, 0, &measuredLoss), count);
            Bytes ours(text.size());
            EXPECT_EQ(WideToMultiByte(page, text.data(), count, ours.data(), count, &loss), count);
            EXPECT_EQ(ours, expected);
            EXPECT_EQ(loss, expectedLoss);
            EXPECT_EQ(measuredLoss, expectedLoss);
        }
    }
}

// The measure that skips runs of ASCII still finds one unit the page cannot hold, wherever it stands.
TEST(SingleByteBlocks, MeasureFindsOneUnheldUnitAnywhere) {
    for (int32_t page : {1252, 437, 28591, 20127}) {
        for (size_t at = 0; at < 80; ++at) {
            Units text(80, u'a');
            text[at] = u'\u4E2D';
            int32_t loss = -1;
            EXPECT_EQ(WideToMultiByte(page, text.data(), 80, nullptr, 0, &loss), 80);
            EXPECT_EQ(loss, 1) << "code page " << page << ", at " << at;
        }
        const Units ascii(80, u'a');
        int32_t loss = -1;
        EXPECT_EQ(WideToMultiByte(page, ascii.data(), 80, nullptr, 0, &loss), 80);
        EXPECT_EQ(loss, 0) << "code page " << page;
    }
}

}  // namespace
}  // namespace zeb
