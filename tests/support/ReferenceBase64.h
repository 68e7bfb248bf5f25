// The Base64 decoder's rules read literally, one unit at a time: the oracle that the test and the fuzz
// target hold the fast decoder against.
#pragma once

#include <cstdint>
#include <vector>

#include "payload/Base64.h"
#include "platform/ComTypes.h"

namespace zeb::test {

// Units past the end of a cut last group read as '='.
inline std::vector<uint8_t> ReferenceDecode(ZStringView text) {
    const auto at = [&](size_t i) -> ZChar { return i < text.size() ? text[i] : ZChar('='); };
    const auto value = [](ZChar c) -> uint32_t { return c < 123 ? Base64DecodeTable[c] : 0; };
    std::vector<uint8_t> out;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '\r' || text[i] == '\n') {
            ++i;
            continue;
        }
        const ZChar c0 = at(i), c1 = at(i + 1), c2 = at(i + 2), c3 = at(i + 3);
        i += 4;
        out.push_back(static_cast<uint8_t>((value(c0) << 2) | (value(c1) >> 4)));
        if (c2 == '=') continue;
        out.push_back(static_cast<uint8_t>(((value(c1) & 15) << 4) | (value(c2) >> 2)));
        if (c3 == '=') continue;
        out.push_back(static_cast<uint8_t>(((value(c2) & 3) << 6) | value(c3)));
    }
    return out;
}

}  // namespace zeb::test
