// The ICU-backed code-page conversions held against ICU's own converters: the generated single-byte
// tables cell by cell (apart from the cells mended to Windows' values), the UTF-8 loops on random and
// ill-formed input at every alignment, and double-byte text through the ICU path.
#include <gtest/gtest.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "platform/CodePageCatalog.h"

namespace zeb {
namespace {

using Bytes = std::vector<uint8_t>;
using Units = std::u16string;

// ICU's substitution without its one exception: ICU drops default-ignorable characters it cannot
// write (U+200B, U+FEFF, ...), where Windows writes the default character.
void WriteSubstitute(const void*, UConverterFromUnicodeArgs* args, const UChar*, int32_t, UChar32,
                     UConverterCallbackReason reason, UErrorCode* status) {
    // ICU also calls the callback with reasons above UCNV_IRREGULAR, for reset, close and clone.
    // There is no character to write then, and ucnv_reset and ucnv_close below both cause such
    // calls.
    if (reason > UCNV_IRREGULAR) return;
    *status = U_ZERO_ERROR;
    // ICU enters the callback with the error already in status, and its functions do nothing while
    // status holds a failure. So status is cleared first; that also tells the conversion to carry
    // on after the substitute.
    ucnv_cbFromUWriteSub(args, 0, status);
}

// ICU's converter as the oracle: '?' as the substitute and fallbacks on, as the layer opens them.
class Oracle {
  public:
    // Opens the named converter and sets it up. If opening fails, the failure is recorded here and
    // converter_ stays null, which the other methods test for.
    explicit Oracle(const char* name) {
        UErrorCode status = U_ZERO_ERROR;
        converter_ = ucnv_open(name, &status);
        EXPECT_TRUE(U_SUCCESS(status)) << name;
        if (U_FAILURE(status)) {
            converter_ = nullptr;
            return;
        }
        // UTF-8 keeps its own substitute, EF BF BD, so a lone surrogate is expected as those three
        // bytes. The other converters get '?'. The name is compared as a std::string because
        // comparing the char pointers would compare addresses.
        if (std::string(name) != "UTF-8") ucnv_setSubstChars(converter_, "?", 1, &status);
        ucnv_setFallback(converter_, true);
        ucnv_setFromUCallBack(converter_, WriteSubstitute, nullptr, nullptr, nullptr, &status);
    }
    ~Oracle() {
        if (converter_ != nullptr) ucnv_close(converter_);
    }
    // The object owns the converter and closes it in the destructor, so a copy would close the
    // same converter twice.
    Oracle(const Oracle&) = delete;
    Oracle& operator=(const Oracle&) = delete;

    Units Decode(const uint8_t* bytes, size_t count) {
        // A text that no test expects, so a converter that did not open shows as a mismatch
        // instead of passing as an empty result.
        if (converter_ == nullptr) return u"<no converter>";
        // Two units a byte and 16 spare is more than a conversion here needs, so the call does not
        // have to be measured first. The text is cut to the returned length afterwards.
        Units out(count * 2 + 16, u'\0');
        UErrorCode status = U_ZERO_ERROR;
        // The object is used for many texts in a row. A stateful converter such as ISO-2022-JP or
        // HZ must start each one in its initial state, or a shift left by the last text would
        // change how this one reads.
        ucnv_reset(converter_);
        const int32_t n =
            ucnv_toUChars(converter_, out.data(), static_cast<int32_t>(out.size()),
                          reinterpret_cast<const char*>(bytes), static_cast<int32_t>(count), &status);
        EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
        out.resize(static_cast<size_t>(n));
        return out;
    }
    Units Decode(const Bytes& bytes) { return Decode(bytes.data(), bytes.size()); }

    Bytes Encode(const char16_t* units, size_t count) {
        if (converter_ == nullptr) return {};
        // Eight bytes a unit leaves room for an escape sequence in front of a character as well as
        // the character itself, and the 16 spare bytes cover a closing escape even when the text
        // is a single unit.
        Bytes out(count * 8 + 16);
        UErrorCode status = U_ZERO_ERROR;
        ucnv_reset(converter_);
        const int32_t n =
            ucnv_fromUChars(converter_, reinterpret_cast<char*>(out.data()), static_cast<int32_t>(out.size()),
                            units, static_cast<int32_t>(count), &status);
        EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
        out.resize(static_cast<size_t>(n));
        return out;
    }
    Bytes Encode(const Units& units) { return Encode(units.data(), units.size()); }

