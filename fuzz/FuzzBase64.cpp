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
#include "tests/support/ReferenceBase64.h"

namespace {

void Check(bool holds) {
    if (!holds) std::abort();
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
    Check(Decode(pairs) == zeb::test::ReferenceDecode(ZStringView(pairs.data(), pairs.size())));

    const std::vector<ZChar> widened(data, data + size);
    Check(Decode(widened) == zeb::test::ReferenceDecode(ZStringView(widened.data(), widened.size())));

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
