// Escaping for content and attribute values, and decoding of character and entity references.
#include "markup/Escaping.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "markup/EntityTable.h"
#include "markup/TextStorage.h"
#include "markup/TokenScanner.h"
#include "platform/VectorSearch.h"
#include "platform/WideNumber.h"

namespace zeb {

namespace {

// Longest reference name collected after '&'; the ';' must follow within this many units.
constexpr uint32_t kMaxReferenceName = 9;

// Writes the UTF-16 form of `value` at `to`; returns the end of what it wrote.
ZChar* WriteCodePoint(ZChar* to, uint32_t value) {
    if ((value >> 16) == 0) {
        *to = static_cast<ZChar>(value);
        return to + 1;
    }
    // No range check: values past U+10FFFF go through the same masks.
    const uint32_t w = value - 0x10000;
    to[0] = static_cast<ZChar>(0xD800 | ((w >> 10) & 0x3FF));
    to[1] = static_cast<ZChar>(0xDC00 | (value & 0x3FF));
    return to + 2;
}

// Value of the reference whose folded name is `name` (NUL-terminated, `length` units), or 0.
uint32_t ReferenceValue(const ZChar* name, uint32_t length, bool writtenWithCapital) {
    if (length > 0 && name[0] == '#') {
        if (length > 1 && name[1] == 'x') return static_cast<uint32_t>(ParseWideLong(name + 2, 16));
        return static_cast<uint32_t>(ParseWideLong(name + 1, 10));
    }
    return LookupEntity(name, length, writtenWithCapital);
}

// ---- escaping ----

// In an attribute value a reader turns a literal tab, line feed or carriage return into a space, so
// there they are written as character references.
template <bool AttributeMode>
inline bool IsEscaped(ZChar unit) {
    return unit == '<' || unit == '&' || unit == '>' ||
           (AttributeMode && (unit == '"' || unit == '\'' || unit == '\t' || unit == '\n' || unit == '\r'));
}

struct Replacement {
    const ZChar* text;
    uint32_t length;
};

// The replacement of a unit that IsEscaped holds for.
inline Replacement ReplacementOf(ZChar unit) {
    switch (unit) {
        case '<':
            return {ZEB_T("&lt;"), 4};
        case '>':
            return {ZEB_T("&gt;"), 4};
        case '&':
            return {ZEB_T("&amp;"), 5};
        case '"':
            return {ZEB_T("&quot;"), 6};
        case '\t':
            return {ZEB_T("&#9;"), 4};
        case '\n':
            return {ZEB_T("&#10;"), 5};
        case '\r':
            return {ZEB_T("&#13;"), 5};
        default:
            return {ZEB_T("&apos;"), 6};
    }
}

#ifdef ZEB_VECTOR_SSE2
// Lanes of the eight units at `at` that escaping replaces.
template <bool AttributeMode>
inline __m128i EscapedLanes(const ZChar* at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    __m128i hit = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('<')), _mm_cmpeq_epi16(v, _mm_set1_epi16('&'))),
        _mm_cmpeq_epi16(v, _mm_set1_epi16('>')));
    if (AttributeMode) {
        hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('"')),
                                             _mm_cmpeq_epi16(v, _mm_set1_epi16('\''))));
        hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('\t')),
                                             _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('\n')),
                                                          _mm_cmpeq_epi16(v, _mm_set1_epi16('\r')))));
    }
    return hit;
}
#endif

#ifdef ZEB_VECTOR_AVX2
// The first unit in [from, length) that escaping replaces, or the first of the last units fewer than
// sixteen; sixteen units a step.
ZEB_TARGET_AVX2 inline __m256i UnitsEqual(__m256i v, char unit) {
    return _mm256_cmpeq_epi16(v, _mm256_set1_epi16(unit));
}

