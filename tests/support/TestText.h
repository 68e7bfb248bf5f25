// Test helpers for UTF-16 text: readable output and widening of ASCII literals.
#pragma once

#include <string>

#include "platform/ComTypes.h"
#include "platform/VectorSearch.h"

namespace zeb::test {

// ASCII stays as is; every other unit prints as \uXXXX.
inline std::string Printable(ZStringView text) {
    std::string out;
    for (ZChar c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else {
            static const char kHex[] = "0123456789ABCDEF";
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out.push_back(kHex[(c >> shift) & 0xF]);
        }
    }
    return out;
}

// Widens an ASCII literal; tests write non-ASCII units explicitly. The string keeps the padding the
// scanner's block reads need behind the text, as every text the engine scans does.
inline ZString Z(std::string_view ascii) {
    ZString wide;
    wide.reserve(ascii.size() + kTextPadding);
    wide.assign(ascii.begin(), ascii.end());
    return wide;
}

// A copy of `text` with that padding.
inline ZString Padded(ZStringView text) {
    return PaddedCopy(text);
}

}  // namespace zeb::test
