// The wide formatter: the small printf subset the system's messages use, on UTF-16 text.
#include "platform/WideFormat.h"

#ifdef _WIN32
#include <stdio.h>
#endif

namespace zeb {

namespace {

// Writes the decimal text of a 64-bit value into `text` (room for 21 units) and returns its length;
// works on the unsigned magnitude so INT64_MIN is exact.
size_t DecimalText(ZChar* text, int64_t value) {
    ZChar digits[20];
    size_t count = 0;
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
        digits[count++] = static_cast<ZChar>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    size_t length = 0;
    if (value < 0) text[length++] = '-';
    while (count > 0)
        text[length++] = digits[--count];
    return length;
}

}  // namespace

#ifdef _WIN32

// The C runtime's wide printf. Called by its msvcrt names: in C++ mingw-w64 maps the standard
// vswprintf to its own C99 version, where %s is a narrow string. In msvcrt's wide printf %s is a
// wide string and a null one prints "(null)", so %d, %lld, %s and %% read as the portable version.
ZString FormatWideV(const ZChar* format, va_list args) {
    ZString out;
    if (format == nullptr) return out;
    va_list counting;
    va_copy(counting, args);
    const int length = _vscwprintf(format, counting);
    va_end(counting);
    if (length <= 0) return out;
    out.resize(static_cast<size_t>(length));
    const int written = _vsnwprintf(out.data(), out.size(), format, args);
    out.resize(written < 0 ? 0 : static_cast<size_t>(written));
    return out;
}

#else

namespace {

void AppendDecimal(ZString& out, int64_t value) {
    ZChar text[21];
    out.append(text, DecimalText(text, value));
}

}  // namespace

ZString FormatWideV(const ZChar* format, va_list args) {
    ZString out;
    if (format == nullptr) return out;
    for (const ZChar* p = format; *p != 0; ++p) {
        if (*p != '%') {
            out.push_back(*p);
            continue;
        }
        const ZChar* conversion = p + 1;
        if (conversion[0] == '%') {
            out.push_back('%');
            p = conversion;
        } else if (conversion[0] == 'd') {
            AppendDecimal(out, va_arg(args, int));
            p = conversion;
        } else if (conversion[0] == 'l' && conversion[1] == 'l' && conversion[2] == 'd') {
            AppendDecimal(out, va_arg(args, long long));
            p = conversion + 2;
        } else if (conversion[0] == 's') {
            const ZChar* text = va_arg(args, const ZChar*);
            out.append(text != nullptr ? text : ZEB_T("(null)"));
            p = conversion;
        } else {
            out.push_back('%');  // an unknown conversion stands as written
        }
    }
    return out;
}

#endif

ZString FormatWide(const ZChar* format, ...) {
    va_list args;
    va_start(args, format);
    ZString out = FormatWideV(format, args);
    va_end(args);
    return out;
}

size_t FormatDecimal(ZChar* buffer, size_t capacity, int32_t value) {
    if (buffer == nullptr || capacity == 0) return 0;
    ZChar text[21];
    size_t length = DecimalText(text, value);
    size_t count = length < capacity - 1 ? length : capacity - 1;
    std::char_traits<ZChar>::copy(buffer, text, count);
    buffer[count] = 0;
    return count;
}

}  // namespace zeb