template <bool AttributeMode>
ZEB_TARGET_AVX2 size_t FindEscapedAvx2(const ZChar* text, size_t from, size_t length) {
    for (; length - from >= 16; from += 16) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + from));
        __m256i hit =
            _mm256_or_si256(_mm256_or_si256(UnitsEqual(v, '<'), UnitsEqual(v, '&')), UnitsEqual(v, '>'));
        if (AttributeMode) {
            hit = _mm256_or_si256(hit, _mm256_or_si256(UnitsEqual(v, '"'), UnitsEqual(v, '\'')));
            hit = _mm256_or_si256(hit,
                                  _mm256_or_si256(UnitsEqual(v, '\t'),
                                                  _mm256_or_si256(UnitsEqual(v, '\n'), UnitsEqual(v, '\r'))));
        }
        const unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(hit));
        if (mask != 0) return from + static_cast<size_t>(std::countr_zero(mask) / 2);
    }
    return from;
}

// The first '&' (with StopAtMarkup, also '<') in [from, length), or the first of the last units fewer
// than sixteen.
template <bool StopAtMarkup>
ZEB_TARGET_AVX2 uint32_t FindReferenceAvx2(const ZChar* text, uint32_t from, uint32_t length) {
    for (; length - from >= 16; from += 16) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + from));
        __m256i hit = _mm256_cmpeq_epi16(v, _mm256_set1_epi16('&'));
        if (StopAtMarkup) hit = _mm256_or_si256(hit, _mm256_cmpeq_epi16(v, _mm256_set1_epi16('<')));
        const unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(hit));
        if (mask != 0) return from + static_cast<uint32_t>(std::countr_zero(mask) / 2);
    }
    return from;
}
#endif

// Offset of the first unit in [from, length) that escaping replaces, or `length`. Long spans go sixteen
// units a step where the machine has AVX2; the loops below then start at the unit found.
template <bool AttributeMode>
inline size_t FindEscaped(const ZChar* text, size_t from, size_t length) {
#ifdef ZEB_VECTOR_AVX2
    if (length - from >= 64 && UseAvx2()) from = FindEscapedAvx2<AttributeMode>(text, from, length);
#endif
#ifdef ZEB_VECTOR_SSE2
    for (; length - from >= 8; from += 8) {
        const unsigned mask =
            static_cast<unsigned>(_mm_movemask_epi8(EscapedLanes<AttributeMode>(text + from)));
        if (mask != 0) return from + static_cast<size_t>(std::countr_zero(mask) / 2);
    }
    if (from < length && length >= 8) {
        // The last eight units of the span, those before `from` masked off.
        const size_t last = length - 8;
        const unsigned mask =
            static_cast<unsigned>(_mm_movemask_epi8(EscapedLanes<AttributeMode>(text + last))) &
            (0xFFFFu << (2 * (from - last)));
        return mask != 0 ? last + static_cast<size_t>(std::countr_zero(mask) / 2) : length;
    }
#endif
    for (; from < length; ++from) {
        if (IsEscaped<AttributeMode>(text[from])) return from;
    }
    return length;
}

