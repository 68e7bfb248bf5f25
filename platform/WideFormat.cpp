// The wide formatter: the small printf subset the system's messages use, on UTF-16 text.
#include "platform/WideFormat.h"

#ifdef _WIN32
#include <stdio.h>
#endif

namespace zeb {

namespace {

// "00" to "99", two units a pair: the digits are written two at a time.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the decimal digits of `magnitude` to end just before `end`.
template <typename Unsigned>
void WriteDigitsBackward(ZChar* end, Unsigned magnitude) {
    while (magnitude >= 100) {
        const unsigned pair = static_cast<unsigned>(magnitude % 100) * 2;
        magnitude /= 100;
        *--end = static_cast<ZChar>(kDigitPairs[pair + 1]);
        *--end = static_cast<ZChar>(kDigitPairs[pair]);
    }
    if (magnitude >= 10) {
        const unsigned pair = static_cast<unsigned>(magnitude) * 2;
        *--end = static_cast<ZChar>(kDigitPairs[pair + 1]);
        *--end = static_cast<ZChar>(kDigitPairs[pair]);
    } else {
        *--end = static_cast<ZChar>('0' + magnitude);
    }
}

// The number of decimal digits of `magnitude`.
template <typename Unsigned>
unsigned DigitCount(Unsigned magnitude) {
    unsigned count = 1;
    for (; magnitude >= 100; magnitude /= 100)
        count += 2;
    return count + (magnitude >= 10 ? 1 : 0);
}

// Writes the decimal text of a 64-bit value into `text` (room for 21 units) and returns its length;
// works on the unsigned magnitude so INT64_MIN is exact. The digits go straight to their place, and
// values that fit in 32 bits, all but the rarest, take 32-bit divisions.
size_t DecimalText(ZChar* text, int64_t value) {
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    size_t length = 0;
    if (value < 0) text[length++] = '-';
    if (magnitude <= UINT32_MAX) {
        const uint32_t small = static_cast<uint32_t>(magnitude);
        length += DigitCount(small);
        WriteDigitsBackward(text + length, small);
    } else {
        length += DigitCount(magnitude);
        WriteDigitsBackward(text + length, magnitude);
    }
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
    if (capacity >= 12) {
        const size_t length = DecimalText(buffer, value);
        buffer[length] = 0;
        return length;
    }
    ZChar text[21];
    const size_t length = DecimalText(text, value);
    const size_t count = length < capacity - 1 ? length : capacity - 1;
    std::char_traits<ZChar>::copy(buffer, text, count);
    buffer[count] = 0;
    return count;
}

}  // namespace zeb
