// UTF-8 <-> UTF-16 loops: SSE2 paths for runs of ASCII and, from UTF-8, for blocks of well-formed text of
// any script; a scalar path that follows the Unicode practice of one U+FFFD per maximal subpart for
// everything else.
#include "platform/Utf8Codec.h"

#include <algorithm>
#include <climits>
#include <cstddef>

#include "platform/VectorSearch.h"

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

#ifdef ZEB_VECTOR_SSE2
inline __m128i Load(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}
inline void Store(void* p, __m128i v) {
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}
inline __m128i Repeat(int byte) {
    return _mm_set1_epi8(static_cast<char>(byte));
}
inline __m128i RepeatUnit(int unit) {
    return _mm_set1_epi16(static_cast<short>(unit));
}
// Bit i set for each byte i of v whose top bit is set.
inline unsigned ByteMask(__m128i v) {
    return static_cast<unsigned>(_mm_movemask_epi8(v));
}
// a where mask is set, else b.
inline __m128i Select(__m128i mask, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}
// Bits 2i and 2i+1 set when unit i of the 16 at p is ASCII.
inline uint32_t AsciiUnits(const ZChar* p) {
    const __m128i mask = RepeatUnit(0xFF80);
    const __m128i zero = _mm_setzero_si128();
    const __m128i a = _mm_cmpeq_epi16(_mm_and_si128(Load(p), mask), zero);
    const __m128i b = _mm_cmpeq_epi16(_mm_and_si128(Load(p + 8), mask), zero);
    return static_cast<uint32_t>(_mm_movemask_epi8(a)) | static_cast<uint32_t>(_mm_movemask_epi8(b)) << 16;
}
// The 16 bytes widened to units at out.
inline void WriteAscii(__m128i bytes, ZChar* out) {
    const __m128i zero = _mm_setzero_si128();
    Store(out, _mm_unpacklo_epi8(bytes, zero));
    Store(out + 8, _mm_unpackhi_epi8(bytes, zero));
}

