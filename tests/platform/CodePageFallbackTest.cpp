// Fallbacks into control bytes: on every single-byte and ICU-backed page no character but a control
// writes as bytes that read back as a control, and every other fallback ICU has is still written as
// ICU writes it.
#include <gtest/gtest.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "platform/CodePageCatalog.h"

namespace zeb {
namespace {

using Bytes = std::vector<uint8_t>;
using Units = std::u16string;

bool IsControl(char16_t unit) {
    return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F);
}

std::string Hex(const Bytes& bytes) {
    std::string text;
    char cell[4];
    for (const uint8_t b : bytes) {
        std::snprintf(cell, sizeof cell, "%02X", b);
        text += cell;
    }
    return text;
}

std::string Hex(char16_t unit) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(unit));
    return text;
}

// Ours, measured first and then converted into exactly the measured room.
Bytes Encode(int32_t codePage, const Units& text, int32_t* loss = nullptr) {
    const int32_t n = static_cast<int32_t>(text.size());
    int32_t measuredLoss = -1;
    const int32_t measured =
        WideToMultiByte(codePage, text.data(), n, nullptr, 0, loss != nullptr ? &measuredLoss : nullptr);
    Bytes out(static_cast<size_t>(measured));
    const int32_t written =
        measured > 0 ? WideToMultiByte(codePage, text.data(), n, out.data(), measured, loss) : 0;
    EXPECT_EQ(written, measured) << "code page " << codePage;
    if (loss != nullptr) {
        EXPECT_EQ(measuredLoss, *loss) << "code page " << codePage;
    }
    return out;
}

Units Decode(int32_t codePage, const Bytes& bytes) {
    const int32_t n = static_cast<int32_t>(bytes.size());
    const int32_t measured = MultiByteToWide(codePage, bytes.data(), n, nullptr, 0);
    Units out(static_cast<size_t>(measured), u'\0');
    if (measured > 0) {
        EXPECT_EQ(MultiByteToWide(codePage, bytes.data(), n, out.data(), measured), measured);
    }
    return out;
}

bool IsIcuPage(const CodePageEntry& page) {
    return page.kind == CodePageKind::Icu || page.kind == CodePageKind::IcuIbmControls;
}

std::vector<const CodePageEntry*> PagesWithTables(bool icuOnly) {
    std::vector<const CodePageEntry*> pages;
    for (const CodePageEntry& page : kCodePageCatalog)
        if (IsIcuPage(page) || (!icuOnly && page.kind == CodePageKind::SingleByte)) pages.push_back(&page);
    return pages;
}

std::string Name(const CodePageEntry& page) {
    return "code page " + std::to_string(page.codePage) +
           (page.decoder != nullptr ? std::string(" (") + page.decoder + ")" : std::string());
}

// Every BMP unit but the surrogates, and with or without the controls.
Units BmpUnits(bool withControls) {
    Units units;
    for (uint32_t u = 1; u < 0x10000; ++u)
        if ((u < 0xD800 || u > 0xDFFF) && (withControls || !IsControl(static_cast<char16_t>(u))))
            units.push_back(static_cast<char16_t>(u));
    return units;
}

// Through our own reader: the bytes a page writes for every character that is not a control read back
// with no control at all. Escapes and shifts of the stateful pages are taken away by the reader, so a
// control left over is one written for a character.
TEST(ControlFallbacks, NoCharacterButAControlWritesAsOne) {
    const Units text = BmpUnits(false);
    for (const CodePageEntry* page : PagesWithTables(false)) {
        SCOPED_TRACE(Name(*page));
        const Units read = Decode(page->codePage, Encode(page->codePage, text));
        if (std::none_of(read.begin(), read.end(), IsControl)) continue;
        int found = 0;
        for (size_t i = 0; i < text.size() && found < 8; ++i) {
            const Bytes bytes = Encode(page->codePage, text.substr(i, 1));
            const Units back = Decode(page->codePage, bytes);
            if (std::none_of(back.begin(), back.end(), IsControl)) continue;
            ++found;
            ADD_FAILURE() << "U+" << Hex(text[i]) << " writes as " << Hex(bytes);
        }
        EXPECT_GT(found, 0) << "a control shows only when the characters are written together";
    }
}

