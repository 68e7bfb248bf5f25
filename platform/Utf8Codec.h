// UTF-8 to UTF-16 and back with our own loops: 16 bytes at a time through SSE2 (ASCII both ways, and any
// well-formed text from UTF-8), one character at a time otherwise. The results equal ICU's UTF-8
// converter on every input, invalid input included.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/ComTypes.h"

namespace zeb {

// UTF-8 to UTF-16. Every maximal subpart of an ill-formed sequence (a stray continuation byte, a lead
// byte without its continuations, an overlong form, an encoded surrogate, a value above 0x10FFFF)
// becomes one U+FFFD and the conversion goes on after it. Capacity 0 measures (output may be null);
// output that does not fit returns 0 and nothing is written past the capacity. A count of 0 or less
// returns 0.
//
// The output may overlap the input in one way, which converting a file's bytes within one buffer relies
// on: with the bytes at or beyond reinterpret_cast<uint8_t*>(output) + count (in the upper half of a
// buffer of `count` units, say) and a capacity of `count`, the result is that of a separate output. This
// holds because every store comes after the loads of the bytes it is made from (lookahead loads come
// before any store of the same step), units written never outnumber bytes consumed, and the block
// stores, which may reach up to 16 units past the units written so far, happen only while 32 bytes or
// more remain: they end at byte 2 * (written + 16) <= count + consumed, below the first byte not yet read.
// Changes to the loops must keep this.
int32_t Utf8ToUtf16(const uint8_t* source, int32_t count, ZChar* output, int32_t capacity);

// UTF-8 text of `count` bytes as a UTF-16 string, ill-formed sequences as Utf8ToUtf16 reads them: for
// the system's names and messages.
ZString Utf8ToZString(const char* bytes, size_t count);

// UTF-16 to UTF-8. An unpaired surrogate becomes EF BF BD (U+FFFD), and sets `*replaced` when that is
// not null (else it is cleared). The size rules are those of Utf8ToUtf16; a result beyond the 32-bit
// range returns 0.
int32_t Utf16ToUtf8(const ZChar* source, int32_t count, uint8_t* output, int32_t capacity,
                    bool* replaced = nullptr);

}  // namespace zeb