  private:
    UConverter* converter_ = nullptr;
};

// Ours, measured first and then converted into exactly the measured room.
Units Decode(int32_t codePage, const uint8_t* bytes, size_t count) {
    const int32_t n = static_cast<int32_t>(count);
    const int32_t measured = MultiByteToWide(codePage, bytes, n, nullptr, 0);
    Units out(static_cast<size_t>(measured), u'\0');
    // A room of 0 asks for a measurement, so the second call is made only when there is something
    // to convert. A result of 0 thus gives back an empty text, both for empty output and for a
    // call that failed.
    const int32_t written = measured > 0 ? MultiByteToWide(codePage, bytes, n, out.data(), measured) : 0;
    EXPECT_EQ(written, measured) << "code page " << codePage;
    return out;
}
Units Decode(int32_t codePage, const Bytes& bytes) {
    return Decode(codePage, bytes.data(), bytes.size());
}

// The loss flag is asked for only when the caller passes a pointer, because UTF-8 fails the whole
// call when asked. Callers that use this for UTF-8 or a stateful page leave the pointer out.
Bytes Encode(int32_t codePage, const char16_t* units, size_t count, int32_t* loss = nullptr) {
    const int32_t n = static_cast<int32_t>(count);
    // Starts at a value that is neither 0 nor 1, so a measuring call that leaves the flag unset
    // does not look like an answer.
    int32_t measuredLoss = -1;
    const int32_t measured =
        WideToMultiByte(codePage, units, n, nullptr, 0, loss != nullptr ? &measuredLoss : nullptr);
    Bytes out(static_cast<size_t>(measured));
    const int32_t written =
        measured > 0 ? WideToMultiByte(codePage, units, n, out.data(), measured, loss) : 0;
    EXPECT_EQ(written, measured) << "code page " << codePage;
    if (loss != nullptr) {
        // The measuring call must reach the same verdict on loss as the conversion, although it
        // writes no bytes.
        EXPECT_EQ(measuredLoss, *loss) << "code page " << codePage;
    }
    return out;
}
Bytes Encode(int32_t codePage, const Units& units, int32_t* loss = nullptr) {
    return Encode(codePage, units.data(), units.size(), loss);
}

// Gives each byte once in rising order, so that in the decoded text of a single-byte page the
// index of a unit is the byte it came from.
Bytes AllBytes() {
    Bytes bytes(256);
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int b = 0; b < 256; ++b)
        bytes[b] = static_cast<uint8_t>(b);
    return bytes;
}

// Every BMP unit but the surrogates, so that a single-byte page writes one byte a unit.
Units AllBmpUnits() {
    // Gives 65536 - 2048 = 63488 units, U+0000 among them. Leaving out the surrogates matters
    // because ICU joins a pair into one character, which would shift the bytes after it against
    // the units.
    Units units;
    for (uint32_t u = 0; u < 0x10000; ++u)
        if (u < 0xD800 || u > 0xDFFF) units.push_back(static_cast<char16_t>(u));
    return units;
}

// Formats with at least four digits, so 0x1A gives 001A. Tests compare these strings instead of
// the raw values so that a failure prints code points in hex.
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

// ---------------------------------------------------------------------------------------------------
// Single-byte pages

// Where our tables hold Windows' values instead of ICU's. ICU's IBM PC tables read 1A as U+001C, 1C as
// U+007F and 7F as U+001A, where Windows reads each as itself; the other cells are as Windows' own
// conversion reads them (C1 controls and private-use characters for bytes ICU leaves undefined, the DOS
// micro sign, and the tables ICU only approximates).
struct Mend {
    int32_t codePage;
    uint8_t byte;
    // The unit Windows reads for the byte, which takes the place of ICU's unit in the expected
    // table.
    char16_t unit;
};

// One page's mended cells in a compact text form, which Mends() splits into one Mend a cell.
struct WindowsCells {
    int32_t codePage;
    const char* cells;  // "<byte>=<unit> ..." in hex
};
// Cells are cut at fixed positions: two hex digits, one sign, then the unit. Adjacent literals are
// joined, so each continued piece must end in a space. Without it "8B=00EF" and "8C=00EE" would
// run into one cell, whose unit would parse as 00EF8C and be cut to U+EF8C, and byte 8C would have
// no mend.
const WindowsCells kWindowsCells[] = {
    {437, "E6=00B5"},
    {708,
     "80=2502 81=2524 82=00E9 83=00E2 84=2561 85=00E0 86=2562 87=00E7 88=00EA 89=00EB 8A=00E8 8B=00EF "
     "8C=00EE 8D=2556 8E=2555 8F=2563 90=2551 91=2557 92=255D 93=00F4 94=255C 95=255B 96=00FB 97=00F9 "
     "98=2510 99=2514 A0=F8C1 A1=2534 A2=252C A3=251C A5=2500 A6=253C A7=255E A8=255F A9=255A AA=2554 "
     "AB=2569 AD=2566 AE=00AB AF=00BB B0=2591 B1=2592 B2=2593 B3=2560 B4=2550 B5=256C B6=2567 B7=2568 "
     "B8=2564 B9=2565 BA=2559 BC=2558 BD=2552 BE=2553 C0=256B DB=2588 DC=2584 DD=258C DE=2590 DF=2580 "
     "F3=F8C2 F4=F8C3 F5=F8C4 F6=F8C5 F7=F8C6 F8=F8C7 F9=256A FA=2518 FB=250C FC=00B5 FD=00A3 FE=25A0 "
     "FF=00A0"},
    {720, "80=0080 81=0081 84=0084 86=0086 8D=008D 8E=008E 8F=008F 90=0090"},
    {852, "AA=00AC"},
    {857, "D5=F8BB E7=F8BC F2=F8BD"},
    {860, "E6=00B5"},
    {861, "E6=00B5"},
    {862, "E6=00B5"},
    {863, "E6=00B5"},
    {864, "9B=009B 9C=009C 9F=009F A6=F8BE A7=F8BF D7=FEC1 D8=FEC5 F1=0651 FF=F8C0"},
    {865, "E6=00B5"},
    {869, "80=0080 81=0081 82=0082 83=0083 84=0084 85=0085 87=0087 88=00B7 93=0093 94=0094 EF=0384"},
    {1253, "AA=F8F9 D2=F8FA FF=F8FB"},
    {1255, "CA=05BA D9=F88D DA=F88E DB=F88F DC=F890 DD=F891 DE=F892 DF=F893 FB=F894 FC=F895 FF=F896"},
    {1257, "A1=F8FC A5=F8FD"},
    {10000, "BD=2126"},
    {10006, "9C=00AD AF=0387 FF=F8A0"},
    {10007, "A2=00A2 B6=2202 FF=00A4"},
    {10017, "FF=00A4"},
    {10081, "BD=2126"},
    {21866, "AE=045E BE=040E"},
    {28593, "A5=F7F5 AE=F7F6 BE=F7F7 C3=F7F8 D0=F7F9 E3=F7FA F0=F7FB"},
    {28596,
     "A1=F7C8 A2=F7C9 A3=F7CA A5=F7CB A6=F7CC A7=F7CD A8=F7CE A9=F7CF AA=F7D0 AB=F7D1 AE=F7D2 AF=F7D3 "
     "B0=F7D4 B1=F7D5 B2=F7D6 B3=F7D7 B4=F7D8 B5=F7D9 B6=F7DA B7=F7DB B8=F7DC B9=F7DD BA=F7DE BC=F7DF "
     "BD=F7E0 BE=F7E1 C0=F7E2 DB=F7E3 DC=F7E4 DD=F7E5 DE=F7E6 DF=F7E7 F3=F7E8 F4=F7E9 F5=F7EA F6=F7EB "
     "F7=F7EC F8=F7ED F9=F7EE FA=F7EF FB=F7F0 FC=F7F1 FD=F7F2 FE=F7F3 FF=F7F4"},
    {28597, "A1=02BD A2=02BC A4=F7C2 A5=F7C3 AA=F7C4 AE=F7C5 D2=F7C6 FF=F7C7"},
    {28598,
     "A1=F79C AF=203E BF=F79D C0=F79E C1=F79F C2=F7A0 C3=F7A1 C4=F7A2 C5=F7A3 C6=F7A4 C7=F7A5 C8=F7A6 "
     "C9=F7A7 CA=F7A8 CB=F7A9 CC=F7AA CD=F7AB CE=F7AC CF=F7AD D0=F7AE D1=F7AF D2=F7B0 D3=F7B1 D4=F7B2 "
     "D5=F7B3 D6=F7B4 D7=F7B5 D8=F7B6 D9=F7B7 DA=F7B8 DB=F7B9 DC=F7BA DD=F7BB DE=F7BC FB=F7BD FC=F7BE "
     "FD=F7BF FE=F7C0 FF=F7C1"},
};

// Joins the control cells shared by the IBM PC pages with the cells listed by page into one flat
// list. A page can occur in both parts, as 437 does, so users go through the whole list and pick
// by page number.
std::vector<Mend> Mends() {
    std::vector<Mend> mends;
    // These 17 pages get three mends each, 51 in all. Byte and unit are the same number because
    // Windows reads 1A, 1C and 7F as themselves.
    for (int32_t page : {437, 720, 737, 775, 850, 852, 855, 857, 858, 860, 861, 862, 863, 864, 865, 866, 869})
        for (uint8_t b : {0x1A, 0x1C, 0x7F})
            mends.push_back({page, b, b});
    for (const WindowsCells& page : kWindowsCells) {
        std::istringstream cells(page.cells);
        for (std::string cell; cells >> cell;) {
            // "E6=00B5" gives "E6" from the first two characters and "00B5" from the fourth on, so
            // byte 0xE6 is to read as U+00B5.
            mends.push_back({page.codePage, static_cast<uint8_t>(std::stoul(cell.substr(0, 2), nullptr, 16)),
                             static_cast<char16_t>(std::stoul(cell.substr(3), nullptr, 16))});
        }
    }
    return mends;
}

// Picks the single-byte pages that name an ICU converter. A page without a name has no oracle to
// be held to and is covered only by tests with written-out values.
std::vector<const CodePageEntry*> SingleBytePagesFromIcu() {
    std::vector<const CodePageEntry*> pages;
    // The entry is bound by reference because its address is kept. The address of a loop copy
    // would dangle once the loop moved on.
    for (const CodePageEntry& entry : kCodePageCatalog)
        if (entry.kind == CodePageKind::SingleByte && entry.decoder != nullptr) pages.push_back(&entry);
    return pages;
}

TEST(SingleBytePages, EveryByteReadsAsIcuReadsItApartFromTheMendedCells) {
    const std::vector<Mend> mends = Mends();
    const Bytes all = AllBytes();
    for (const CodePageEntry* page : SingleBytePagesFromIcu()) {
        SCOPED_TRACE("code page " + std::to_string(page->codePage) + " (" + page->decoder + ")");
        Oracle icu(page->decoder);
        Units expected = icu.Decode(all);
        // The index into expected must be the byte itself, so exactly one unit a byte is needed
        // before the mends are put in.
        ASSERT_EQ(expected.size(), 256u);
        for (const Mend& m : mends) {
            if (m.codePage != page->codePage) continue;
            // A mend must change something. If ICU already reads the byte as Windows does, the row
            // is no longer needed, and this check makes the test fail so that the list does not
            // keep stale cells.
            EXPECT_NE(expected[m.byte], m.unit)
                << "ICU now agrees on byte " << Hex(m.byte) << ": drop the mend";
            // For byte 1A of page 437 ICU gives U+001C. The mend puts U+001A in its place, and
            // that is what our table must then read.
            expected[m.byte] = m.unit;
        }
        const Units ours = Decode(page->codePage, all);
        ASSERT_EQ(ours.size(), 256u);
        for (int b = 0; b < 256; ++b)
            EXPECT_EQ(Hex(ours[b]), Hex(expected[b])) << "byte " << Hex(b);
    }
}

// A known cell of each page, so that a row naming the wrong ICU table is caught.
TEST(SingleBytePages, CatalogNamesTheRightTables) {
    struct Anchor {
        int32_t codePage;
        uint8_t byte;
        char16_t unit;
    };
    // The expected units are written out and not taken from ICU. The test above opens the
    // converter that the catalog row itself names, so a row with the wrong name would agree with
    // itself there. Page 0 stands for the ANSI page and is held to 1252's euro sign at 80.
    const Anchor anchors[] = {
        {437, 0x80, 0x00C7},   {708, 0xC7, 0x0627},   {720, 0x98, 0x0621},   {737, 0x80, 0x0391},
        {775, 0x80, 0x0106},   {850, 0x9B, 0x00F8},   {852, 0x80, 0x00C7},   {855, 0x80, 0x0452},
        {857, 0x98, 0x0130},   {858, 0xD5, 0x20AC},   {860, 0x86, 0x00C1},   {861, 0x8B, 0x00D0},
        {862, 0x80, 0x05D0},   {863, 0x84, 0x00C2},   {864, 0xB0, 0x0660},   {865, 0x9B, 0x00F8},
        {866, 0x80, 0x0410},   {869, 0xA4, 0x0391},   {874, 0xA1, 0x0E01},   {1250, 0x8A, 0x0160},
        {1251, 0xC0, 0x0410},  {1252, 0x80, 0x20AC},  {1253, 0xC1, 0x0391},  {1254, 0xD0, 0x011E},
        {1255, 0xE0, 0x05D0},  {1256, 0xC7, 0x0627},  {1257, 0xC0, 0x0104},  {1258, 0xC3, 0x0102},
        {10000, 0x80, 0x00C4}, {10006, 0xA1, 0x0393}, {10007, 0x80, 0x0410}, {10017, 0x80, 0x0410},
        {10029, 0x81, 0x0100}, {10081, 0xDA, 0x011E}, {20866, 0xC1, 0x0430}, {21866, 0xA4, 0x0454},
        {28591, 0xE9, 0x00E9}, {28592, 0xA1, 0x0104}, {28593, 0xA1, 0x0126}, {28594, 0xA1, 0x0104},
        {28595, 0xB0, 0x0410}, {28596, 0xC7, 0x0627}, {28597, 0xC1, 0x0391}, {28598, 0xE0, 0x05D0},
        {28599, 0xD0, 0x011E}, {28603, 0xC0, 0x0104}, {28605, 0xA4, 0x20AC}, {38598, 0xE0, 0x05D0},
        {0, 0x80, 0x20AC},
    };
    for (const Anchor& a : anchors) {
        SCOPED_TRACE("code page " + std::to_string(a.codePage) + " byte " + Hex(a.byte));
        // at() throws on an empty result, so a page that converts nothing fails the test instead
        // of reading past the end of the string.
        EXPECT_EQ(Hex(Decode(a.codePage, &a.byte, 1).at(0)), Hex(a.unit));
    }
}

// Every BMP unit through the encoder, against ICU's encoder with fallbacks; then each byte's unit back
// to that byte.
TEST(SingleBytePages, EveryUnitWritesAsIcuWritesItAndReadBytesGoBack) {
    const std::vector<Mend> mends = Mends();
    const Units units = AllBmpUnits();
    const Bytes all = AllBytes();
    for (const CodePageEntry* page : SingleBytePagesFromIcu()) {
        SCOPED_TRACE("code page " + std::to_string(page->codePage) + " (" + page->decoder + ")");
        Oracle icu(page->decoder);
        const Bytes expected = icu.Encode(units);
        // One byte a unit is what lets expected[i] be taken as the byte for units[i] in the loop
        // below.
        ASSERT_EQ(expected.size(), units.size());
        // The units of a mended cell, the one ICU reads and the one Windows reads, write as Windows
        // writes them; the round trip below covers the latter.
        const Units icuRead = icu.Decode(all);
        // Units left out of the comparison with ICU, because a mend changes both the unit the byte
        // gained and the one it lost. On page 437 the mends of 1A, 1C and 7F add U+001A, U+001C
        // and U+007F, each of them twice, since ICU only exchanges the three among themselves.
        std::set<char16_t> mended;
        for (const Mend& m : mends) {
            if (m.codePage != page->codePage) continue;
            mended.insert(m.unit);
            mended.insert(icuRead[m.byte]);
        }
        int32_t loss = -1;
        const Bytes ours = Encode(page->codePage, units, &loss);
        ASSERT_EQ(ours.size(), units.size());
        // The BMP has far more characters than a page of 256 cells can hold, so at least one '?'
        // is certain and the flag must be set.
        EXPECT_EQ(loss, 1);
        size_t mismatches = 0;
        // Stops after ten mismatches a page, as one wrong table could otherwise report thousands
        // of units.
        for (size_t i = 0; i < units.size() && mismatches < 10; ++i) {
            // A fallback whose byte reads back as a control the unit is not is dropped: '?' instead.
            const char16_t back = icuRead[expected[i]];
            // ICU's fallback for the bullet U+2022 in ISO Latin 2 is byte 07. That reads back as
            // U+0007, which is a control and not the bullet, so 3F is wanted. U+0007 itself also
            // writes as 07 but reads back as itself, so it keeps its byte.
            const bool control = back != units[i] && (back < 0x20 || (back >= 0x7F && back <= 0x9F));
            const uint8_t want = control ? uint8_t{0x3F} : expected[i];
            if (ours[i] == want || mended.count(units[i]) != 0) continue;
            ++mismatches;
            ADD_FAILURE() << "U+" << Hex(units[i]) << ": ours " << Hex(ours[i]) << ", expected " << Hex(want);
        }

        // Round trip of every byte whose unit no other byte reads as.
        const Units read = Decode(page->codePage, all);
        Units held;
        Bytes back;
        for (int b = 0; b < 256; ++b) {
            // An undefined byte reads as U+FFFD, which cannot lead back to it. When two bytes read
            // as the same unit, the encoder can write only one of them, so neither is part of the
            // round trip.
            if (read[b] == 0xFFFD || std::count(read.begin(), read.end(), read[b]) != 1) continue;
            held.push_back(read[b]);
            back.push_back(static_cast<uint8_t>(b));
        }
        // Makes sure the exclusions above did not empty the test: more than 200 of the 256 bytes
        // must still take part.
        EXPECT_GT(held.size(), 200u);
        loss = -1;
        EXPECT_EQ(Encode(page->codePage, held, &loss), back);
        // The units come from the page's own table, so none may count as lost. The flag was set
        // back to -1 above, so this 0 has to come from the call.
        EXPECT_EQ(loss, 0);
    }
}

// The 7-bit pages read with bit 7 stripped, as Windows does, and write only their 128 characters (plus,
// for US-ASCII, the best fit of Latin letters to their base letters).
TEST(SevenBitPages, StripBitSevenAndWriteOnlyTheirCharacters) {
    struct Case {
        const char* name;
        int32_t codePage;
        Bytes bytes;
        Units units;
    };
    // Each case has bytes with bit 7 set next to plain ones. In the ASCII row C1 loses the bit and
    // becomes 41, 'A', while E9 becomes 69, 'i', and not the Latin letter it would be in 1252. In
    // the irv row 24 and A4 give the same unit.
    const Case reads[] = {
        {"ascii", 20127, {0x41, 0x7E, 0xC1, 0xE9, 0xFF}, u"A~Ai\x7F"},
        {"irv", 20105, {0x24, 0x7E, 0xA4, 0x40}, u"\u00A4\u203E\u00A4@"},
        {"german",
         20106,
         {0x40, 0x5B, 0x5C, 0x5D, 0x7B, 0x7C, 0x7D, 0x7E, 0xE1, 0xFE, 0x24},
         u"\u00A7\u00C4\u00D6\u00DC\u00E4\u00F6\u00FC\u00DFa\u00DF$"},
        {"swedish",
         20107,
         {0x24, 0x40, 0x5B, 0x5C, 0x5D, 0x7B, 0x7C, 0x7D, 0x7E},
         u"\u00A4@\u00C4\u00D6\u00C5\u00E4\u00F6\u00E5\u203E"},
        {"norwegian",
         20108,
         {0x24, 0x5B, 0x5C, 0x5D, 0x7B, 0x7C, 0x7D, 0x7E, 0xDB},
         u"$\u00C6\u00D8\u00C5\u00E6\u00F8\u00E5\u203E\u00C6"},
    };
    for (const Case& c : reads) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decode(c.codePage, c.bytes), c.units);
    }

    struct WriteCase {
        const char* name;
        int32_t codePage;
        Units units;
        Bytes bytes;
        int32_t loss;
    };
    // National pages put letters or signs into ASCII cells, so the ASCII character loses its
    // place: in page 20106 cell 5B holds U+00C4, and '[' becomes '?' with loss. Page 20108 keeps
    // '$' at 24, while 20107 has U+00A4 there. A best fit such as U+00E9 to 'e' does not count as
    // loss.
    const WriteCase writes[] = {
        {"ascii", 20127, u"Az~\x7F", {0x41, 0x7A, 0x7E, 0x7F}, 0},
        {"ascii best fit",
         20127,
         u"\u00E9\u00C6\u0141\u00A9\u201C\uFF21",
         {0x65, 0x41, 0x4C, 0x43, 0x22, 0x41},
         0},
        {"ascii loss", 20127, u"\u4E2D\u20AC\u1EA0", {0x3F, 0x3F, 0x3F}, 1},
        {"german", 20106, u"\u00C4\u00DF\u00A7a", {0x5B, 0x7E, 0x40, 0x61}, 0},
        {"german displaced", 20106, u"[", {0x3F}, 1},
        {"swedish", 20107, u"\u00C5\u00A4\u203E", {0x5D, 0x24, 0x7E}, 0},
        {"swedish displaced", 20107, u"$", {0x3F}, 1},
        {"norwegian", 20108, u"\u00D8\u00E6$", {0x5C, 0x7B, 0x24}, 0},
        {"irv", 20105, u"\u00A4", {0x24}, 0},
    };
    for (const WriteCase& c : writes) {
        SCOPED_TRACE(c.name);
        int32_t loss = -1;
        EXPECT_EQ(Encode(c.codePage, c.units, &loss), c.bytes);
        EXPECT_EQ(loss, c.loss);
    }
}

