// Long texts converted a piece at a time through one chunk of memory, for the conversions that carry
// nothing from one character to the next but a surrogate pair: each piece converted on its own gives
// the bytes a conversion of the whole would, as long as no piece ends between the halves of a pair.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/CodePage.h"
#include "platform/ComTypes.h"

namespace zeb {

inline constexpr size_t kEncodingChunkBytes = size_t{1} << 18;

// Where a piece of at most `most` units that starts at `from` ends: not between the halves of a pair.
inline size_t PairSafeEnd(const ZChar* text, size_t from, size_t count, size_t most) {
    if (count - from <= most) return count;
    const size_t end = from + most;
    const uint16_t last = static_cast<uint16_t>(text[end - 1]);
    const uint16_t next = static_cast<uint16_t>(text[end]);
    return (last & 0xFC00) == 0xD800 && (next & 0xFC00) == 0xDC00 ? end - 1 : end;
}

// Converts the text in pieces of at most `bytesPerUnit` bytes a unit, so that each fits the chunk.
// `convert(units, count, output)` converts one piece into `output` (null: counts only) and returns its
// bytes, or a negative count when it failed. Returns the total, or -1 (see EncodeWideText).
template <typename Convert>
int64_t EncodeInPieces(const ZChar* source, size_t count, size_t bytesPerUnit, ByteSink* sink,
                       Convert convert) {
    const size_t most = kEncodingChunkBytes / bytesPerUnit;
    std::vector<uint8_t> chunk(sink != nullptr ? kEncodingChunkBytes : 0);
    int64_t total = 0;
    for (size_t from = 0; from < count;) {
        const size_t end = PairSafeEnd(source, from, count, most);
        const int64_t bytes = convert(source + from, end - from, sink != nullptr ? chunk.data() : nullptr);
        if (bytes < 0) return -1;
        if (sink != nullptr && !sink->Take(chunk.data(), static_cast<size_t>(bytes))) return -1;
        total += bytes;
        from = end;
    }
    return total;
}

}  // namespace zeb
