// Decodes arbitrary text and round-trips arbitrary bytes through Base64. The decoder must not read past
// the text nor write past the documented capacity, must follow its rules unit for unit, and the encoder's
// text must decode to the bytes it was made from.
//
// The input is read three ways: as UTF-16 units from pairs of bytes (little-endian), as one unit per
// byte (so alphabet units, '=' and line breaks are common), and as the bytes to encode.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "payload/Base64.h"

namespace {

void Check(bool holds) {
    if (!holds) std::abort();
}

// The decoder's rules read literally, with units past the end read as '='.
std::vector<uint8_t> ReferenceDecode(const std::vector<ZChar>& text) {
    const auto at = [&](size_t i) -> ZChar { return i < text.size() ? text[i] : ZChar('='); };
    const auto value = [](ZChar c) -> uint32_t { return c < 123 ? zeb::Base64DecodeTable[c] : 0; };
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

// `text` holds exactly its units and `out` exactly the capacity, so AddressSanitizer sees any read or
// write past them.
std::vector<uint8_t> Decode(const std::vector<ZChar>& text) {
    const auto length = static_cast<int32_t>(text.size());
    std::vector<uint8_t> out(static_cast<size_t>(zeb::Base64DecodedCapacity(length)));
    const int32_t count = zeb::Base64Decode(text.data(), length, out.data());
    Check(count >= 0 && static_cast<size_t>(count) < out.size());
    Check(out[static_cast<size_t>(count)] == 0);
    out.resize(static_cast<size_t>(count));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;

    std::vector<ZChar> pairs(size / 2);
    for (size_t i = 0; i < pairs.size(); ++i)
        pairs[i] = static_cast<ZChar>(data[2 * i] | (data[2 * i + 1] << 8));
    Check(Decode(pairs) == ReferenceDecode(pairs));

    const std::vector<ZChar> widened(data, data + size);
    Check(Decode(widened) == ReferenceDecode(widened));

    const auto length = static_cast<int32_t>(size);
    const int32_t room = zeb::Base64Encode(data, length, nullptr);
    Check(room == zeb::Base64EncodedSize(length));
    std::vector<ZChar> text(static_cast<size_t>(room));
    const int32_t units = zeb::Base64Encode(data, length, text.data());
    Check(units >= 0 && units < room && text[static_cast<size_t>(units)] == 0);
    text.resize(static_cast<size_t>(units));
    Check(Decode(text) == std::vector<uint8_t>(data, data + size));
    return 0;
}