// Characters no single-byte page holds: one '?' a UTF-16 unit, so a surrogate pair gives two, as
// Windows' tables of UTF-16 units do (ICU gives one).
TEST(SingleBytePages, UnheldUnitsBecomeOneQuestionMarkEach) {
    // Nine units: 'A', a Han character, two surrogate pairs, a lone high surrogate, 'B' and a lone
    // low one. The literal is split before the B because a hex escape takes in all hex digits that
    // follow, and \xDBFF would swallow it.
    const Units unheld =
        u"A\u4E2D\xD800\xDC00\U0001F600\xDBFF"
        u"B\xDC00";
    const Bytes expected = {0x41, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x42, 0x3F};
    for (const CodePageEntry& entry : kCodePageCatalog) {
        // Takes the single-byte pages without an ICU converter as well, since the expected bytes
        // are written out and need no oracle.
        if (entry.kind != CodePageKind::SingleByte) continue;
        SCOPED_TRACE("code page " + std::to_string(entry.codePage));
        int32_t loss = -1;
        EXPECT_EQ(Encode(entry.codePage, unheld, &loss), expected);
        EXPECT_EQ(loss, 1);
    }
}

// ---------------------------------------------------------------------------------------------------
// UTF-8

// Pieces that random UTF-8 text is built of, well-formed and not.
const std::vector<Bytes>& Utf8Pieces() {
    // The pieces carry no expected result because their neighbours can change it: the truncated C3
    // followed by a stray 80 forms the valid character U+00C0. ICU therefore judges the finished
    // text as a whole.
    static const std::vector<Bytes> pieces = {
        {0xC3, 0xA9},              // U+00E9
        {0xDF, 0xBF},              // U+07FF
        {0xE0, 0xA0, 0x80},        // U+0800
        {0xE4, 0xB8, 0xAD},        // U+4E2D
        {0xED, 0x9F, 0xBF},        // U+D7FF
        {0xEE, 0x80, 0x80},        // U+E000
        {0xEF, 0xBF, 0xBF},        // U+FFFF
        {0xF0, 0x90, 0x80, 0x80},  // U+10000
        {0xF0, 0x9F, 0x98, 0x80},  // U+1F600
        {0xF4, 0x8F, 0xBF, 0xBF},  // U+10FFFF
        {0x80},                    // stray continuation
        {0xBF, 0x80},
        {0xC3},  // truncated
        {0xE4, 0xB8},
        {0xF0, 0x9F, 0x98},
        {0xC0, 0x80},  // overlong
        {0xC1, 0xBF},
        {0xE0, 0x80, 0x80},
        {0xE0, 0x9F, 0xBF},
        {0xF0, 0x80, 0x80, 0x80},
        {0xF0, 0x8F, 0xBF, 0xBF},
        {0xED, 0xA0, 0x80},  // surrogates
        {0xED, 0xBF, 0xBF},
        {0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80},
        {0xF4, 0x90, 0x80, 0x80},  // above 0x10FFFF
        {0xF5, 0x80, 0x80, 0x80},
        {0xF8, 0x88, 0x80, 0x80, 0x80},
        {0xFC, 0x84, 0x80, 0x80, 0x80, 0x80},
        {0xFE},
        {0xFF},
        {0x00},
        {0x7F},
    };
    return pieces;
}

