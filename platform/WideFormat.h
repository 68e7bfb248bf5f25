// printf-style formatting of wide (UTF-16) formats: %d (32-bit int), %lld (64-bit int), %s (a UTF-16
// string) and %%. Host text only ever travels as an argument, never as the format. On Windows the C
// runtime's wide printf formats; elsewhere the library's own code does.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "platform/ComTypes.h"

namespace zeb {

ZString FormatWideV(const ZChar* format, va_list args);
ZString FormatWide(const ZChar* format, ...);

// Writes the decimal text of `value` ("%d") into `buffer` of `capacity` units, NUL-terminated and
// truncated to fit; returns the number of units written without the NUL. 12 units hold any value.
size_t FormatDecimal(ZChar* buffer, size_t capacity, int32_t value);

}  // namespace zeb
