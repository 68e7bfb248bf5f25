// Conversion loops over the generated single-byte tables.
#include "platform/SingleByteCodec.h"

#ifndef _WIN32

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

}  // namespace

int32_t DecodeSingleByte(const SingleByteTable& table, const uint8_t* source, int32_t count, ZChar* output,
                         int32_t capacity) {
    if (capacity == 0) return count;
    if (capacity < count) return 0;
    const char16_t* toUnicode = table.toUnicode;
    for (int32_t i = 0; i < count; ++i)
        output[i] = toUnicode[source[i]];
    return count;
}

int32_t EncodeSingleByte(const SingleByteTable& table, const ZChar* source, int32_t count, uint8_t* output,
                         int32_t capacity, bool* usedDefault) {
    bool loss = false;
    if (capacity == 0) {
        for (int32_t i = 0; i < count && !loss; ++i)
            ByteFor(table, source[i], loss);
    } else {
        if (capacity < count) return 0;
        for (int32_t i = 0; i < count; ++i)
            output[i] = ByteFor(table, source[i], loss);
    }
    if (usedDefault != nullptr) *usedDefault = loss;
    return count;
}

}  // namespace zeb

#endif  // _WIN32