// Builds exactly size bytes by drawing pieces until there are enough. asciiWeight is the
// percentage of draws that give an ASCII run, not of bytes. A run averages about twenty bytes and
// the other pieces are at most six, so the text holds more ASCII than the number suggests.
Bytes RandomUtf8(std::mt19937& random, size_t size, int asciiWeight) {
    Bytes bytes;
    const std::vector<Bytes>& pieces = Utf8Pieces();
    while (bytes.size() < size) {
        if (static_cast<int>(random() % 100) < asciiWeight) {
            // A run has 0 to 39 bytes from 20 to 7E, so some runs cover whole 16-byte blocks and
            // others end inside one.
            const size_t run = random() % 40;
            for (size_t i = 0; i < run; ++i)
                bytes.push_back(static_cast<uint8_t>(0x20 + random() % 0x5F));
        } else if (random() % 8 == 0) {
            // One in eight of the remaining draws is a single byte of any value, which brings in
            // bytes and neighbours the fixed pieces do not have.
            bytes.push_back(static_cast<uint8_t>(random()));
        } else {
            const Bytes& piece = pieces[random() % pieces.size()];
            bytes.insert(bytes.end(), piece.begin(), piece.end());
        }
    }
    // The last piece may run over the wanted size. Cutting it leaves some texts ending in the
    // middle of a character, a case the reader has to handle.
    bytes.resize(size);
    return bytes;
}