// What escaping adds to [from, length): three units for < and >, four for &, five for " and '; in
// attribute mode also three for a tab and four for a line feed or carriage return.
template <bool AttributeMode>
size_t AddedUnits(const ZChar* text, size_t from, size_t length) {
    size_t added = 0;
#ifdef ZEB_VECTOR_SSE2
    // Each lane's added units, summed in four 32-bit lanes over chunks short enough not to overflow them.
    const auto lanes = [text](size_t at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        const __m128i angle =
            _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('<')), _mm_cmpeq_epi16(v, _mm_set1_epi16('>')));
        __m128i units =
            _mm_or_si128(_mm_and_si128(angle, _mm_set1_epi16(3)),
                         _mm_and_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('&')), _mm_set1_epi16(4)));
        if (AttributeMode) {
            const __m128i quote = _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('"')),
                                               _mm_cmpeq_epi16(v, _mm_set1_epi16('\'')));
            const __m128i lineEnd = _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('\n')),
                                                 _mm_cmpeq_epi16(v, _mm_set1_epi16('\r')));
            units = _mm_or_si128(units, _mm_and_si128(quote, _mm_set1_epi16(5)));
            units = _mm_or_si128(units,
                                 _mm_and_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('\t')), _mm_set1_epi16(3)));
            units = _mm_or_si128(units, _mm_and_si128(lineEnd, _mm_set1_epi16(4)));
        }
        return units;
    };
    const auto sum = [](__m128i sums) {
        sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, 0x4E));
        sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, 0xB1));
        return static_cast<size_t>(static_cast<uint32_t>(_mm_cvtsi128_si32(sums)));
    };
    constexpr size_t kChunkUnits = size_t{1} << 24;
    while (length - from >= 8) {
        const size_t chunkEnd = from + std::min((length - from) & ~size_t{7}, kChunkUnits);
        __m128i sums = _mm_setzero_si128();
        for (; from < chunkEnd; from += 8)
            sums = _mm_add_epi32(sums, _mm_madd_epi16(lanes(from), _mm_set1_epi16(1)));
        added += sum(sums);
    }
    if (from < length && length >= 8) {
        // The last eight units of the span, the lanes before `from` masked off.
        const size_t last = length - 8;
        const __m128i index = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
        const __m128i kept = _mm_cmpgt_epi16(index, _mm_set1_epi16(static_cast<short>(from - last - 1)));
        return added + sum(_mm_madd_epi16(_mm_and_si128(lanes(last), kept), _mm_set1_epi16(1)));
    }
#endif
    for (; from < length; ++from) {
        const ZChar unit = text[from];
        if (IsEscaped<AttributeMode>(unit)) added += ReplacementOf(unit).length - 1;
    }
    return added;
}

// Copies the units of [from, length) with each that escaping replaces replaced; `at` is the first such
// unit at or after `from` (or `length`).
template <bool AttributeMode>
ZChar* WriteEscaped(ZChar* to, const ZChar* text, size_t from, size_t at, size_t length) {
    while (at < length) {
        to = CopyUnits(to, text + from, at - from);
        const Replacement replacement = ReplacementOf(text[at]);
        to = CopyUnits(to, replacement.text, replacement.length);
        from = at + 1;
        at = FindEscaped<AttributeMode>(text, from, length);
    }
    return CopyUnits(to, text + from, length - from);
}

// A rest this short (from the first unit to replace on) is written in one pass, without a search per
// replaced unit.
constexpr size_t kShortRest = 64;

// Writes the units of [at, length), `at` being the first that escaping replaces, in one pass.
template <bool AttributeMode>
ZChar* WriteShortRest(ZChar* to, const ZChar* text, size_t at, size_t length) {
    for (size_t i = at; i < length; ++i) {
        const ZChar unit = text[i];
        if (IsEscaped<AttributeMode>(unit)) {
            const Replacement replacement = ReplacementOf(unit);
            to = CopyUnits(to, replacement.text, replacement.length);
        } else {
            *to++ = unit;
        }
    }
    return to;
}

template <bool AttributeMode>
ZChar* WriteEscapedAt(ZChar* to, const ZChar* text, size_t length) {
    const size_t at = FindEscaped<AttributeMode>(text, 0, length);
    if (length - at > kShortRest) return WriteEscaped<AttributeMode>(to, text, 0, at, length);
    return WriteShortRest<AttributeMode>(CopyUnits(to, text, at), text, at, length);
}

template <bool AttributeMode>
void AppendEscaped(ZString& out, const ZChar* text, size_t length) {
    const size_t at = FindEscaped<AttributeMode>(text, 0, length);
    if (at == length) {
        out.append(text, length);
        return;
    }
    if (length - at <= kShortRest) {
        // Into room for the rest's longest escaping, which is cut to what was written.
        AppendOverwritten(out, at + LongestEscape(AttributeMode) * (length - at), [&](ZChar* const begin) {
            return static_cast<size_t>(
                WriteShortRest<AttributeMode>(CopyUnits(begin, text, at), text, at, length) - begin);
        });
        return;
    }
    // The result's length first, so the string grows once and is written in place.
    const size_t escaped = length + AddedUnits<AttributeMode>(text, at, length);
    AppendOverwritten(out, escaped, [&](ZChar* const begin) {
        WriteEscaped<AttributeMode>(begin, text, 0, at, length);
        return escaped;
    });
}

