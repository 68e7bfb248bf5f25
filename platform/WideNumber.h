// Reading integers from UTF-16 text the way the C runtime's wcstol does.
#pragma once

#include "platform/ComTypes.h"

namespace zeb {

// wcstol(text, nullptr, base) over ZChar text, for base 0 or 2 to 36: leading white space is skipped, an
// optional sign and (base 16 or 0) an optional 0x/0X prefix are accepted, reading stops at the first unit
// that is not a digit of the base, and no digits give 0. Out-of-range values clamp to LONG_MAX/LONG_MIN
// (with errno = ERANGE). `text` must be NUL-terminated.
long ParseWideLong(const ZChar* text, int base);

// The C runtime's _wtol with Windows' 32-bit long on every platform: wcstol(text, nullptr, 10), values
// out of range clamped to INT32_MAX/INT32_MIN (with errno = ERANGE). `text` must be NUL-terminated.
int32_t WideToLong(const ZChar* text);

}  // namespace zeb
