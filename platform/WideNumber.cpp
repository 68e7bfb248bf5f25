// Numbers read from UTF-16 text the way the C runtime's wcstol reads them.
#include "platform/WideNumber.h"

#include <cerrno>
#include <climits>

#ifdef _WIN32
#include <cstdlib>
#include <cwchar>
#endif

namespace zeb {

#ifdef _WIN32

long ParseWideLong(const ZChar* text, int base) {
    return std::wcstol(text, nullptr, base);
}

int32_t WideToLong(const ZChar* text) {
    return _wtol(text);
}

#else

namespace {

bool IsSpace(ZChar c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Value of `c` as a digit in bases up to 36, or 36 if it is none.
int DigitValue(ZChar c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 36;
}

}  // namespace

long ParseWideLong(const ZChar* text, int base) {
    if (text == nullptr || base < 0 || base == 1 || base > 36) return 0;
    const ZChar* p = text;
    while (IsSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // A prefix counts only if a hexadecimal digit follows it; otherwise the 0 alone is the number.
    if ((base == 0 || base == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2]) < 16) {
        p += 2;
        base = 16;
    } else if (base == 0) {
        base = p[0] == '0' ? 8 : 10;
    }

    // Magnitude limit: LONG_MAX, or one more for a negative number.
    const unsigned long limit = negative ? static_cast<unsigned long>(LONG_MAX) + 1 : LONG_MAX;
    unsigned long value = 0;
    bool overflow = false;
    for (int digit; (digit = DigitValue(*p)) < base; ++p) {
        if (overflow) continue;
        if (value > (limit - static_cast<unsigned long>(digit)) / static_cast<unsigned long>(base)) {
            overflow = true;
        } else {
            value = value * static_cast<unsigned long>(base) + static_cast<unsigned long>(digit);
        }
    }
    if (overflow) {
        errno = ERANGE;
        return negative ? LONG_MIN : LONG_MAX;
    }
    // Negate in unsigned arithmetic so that LONG_MIN's magnitude does not overflow.
    return negative ? static_cast<long>(0UL - value) : static_cast<long>(value);
}

int32_t WideToLong(const ZChar* text) {
    const long value = ParseWideLong(text, 10);
    if (value > INT32_MAX || value < INT32_MIN) {
        errno = ERANGE;
        return value > 0 ? INT32_MAX : INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

#endif

}  // namespace zeb
