// UTF-8 to UTF-16 within one buffer. Our own loop converts in place directly; the system's call on
// Windows goes through a small buffer a piece at a time, with pieces that end before a byte that starts
// a character, so that they give what one call over the whole text gives.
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
        // A continuation byte never starts a maximal subpart, so the piece ends before a byte that
        // is not one; four continuations in a row hold a stray one, where any cut is as good.
        for (int back = 0; end < count && back < 3 && (bytes[end] & 0xC0) == 0x80; ++back)
            --end;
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
