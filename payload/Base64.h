// Base64 (standard alphabet, '=' padding) between bytes and UTF-16 text broken into lines of 80
// characters with CR LF. Both directions work on caller-supplied buffers and allocate nothing.
#pragma once

#include <cstdint>

#include "platform/ComTypes.h"

namespace zeb {

// The 6-bit value of each code unit 0 to 122 ('z'); 0 for a unit outside the alphabet. Units above 122
// also decode as 0.
extern const uint8_t Base64DecodeTable[123];

// The size query's formula in 64 bits: with g = length / 3, 4g + 2 * (4g / 76) + 3 when length is a
// multiple of 3, else 4g + 2 * (4g / 76) + 7. It counts a line break per 76 characters (the encoder
// breaks every 80) and includes the padding group and the NUL, so it is always enough room. A negative
// length counts as 0; values past INT64_MAX saturate there.
int64_t Base64EncodedSize(int64_t length);

// Without a destination: returns Base64EncodedSize(length), the UTF-16 units the caller provides, or
// -1 when that does not fit in 32 bits (lengths of about 1.6 GB and more), and writes nothing.
// With a destination: writes the text, a CR LF after every 80 characters (so a text whose last whole
// group ends a line ends with CR LF), the padding group, and a NUL; returns the units written, the NUL
// not counted. Where the size query gives -1 it also returns -1 and writes nothing. A negative length
// or a null source encodes as 0 bytes.
int32_t Base64Encode(const uint8_t* source, int32_t length, ZChar* destination);

// Decodes `length` units at `source` and writes the bytes and then one 0 byte; returns the bytes
// written, the 0 not counted. CR and LF between groups are skipped; every other unit takes its place in
// a group of 4 and decodes as Base64DecodeTable says, 0 outside the alphabet. Each group writes one byte,
// a second unless its third unit is '=', and a third unless its third or fourth unit is '='. A last
// group cut short by the end of the source decodes as if padded with '=': 1 or 2 units give one byte,
// 3 units two. A length below 1 or a null source writes only the 0 byte.
// Nothing past `length` is read and nothing past the final 0 is written: the destination needs
// Base64DecodedCapacity(length) bytes, ((length + 3) / 4) * 3 + 1, which is always enough. With a null
// destination nothing is written and 0 is returned.
int32_t Base64Decode(const ZChar* source, int32_t length, uint8_t* destination);

// ((length + 3) / 4) * 3 + 1 in 64 bits: the destination bytes Base64Decode may write for `length`
// units, the final 0 included (1 for a length below 1).
int64_t Base64DecodedCapacity(int64_t length);

}  // namespace zeb
