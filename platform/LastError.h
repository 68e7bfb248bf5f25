// The platform's last error: its code after a failed call and its message text. On Windows that is
// GetLastError and the system's message table; elsewhere errno and strerror_r.
#pragma once

#include <cstdint>

#include "platform/ComTypes.h"

#ifdef _WIN32
#include <winerror.h>
#else
#include <cerrno>
#endif

namespace zeb {

// Codes of the failures the file seam reports or injects, in the platform's own numbering.
#ifdef _WIN32
inline constexpr uint32_t kErrorFileNotFound = ERROR_FILE_NOT_FOUND;
inline constexpr uint32_t kErrorAccessDenied = ERROR_ACCESS_DENIED;
inline constexpr uint32_t kErrorInvalidArgument = ERROR_INVALID_PARAMETER;
inline constexpr uint32_t kErrorReadFault = ERROR_READ_FAULT;
inline constexpr uint32_t kErrorWriteFault = ERROR_WRITE_FAULT;
inline constexpr uint32_t kErrorFileTooLarge = ERROR_FILE_TOO_LARGE;
inline constexpr uint32_t kErrorEndOfFile = ERROR_HANDLE_EOF;
#else
inline constexpr uint32_t kErrorFileNotFound = ENOENT;
inline constexpr uint32_t kErrorAccessDenied = EACCES;
inline constexpr uint32_t kErrorInvalidArgument = EINVAL;
inline constexpr uint32_t kErrorReadFault = EIO;
inline constexpr uint32_t kErrorWriteFault = EIO;
inline constexpr uint32_t kErrorFileTooLarge = EFBIG;
inline constexpr uint32_t kErrorEndOfFile = ENODATA;  // the file ended before what it was said to hold
#endif

// The calling thread's last error code: GetLastError() on Windows, errno elsewhere.
uint32_t LastErrorCode();

// Sets the calling thread's last error code (SetLastError, or errno).
void SetLastErrorCode(uint32_t code);

// The platform's message text for `code`, at most 99 units, without a terminating NUL. Windows: the
// system message table in the neutral language, read into a 100-unit buffer, so a longer message or an
// unknown code gives an empty text; the text keeps its trailing CR LF. Elsewhere: strerror_r's text,
// converted from UTF-8 and cut to 99 units (never inside a surrogate pair); unknown codes have a text
// too. Leaves the last error code as it was.
ZString LastErrorMessage(uint32_t code);

}  // namespace zeb