// Works as RandomUtf8 does, for UTF-16. One draw from 0 to 99 chooses both between ASCII and the
// rest and, by its remainder modulo 5, the kind of the rest. The weights in use are multiples of
// 5, so what is left is spread evenly: at 95 the draws 95 to 99 give each remainder once.
Units RandomUtf16(std::mt19937& random, size_t size, int asciiWeight) {
    Units units;
    while (units.size() < size) {
        const int kind = static_cast<int>(random() % 100);
        if (kind < asciiWeight) {
            const size_t run = random() % 40;
            for (size_t i = 0; i < run; ++i)
                units.push_back(static_cast<char16_t>(0x20 + random() % 0x5F));
        } else if (kind % 5 == 0) {
            units.push_back(
                static_cast<char16_t>(0xD800 + random() % 0x800));  // any surrogate, paired or not
        } else if (kind % 5 == 1) {
            units.push_back(static_cast<char16_t>(0xD800 + random() % 0x400));
            units.push_back(static_cast<char16_t>(0xDC00 + random() % 0x400));
        } else if (kind % 5 == 2) {
            // U+0080 to U+07FF, the units that take two bytes in UTF-8. They get a kind of their
            // own because a random unit seldom falls in this range.
            units.push_back(static_cast<char16_t>(0x80 + random() % 0x780));
        } else {
            units.push_back(static_cast<char16_t>(random()));
        }
    }
    // The cut can fall between the halves of a pair, so a text may end in a lone high surrogate.
    units.resize(size);
    return units;
}

// Lengths around the 16- and 64-byte steps of the fast paths.
const size_t kLengths[] = {1,  2,  3,  7,  15, 16, 17,  31,  32,  33,  47,
                           48, 63, 64, 65, 79, 80, 127, 128, 129, 1000};

TEST(Utf8Loops, ReadAsIcuReadsAtEveryAlignment) {
    Oracle icu("UTF-8");
    // The seed is fixed and mt19937's output is set by the C++ standard, so a failing text comes
    // up again on the next run.
    std::mt19937 random(20240601);
    for (int asciiWeight : {0, 60, 95}) {
        for (size_t length : kLengths) {
            for (int round = 0; round < 3; ++round) {
                const Bytes text = RandomUtf8(random, length, asciiWeight);
                const Units expected = icu.Decode(text);
                // The same text is converted from 16 successive start positions. The result may
                // not depend on the position, so ICU is asked only once for each text.
                for (size_t offset = 0; offset < 16; ++offset) {
                    SCOPED_TRACE("ascii " + std::to_string(asciiWeight) + "% length " +
                                 std::to_string(length) + " offset " + std::to_string(offset));
                    // AA has the bit pattern of a continuation byte. A loop that looked at bytes
                    // before its start could take the padding for part of a character, and the
                    // comparison would show it.
                    Bytes shifted(offset, 0xAA);
                    shifted.insert(shifted.end(), text.begin(), text.end());
                    ASSERT_EQ(Decode(65001, shifted.data() + offset, text.size()), expected);
                }
            }
        }
    }
}

