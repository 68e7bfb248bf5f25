// The tables of a single-byte code page and the conversion loops over them. The tables are constant
// data generated at build time from ICU's converters (tools/gen_single_byte_tables.cpp).
#pragma once

#include <cstdint>

#include "platform/ComTypes.h"

namespace zeb {

struct SingleByteTable {
    int32_t codePage;
    // Byte to unit; U+FFFD for a byte the page leaves undefined.
    const char16_t* toUnicode;
    // Unit to byte in two steps: the unit's high byte picks one of `blocks`, its low byte the byte in
    // it. 0 means the page cannot hold the unit; only U+0000 maps to the byte 0.
    const uint16_t* blockOfHighByte;
    const uint8_t (*blocks)[256];

    uint8_t ByteOf(char16_t unit) const { return blocks[blockOfHighByte[unit >> 8]][unit & 0xFF]; }
};

// The generated tables of `codePage`, or null when it has none.
const SingleByteTable* FindSingleByteTable(int32_t codePage);

// Bytes to UTF-16, one unit a byte. Capacity 0 measures; a capacity below the count returns 0 and
// writes nothing.
int32_t DecodeSingleByte(const SingleByteTable& table, const uint8_t* source, int32_t count, ZChar* output,
                         int32_t capacity);

// UTF-16 to bytes, one byte a unit. A unit the page cannot hold (each half of a surrogate pair among
// them) becomes '?' and sets *usedDefault. Capacity 0 measures; a capacity below the count returns 0
// and writes nothing.
int32_t EncodeSingleByte(const SingleByteTable& table, const ZChar* source, int32_t count, uint8_t* output,
                         int32_t capacity, bool* usedDefault);

}  // namespace zeb
