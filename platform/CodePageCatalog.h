// Every code page the conversion layer knows off Windows: how each is converted and, where ICU does the
// work or supplies the tables, which ICU converter. Constant data, shared with the table generator.
#pragma once

#include <cstdint>
#include <iterator>

namespace zeb {

enum class CodePageKind : uint8_t {
    Refused,         // converts nothing: no backend has it, or Windows refuses it too
    Utf8,            // our own loops
    SingleByte,      // our own loops over tables generated at build time
    Icu,             // ICU's converter, opened per call
    IcuIbmControls,  // ICU's converter, with the IBM PC order of 1A, 1C and 7F undone
};

struct CodePageEntry {
    int32_t codePage;
    CodePageKind kind;
    // ICU converter for bytes to UTF-16 (and the source of a single-byte page's tables); null where
    // no ICU converter is used.
    const char* decoder;
    // ICU converter for UTF-16 to bytes when it differs from the decoder's, else null.
    const char* encoder;
};

// The ANSI code page (0) off Windows: pinned to windows-1252, not taken from the locale, so that text
// that is not UTF-8 still has a single-byte reading.
inline constexpr int32_t kAnsiCodePageOffWindows = 1252;

// Sorted by code page. A page that is not listed is refused like a Refused row.
inline constexpr CodePageEntry kCodePageCatalog[] = {
    {154, CodePageKind::Refused, nullptr, nullptr},  // not a Windows code page
    {437, CodePageKind::SingleByte, "ibm-437_P100-1995", nullptr},
    // ICU has no ASMO-708: its ISO-8859-6 table is the base, with Windows' other cells mended in.
    {708, CodePageKind::SingleByte, "ibm-1089_P100-1995", nullptr},
    {720, CodePageKind::SingleByte, "ibm-720_P100-1997", nullptr},
    {737, CodePageKind::SingleByte, "ibm-737_P100-1997", nullptr},
    {775, CodePageKind::SingleByte, "ibm-775_P100-1996", nullptr},
    {850, CodePageKind::SingleByte, "ibm-850_P100-1995", nullptr},
    {852, CodePageKind::SingleByte, "ibm-852_P100-1995", nullptr},
    {853, CodePageKind::Refused, nullptr, nullptr},  // not a Windows code page; no ICU table
    {855, CodePageKind::SingleByte, "ibm-855_P100-1995", nullptr},
    {857, CodePageKind::SingleByte, "ibm-857_P100-1995", nullptr},
    {858, CodePageKind::SingleByte, "ibm-858_P100-1997", nullptr},
    {860, CodePageKind::SingleByte, "ibm-860_P100-1995", nullptr},
    {861, CodePageKind::SingleByte, "ibm-861_P100-1995", nullptr},
    {862, CodePageKind::SingleByte, "ibm-862_P100-1995", nullptr},
    {863, CodePageKind::SingleByte, "ibm-863_P100-1995", nullptr},
    {864, CodePageKind::SingleByte, "ibm-864_X110-1999", nullptr},
    {865, CodePageKind::SingleByte, "ibm-865_P100-1995", nullptr},
    {866, CodePageKind::SingleByte, "ibm-866_P100-1995", nullptr},
    {869, CodePageKind::SingleByte, "ibm-869_P100-1995", nullptr},
    {874, CodePageKind::SingleByte, "windows-874-2000", nullptr},
    {932, CodePageKind::IcuIbmControls, "ibm-943_P15A-2003", nullptr},
    {936, CodePageKind::Icu, "windows-936-2000", nullptr},
    {949, CodePageKind::Icu, "windows-949-2000", nullptr},
    {950, CodePageKind::Icu, "windows-950-2000", nullptr},
    {1125, CodePageKind::Refused, nullptr, nullptr},  // not a Windows code page
    {1133, CodePageKind::Refused, nullptr, nullptr},  // not a Windows code page
    {1200, CodePageKind::Refused, nullptr, nullptr},  // UTF-16 is refused on the byte side, as Windows does
    {1201, CodePageKind::Refused, nullptr, nullptr},
    {1250, CodePageKind::SingleByte, "ibm-5346_P100-1998", nullptr},
    {1251, CodePageKind::SingleByte, "ibm-5347_P100-1998", nullptr},
    {1252, CodePageKind::SingleByte, "ibm-5348_P100-1997", nullptr},
    {1253, CodePageKind::SingleByte, "ibm-5349_P100-1998", nullptr},
    {1254, CodePageKind::SingleByte, "ibm-5350_P100-1998", nullptr},
    {1255, CodePageKind::SingleByte, "ibm-9447_P100-2002", nullptr},
    {1256, CodePageKind::SingleByte, "ibm-9448_X100-2005", nullptr},
    {1257, CodePageKind::SingleByte, "ibm-9449_P100-2002", nullptr},
    {1258, CodePageKind::SingleByte, "ibm-5354_P100-1998", nullptr},
    {1361, CodePageKind::Refused, nullptr, nullptr},  // Johab: ICU has no table
    {10000, CodePageKind::SingleByte, "macos-0_2-10.2", nullptr},
    {10001, CodePageKind::Refused, nullptr, nullptr},  // the Mac CJK, Arabic, Hebrew, Romanian, Thai,
    {10002, CodePageKind::Refused, nullptr, nullptr},  // Icelandic and Croatian pages: ICU has no table
    {10003, CodePageKind::Refused, nullptr, nullptr},
    {10004, CodePageKind::Refused, nullptr, nullptr},
    {10005, CodePageKind::Refused, nullptr, nullptr},
    {10006, CodePageKind::SingleByte, "macos-6_2-10.4", nullptr},
    {10007, CodePageKind::SingleByte, "macos-7_3-10.2", nullptr},
    {10008, CodePageKind::Refused, nullptr, nullptr},
    {10010, CodePageKind::Refused, nullptr, nullptr},
    // Mac Cyrillic, the Ukrainian page's superset, stands in for it.
    {10017, CodePageKind::SingleByte, "macos-7_3-10.2", nullptr},
    {10021, CodePageKind::Refused, nullptr, nullptr},
    {10029, CodePageKind::SingleByte, "macos-29-10.2", nullptr},
    {10079, CodePageKind::Refused, nullptr, nullptr},
    {10081, CodePageKind::SingleByte, "macos-35-10.2", nullptr},
    {10082, CodePageKind::Refused, nullptr, nullptr},
    {12000, CodePageKind::Refused, nullptr, nullptr},  // UTF-32, refused like UTF-16
    {12001, CodePageKind::Refused, nullptr, nullptr},
    {20000, CodePageKind::Refused, nullptr, nullptr},  // Windows-only CNS, TCA, IBM 5550, TeleText and
    {20001, CodePageKind::Refused, nullptr, nullptr},  // Wang pages: no table off Windows
    // Big5 with the ETEN extensions: code page 950 holds the ETEN rows and stands in for it.
    {20002, CodePageKind::Icu, "windows-950-2000", nullptr},
    {20003, CodePageKind::Refused, nullptr, nullptr},
    {20004, CodePageKind::Refused, nullptr, nullptr},
    {20005, CodePageKind::Refused, nullptr, nullptr},
    // The 7-bit pages: tables of our own (ICU has none that strip bit 7 as Windows does).
    {20105, CodePageKind::SingleByte, nullptr, nullptr},
    {20106, CodePageKind::SingleByte, nullptr, nullptr},
    {20107, CodePageKind::SingleByte, nullptr, nullptr},
    {20108, CodePageKind::SingleByte, nullptr, nullptr},
    {20127, CodePageKind::SingleByte, nullptr, nullptr},
    {20261, CodePageKind::Refused, nullptr, nullptr},  // T.61 and ISO 6937 compose diacritics: no
    {20269, CodePageKind::Refused, nullptr, nullptr},  // ICU table
    {20866, CodePageKind::SingleByte, "ibm-878_P100-1996", nullptr},
    {20932, CodePageKind::Icu, "euc-jp-2007", nullptr},
    {20936, CodePageKind::Icu, "ibm-1383_P110-1999", nullptr},
    {20949, CodePageKind::Icu, "ibm-970_P110_P110-2006_U2", nullptr},
    {21866, CodePageKind::SingleByte, "ibm-1168_P100-2002", nullptr},
    {28591, CodePageKind::SingleByte, "ISO-8859-1", nullptr},
    {28592, CodePageKind::SingleByte, "ibm-912_P100-1995", nullptr},
    {28593, CodePageKind::SingleByte, "ibm-913_P100-2000", nullptr},
    {28594, CodePageKind::SingleByte, "ibm-914_P100-1995", nullptr},
    {28595, CodePageKind::SingleByte, "ibm-915_P100-1995", nullptr},
    {28596, CodePageKind::SingleByte, "ibm-1089_P100-1995", nullptr},
    {28597, CodePageKind::SingleByte, "ibm-9005_X110-2007", nullptr},
    {28598, CodePageKind::SingleByte, "ibm-5012_P100-1999", nullptr},
    {28599, CodePageKind::SingleByte, "ibm-920_P100-1995", nullptr},
    {28603, CodePageKind::SingleByte, "ibm-921_P100-1995", nullptr},
    {28605, CodePageKind::SingleByte, "ibm-923_P100-1998", nullptr},
    {29001, CodePageKind::Refused, nullptr, nullptr},                  // Europa 3: no table off Windows
    {38598, CodePageKind::SingleByte, "ibm-5012_P100-1999", nullptr},  // logical order: the same bytes
    // JIS7 is the only ICU variant that reads every form Windows writes (ESC ( I, SO/SI, JIS X 0212).
    // 50220 writes halfwidth katakana as fullwidth, as Windows does; 50221 writes them as fullwidth too
    // (Windows uses ESC ( I); 50222 writes them with SO/SI.
    {50220, CodePageKind::Icu, "JIS7", "ISO-2022-JP"},
    {50221, CodePageKind::Icu, "JIS7", "ISO_2022,locale=ja,version=1"},
    {50222, CodePageKind::Icu, "ISO_2022,locale=ja,version=3", nullptr},
    {50225, CodePageKind::Icu, "ISO_2022,locale=ko,version=0", nullptr},
    {50227, CodePageKind::Icu, "ISO_2022,locale=zh,version=0", nullptr},
    {51932, CodePageKind::Icu, "euc-jp-2007", nullptr},
    {51936, CodePageKind::Icu, "ibm-1383_P110-1999", nullptr},
    {51949, CodePageKind::Icu, "ibm-970_P110_P110-2006_U2", nullptr},
    {52936, CodePageKind::Icu, "HZ", nullptr},
    {54936, CodePageKind::Icu, "gb18030", nullptr},
    {57002, CodePageKind::Icu, "ISCII,version=0", nullptr},  // Devanagari
    {57003, CodePageKind::Icu, "ISCII,version=1", nullptr},  // Bengali
    {57004, CodePageKind::Icu, "ISCII,version=5", nullptr},  // Tamil
    {57005, CodePageKind::Icu, "ISCII,version=6", nullptr},  // Telugu
    {57006, CodePageKind::Icu, "ISCII,version=1", nullptr},  // Assamese, in the Bengali script
    {57007, CodePageKind::Icu, "ISCII,version=4", nullptr},  // Oriya
    {57008, CodePageKind::Icu, "ISCII,version=7", nullptr},  // Kannada
    {57009, CodePageKind::Icu, "ISCII,version=8", nullptr},  // Malayalam
    {57010, CodePageKind::Icu, "ISCII,version=3", nullptr},  // Gujarati
    {57011, CodePageKind::Icu, "ISCII,version=2", nullptr},  // Gurmukhi
    {65000, CodePageKind::Icu, "UTF-7", nullptr},
    {65001, CodePageKind::Utf8, nullptr, nullptr},
};

constexpr bool IsSortedByCodePage() {
    for (const CodePageEntry* row = std::begin(kCodePageCatalog) + 1; row != std::end(kCodePageCatalog);
         ++row)
        if (row[-1].codePage >= row->codePage) return false;
    return true;
}
static_assert(IsSortedByCodePage(), "the lookup is a binary search");

// The row of `codePage` (0 is looked up as the ANSI code page), or null when the page is not listed.
constexpr const CodePageEntry* FindCodePage(int32_t codePage) {
    if (codePage == 0) codePage = kAnsiCodePageOffWindows;
    const CodePageEntry* first = std::begin(kCodePageCatalog);
    const CodePageEntry* last = std::end(kCodePageCatalog);
    while (first < last) {
        const CodePageEntry* middle = first + (last - first) / 2;
        if (middle->codePage < codePage) {
            first = middle + 1;
        } else {
            last = middle;
        }
    }
    return first != std::end(kCodePageCatalog) && first->codePage == codePage ? first : nullptr;
}

}  // namespace zeb