// ---- decoding ----

// Offset of the first '&' (with StopAtMarkup, also '<') in [from, length), or `length`.
template <bool StopAtMarkup>
inline uint32_t FindReference(const ZChar* text, uint32_t from, uint32_t length) {
#ifdef ZEB_VECTOR_AVX2
    if (length - from >= 64 && UseAvx2()) from = FindReferenceAvx2<StopAtMarkup>(text, from, length);
#endif
#ifdef ZEB_VECTOR_SSE2
    const auto lanes = [text](uint32_t at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        __m128i hit = _mm_cmpeq_epi16(v, _mm_set1_epi16('&'));
        if (StopAtMarkup) hit = _mm_or_si128(hit, _mm_cmpeq_epi16(v, _mm_set1_epi16('<')));
        return static_cast<unsigned>(_mm_movemask_epi8(hit));
    };
    for (; length - from >= 8; from += 8) {
        const unsigned mask = lanes(from);
        if (mask != 0) return from + static_cast<uint32_t>(std::countr_zero(mask) / 2);
    }
    if (from < length && length >= 8) {
        // The last eight units of the span, those before `from` masked off.
        const uint32_t last = length - 8;
        const unsigned mask = lanes(last) & (0xFFFFu << (2 * (from - last)));
        return mask != 0 ? last + static_cast<uint32_t>(std::countr_zero(mask) / 2) : length;
    }
#endif
    for (; from < length; ++from) {
        const ZChar unit = text[from];
        if (unit == '&' || (StopAtMarkup && unit == '<')) return from;
    }
    return length;
}

// The five predefined entities written in lower case, as the entity table decodes them, without the
// table: the units of the reference at the '&' at `at` (`room` units to the span's end), or 0.
inline uint32_t PredefinedReference(const ZChar* at, uint32_t room, uint32_t& value) {
    if (room < 4) return 0;
    switch (at[1]) {
        case 'l':
        case 'g':
            if (at[2] != 't' || at[3] != ';') return 0;
            value = at[1] == 'l' ? '<' : '>';
            return 4;
        case 'a':
            if (room >= 5 && at[2] == 'm' && at[3] == 'p' && at[4] == ';') {
                value = '&';
                return 5;
            }
            if (room >= 6 && at[2] == 'p' && at[3] == 'o' && at[4] == 's' && at[5] == ';') {
                value = '\'';
                return 6;
            }
            return 0;
        case 'q':
            if (room < 6 || at[2] != 'u' || at[3] != 'o' || at[4] != 't' || at[5] != ';') return 0;
            value = '"';
            return 6;
        default:
            return 0;
    }
}

// Any reference at the '&' at `at`: the name is folded and collected up to ';', never past the span,
// and looked up. Its units through the ';', or 0 when it stays literal.
uint32_t Reference(const ZChar* at, uint32_t room, uint32_t& value) {
    ZChar name[kMaxReferenceName + 1];
    uint32_t nameLength = 0;
    bool writtenWithCapital = false;
    for (uint32_t q = 1; q < room; ++q) {
        ZChar c = at[q];
        if (c == ';') {
            name[nameLength] = 0;
            value = ReferenceValue(name, nameLength, writtenWithCapital);
            return value != 0 ? nameLength + 2 : 0;
        }
        if (c >= 0x80 || nameLength == kMaxReferenceName) return 0;
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<ZChar>(c + ('a' - 'A'));
            writtenWithCapital = true;
        }
        name[nameLength++] = c;
    }
    return 0;
}

inline bool HoldsMarkup(const ZChar* text, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) {
        if (text[i] == '<') return true;
    }
    return false;
}

