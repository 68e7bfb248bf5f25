// Base64 encoding into 80-character lines and decoding back, table-driven: a group of 3 bytes becomes
// two table reads of 12 bits each, and a group of 4 units one read per unit, ORed into the 3 bytes.
#include "payload/Base64.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>

#include "platform/Build.h"

namespace zeb {

static_assert(sizeof(ZChar) == 2, "the text is UTF-16");

const uint8_t Base64DecodeTable[123] = {
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  62, 0,  0,  0,  63, 52, 53,
    54, 55, 56, 57, 58, 59, 60, 61, 0,  0,  0,  0,  0,  0,  0,  0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
    10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 0,  0,  0,  0,  0,  0,  26, 27, 28,
    29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51,
};

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr ZChar kPad = '=';
constexpr ZChar kCarriageReturn = '\r';
constexpr ZChar kLineFeed = '\n';
constexpr int64_t kGroupsPerLine = 20;  // 80 characters, then CR LF

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// Two alphabet characters for each 12-bit value, as a 32-bit word whose bytes are the two units in
// memory order.
constexpr std::array<uint32_t, 4096> MakePairTable() {
    std::array<uint32_t, 4096> table{};
    for (uint32_t i = 0; i < 4096; ++i) {
        const uint32_t first = static_cast<uint8_t>(kAlphabet[i >> 6]);
        const uint32_t second = static_cast<uint8_t>(kAlphabet[i & 63]);
        table[i] = kLittleEndian ? first | (second << 16) : (first << 16) | second;
    }
    return table;
}
constexpr std::array<uint32_t, 4096> kPairTable = MakePairTable();

// Set in the decode tables for a unit outside the alphabet (CR, LF and '=' among them); it sits in the
// fourth byte of the word, which the next group or the final 0 overwrites.
constexpr uint32_t kNotAlphabet = kLittleEndian ? 0x80000000u : 0x00000080u;

// Places `value` in byte `index` (0 to 3) of a word as it lies in memory.
constexpr uint32_t AtByte(uint32_t index, uint32_t value) {
    return kLittleEndian ? value << (8 * index) : value << (24 - 8 * index);
}

// For each unit below 256 and each position in a group, its bits of the group's 3 bytes.
struct DecodeTables {
    std::array<uint32_t, 256> position[4]{};
};
constexpr DecodeTables MakeDecodeTables() {
    DecodeTables t;
    for (uint32_t c = 0; c < 256; ++c) {
        uint32_t v = 64;
        for (uint32_t i = 0; i < 64; ++i) {
            if (static_cast<uint8_t>(kAlphabet[i]) == c) v = i;
        }
        if (v == 64) {
            for (auto& p : t.position)
                p[c] = kNotAlphabet;
            continue;
        }
        t.position[0][c] = AtByte(0, v << 2);
        t.position[1][c] = AtByte(0, v >> 4) | AtByte(1, (v & 15) << 4);
        t.position[2][c] = AtByte(1, v >> 2) | AtByte(2, (v & 3) << 6);
        t.position[3][c] = AtByte(2, v);
    }
    return t;
}
constexpr DecodeTables kDecode = MakeDecodeTables();

inline uint32_t ValueOf(ZChar c) {
    return static_cast<uint32_t>(c) < sizeof Base64DecodeTable ? Base64DecodeTable[c] : 0;
}

inline ZChar* EncodeGroup(const uint8_t* s, ZChar* out) {
    const uint32_t n = (uint32_t{s[0]} << 16) | (uint32_t{s[1]} << 8) | s[2];
    std::memcpy(out, &kPairTable[n >> 12], 4);
    std::memcpy(out + 2, &kPairTable[n & 0xFFF], 4);
    return out + 4;
}

// One group of four units in any form: values outside the alphabet count 0, and '=' in the third or
// fourth place ends the group's bytes early.
inline uint8_t* DecodeGroup(ZChar c0, ZChar c1, ZChar c2, ZChar c3, uint8_t* out) {
    const uint32_t v1 = ValueOf(c1), v2 = ValueOf(c2);
    *out++ = static_cast<uint8_t>((ValueOf(c0) << 2) | (v1 >> 4));
    if (c2 == kPad) return out;
    *out++ = static_cast<uint8_t>(((v1 & 15) << 4) | (v2 >> 2));
    if (c3 == kPad) return out;
    *out++ = static_cast<uint8_t>(((v2 & 3) << 6) | ValueOf(c3));
    return out;
}

}  // namespace