// Set bits of x; the SSE2 baseline has no POPCNT instruction, and the library call costs more than this.
inline unsigned BitCount(uint32_t x) {
    x -= x >> 1 & 0x55555555u;
    x = (x & 0x33333333u) + (x >> 2 & 0x33333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0Fu;
    return x * 0x01010101u >> 24;
}

// ---------------------------------------------------------------------------------------------------
// Blocks of well-formed text
//
// Text that is not ASCII goes through 16-byte blocks: a block that holds only whole well-formed
// characters (and the start of one that runs on) is checked and converted with vector code, without a
// branch per character. Blocks follow each other in steps of 16, so that a block's loads never wait for
// the previous block's result; a character that runs into the next block belongs to the block of its
// lead, which checks its continuation bytes there and hands them on as carried. A block with an
// ill-formed sequence (or, in the convert pass, a four-byte one that starts at its last byte) is
// converted up to its first bad character, which goes through the scalar rule with the rest of its
// block.

// The bytes a block step reads: its 16 and the 3 after them, with room for the convert pass's stores
// (see Utf8Codec.h).
constexpr ptrdiff_t kBlockReach = 32;

// What a block holds, as bit masks over its bytes.
struct Block {
    unsigned length;   // 16 when all of it is well-formed, else where its first bad character starts
    unsigned carried;  // with length 16: the next block's first bytes that continue a character of this one
    unsigned starts;   // bit i (i < length): byte i starts a character
    unsigned four;     // bit i (i < length): byte i starts a four-byte sequence
    bool long3or4;     // a sequence of three or four bytes starts below length
};

// Bit i set where byte i is E0, ED, F0 or F4 and byte i+1 (in `next`) is outside the narrower range these
// leads allow their second byte (no overlong form, surrogate or value above 0x10FFFF). Only continuation
// bytes need the right answer: any other second byte is caught as a missing continuation.
inline unsigned BadSecondBytes(__m128i bytes, __m128i next) {
    const __m128i offset = _mm_xor_si128(next, Repeat(0x80));  // 80..BF as 0..3F, the rest negative
    const __m128i belowA0 = _mm_cmplt_epi8(offset, Repeat(0x20));
    const __m128i below90 = _mm_cmplt_epi8(offset, Repeat(0x10));
    const __m128i e0 = _mm_and_si128(_mm_cmpeq_epi8(bytes, Repeat(0xE0)), belowA0);
    const __m128i ed = _mm_andnot_si128(belowA0, _mm_cmpeq_epi8(bytes, Repeat(0xED)));
    const __m128i f0 = _mm_and_si128(_mm_cmpeq_epi8(bytes, Repeat(0xF0)), below90);
    const __m128i f4 = _mm_andnot_si128(below90, _mm_cmpeq_epi8(bytes, Repeat(0xF4)));
    return ByteMask(_mm_or_si128(_mm_or_si128(e0, ed), _mm_or_si128(f0, f4)));
}

// Examines the block at p, whose first bytes in `carried` continue a character already converted.
// `lastFour` says whether a four-byte sequence may start at its last byte. Everything below the length
// is whole characters, each checked, so the scalar rule reads them the same way. Reads bytes p[0..18].
// The compares are signed: the bytes from 80 on are negative and keep their order among themselves.
// Inlined into each pass so that `lastFour` folds away and the result stays in registers.
[[gnu::always_inline]] inline Block ExamineBlock(const uint8_t* p, __m128i bytes, unsigned carried,
                                                 bool lastFour) {
    const unsigned nonAscii = ByteMask(bytes);
    const unsigned continuation = ByteMask(_mm_cmplt_epi8(bytes, Repeat(0xC0))) |
                                  ByteMask(_mm_cmplt_epi8(Load(p + 16), Repeat(0xC0))) << 16;
    const unsigned fromC2 = ByteMask(_mm_cmpgt_epi8(bytes, Repeat(0xC1))) & nonAscii;
    const unsigned fromE0 = ByteMask(_mm_cmpgt_epi8(bytes, Repeat(0xDF))) & nonAscii;
    const unsigned fromF0 = ByteMask(_mm_cmpgt_epi8(bytes, Repeat(0xEF))) & nonAscii;
    const unsigned fromF5 = ByteMask(_mm_cmpgt_epi8(bytes, Repeat(0xF4))) & nonAscii;
    const unsigned leads = fromC2 & ~fromF5, long3or4 = fromE0 & ~fromF5, four = fromF0 & ~fromF5;
    // The continuation bytes wanted here and, in bits 16 to 18, of the next block.
    const unsigned wanted = carried | leads << 1 | long3or4 << 2 | four << 3;
    unsigned wrong = ((wanted ^ continuation) & 0xFFFF) | (wanted & ~continuation) |
                     (nonAscii & ~continuation & ~fromC2) | fromF5;  // C0, C1, F5..FF
    if (long3or4 != 0) wrong |= BadSecondBytes(bytes, Load(p + 1));
    if (!lastFour) wrong |= four & 0x8000;
    if (wrong == 0) return {16, wanted >> 16, ~continuation & 0xFFFF, four, long3or4 != 0};
    // The first bad byte, or the block's end when only the character that runs past it is bad. If a
    // sequence wants that byte, its lead starts the bad character: the last byte before it that is not a
    // continuation.
    const unsigned stop = static_cast<unsigned>(__builtin_ctz(wrong | 0x10000));
    unsigned length = stop;
    if ((wanted >> stop & 1) != 0)
        length = 31u - static_cast<unsigned>(__builtin_clz(~continuation & ((1u << stop) - 1)));
    const unsigned within = (1u << length) - 1;
    return {length, 0, ~continuation & within, four & within, (long3or4 & within) != 0};
}

// Lane i set (all ones) when bit i of the low 8 bits of `bits` is.
inline __m128i LanesOfBits(unsigned bits) {
    const __m128i lanes = _mm_setr_epi16(1, 2, 4, 8, 16, 32, 64, 128);
    return _mm_cmpeq_epi16(_mm_and_si128(_mm_set1_epi16(static_cast<short>(bits & 0xFF)), lanes), lanes);
}

// The units of 8 bytes of a block, one 16-bit lane each, given the bytes (widened) at, 1 after and 2
// after each. A lane that starts a character holds its unit (the high surrogate for four bytes); with
// `four`, the lanes set in `fourSeconds`, which follow four-byte leads, hold the low surrogate. The other
// lanes hold junk.
inline __m128i UnitsOf(__m128i b0, __m128i b1, __m128i b2, bool long3or4, bool four, unsigned fourSeconds) {
    const __m128i low6 = RepeatUnit(0x3F);
    const __m128i b1Low6 = _mm_and_si128(b1, low6), b2Low6 = _mm_and_si128(b2, low6);
    __m128i units = _mm_or_si128(_mm_and_si128(_mm_slli_epi16(b0, 6), RepeatUnit(0x7C0)), b1Low6);
    if (long3or4) {
        // The 16-bit shift by 12 drops the lead's marker bits by itself.
        const __m128i three =
            _mm_or_si128(_mm_slli_epi16(b0, 12), _mm_or_si128(_mm_slli_epi16(b1Low6, 6), b2Low6));
        units = Select(_mm_cmpgt_epi16(b0, RepeatUnit(0xDF)), three, units);
        if (four) {
            // 0xD7C0 + (c >> 10) from the lead's three bits and the next 8; 0xDC00 | (c & 0x3FF) from
            // the second lane's next 10.
            const __m128i high = _mm_add_epi16(
                RepeatUnit(0xD7C0),
                _mm_or_si128(_mm_slli_epi16(_mm_and_si128(b0, RepeatUnit(0x07)), 8),
                             _mm_or_si128(_mm_slli_epi16(b1Low6, 2), _mm_srli_epi16(b2Low6, 4))));
            const __m128i low =
                _mm_or_si128(RepeatUnit(0xDC00),
                             _mm_or_si128(_mm_slli_epi16(_mm_and_si128(b1, RepeatUnit(0x0F)), 6), b2Low6));
            units = Select(_mm_cmpgt_epi16(b0, RepeatUnit(0xEF)), high, units);
            units = Select(LanesOfBits(fourSeconds), low, units);
        }
    }
    return Select(_mm_cmplt_epi16(b0, RepeatUnit(0x80)), b0, units);
}

// How to move the kept ones of the four 16-bit lanes of a 64-bit word down in order over the others:
// each kept lane moves down by the number of others below it, first by one lane where that number is
// odd, then by two where it is 2 or 3. Moving by the low bit first never lands two kept lanes on one.
struct LaneMoves {
    // By the mask of lanes kept: the lanes, as they stand, that move by one, then those that move by two.
    alignas(16) uint64_t moves[16][2];
    uint8_t kept[16];  // the number of lanes kept
    constexpr LaneMoves() : moves(), kept() {
        for (unsigned mask = 0; mask < 16; ++mask) {
            unsigned dropped = 0;
            for (unsigned lane = 0; lane < 4; ++lane) {
                const uint64_t bits = uint64_t{0xFFFF} << (16 * lane);
                if ((mask >> lane & 1) == 0) {
                    ++dropped;
                    continue;
                }
                if ((dropped & 1) != 0) moves[mask][0] |= bits;
                if ((dropped & 2) != 0) moves[mask][1] |= bits >> (16 * (dropped & 1));
                ++kept[mask];
            }
        }
    }
};
constexpr LaneMoves kLaneMoves;

// Moves the lanes set in `move` down by `Lanes` lanes within their 64-bit word, over what is there. A
// lane left behind keeps a stale copy; it ends above the kept lanes and is never moved again.
template <int Lanes>
inline __m128i MoveDown(__m128i units, __m128i move) {
    const __m128i moved = _mm_srli_epi64(_mm_and_si128(units, move), 16 * Lanes);
    return _mm_or_si128(_mm_andnot_si128(_mm_srli_epi64(move, 16 * Lanes), units), moved);
}

// Writes the lanes of `units` that bits 0 to 7 of `kept` keep, in order, at out (storing 8 units) and
// returns the position after them.
inline ZChar* WriteKept(__m128i units, unsigned kept, ZChar* out) {
    const unsigned low = kept & 15, high = kept >> 4 & 15;
    const __m128i lowMoves = _mm_load_si128(reinterpret_cast<const __m128i*>(kLaneMoves.moves[low]));
    const __m128i highMoves = _mm_load_si128(reinterpret_cast<const __m128i*>(kLaneMoves.moves[high]));
    units = MoveDown<1>(units, _mm_unpacklo_epi64(lowMoves, highMoves));
    units = MoveDown<2>(units, _mm_unpackhi_epi64(lowMoves, highMoves));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), units);
    out += kLaneMoves.kept[low];
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_unpackhi_epi64(units, units));
    return out + kLaneMoves.kept[high];
}

