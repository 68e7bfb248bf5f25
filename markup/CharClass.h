// Character classes of the markup scanner as one fixed table of class bits. Units below 128 index the
// table; every unit from 128 up reads the single entry kHighUnitClass, so such a unit starts a tag name
// and belongs to no delimiter class.
#pragma once

#include <array>
#include <cstdint>

#include "platform/ComTypes.h"

namespace zeb {

enum CharClassBits : uint16_t {
    // tab, line feed, carriage return, space
    CharWhitespace = 0x0001,
    // whitespace and ! " ' / ; < = > ? backslash
    CharTokenDelimiter = 0x0002,
    // whitespace, / and >
    CharTagNameDelimiter = 0x0004,
    // space, / = [ ]
    CharNameEnd = 0x0008,
    // every unit above '9' except ; < = > ? @ [ backslash ] ^ and the grave accent: letters, _ and :
    CharTagNameStart = 0x0010,
    // whitespace, / = > ?
    CharAttributeNameEnd = 0x0020,
    // whitespace and >
    CharUnquotedValueEnd = 0x0040,
    // NUL alone; combined with the classes above it makes the stop sets of the scan loops
    CharNul = 0x0080,
    // whitespace, / > = and NUL: where the scan of a start tag's name stops
    CharNameScanStop = 0x0100,
    // whitespace, = > and NUL: where an unquoted attribute value of a start tag stops
    CharUnquotedScanStop = 0x0200,
    // whitespace, = > < and NUL: where an unquoted attribute value of a malformed tag stops
    CharErrorUnquotedScanStop = 0x0400,
};

namespace charclass_detail {

constexpr bool IsIn(const char* set, int unit) {
    for (; *set; ++set) {
        if (*set == unit) return true;
    }
    return false;
}

constexpr std::array<uint16_t, 128> BuildTable() {
    std::array<uint16_t, 128> table{};
    for (int u = 0; u < 128; ++u) {
        const bool ws = u == 9 || u == 10 || u == 13 || u == 32;
        uint16_t bits = 0;
        if (ws) bits |= CharWhitespace;
        if (ws || IsIn("!\"'/;<=>?\\", u)) bits |= CharTokenDelimiter;
        if (ws || u == '/' || u == '>') bits |= CharTagNameDelimiter;
        if (IsIn(" /=[]", u)) bits |= CharNameEnd;
        if (u > '9' && !IsIn(";<=>?@[\\]^`", u)) bits |= CharTagNameStart;
        if (ws || IsIn("/=>?", u)) bits |= CharAttributeNameEnd;
        if (ws || u == '>') bits |= CharUnquotedValueEnd;
        if (u == 0) bits |= CharNul;
        if (ws || u == 0 || IsIn("/>=", u)) bits |= CharNameScanStop;
        if (ws || u == 0 || IsIn("=>", u)) bits |= CharUnquotedScanStop;
        if (ws || u == 0 || IsIn("=><", u)) bits |= CharErrorUnquotedScanStop;
        table[u] = bits;
    }
    return table;
}

}  // namespace charclass_detail

inline constexpr std::array<uint16_t, 128> kCharClassTable = charclass_detail::BuildTable();
inline constexpr uint16_t kHighUnitClass = CharTagNameStart;

inline uint16_t CharClassOf(ZChar unit) {
    return static_cast<uint32_t>(unit) < 128 ? kCharClassTable[static_cast<uint32_t>(unit)] : kHighUnitClass;
}

inline bool InCharClass(ZChar unit, uint16_t bits) {
    return (CharClassOf(unit) & bits) != 0;
}

inline bool IsMarkupWhitespace(ZChar unit) {
    return InCharClass(unit, CharWhitespace);
}

}  // namespace zeb
