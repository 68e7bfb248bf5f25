// Conversion loops over the generated single-byte tables: 16 units at a time through SSE2 where text is
// ASCII and the page reads and writes ASCII as itself, one table lookup a unit otherwise.
#include "platform/SingleByteCodec.h"

#ifndef _WIN32

#include "platform/VectorSearch.h"

namespace zeb {

namespace {

constexpr uint8_t kDefaultByte = '?';

// The byte for `unit`; `loss` is set when the page cannot hold it. Windows' tables hold UTF-16 units, so
// each half of a surrogate pair is a character the page cannot hold, as is an unpaired surrogate.
inline uint8_t ByteFor(const SingleByteTable& table, char16_t unit, bool& loss) {
    const uint8_t b = table.ByteOf(unit);
    if (b != 0 || unit == 0) return b;
    loss = true;
    return kDefaultByte;
}

#ifdef ZEB_VECTOR_SSE2
// Whether the page reads the bytes 00..7F as U+0000..U+007F, so that ASCII bytes need no lookup. Most
// pages do; the 7-bit national pages do not.
bool ReadsAsciiAsItself(const SingleByteTable& table) {
    for (char16_t b = 0; b < 0x80; ++b)
        if (table.toUnicode[b] != b) return false;
    return true;
}

// Whether the page writes U+0000..U+007F as the bytes 00..7F (none of them lost), so that ASCII units
// need no lookup.
bool WritesAsciiAsItself(const SingleByteTable& table) {
    const uint8_t* block = table.blocks[table.blockOfHighByte[0]];
    for (int unit = 0; unit < 0x80; ++unit)
        if (block[unit] != unit) return false;
    return true;
}

constexpr int32_t kBlock = 16;

inline __m128i Load(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}
inline void Store(void* p, __m128i v) {
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}
// Whether all 16 bytes at p are ASCII.
inline bool AsciiBytes(const uint8_t* p) {
    return _mm_movemask_epi8(Load(p)) == 0;
}
// Whether the units of v are all ASCII.
inline bool AsciiUnits(__m128i v) {
    const __m128i high = _mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF80)));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF;
}
#endif

}  // namespace

int32_t DecodeSingleByte(const SingleByteTable& table, const uint8_t* source, int32_t count, ZChar* output,
                         int32_t capacity) {
    if (capacity == 0) return count;
    if (capacity < count) return 0;
    const char16_t* toUnicode = table.toUnicode;
    int32_t i = 0;
#ifdef ZEB_VECTOR_SSE2
    if (count >= kBlock && ReadsAsciiAsItself(table)) {
        // A block of ASCII is its bytes widened; any other goes through the table whole.
        const __m128i zero = _mm_setzero_si128();
#ifdef ZEB_VECTOR_AVX2
        const bool avx2 = UseAvx2();
#endif
        for (; count - i >= kBlock; i += kBlock) {
#ifdef ZEB_VECTOR_AVX2
            if (avx2) {
                // A run of ASCII 32 bytes a step; it ends where a step holds another byte.
                i += static_cast<int32_t>(
                    WidenAsciiAvx2(source + i, static_cast<size_t>(count - i), output + i));
                if (count - i < kBlock) break;
            }
#endif
            if (AsciiBytes(source + i)) {
                const __m128i bytes = Load(source + i);
                Store(output + i, _mm_unpacklo_epi8(bytes, zero));
                Store(output + i + 8, _mm_unpackhi_epi8(bytes, zero));
            } else {
                for (int32_t j = i; j < i + kBlock; ++j)
                    output[j] = toUnicode[source[j]];
            }
        }
    }
#endif
    for (; i < count; ++i)
        output[i] = toUnicode[source[i]];
    return count;
}

int32_t EncodeSingleByte(const SingleByteTable& table, const ZChar* source, int32_t count, uint8_t* output,
                         int32_t capacity, bool* usedDefault) {
    if (capacity != 0 && capacity < count) return 0;
    bool loss = false;
    int32_t i = 0;
#ifdef ZEB_VECTOR_SSE2
    if (count >= kBlock && WritesAsciiAsItself(table)) {
        // A block of ASCII is its units narrowed, and loses nothing; any other goes through the table
        // whole.
#ifdef ZEB_VECTOR_AVX2
        const bool avx2 = UseAvx2();
#endif
        for (; count - i >= kBlock; i += kBlock) {
#ifdef ZEB_VECTOR_AVX2
            if (avx2) {
                i += static_cast<int32_t>(NarrowAsciiAvx2(source + i, static_cast<size_t>(count - i),
                                                          capacity != 0 ? output + i : nullptr));
                if (count - i < kBlock) break;
            }
#endif
            const __m128i low = Load(source + i), high = Load(source + i + 8);
            if (AsciiUnits(_mm_or_si128(low, high))) {
                if (capacity != 0) Store(output + i, _mm_packus_epi16(low, high));
            } else if (capacity != 0) {
                for (int32_t j = i; j < i + kBlock; ++j)
                    output[j] = ByteFor(table, source[j], loss);
            } else {
                for (int32_t j = i; j < i + kBlock; ++j)
                    ByteFor(table, source[j], loss);
                // The size is the count whatever the units: measuring ends at the first loss.
                if (loss) break;
            }
        }
    }
#endif
    if (capacity == 0) {
        for (; i < count && !loss; ++i)
            ByteFor(table, source[i], loss);
    } else {
        for (; i < count; ++i)
            output[i] = ByteFor(table, source[i], loss);
    }
    if (usedDefault != nullptr) *usedDefault = loss;
    return count;
}

}  // namespace zeb

#endif  // _WIN32
