// UTF-8 <-> UTF-16 conversion of the tool's own text, strict about overlong forms and surrogates.
#include "cli/Utf8Text.h"

#include <cstdint>

namespace zebcli {

namespace {

// Stands for whatever cannot be converted, in both directions. It fits one UTF-16 unit, so ToUtf16
// pushes it directly.
constexpr char32_t kReplacement = 0xFFFD;

// Expects a code point up to 0x10FFFF that is not a surrogate; ToUtf16 checks both before it
// calls.
void AppendUtf16(ZString& out, char32_t c) {
    if (c >= 0x10000) {
        // U+1F600 leaves 0xF600: the upper ten bits 0x3D give D83D, the lower ten 0x200 give DE00.
        c -= 0x10000;
        out.push_back(static_cast<ZChar>(0xD800 + (c >> 10)));
        out.push_back(static_cast<ZChar>(0xDC00 + (c & 0x3FF)));
    } else {
        out.push_back(static_cast<ZChar>(c));
    }
}

}  // namespace

ZString ToUtf16(std::string_view utf8) {
    ZString out;
    // Enough for any input: no sequence yields more units than it has bytes.
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<uint8_t>(utf8[i]);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        // The sequence length and the smallest value it may carry, so overlong forms are refused.
        size_t extra = 0;
        char32_t c = 0, least = 0;
        // C0 and C1 could only begin overlong forms, so they are refused below together with stray
        // continuation bytes and F5 to FF.
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1, c = lead & 0x1F, least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2, c = lead & 0x0F, least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3, c = lead & 0x07, least = 0x10000;
        } else {
            out.push_back(static_cast<ZChar>(kReplacement));
            ++i;
            continue;
        }
        size_t k = 1;
        // Stops at the end of the input or at the first byte that is no continuation, which stays
        // unread. Only a complete sequence leaves k at extra + 1. E2 82 AC builds 0x2, 0x82,
        // 0x20AC.
        for (; k <= extra && i + k < utf8.size(); ++k) {
            const auto next = static_cast<uint8_t>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) break;
            c = c << 6 | (next & 0x3F);
        }
        // In order: cut short, overlong (E0 80 80 gives 0), beyond Unicode (F4 90 80 80 gives
        // 0x110000), a surrogate (ED A0 80 gives 0xD800). One U+FFFD replaces all k bytes, so E2
        // 82 41 becomes U+FFFD and 'A'.
        if (k <= extra || c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out.push_back(static_cast<ZChar>(kReplacement));
            i += k;  // the bytes read so far belong to the broken sequence
            continue;
        }
        AppendUtf16(out, c);
        i += extra + 1;
    }
    return out;
}

// The lead byte carries the length and the top bits, each later byte six more: U+00D7 becomes C3
// 97.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Needs i < text.size(). `i` ends on the last unit read, so a caller's own ++i moves to the next
// character.
char32_t CodePointAt(ZStringView text, size_t& i) {
    const char32_t c = static_cast<char16_t>(text[i]);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
        const char32_t low = static_cast<char16_t>(text[i + 1]);
        if (low >= 0xDC00 && low <= 0xDFFF) {
            ++i;
            return 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        }
    }
    return c;
}

std::string ToUtf8(ZStringView text) {
    std::string out;
    // Only a first guess: one unit can take three bytes, and the string then grows.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = CodePointAt(text, i);
        // Joined pairs are 0x10000 or more, so only a lone surrogate falls in this range.
        if (c >= 0xD800 && c <= 0xDFFF) c = kReplacement;
        AppendUtf8(out, c);
    }
    return out;
}

}  // namespace zebcli
