#include "platform/LastError.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstring>
#endif

namespace zeb {

namespace {

constexpr size_t kMessageUnits = 100;  // buffer size, with the NUL

}  // namespace

#ifdef _WIN32

uint32_t LastErrorCode() {
    return GetLastError();
}

void SetLastErrorCode(uint32_t code) {
    SetLastError(code);
}

ZString LastErrorMessage(uint32_t code) {
    const DWORD saved = GetLastError();
    wchar_t buffer[kMessageUnits];
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                       MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, kMessageUnits, nullptr);
    SetLastError(saved);
    return ZString(buffer, length < kMessageUnits ? length : 0);
}

#else

namespace {

// strerror_r comes in two forms; the GNU one returns the text (maybe not in the buffer), the XSI one
// returns 0 on success.
[[maybe_unused]] const char* ErrorText(const char* result, const char*) {
    return result;
}
[[maybe_unused]] const char* ErrorText(int result, const char* buffer) {
    return result == 0 ? buffer : nullptr;
}

// Appends UTF-8 `text` as UTF-16; a byte that does not start a well-formed sequence becomes U+FFFD.
void AppendUtf8(ZString& out, const char* text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        const unsigned lead = *p;
        int trail = -1;
        uint32_t c = 0;
        if (lead < 0x80) {
            trail = 0;
            c = lead;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            trail = 1;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            trail = 2;
            c = lead & 0x0F;
        } else if (lead >= 0xF0 && lead < 0xF5) {
            trail = 3;
            c = lead & 0x07;
        }
        int taken = 1;
        for (; trail > 0 && (p[taken] & 0xC0) == 0x80; --trail, ++taken)
            c = c << 6 | (p[taken] & 0x3F);
        // Incomplete, overlong, surrogate and beyond U+10FFFF sequences are not characters.
        const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (trail != 0 || c < least[taken - 1] || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) {
            c = 0xFFFD;
            taken = 1;
        }
        p += taken;
        if (c < 0x10000) {
            out.push_back(static_cast<ZChar>(c));
        } else {
            out.push_back(static_cast<ZChar>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<ZChar>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
    }
}

}  // namespace

uint32_t LastErrorCode() {
    return static_cast<uint32_t>(errno);
}

void SetLastErrorCode(uint32_t code) {
    errno = static_cast<int>(code);
}

ZString LastErrorMessage(uint32_t code) {
    const int saved = errno;
    char buffer[256];
    ZString message;
    if (const char* text = ErrorText(strerror_r(static_cast<int>(code), buffer, sizeof buffer), buffer)) {
        AppendUtf8(message, text);
    }
    if (message.size() >= kMessageUnits) {
        size_t keep = kMessageUnits - 1;
        if (message[keep - 1] >= 0xD800 && message[keep - 1] < 0xDC00) --keep;
        message.resize(keep);
    }
    errno = saved;
    return message;
}

#endif

}  // namespace zeb