// Writes the units of the block's characters below its length, one lane a byte that starts one and one
// more for each four-byte one, storing no more than 16 units, and returns the position after them.
// Reads bytes p[0..17].
inline ZChar* WriteBlock(const uint8_t* p, __m128i bytes, const Block& block, ZChar* out) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i second = Load(p + 1);
    const __m128i third = block.long3or4 ? Load(p + 2) : zero;
    const unsigned fourSeconds = block.four << 1;
    const __m128i low =
        UnitsOf(_mm_unpacklo_epi8(bytes, zero), _mm_unpacklo_epi8(second, zero),
                _mm_unpacklo_epi8(third, zero), block.long3or4, block.four != 0, fourSeconds & 0xFF);
    const __m128i high =
        UnitsOf(_mm_unpackhi_epi8(bytes, zero), _mm_unpackhi_epi8(second, zero),
                _mm_unpackhi_epi8(third, zero), block.long3or4, block.four != 0, fourSeconds >> 8);
    const unsigned kept = block.starts | fourSeconds;
    return WriteKept(high, kept >> 8, WriteKept(low, kept, out));
}
#endif

// One pass over the bytes; with Write false it only counts. Returns -1 when the output does not fit.
template <bool Write>
int64_t Utf8Pass(const uint8_t* p, const uint8_t* end, ZChar* out, ZChar* outEnd) {
    int64_t units = 0;
#ifdef ZEB_VECTOR_SSE2
    unsigned carried = 0;           // bytes at p that continue a character already converted
    const uint8_t* blocksFrom = p;  // after a bad character, the rest of its block goes the scalar way
#endif
#ifdef ZEB_VECTOR_AVX2
    const bool avx2 = Write && UseAvx2();
#endif
    while (p < end) {
#ifdef ZEB_VECTOR_SSE2
        if (end - p >= kBlockReach && p >= blocksFrom && (!Write || outEnd - out >= 16)) {
            if constexpr (!Write) {
                // Counting needs only the test: 64 bytes of ASCII at a step.
                while (carried == 0 && end - p >= 64) {
                    const __m128i any = _mm_or_si128(_mm_or_si128(Load(p), Load(p + 16)),
                                                     _mm_or_si128(Load(p + 32), Load(p + 48)));
                    if (_mm_movemask_epi8(any) != 0) break;
                    p += 64;
                    units += 64;
                }
                if (end - p < kBlockReach) continue;
            }
            const __m128i bytes = Load(p);
            if (ByteMask(bytes) == 0) {  // never with bytes carried, which are continuations
                if constexpr (Write) {
#ifdef ZEB_VECTOR_AVX2
                    // Runs of ASCII, the bulk of most markup, 32 bytes a step.
                    if (avx2) {
                        const size_t run = WidenAsciiAvx2(
                            p, static_cast<size_t>(std::min<ptrdiff_t>(end - p, outEnd - out)), out);
                        if (run != 0) {
                            p += run;
                            out += run;
                            units += static_cast<int64_t>(run);
                            continue;
                        }
                    }
#endif
                    WriteAscii(bytes, out);
                    out += 16;
                }
                p += 16;
                units += 16;
                continue;
            }
            // The convert pass would need a lane of the next block for the low surrogate of a four-byte
            // sequence at the last byte.
            const Block block = ExamineBlock(p, bytes, carried, !Write);
            if constexpr (Write) {
                ZChar* const blockEnd = WriteBlock(p, bytes, block, out);
                units += blockEnd - out;
                out = blockEnd;
            } else {
                // One unit a character, two for a four-byte one.
                units += BitCount(block.starts | block.four << 16);
            }
            carried = block.carried;
            if (block.length == 16) {
                p += 16;
                continue;
            }
            blocksFrom = p + 16;
            p += block.length;
            // The bad character goes through the scalar rule below.
        } else if (carried != 0) {
            // Leaving the blocks: the carried bytes belong to a character already converted.
            p += BitCount(carried);
            carried = 0;
            continue;
        } else if (end - p >= 16) {
            const unsigned nonAscii = ByteMask(Load(p));
            if (nonAscii == 0) {
                if constexpr (Write) {
                    if (outEnd - out < 16) return -1;
                    WriteAscii(Load(p), out);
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
// `replaced` is set when an unpaired surrogate was written as U+FFFD.
template <bool Write>
int64_t Utf16Pass(const ZChar* p, const ZChar* end, uint8_t* out, uint8_t* outEnd, bool& replaced) {
    int64_t bytes = 0;
#ifdef ZEB_VECTOR_AVX2
    const bool avx2 = Write && UseAvx2();
#endif
    while (p < end) {
#ifdef ZEB_VECTOR_SSE2
        if (end - p >= 16) {
            const uint32_t ascii = AsciiUnits(p);
            if (ascii == 0xFFFFFFFFu) {
                if constexpr (Write) {
#ifdef ZEB_VECTOR_AVX2
                    if (avx2) {
                        const size_t run = NarrowAsciiAvx2(
                            p, static_cast<size_t>(std::min<ptrdiff_t>(end - p, outEnd - out)), out);
                        if (run != 0) {
                            p += run;
                            out += run;
                            bytes += static_cast<int64_t>(run);
                            continue;
                        }
                    }
#endif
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
            replaced = true;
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

ZString Utf8ToZString(const char* bytes, size_t count) {
    const auto* source = reinterpret_cast<const uint8_t*>(bytes);
    const int32_t length = static_cast<int32_t>(std::min<size_t>(count, INT32_MAX));
    ZString text(static_cast<size_t>(Utf8ToUtf16(source, length, nullptr, 0)), ZChar{0});
    if (!text.empty()) Utf8ToUtf16(source, length, text.data(), static_cast<int32_t>(text.size()));
    return text;
}

int32_t Utf16ToUtf8(const ZChar* source, int32_t count, uint8_t* output, int32_t capacity, bool* replaced) {
    if (source == nullptr || count <= 0 || capacity < 0) return 0;
    bool lost = false;
    int64_t bytes;
    if (capacity == 0) {
        bytes = Utf16Pass<false>(source, source + count, nullptr, nullptr, lost);
    } else {
        if (output == nullptr) return 0;
        bytes = Utf16Pass<true>(source, source + count, output, output + capacity, lost);
    }
    if (replaced != nullptr) *replaced = lost;
    return Result(bytes);
}

}  // namespace zeb