// ICU's substitution without dropping default-ignorable characters, as ours substitutes.
void WriteSubstitute(const void*, UConverterFromUnicodeArgs* args, const UChar*, int32_t, UChar32,
                     UConverterCallbackReason reason, UErrorCode* status) {
    if (reason > UCNV_IRREGULAR) return;
    *status = U_ZERO_ERROR;
    ucnv_cbFromUWriteSub(args, 0, status);
}

// ICU's converter with '?' as the substitute and fallbacks on; `stop` makes an unmappable character
// fail the conversion instead.
class IcuConverter {
  public:
    IcuConverter(const char* name, bool stop) {
        UErrorCode status = U_ZERO_ERROR;
        converter_ = ucnv_open(name, &status);
        EXPECT_TRUE(U_SUCCESS(status)) << name << ": " << u_errorName(status);
        if (U_FAILURE(status)) {
            converter_ = nullptr;
            return;
        }
        ucnv_setSubstChars(converter_, "?", 1, &status);
        ucnv_setFallback(converter_, true);
        if (stop) {
            ucnv_setFromUCallBack(converter_, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        } else {
            ucnv_setFromUCallBack(converter_, WriteSubstitute, nullptr, nullptr, nullptr, &status);
        }
    }
    ~IcuConverter() {
        if (converter_ != nullptr) ucnv_close(converter_);
    }
    IcuConverter(const IcuConverter&) = delete;
    IcuConverter& operator=(const IcuConverter&) = delete;

    // False when the converter cannot write the text.
    bool Encode(const char16_t* units, size_t count, Bytes& bytes) {
        bytes.assign(count * 8 + 16, 0);
        if (converter_ == nullptr) return false;
        UErrorCode status = U_ZERO_ERROR;
        const int32_t n =
            ucnv_fromUChars(converter_, reinterpret_cast<char*>(bytes.data()),
                            static_cast<int32_t>(bytes.size()), units, static_cast<int32_t>(count), &status);
        bytes.resize(U_SUCCESS(status) ? static_cast<size_t>(n) : 0);
        return U_SUCCESS(status);
    }

    Units Decode(const Bytes& bytes) {
        if (converter_ == nullptr) return u"<no converter>";
        Units out(bytes.size() * 2 + 16, u'\0');
        UErrorCode status = U_ZERO_ERROR;
        const int32_t n = ucnv_toUChars(converter_, out.data(), static_cast<int32_t>(out.size()),
                                        reinterpret_cast<const char*>(bytes.data()),
                                        static_cast<int32_t>(bytes.size()), &status);
        out.resize(U_SUCCESS(status) ? static_cast<size_t>(n) : 0);
        return out;
    }

  private:
    UConverter* converter_ = nullptr;
};

// Shift-JIS as ours reads and writes it: ICU's IBM order of 1A, 1C and 7F undone.
template <typename Unit>
void UndoIbmOrder(Unit* text, size_t count, bool bytes) {
    for (size_t i = 0; i < count; ++i) {
        const unsigned u = text[i];
        if (u == 0x1A) text[i] = static_cast<Unit>(bytes ? 0x1C : 0x7F);
        if (u == 0x1C) text[i] = static_cast<Unit>(bytes ? 0x7F : 0x1A);
        if (u == 0x7F) text[i] = static_cast<Unit>(bytes ? 0x1A : 0x1C);
    }
}

// The whole BMP through every ICU-backed page against ICU's own conversion with fallbacks, where each
// character whose fallback alone reads back (through ICU's reader) as a control it is not stands as
// '?' instead. One string, so that the stateful pages are held to ICU across their shifts too.
TEST(ControlFallbacks, IcuPagesWriteEveryOtherFallbackAsIcuDoes) {
    const Units text = BmpUnits(true);
    for (const CodePageEntry* page : PagesWithTables(true)) {
        SCOPED_TRACE(Name(*page));
        const char* encoder = page->encoder != nullptr ? page->encoder : page->decoder;
        const bool ibmOrder = page->kind == CodePageKind::IcuIbmControls;
        IcuConverter probe(encoder, true);
        IcuConverter reader(page->decoder, true);
        IcuConverter icu(encoder, false);
        Units expectedText = text;
        Bytes bytes;
        for (char16_t& unit : expectedText) {
            if (!probe.Encode(&unit, 1, bytes)) continue;
            if (ibmOrder) UndoIbmOrder(bytes.data(), bytes.size(), true);
            Units back = reader.Decode(bytes);
            if (ibmOrder) UndoIbmOrder(back.data(), back.size(), false);
            if (std::any_of(back.begin(), back.end(), [&](char16_t u) { return IsControl(u) && u != unit; }))
                unit = u'?';
        }
        Bytes expected;
        ASSERT_TRUE(icu.Encode(expectedText.data(), expectedText.size(), expected));
        if (ibmOrder) UndoIbmOrder(expected.data(), expected.size(), true);
        if (Encode(page->codePage, text) == expected) continue;
        int found = 0;
        for (size_t i = 0; i < text.size() && found < 8; ++i) {
            Bytes alone;
            icu.Encode(&expectedText[i], 1, alone);
            if (ibmOrder) UndoIbmOrder(alone.data(), alone.size(), true);
            const Bytes ours = Encode(page->codePage, text.substr(i, 1));
            if (ours == alone) continue;
            ++found;
            ADD_FAILURE() << "U+" << Hex(text[i]) << ": ours " << Hex(ours) << ", expected " << Hex(alone);
        }
        EXPECT_GT(found, 0) << "ours differs only when the characters are written together";
    }
}

// The characters seen written as controls, and fallbacks that stay, through both kinds of page; each
// also fails in one byte less room without writing past it, so a fallback written by the ICU path's
// callback counts the same in the measure and the conversion.
TEST(ControlFallbacks, NamedCharacters) {
    constexpr int32_t kNotAsked = -1;  // the page refuses the loss question
    const struct {
        const char* name;
        int32_t codePage;
        Units text;
        const char* bytes;
        int32_t loss;
    } cases[] = {
        {"bullet in ISO Latin 2 (not BEL)", 28592, u"A\u2022B", "413F42", 1},
        {"box drawing in ISO Latin 2 (not C1)", 28592, u"\u2500", "3F", 1},
        {"note in DOS Latin US (not CR)", 437, u"\u266A", "3F", 1},
        {"house in Thai (not DEL)", 874, u"\u2302", "3F", 1},
        {"halfwidth arrow in GBK (not ESC)", 936, u"A\uFFE9", "413F", 1},
        {"line separator in Mac Roman (not CR)", 10000, u"\u2028", "3F", 1},
        {"bullet in ISO-2022-KR (not BEL)", 50225, u"\u2022", "1B2429433F", kNotAsked},
        {"controls write as themselves", 437, u"\a\r\x1B", "070D1B", 0},
        {"controls write as themselves in GBK", 936, u"\a\r\x1B", "070D1B", 0},
        {"fullwidth letter in Windows Latin 1", 1252, u"\uFF21", "41", 0},
        {"cent sign in GBK", 936, u"A\u00A2", "41A1E9", 0},
        {"middle dot in ISO-2022-KR, shifted out", 50225, u"\u00B7A", "1B2429430E21240F41", kNotAsked},
        {"dash in ISO-2022-JP, escaped", 50220, u"\u2014", "1B2442213D1B2842", kNotAsked},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t loss = -2;
        const Bytes bytes = Encode(c.codePage, c.text, c.loss == kNotAsked ? nullptr : &loss);
        EXPECT_EQ(Hex(bytes), c.bytes);
        if (c.loss != kNotAsked) {
            EXPECT_EQ(loss, c.loss);
        }

        const int32_t room = static_cast<int32_t>(bytes.size()) - 1;
        if (room == 0) continue;  // a room of 0 measures
        Bytes buffer(bytes.size() + 4, 0xA5);
        EXPECT_EQ(WideToMultiByte(c.codePage, c.text.data(), static_cast<int32_t>(c.text.size()),
                                  buffer.data(), room, nullptr),
                  0);
        EXPECT_TRUE(std::all_of(buffer.begin() + room, buffer.end(), [](uint8_t b) { return b == 0xA5; }));
    }
}

}  // namespace
}  // namespace zeb