int64_t Base64EncodedSize(int64_t length) {
    if (length < 0) length = 0;
    // Unsigned: 4 * (INT64_MAX / 3) and the rest stay below 2^64.
    const uint64_t chars = 4 * (static_cast<uint64_t>(length) / 3);
    const uint64_t size = chars + 2 * (chars / 76) + (length % 3 == 0 ? 3 : 7);
    constexpr uint64_t kMax = std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(size < kMax ? size : kMax);
}

int32_t Base64Encode(const uint8_t* source, int32_t length, ZChar* destination) {
    if (length < 0) length = 0;
    const int64_t size = Base64EncodedSize(length);
    if (size > std::numeric_limits<int32_t>::max()) return -1;
    if (destination == nullptr) return static_cast<int32_t>(size);
    if (source == nullptr) length = 0;

    ZChar* out = destination;
    int64_t groups = length / 3;
    for (; groups >= kGroupsPerLine; groups -= kGroupsPerLine) {
        for (int i = 0; i < kGroupsPerLine; ++i, source += 3)
            out = EncodeGroup(source, out);
        *out++ = kCarriageReturn;
        *out++ = kLineFeed;
    }
    for (; groups > 0; --groups, source += 3)
        out = EncodeGroup(source, out);

    switch (length % 3) {
        case 1:
            *out++ = kAlphabet[source[0] >> 2];
            *out++ = kAlphabet[(source[0] & 3) << 4];
            *out++ = kPad;
            *out++ = kPad;
            break;
        case 2:
            *out++ = kAlphabet[source[0] >> 2];
            *out++ = kAlphabet[((source[0] & 3) << 4) | (source[1] >> 4)];
            *out++ = kAlphabet[(source[1] & 15) << 2];
            *out++ = kPad;
            break;
    }
    *out = 0;
    return static_cast<int32_t>(out - destination);
}

int32_t Base64Decode(const ZChar* source, int32_t length, uint8_t* destination) {
    if (destination == nullptr) return 0;
    if (source == nullptr || length < 1) {
        *destination = 0;
        return 0;
    }
    const ZChar* p = source;
    const ZChar* const end = source + length;
    uint8_t* out = destination;

    while (end - p >= 4) {
        const ZChar c0 = p[0], c1 = p[1], c2 = p[2], c3 = p[3];
        if (((c0 | c1 | c2 | c3) >> 8) == 0) {
            const uint32_t word = kDecode.position[0][c0] | kDecode.position[1][c1] |
                                  kDecode.position[2][c2] | kDecode.position[3][c3];
            if (ZEB_LIKELY((word & kNotAlphabet) == 0)) {
                // The fourth byte is overwritten by the next group or the final 0, so it stays within
                // the 3 bytes per group plus 1 that the destination holds.
                std::memcpy(out, &word, 4);
                out += 3;
                p += 4;
                continue;
            }
        }
        if (c0 == kCarriageReturn || c0 == kLineFeed) {
            ++p;
            continue;
        }
        out = DecodeGroup(c0, c1, c2, c3, out);
        p += 4;
    }

    // Fewer than 4 units left: line breaks, then at most one group cut short, read as if padded.
    while (p < end && (*p == kCarriageReturn || *p == kLineFeed))
        ++p;
    if (p < end) {
        const ptrdiff_t left = end - p;
        out = DecodeGroup(p[0], left > 1 ? p[1] : kPad, left > 2 ? p[2] : kPad, kPad, out);
    }
    *out = 0;
    return static_cast<int32_t>(out - destination);
}

int64_t Base64DecodedCapacity(int64_t length) {
    if (length < 1) return 1;
    return (length / 4 + (length % 4 != 0)) * 3 + 1;
}

}  // namespace zeb
