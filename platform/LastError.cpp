/*
 * Reads and sets the thread's error code directly through the system, and builds message text in a
 * local buffer, putting back the code that the lookup itself may overwrite.
 */
#include "platform/LastError.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstring>

#include "platform/Utf8Codec.h"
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
    // FormatMessageW sets the last error when it fails, for instance on an unknown code.
    const DWORD saved = GetLastError();
    wchar_t buffer[kMessageUnits];
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                       MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, kMessageUnits, nullptr);
    SetLastError(saved);
    // A failed call returns 0, so the unfilled buffer is never read.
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
    // The return type of strerror_r picks the ErrorText overload at compile time; a null result
    // leaves the message empty.
    if (const char* text = ErrorText(strerror_r(static_cast<int>(code), buffer, sizeof buffer), buffer)) {
        message = Utf8ToZString(text, std::strlen(text));
    }
    if (message.size() >= kMessageUnits) {
        size_t keep = kMessageUnits - 1;
        // With a high surrogate at index 98 and its low half at 99, keep drops from 99 to 98.
        if (message[keep - 1] >= 0xD800 && message[keep - 1] < 0xDC00) --keep;
        message.resize(keep);
    }
    errno = saved;
    return message;
}

#endif

}  // namespace zeb
