// UTF-8 <-> UTF-16 loops: an SSE2 path for runs of ASCII, a scalar path that follows the Unicode
// practice of one U+FFFD per maximal subpart for everything else.
#include "platform/Utf8Codec.h"

#include <climits>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#define ZEB_UTF8_SSE2 1
#endif

namespace zeb {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes the sequence at p (p < end) into `c` and returns its length in bytes. An ill-formed sequence
// gives U+FFFD and the length of its maximal subpart: the lead byte and the continuation bytes that
// still fit a well-formed sequence, at least 1.
inline int DecodeSequence(const uint8_t* p, const uint8_t* end, char32_t& c) {
    const uint8_t lead = p[0];
    if (lead < 0x80) {
        c = lead;
        return 1;
    }
    c = kReplacement;
    if (lead < 0xC2 || lead > 0xF4) return 1;  // continuation byte, overlong lead, or beyond 0x10FFFF
    const ptrdiff_t available = end - p;
    if (lead < 0xE0) {
        if (available < 2 || (p[1] ^ 0x80) >= 0x40) return 1;
        c = (lead & 0x1Fu) << 6 | (p[1] & 0x3Fu);
        return 2;
    }
    // The second byte's range shuts out overlong forms (E0, F0), surrogates (ED) and values above
    // 0x10FFFF (F4).
    uint8_t low = 0x80, high = 0xBF;
    if (lead == 0xE0) {
        low = 0xA0;
    } else if (lead == 0xED) {
        high = 0x9F;
    } else if (lead == 0xF0) {
        low = 0x90;
    } else if (lead == 0xF4) {
        high = 0x8F;
    }
    if (available < 2 || p[1] < low || p[1] > high) return 1;
    if (available < 3 || (p[2] ^ 0x80) >= 0x40) return 2;
    if (lead < 0xF0) {
        c = (lead & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
        return 3;
    }
    if (available < 4 || (p[3] ^ 0x80) >= 0x40) return 3;
    c = (lead & 0x07u) << 18 | (p[1] & 0x3Fu) << 12 | (p[2] & 0x3Fu) << 6 | (p[3] & 0x3Fu);
    return 4;
}

#if ZEB_UTF8_SSE2
inline __m128i Load(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}
inline void Store(void* p, __m128i v) {
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}
// Bit i set when byte i of the 16 at p is not ASCII.
inline unsigned NonAsciiBytes(const uint8_t* p) {
    return static_cast<unsigned>(_mm_movemask_epi8(Load(p)));
}
// Bits 2i and 2i+1 set when unit i of the 16 at p is ASCII.
inline uint32_t AsciiUnits(const ZChar* p) {
    const __m128i mask = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    const __m128i a = _mm_cmpeq_epi16(_mm_and_si128(Load(p), mask), zero);
    const __m128i b = _mm_cmpeq_epi16(_mm_and_si128(Load(p + 8), mask), zero);
    return static_cast<uint32_t>(_mm_movemask_epi8(a)) | static_cast<uint32_t>(_mm_movemask_epi8(b)) << 16;
}
#endif

// One pass over the bytes; with Write false it only counts. Returns -1 when the output does not fit.
template <bool Write>
int64_t Utf8Pass(const uint8_t* p, const uint8_t* end, ZChar* out, ZChar* outEnd) {
    int64_t units = 0;
    while (p < end) {
#if ZEB_UTF8_SSE2
        if (end - p >= 16) {
            if constexpr (!Write) {
                // Counting needs only the test: 64 bytes of ASCII at a step.
                while (end - p >= 64) {
                    const __m128i any = _mm_or_si128(_mm_or_si128(Load(p), Load(p + 16)),
                                                     _mm_or_si128(Load(p + 32), Load(p + 48)));
                    if (_mm_movemask_epi8(any) != 0) break;
                    p += 64;
                    units += 64;
                }
                if (end - p < 16) continue;
            }
            const unsigned nonAscii = NonAsciiBytes(p);
            if (nonAscii == 0) {
                if constexpr (Write) {
                    if (outEnd - out < 16) return -1;
                    const __m128i bytes = Load(p);
                    const __m128i zero = _mm_setzero_si128();
                    Store(out, _mm_unpacklo_epi8(bytes, zero));
                    Store(out + 8, _mm_unpackhi_epi8(bytes, zero));
                    out += 16;
                }
                p += 16;
                units += 16;
                continue;
            }
            // The ASCII bytes before the first other one, then that character alone.
            const int ascii = __builtin_ctz(nonAscii);
            if constexpr (Write) {
                if (outEnd - out < ascii) return -1;
                for (int i = 0; i < ascii; ++i)
                    out[i] = p[i];
                out += ascii;
            }
            p += ascii;
            units += ascii;
        }
#endif
        char32_t c;
        p += DecodeSequence(p, end, c);
        if (c < 0x10000) {
            if constexpr (Write) {
                if (out == outEnd) return -1;
                *out++ = static_cast<ZChar>(c);
            }
            units += 1;
        } else {
            if constexpr (Write) {
                if (outEnd - out < 2) return -1;
                *out++ = static_cast<ZChar>(0xD7C0 + (c >> 10));
                *out++ = static_cast<ZChar>(0xDC00 | (c & 0x3FF));
            }
            units += 2;
        }
    }
    return units;
}

// One pass over the units; with Write false it only counts. Returns -1 when the output does not fit.
template <bool Write>
int64_t Utf16Pass(const ZChar* p, const ZChar* end, uint8_t* out, uint8_t* outEnd) {
    int64_t bytes = 0;
    while (p < end) {
#if ZEB_UTF8_SSE2
        if (end - p >= 16) {
            const uint32_t ascii = AsciiUnits(p);
            if (ascii == 0xFFFFFFFFu) {
                if constexpr (Write) {
                    if (outEnd - out < 16) return -1;
                    Store(out, _mm_packus_epi16(Load(p), Load(p + 8)));
                    out += 16;
                }
                p += 16;
                bytes += 16;
                continue;
            }
            const int run = __builtin_ctz(~ascii) / 2;
            if constexpr (Write) {
                if (outEnd - out < run) return -1;
                for (int i = 0; i < run; ++i)
                    out[i] = static_cast<uint8_t>(p[i]);
                out += run;
            }
            p += run;
            bytes += run;
        }
#endif
        char32_t c = static_cast<char16_t>(*p++);
        int length;
        if (c < 0x80) {
            length = 1;
        } else if (c < 0x800) {
            length = 2;
        } else if ((c & 0xF800) != 0xD800) {
            length = 3;
        } else if (c < 0xDC00 && p < end && (static_cast<char16_t>(*p) & 0xFC00) == 0xDC00) {
            c = (c << 10) + static_cast<char16_t>(*p++) - ((0xD800u << 10) + 0xDC00u - 0x10000u);
            length = 4;
        } else {
            c = kReplacement;  // unpaired surrogate
            length = 3;
        }
        if constexpr (Write) {
            if (outEnd - out < length) return -1;
            switch (length) {
                case 1:
                    out[0] = static_cast<uint8_t>(c);
                    break;
                case 2:
                    out[0] = static_cast<uint8_t>(0xC0 | c >> 6);
                    out[1] = static_cast<uint8_t>(0x80 | (c & 0x3F));
                    break;
                case 3:
                    out[0] = static_cast<uint8_t>(0xE0 | c >> 12);
                    out[1] = static_cast<uint8_t>(0x80 | (c >> 6 & 0x3F));
                    out[2] = static_cast<uint8_t>(0x80 | (c & 0x3F));
                    break;
                default:
                    out[0] = static_cast<uint8_t>(0xF0 | c >> 18);
                    out[1] = static_cast<uint8_t>(0x80 | (c >> 12 & 0x3F));
                    out[2] = static_cast<uint8_t>(0x80 | (c >> 6 & 0x3F));
                    out[3] = static_cast<uint8_t>(0x80 | (c & 0x3F));
                    break;
            }
            out += length;
        }
        bytes += length;
    }
    return bytes;
}

int32_t Result(int64_t count) {
    return count < 0 || count > INT32_MAX ? 0 : static_cast<int32_t>(count);
}

}  // namespace

int32_t Utf8ToUtf16(const uint8_t* source, int32_t count, ZChar* output, int32_t capacity) {
    if (source == nullptr || count <= 0 || capacity < 0) return 0;
    if (capacity == 0) return Result(Utf8Pass<false>(source, source + count, nullptr, nullptr));
    if (output == nullptr) return 0;
    return Result(Utf8Pass<true>(source, source + count, output, output + capacity));
}

int32_t Utf16ToUtf8(const ZChar* source, int32_t count, uint8_t* output, int32_t capacity) {
    if (source == nullptr || count <= 0 || capacity < 0) return 0;
    if (capacity == 0) return Result(Utf16Pass<false>(source, source + count, nullptr, nullptr));
    if (output == nullptr) return 0;
    return Result(Utf16Pass<true>(source, source + count, output, output + capacity));
}

}  // namespace zeb
