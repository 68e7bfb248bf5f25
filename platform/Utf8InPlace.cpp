// UTF-8 to UTF-16 within one buffer. Our own loop converts in place directly; the system's call on
// Windows goes through a small buffer a piece at a time, with pieces cut where no character runs on
// (Utf8PieceLength), so that they give what one call over the whole text gives.
#include <cstring>

#include "platform/CodePage.h"

#ifdef _WIN32
#include <algorithm>
#else
#include "platform/Utf8Codec.h"
#endif

namespace zeb {

#ifdef _WIN32

int32_t Utf8ToWideInPlace(const uint8_t* bytes, int32_t count, ZChar* units) {
    if (bytes == nullptr || units == nullptr || count <= 0) return 0;
    constexpr int32_t kPieceBytes = 8192;
    ZChar piece[kPieceBytes];  // a piece of UTF-8 never gives more units than it has bytes
    int32_t written = 0;
    for (int32_t from = 0; from < count;) {
        int32_t end = std::min(count, from + kPieceBytes);
        if (end < count)
            end = from + static_cast<int32_t>(Utf8PieceLength(bytes + from, static_cast<size_t>(end - from)));
        const int32_t produced = MultiByteToWide(65001, bytes + from, end - from, piece, kPieceBytes);
        // The units written so far never outnumber the bytes read, so this stays below `end`'s byte.
        std::memcpy(units + written, piece, static_cast<size_t>(produced) * sizeof(ZChar));
        written += produced;
        from = end;
    }
    return written;
}

#else

int32_t Utf8ToWideInPlace(const uint8_t* bytes, int32_t count, ZChar* units) {
    if (bytes == nullptr || units == nullptr || count <= 0) return 0;
    return Utf8ToUtf16(bytes, count, units, count);
}

#endif

}  // namespace zeb