// The reference at the '&' at `at` (a reference of none: 0 units, the '&' stays literal), decoded into
// `value`; with StopAtMarkup, -1 when the '&' is a '<', or a numeric reference takes one in before its
// ';' (&#3<;).
template <bool StopAtMarkup>
inline int32_t ReferenceAt(const ZChar* text, uint32_t at, uint32_t length, uint32_t& value) {
    if (StopAtMarkup && text[at] == '<') return -1;
    uint32_t units = PredefinedReference(text + at, length - at, value);
    if (units == 0) {
        units = Reference(text + at, length - at, value);
        if (StopAtMarkup && units != 0 && HoldsMarkup(text + at, units)) return -1;
    }
    return static_cast<int32_t>(units);
}

// One pass: text without references is copied as it stands, the search jumping from one '&' to the
// next (a short rest of a text without the markup stop goes unit by unit), and a decoded '&' does not
// start a new reference. With StopAtMarkup a '<' anywhere in the span leaves `out` as it was and makes
// the result false.
template <bool StopAtMarkup>
bool AppendUnescaped(ZString& out, const ZChar* text, uint32_t length) {
    uint32_t at = FindReference<StopAtMarkup>(text, 0, length);
    if (at == length) {
        out.append(text, length);
        return true;
    }
    // Every reference is at least four units and decodes to at most two, so the result fits in the
    // span's length; the string is cut to what was written at the end.
    bool decoded = true;
    AppendOverwritten(out, length, [&](ZChar* const begin) -> size_t {
        ZChar* to = CopyUnits(begin, text, at);
        // Attribute values and the like often hold references close together ("clip &lt;7&gt;"): a
        // short rest of them goes unit by unit, which costs less than a search per reference. Character
        // data keeps the search, which also looks for markup: unit by unit it measured slower.
        const bool shortRest = !StopAtMarkup && length - at <= kShortRest;
        while (at < length) {
            const ZChar unit = text[at];
            if (shortRest && unit != '&') {
                *to++ = unit;
                ++at;
                continue;
            }
            uint32_t value = 0;
            const int32_t units = ReferenceAt<StopAtMarkup>(text, at, length, value);
            if (units < 0) {
                decoded = false;
                return 0;
            }
            uint32_t next = at + 1;
            if (units == 0) {
                *to++ = unit;
            } else {
                to = WriteCodePoint(to, value);
                next = at + static_cast<uint32_t>(units);
            }
            if (shortRest) {
                at = next;
                continue;
            }
            at = FindReference<StopAtMarkup>(text, next, length);
            to = CopyUnits(to, text + next, at - next);
        }
        return static_cast<size_t>(to - begin);
    });
    return decoded;
}

}  // namespace

ZString EscapeText(const ZChar* text, bool attributeMode) {
    ZString out;
    if (text == nullptr) return out;
    AppendEscapedText(out, text, TextLength(text), attributeMode);
    return out;
}

void AppendEscapedText(ZString& out, const ZChar* text, size_t length, bool attributeMode) {
    if (attributeMode) {
        AppendEscaped<true>(out, text, length);
    } else {
        AppendEscaped<false>(out, text, length);
    }
}

ZChar* WriteEscapedText(ZChar* to, const ZChar* text, size_t length, bool attributeMode) {
    return attributeMode ? WriteEscapedAt<true>(to, text, length) : WriteEscapedAt<false>(to, text, length);
}

size_t EscapedLength(const ZChar* text, size_t length, bool attributeMode) {
    return length + (attributeMode ? AddedUnits<true>(text, 0, length) : AddedUnits<false>(text, 0, length));
}

ZString UnescapeText(const ZChar* text, uint32_t length) {
    ZString out;
    AppendUnescapedText(out, text, length);
    return out;
}

void AppendUnescapedText(ZString& out, const ZChar* text, uint32_t length) {
    if (text == nullptr || length == 0) return;
    AppendUnescaped<false>(out, text, length);
}

bool AppendUnescapedCharacterData(ZString& out, const ZChar* text, uint32_t length) {
    if (text == nullptr || length == 0) return true;
    return AppendUnescaped<true>(out, text, length);
}

}  // namespace zeb