TEST(Utf8Loops, WriteAsIcuWritesAtEveryAlignment) {
    Oracle icu("UTF-8");
    std::mt19937 random(20240602);
    for (int asciiWeight : {0, 60, 95}) {
        for (size_t length : kLengths) {
            for (int round = 0; round < 3; ++round) {
                // The texts hold lone surrogates too. These are expected as ICU's own UTF-8
                // substitute, because the Oracle does not set '?' for that converter.
                const Units text = RandomUtf16(random, length, asciiWeight);
                const Bytes expected = icu.Encode(text);
                for (size_t offset = 0; offset < 16; ++offset) {
                    SCOPED_TRACE("ascii " + std::to_string(asciiWeight) + "% length " +
                                 std::to_string(length) + " offset " + std::to_string(offset));
                    // The offset counts units of two bytes, so the 16 start positions span 32
                    // bytes.
                    Units shifted(offset, u'x');
                    shifted += text;
                    ASSERT_EQ(Encode(65001, shifted.data() + offset, text.size()), expected);
                }
            }
        }
    }
}

// Every sequence of up to three bytes from the values where the rules change, alone (so that it may end
// the input) and all of them run together after ASCII, which puts them at every position of the blocks.
TEST(Utf8Loops, EveryShortSequenceOfBoundaryBytesReadsAsIcuReadsIt) {
    // The values lie on both sides of each limit. The second byte may start at A0 after E0 and at
    // 90 after F0, and may go up to 9F after ED and up to 8F after F4. So 8F, 90, 9F and A0 are
    // all needed, together with the lead bytes around those four.
    const uint8_t boundary[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
                                0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
    Oracle icu("UTF-8");
    Bytes together;
    for (uint8_t a : boundary) {
        for (uint8_t b : boundary) {
            for (uint8_t c : boundary) {
                for (const Bytes& s : {Bytes{a}, Bytes{a, b}, Bytes{a, b, c}}) {
                    // The message names all three bytes, even when the sequence that failed is
                    // only the first one or two of them.
                    ASSERT_EQ(Decode(65001, s), icu.Decode(s)) << Hex(a) << " " << Hex(b) << " " << Hex(c);
                }
                for (uint8_t d : boundary) {
                    together.insert(together.end(), {a, b, c, d});
                    // The ASCII run after each sequence has 1 to 19 bytes, depending on the sum of
                    // the four. Four zeros are followed by one 'A', while 00 00 00 41 gives 65 %
                    // 19 = 8 and so nine. The uneven lengths keep the sequences from settling at
                    // one place in the blocks.
                    together.insert(together.end(), 1 + (a + b + c + d) % 19, 0x41);
                }
            }
        }
    }
    EXPECT_EQ(Decode(65001, together), icu.Decode(together));
}

TEST(Utf8Loops, LongMostlyAsciiTextBothWays) {
    Oracle icu("UTF-8");
    std::mt19937 random(20240603);
    const Bytes bytes = RandomUtf8(random, 1 << 20, 98);
    // ICU has already turned ill-formed bytes into U+FFFD, so the units hold no lone surrogates,
    // and the writing half of this test sees only well-formed text.
    const Units units = icu.Decode(bytes);
    EXPECT_EQ(Decode(65001, bytes), units);
    EXPECT_EQ(Encode(65001, units), icu.Encode(units));
}

// UTF-8 refuses the loss question as Windows does: the call fails.
TEST(Utf8Loops, AskingForTheLossFlagFails) {
    const Units text = u"A\u4E2D";
    uint8_t bytes[8];
    // Holds a value the function would not write, so the check below can show that a refused call
    // leaves the flag alone.
    int32_t loss = 7;
    EXPECT_EQ(WideToMultiByte(65001, text.data(), 2, bytes, 8, &loss), 0);
    EXPECT_EQ(WideToMultiByte(65001, text.data(), 2, nullptr, 0, &loss), 0);
    EXPECT_EQ(loss, 7);
    // Without the flag the same text converts: one byte for 'A' and three for U+4E2D.
    EXPECT_EQ(WideToMultiByte(65001, text.data(), 2, bytes, 8, nullptr), 4);
}

// ---------------------------------------------------------------------------------------------------
// The ICU path

struct IcuText {
    int32_t codePage;
    const char* converter;  // ICU's converter for the page's bytes
    // The text to write. The test of ill-formed bytes leaves it empty, as it uses only the page
    // and the converter.
    Units text;
};

TEST(IcuPages, DoubleByteTextGoesBothWaysAsIcuConvertsIt) {
    // The Thai letter U+0E01 is in all rows but UTF-7. Where the page lacks it, '?' must come out,
    // and in a stateful page only after a return to ASCII. The '~' in the HZ row begins that
    // encoding's escapes and so needs one itself, as does '+' in UTF-7, whose row ends in a lone
    // surrogate.
    const IcuText cases[] = {
        {932, "ibm-943_P15A-2003",
         u"A\u65E5\u672C\u8A9E\uFF71\uFF9E\u3042\u2460\u2170\uFFE2\\~ \u00A5\u0E01!"},
        {936, "windows-936-2000", u"\u4E2D\u6587\u6587\u672C A\u20AC\u00E9\u0E01"},
        {949, "windows-949-2000", u"\uD55C\uAD6D\uC5B4 A\u00E9\u0E01"},
        {950, "windows-950-2000", u"\u7E41\u9AD4\u4E2D\u6587 A\u7881\u0E01"},
        {54936, "gb18030", u"\u4E2D\u6587 A\u00E9\u0E01\U0001F600\u1E3F"},
        {51949, "ibm-970_P110_P110-2006_U2", u"\uD55C\uAD6D\uC5B4 A\u0E01"},
        {20932, "euc-jp-2007", u"\u65E5\u672C\uFF71 A\u0E01"},
        {50220, "ISO-2022-JP", u"\u65E5\u672C\uFF71 A\u0E01"},
        {50222, "JIS7", u"\u65E5\u672C\uFF71 A\u0E01"},
        {50225, "ISO_2022,locale=ko,version=0", u"\uD55C\uAD6D A\u0E01"},
        {52936, "HZ", u"\u4E2D\u6587 A~\u0E01"},
        {65000, "UTF-7", u"A+\u4E2D\U0001F600\xD800"},
    };
    for (const IcuText& c : cases) {
        SCOPED_TRACE("code page " + std::to_string(c.codePage));
        // The converter is named here and not taken from the catalog, so a catalog row that names
        // a different one shows as a difference.
        Oracle icu(c.converter);
        const Bytes bytes = icu.Encode(c.text);
        EXPECT_EQ(Encode(c.codePage, c.text), bytes);
        // Our reader is given ICU's bytes and not ours, so an error made the same way in both our
        // directions cannot cancel out.
        EXPECT_EQ(Decode(c.codePage, bytes), icu.Decode(bytes));
    }
}

TEST(IcuPages, IllFormedBytesReadAsIcuReadsThem) {
    const IcuText cases[] = {
        {932, "ibm-943_P15A-2003", u""},
        {936, "windows-936-2000", u""},
        {949, "windows-949-2000", u""},
        {950, "windows-950-2000", u""},
        {54936, "gb18030", u""},
        {51949, "ibm-970_P110_P110-2006_U2", u""},
        {50220, "JIS7", u""},
        {52936, "HZ", u""},
    };
    // Lead bytes with no trail byte or a bad one, bytes that begin nothing in some of the pages,
    // and texts that stop too early: an ISO-2022-JP escape and an HZ "~{" each followed by half a
    // character, and three bytes of a four-byte GB18030 sequence.
    const Bytes inputs[] = {
        {0x81},
        {0x81, 0x20},
        {0x81, 0x7F, 0x41},
        {0xFF, 0x41},
        {0x80},
        {0xA0, 0xFD, 0xFE},
        {0x41, 0x1B, 0x24, 0x42, 0x30},
        {0x7E, 0x7B, 0x21},
        {0x81, 0x30, 0x81},
        {0xC9, 0xA1, 0xFE, 0xFE},
    };
    for (const IcuText& c : cases) {
        Oracle icu(c.converter);
        for (const Bytes& bytes : inputs) {
            SCOPED_TRACE("code page " + std::to_string(c.codePage) + " input of " +
                         std::to_string(bytes.size()));
            const Units ours = Decode(c.codePage, bytes);
            Units expected = icu.Decode(bytes);
            // ICU's table exchanges 1A, 1C and 7F, but none of the inputs has a byte 1A or 1C, so
            // putting back 7F is enough. An input with one of those bytes would need the other two
            // exchanged as well.
            if (c.codePage == 932) {
                // The one difference of 932: 7F reads as itself.
                std::replace(expected.begin(), expected.end(), u'\x1A', u'\x7F');
            }
            EXPECT_EQ(ours, expected);
        }
    }
}

TEST(IcuPages, ShiftJisKeepsTheControlBytes) {
    // The last 1A follows a two-byte character, so the controls are also checked after double-byte
    // text and not only at the start.
    const Bytes bytes = {0x1A, 0x1C, 0x7F, 0x41, 0x82, 0xA0, 0x1A};
    // The literal is split before the 'A' because \x7F would otherwise take it in as another hex
    // digit.
    const Units units =
        u"\x1A\x1C\x7F"
        u"A\u3042\x1A";
    EXPECT_EQ(Decode(932, bytes), units);
    int32_t loss = -1;
    // Both directions are held to written-out values. A round trip alone would not do, since an
    // exchange of the control bytes made in reading and undone in writing would go unseen.
    EXPECT_EQ(Encode(932, units, &loss), bytes);
    EXPECT_EQ(loss, 0);
}

// The page's default character and the loss flag, through the ICU path.
TEST(IcuPages, UnheldCharactersBecomeTheDefaultCharacterAndSetLoss) {
    struct Case {
        int32_t codePage;
        Units text;
        Bytes bytes;
        int32_t loss;
    };
    // A surrogate pair the page lacks gives two '?', and the lone halves in the 949 row give one
    // each, while GB18030 holds the pair in four bytes. The fullwidth letter U+FF21 has its own
    // cell in 936 and stays A3 C1, where page 1252 would fit it to 'A'.
    const Case cases[] = {
        {932, u"A\u0E01", {0x41, 0x3F}, 1},
        {932, u"\u4E2D", {0x92, 0x86}, 0},
        {936, u"\u0E01\xD800", {0x3F, 0x3F}, 1},
        {949, u"\u0E01", {0x3F}, 1},
        {950, u"\u0E01B", {0x3F, 0x42}, 1},
        {51949, u"\u0E01", {0x3F}, 1},
        {20932, u"\u0E01", {0x3F}, 1},
        {936, u"\uFF21", {0xA3, 0xC1}, 0},
        {932, u"\U0001F600A", {0x3F, 0x3F, 0x41}, 1},
        {949, u"\xDC00\xD800", {0x3F, 0x3F}, 1},
        {54936, u"\U0001F600", {0x94, 0x39, 0xFC, 0x36}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("code page " + std::to_string(c.codePage));
        int32_t loss = -1;
        EXPECT_EQ(Encode(c.codePage, c.text, &loss), c.bytes);
        EXPECT_EQ(loss, c.loss);
    }
}

// ---------------------------------------------------------------------------------------------------
// Every path: the size rules, refused pages, the plain cases

struct SizeCase {
    const char* name;
    int32_t codePage;
    Units text;
};

// One text for each kind of conversion. Each must give at least two bytes and read back as at
// least two units, because the tests take one off the size and still need a room above 0.
const SizeCase kSizeCases[] = {
    {"Utf8", 65001, u"Long ASCII text that fills more than one block of sixteen \u00E9\u4E2D\U0001F600 end."},
    {"SingleByte", 1252, u"Caf\u00E9 \u20AC and more text past sixteen units"},
    {"SevenBit", 20106, u"Stra\u00DFe \u00C4rger"},
    {"DoubleByte", 932, u"\u65E5\u672C\u8A9E and ASCII \u3042"},
    {"Stateful", 50220, u"A\u65E5\u672CB"},
    {"Gb18030", 54936, u"\u4E2D\U0001F600"},
};

// An empty fixture that only carries the parameter to the TEST_P bodies.
class ConversionSizes : public testing::TestWithParam<SizeCase> {};

constexpr uint8_t kGuardByte = 0xA5;
constexpr char16_t kGuardUnit = 0xA5A5;

TEST_P(ConversionSizes, ExactRoomConvertsAndOneLessWritesNothingPastIt) {
    const SizeCase& c = GetParam();
    const int32_t units = static_cast<int32_t>(c.text.size());
    const Bytes bytes = Encode(c.codePage, c.text);
    const int32_t count = static_cast<int32_t>(bytes.size());
    // With a count of 1 the room count - 1 would be 0, which asks for a measurement and would not
    // return 0.
    ASSERT_GT(count, 1);

    // The ISO-2022-JP text takes 12 bytes: two ASCII letters, two characters of two bytes and two
    // escapes of three. The rooms are then 11, 6 and 1, so the output runs out at different
    // points.
    for (int32_t room : {count - 1, count / 2, 1}) {
        SCOPED_TRACE("room " + std::to_string(room));
        Bytes buffer(static_cast<size_t>(count) + 16, kGuardByte);
        EXPECT_EQ(WideToMultiByte(c.codePage, c.text.data(), units, buffer.data(), room, nullptr), 0);
        // Only the bytes past the room are looked at. What a failed call leaves inside the room is
        // not laid down here.
        EXPECT_TRUE(
            std::all_of(buffer.begin() + room, buffer.end(), [](uint8_t b) { return b == kGuardByte; }));
    }
    // The 16 guard bytes behind the exact room show a write past the end even when the returned
    // count is right.
    Bytes exact(static_cast<size_t>(count) + 16, kGuardByte);
    EXPECT_EQ(WideToMultiByte(c.codePage, c.text.data(), units, exact.data(), count, nullptr), count);
    EXPECT_EQ(Bytes(exact.begin(), exact.begin() + count), bytes);
    EXPECT_TRUE(std::all_of(exact.begin() + count, exact.end(), [](uint8_t b) { return b == kGuardByte; }));

    const int32_t read = static_cast<int32_t>(Decode(c.codePage, bytes).size());
    ASSERT_GT(read, 1);
    // For the GB18030 text, three units long, a room of 2 has space for the first character but
    // only for half of the surrogate pair, and the call must fail.
    for (int32_t room : {read - 1, read / 2, 1}) {
        SCOPED_TRACE("read room " + std::to_string(room));
        Units buffer(static_cast<size_t>(read) + 16, kGuardUnit);
        EXPECT_EQ(MultiByteToWide(c.codePage, bytes.data(), count, buffer.data(), room), 0);
        EXPECT_TRUE(
            std::all_of(buffer.begin() + room, buffer.end(), [](char16_t u) { return u == kGuardUnit; }));
    }
    Units exactUnits(static_cast<size_t>(read) + 16, kGuardUnit);
    EXPECT_EQ(MultiByteToWide(c.codePage, bytes.data(), count, exactUnits.data(), read), read);
    EXPECT_TRUE(
        std::all_of(exactUnits.begin() + read, exactUnits.end(), [](char16_t u) { return u == kGuardUnit; }));
}

TEST_P(ConversionSizes, EmptyOrMissingSourceGivesZero) {
    const SizeCase& c = GetParam();
    const uint8_t byte = 0x41;
    const char16_t unit = u'A';
    ZChar wide[4];
    uint8_t narrow[4];
    // Windows' own functions take -1 for a source that ends in a null. Here a negative count is
    // treated like an empty source and gives 0.
    for (int32_t count : {0, -1}) {
        EXPECT_EQ(MultiByteToWide(c.codePage, &byte, count, wide, 4), 0);
        EXPECT_EQ(WideToMultiByte(c.codePage, &unit, count, narrow, 4, nullptr), 0);
    }
    EXPECT_EQ(MultiByteToWide(c.codePage, nullptr, 1, wide, 4), 0);
    EXPECT_EQ(WideToMultiByte(c.codePage, nullptr, 1, narrow, 4, nullptr), 0);
}

INSTANTIATE_TEST_SUITE_P(CodePages, ConversionSizes, testing::ValuesIn(kSizeCases),
                         [](const testing::TestParamInfo<SizeCase>& info) {
                             // The name becomes part of the test's name, where GoogleTest allows
                             // only letters, digits and underscores, so new entries in kSizeCases
                             // must keep to those and be unique.
                             return std::string(info.param.name);
                         });

// The pages no backend has here, those kept refused because Windows has none of them, the UTF-16 and
// UTF-32 pages, and numbers that name no page.
TEST(RefusedPages, ConvertNothingEitherWay) {
    const int32_t refused[] = {154,   853,   1125,  1133,  1200,  1201,  1361,  10001, 10002, 10003, 10004,
                               10005, 10008, 10010, 10021, 10079, 10082, 12000, 12001, 20000, 20001, 20003,
                               20004, 20005, 20261, 20269, 29001, -1,    1,     42,    500,   65005, 99999};
    // These bytes are "AB" in little-endian UTF-16, so page 1200 is refused although the input
    // would make sense in it.
    const Bytes bytes = {0x41, 0x00, 0x42, 0x00};
    const Units units = u"AB";
    for (int32_t codePage : refused) {
        SCOPED_TRACE("code page " + std::to_string(codePage));
        ZChar wide[8];
        uint8_t narrow[8];
        int32_t loss = 7;
        EXPECT_EQ(MultiByteToWide(codePage, bytes.data(), 4, nullptr, 0), 0);
        EXPECT_EQ(MultiByteToWide(codePage, bytes.data(), 4, wide, 8), 0);
        EXPECT_EQ(WideToMultiByte(codePage, units.data(), 2, nullptr, 0, &loss), 0);
        EXPECT_EQ(WideToMultiByte(codePage, units.data(), 2, narrow, 8, &loss), 0);
        // A refused page leaves the flag at 0, whereas UTF-8, which refuses only the question,
        // leaves the caller's value as it was.
        EXPECT_EQ(loss, 0);
    }
}

TEST(CodePageCases, PlainConversions) {
    struct Case {
        const char* name;
        int32_t codePage;
        Units text;
        Bytes bytes;
        int32_t loss;
    };
    // Page 0 must give the same bytes as 1252. The five bytes 1252 leaves undefined stand for the
    // C1 controls of the same number, so they are written without loss.
    const Case cases[] = {
        {"latin to 1252", 1252, u"A\u00E9\u20AC", {0x41, 0xE9, 0x80}, 0},
        {"han to 1252", 1252, u"\u4E2D", {0x3F}, 1},
        {"ansi is 1252", 0, u"A\u00E9\u20AC\u4E2D", {0x41, 0xE9, 0x80, 0x3F}, 1},
        {"fullwidth best fit", 1252, u"\uFF21", {0x41}, 0},
        {"undefined 1252 bytes as C1",
         1252,
         u"\u0081\u008D\u008F\u0090\u009D",
         {0x81, 0x8D, 0x8F, 0x90, 0x9D},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t loss = -1;
        EXPECT_EQ(Encode(c.codePage, c.text, &loss), c.bytes);
        EXPECT_EQ(loss, c.loss);
    }
    // The extra parentheses are needed because the preprocessor does not see braces as grouping
    // and would split the macro's arguments at the commas.
    EXPECT_EQ(Encode(65001, u"\u4E2D"), (Bytes{0xE4, 0xB8, 0xAD}));
    EXPECT_EQ(Decode(1252, {0x41, 0xE9, 0x80}), u"A\u00E9\u20AC");
    EXPECT_EQ(Decode(0, {0x41, 0xE9, 0x80}), u"A\u00E9\u20AC");
}

}  // namespace
}  // namespace zeb
