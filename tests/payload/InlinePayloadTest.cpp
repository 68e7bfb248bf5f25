// The inline payload: round trips of every kind of payload into buffers of every telling size, streams
// of other writers' compression levels, and damaged texts (bad Base64, cut streams, lying checksums and
// stored-block lengths) refused without a write past the buffer.
#include <gtest/gtest.h>
#include <zlib.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "payload/Base64.h"
#include "payload/InlinePayload.h"
#include "tests/support/TestText.h"

namespace zeb {
namespace {

using Bytes = std::vector<uint8_t>;
using test::Z;

constexpr uint8_t kGuard = 0xA5;
constexpr size_t kGuardCount = 16;

Bytes Random(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

ZString Encode(const Bytes& payload) {
    const uint8_t none = 0;
    const std::unique_ptr<ZChar[]> text =
        EncodeInlinePayload(payload.empty() ? &none : payload.data(), static_cast<uint32_t>(payload.size()));
    EXPECT_NE(text, nullptr);
    return text != nullptr ? ZString(text.get()) : ZString();
}

struct Decoded {
    bool ok = false;
    Bytes bytes;  // the first `size` bytes of the buffer
};

// Decodes into a buffer of `capacity` bytes with guard bytes behind it, which must stay untouched, and
// checks that the size given back stays within the buffer.
Decoded Decode(const ZString& text, uint32_t capacity) {
    Bytes buffer(capacity + kGuardCount, kGuard);
    uint32_t size = capacity;
    Decoded result;
    result.ok = DecodeInlinePayload(text.data(), text.size(), buffer.data(), &size);
    for (size_t i = capacity; i < buffer.size(); ++i)
        EXPECT_EQ(buffer[i], kGuard) << "written past the buffer at " << i;
    EXPECT_LE(size, capacity);
    result.bytes.assign(buffer.begin(), buffer.begin() + std::min(size, capacity));
    return result;
}

// The inline text of a zlib stream made here, as another writer makes it.
ZString TextOfStream(const Bytes& stream) {
    std::vector<ZChar> text(static_cast<size_t>(Base64EncodedSize(static_cast<int64_t>(stream.size()))));
    const int32_t units = Base64Encode(stream.data(), static_cast<int32_t>(stream.size()), text.data());
    return ZString(text.data(), static_cast<size_t>(units));
}

Bytes Compressed(const Bytes& payload, int level) {
    uLongf size = compressBound(static_cast<uLong>(payload.size()));
    Bytes stream(size);
    EXPECT_EQ(compress2(stream.data(), &size, payload.data(), static_cast<uLong>(payload.size()), level),
              Z_OK);
    stream.resize(size);
    return stream;
}

Bytes BytesOfText(const ZString& text) {
    Bytes bytes(static_cast<size_t>(Base64DecodedCapacity(static_cast<int64_t>(text.size()))));
    bytes.resize(
        static_cast<size_t>(Base64Decode(text.data(), static_cast<int32_t>(text.size()), bytes.data())));
    return bytes;
}

struct RoundTripCase {
    const char* name;
    Bytes payload;
};

void PrintTo(const RoundTripCase& payload, std::ostream* out) {
    *out << payload.name << " (" << payload.payload.size() << " bytes)";
}

class InlineRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(InlineRoundTrip, ComesBackWholeInItsSizeAndNotInLess) {
    const Bytes& payload = GetParam().payload;
    const ZString text = Encode(payload);
    ASSERT_FALSE(text.empty());

    const auto size = static_cast<uint32_t>(payload.size());
    Decoded exact = Decode(text, size);
    EXPECT_TRUE(exact.ok);
    EXPECT_TRUE(exact.bytes == payload) << exact.bytes.size() << " bytes back of " << payload.size();

    Decoded roomy = Decode(text, size + 100);
    EXPECT_TRUE(roomy.ok);
    EXPECT_TRUE(roomy.bytes == payload);

    // A buffer of 0 bytes asks whether the payload is empty.
    EXPECT_EQ(Decode(text, 0).ok, payload.empty());
    if (!payload.empty()) {
        // One byte short: false, and the buffer holds the payload's start.
        Decoded short_ = Decode(text, size - 1);
        EXPECT_FALSE(short_.ok);
        EXPECT_TRUE(Bytes(payload.begin(), payload.begin() + short_.bytes.size()) == short_.bytes);
    }
}

Bytes Repeated(size_t size) {
    const std::string line = "<clip start=\"42\" gain=\"-6\"/>\n";
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(line[i % line.size()]);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(Payloads, InlineRoundTrip,
                         testing::Values(RoundTripCase{"Empty", {}}, RoundTripCase{"OneByte", {0}},
                                         RoundTripCase{"Small", Random(61, 1)},
                                         RoundTripCase{"LargeCompressible", Repeated(3 << 20)},
                                         RoundTripCase{"LargeIncompressible", Random(1 << 20, 2)}),
                         [](const testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

TEST(InlinePayload, TextSizeFollowsTheStream) {
    // A payload that compresses takes far less text than its bytes; one that does not takes its Base64
    // size and zlib's few bytes of framing, with no room lost to the bound the encoder reserves.
    const Bytes repeated = Repeated(1 << 20);
    EXPECT_LT(Encode(repeated).size(), repeated.size() / 50);
    const Bytes random = Random(1 << 20, 3);
    const ZString text = Encode(random);
    const Bytes stream = BytesOfText(text);
    EXPECT_GT(stream.size(), random.size());
    EXPECT_LT(stream.size(), random.size() + random.size() / 1000);
}

TEST(InlinePayload, ReadsTheStreamOfAnyCompressionLevel) {
    const Bytes payload = Repeated(100000);
    for (int level : {0, 1, 6, 9}) {
        Decoded decoded =
            Decode(TextOfStream(Compressed(payload, level)), static_cast<uint32_t>(payload.size()));
        EXPECT_TRUE(decoded.ok) << "level " << level;
        EXPECT_TRUE(decoded.bytes == payload) << "level " << level;
    }
}

// Damaged texts of one payload, each refused into a buffer with room for the whole payload and more.
TEST(InlinePayload, DamagedTextIsRefused) {
    const Bytes payload = Random(3000, 4);
    const ZString good = Encode(payload);
    const Bytes stream = BytesOfText(good);

    // A stored block (level 0) frames the payload with LEN and its complement NLEN after the 2-byte
    // header and the 1-byte block type: here the lengths lie, consistently and not.
    const Bytes stored = Compressed(payload, 0);
    ASSERT_EQ(stored[2], 1);  // the last block, stored
    ASSERT_EQ(stored[3] | (stored[4] << 8), 3000);
    const auto withLength = [&](uint16_t length, uint16_t complement) {
        Bytes lying = stored;
        lying[3] = static_cast<uint8_t>(length);
        lying[4] = static_cast<uint8_t>(length >> 8);
        lying[5] = static_cast<uint8_t>(complement);
        lying[6] = static_cast<uint8_t>(complement >> 8);
        return TextOfStream(lying);
    };

    ZString badHeader = good;
    badHeader[0] = '#';  // outside the alphabet: decodes as 0, and the header's check fails
    ZString badMiddle = good;
    // '!' decodes as 0, as 'A' does: an 'A' takes a unit of another value instead.
    badMiddle[good.size() / 2] = good[good.size() / 2] == 'A' ? '+' : '!';
    Bytes badChecksum = stream;
    badChecksum.back() ^= 1;
    Bytes badContent = Compressed(payload, 0);
    badContent[100] ^= 0x40;  // a stored byte: inflating still works, the Adler-32 trailer does not match

    const struct {
        const char* name;
        ZString text;
    } cases[] = {
        {"not Base64 at all", Z("this is no payload, only words!")},
        {"a unit outside the alphabet in the header", badHeader},
        {"a unit outside the alphabet in the middle", badMiddle},
        {"the stream cut in half", TextOfStream(Bytes(stream.begin(), stream.begin() + stream.size() / 2))},
        {"the stream without its checksum", TextOfStream(Bytes(stream.begin(), stream.end() - 4))},
        {"a checksum that lies", TextOfStream(badChecksum)},
        {"content changed under its checksum", TextOfStream(badContent)},
        {"a stored length longer than the block", withLength(3001, static_cast<uint16_t>(~3001))},
        {"a stored length shorter than the block", withLength(2999, static_cast<uint16_t>(~2999))},
        {"a stored length its complement denies", withLength(3000, 0)},
    };
    for (const auto& damaged : cases) {
        SCOPED_TRACE(damaged.name);
        EXPECT_FALSE(Decode(damaged.text, 8000).ok);
        EXPECT_FALSE(Decode(damaged.text, 0).ok);
    }
    // The undamaged forms of the same payload read, so the refusals above are the damage's.
    EXPECT_TRUE(Decode(good, 8000).ok);
    EXPECT_TRUE(Decode(TextOfStream(stored), 8000).ok);
    EXPECT_TRUE(Decode(withLength(3000, static_cast<uint16_t>(~3000)), 8000).ok);
}

}  // namespace
}  // namespace zeb
