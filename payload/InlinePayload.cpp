// The inline payload: zlib's compress2 and uncompress around Base64.
#include "payload/InlinePayload.h"

#include <zlib.h>

#include <algorithm>

#include "payload/Base64.h"

namespace zeb {

std::unique_ptr<ZChar[]> EncodeInlinePayload(const uint8_t* data, uint32_t count) {
    // Room for any outcome: a payload that does not compress (a JPEG thumbnail, random bytes) grows by
    // a few bytes every 16 KB at level 9. The bound is taken in 64 bits, where zlib's own type is
    // 32-bit (Windows).
    const uint64_t bound = count + (uint64_t{count} >> 12) + (count >> 14) + (count >> 25) + 13;
    uLongf compressedSize = static_cast<uLongf>(std::min<uint64_t>(bound, static_cast<uLongf>(-1)));
    std::unique_ptr<Bytef[]> compressed(new Bytef[compressedSize]);
    if (compress2(compressed.get(), &compressedSize, data, count, 9) != Z_OK) return nullptr;
    const int64_t units = Base64EncodedSize(static_cast<int64_t>(compressedSize));
    if (units < 0 || units >= int64_t{1} << 31) return nullptr;
    std::unique_ptr<ZChar[]> text(new ZChar[static_cast<size_t>(units)]);
    Base64Encode(compressed.get(), static_cast<int32_t>(compressedSize), text.get());
    return text;
}

bool DecodeInlinePayload(const ZChar* text, size_t length, uint8_t* buffer, uint32_t* size) {
    std::unique_ptr<uint8_t[]> decoded(
        new uint8_t[static_cast<size_t>(Base64DecodedCapacity(static_cast<int64_t>(length)))]);
    const int32_t decodedCount = Base64Decode(text, static_cast<int32_t>(length), decoded.get());
    if (*size == 0) {
        // zlib takes a capacity of 0 as a question and answers success for a payload of one byte;
        // here it is a buffer smaller than any payload but the empty one.
        uint8_t probe = 0;
        uLongf probeSize = 1;
        const int result = uncompress(&probe, &probeSize, decoded.get(), static_cast<uLong>(decodedCount));
        return result == Z_OK && probeSize == 0;
    }
    // uncompress takes and gives the size in zlib's own type, never through the host's pointer.
    uLongf unpacked = *size;
    const int result = uncompress(buffer, &unpacked, decoded.get(), static_cast<uLong>(decodedCount));
    *size = static_cast<uint32_t>(unpacked);
    return result == Z_OK;
}

}  // namespace zeb
