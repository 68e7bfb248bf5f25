// Base64: the encoder's sizes and line breaks, the RFC 4648 vectors, round trips, Python's base64 module
// as an independent encoder and decoder, and the decoder on damaged text: groups cut short, units outside
// the alphabet, line breaks inside groups, and writes held to the bytes it reports.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "payload/Base64.h"
#include "tests/support/ReferenceBase64.h"
#include "tests/support/TestText.h"

namespace zeb {
namespace {

using test::Printable;
using test::ReferenceDecode;
using test::Z;

constexpr uint8_t kGuard = 0xA5;
constexpr ZChar kGuardUnit = 0xA5A5;
constexpr size_t kGuardCount = 16;
const ZString kAlphabet = Z("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");

std::vector<uint8_t> RandomBytes(std::mt19937& random, size_t count) {
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

// Encodes into a buffer of exactly the size query's units, so a write past it trips AddressSanitizer,
// and checks that nothing past the NUL was written.
ZString Encode(const std::vector<uint8_t>& bytes) {
    const auto length = static_cast<int32_t>(bytes.size());
    const int32_t size = Base64Encode(bytes.data(), length, nullptr);
    EXPECT_EQ(size, Base64EncodedSize(length));
    std::vector<ZChar> out(static_cast<size_t>(size), kGuardUnit);
    const int32_t written = Base64Encode(bytes.data(), length, out.data());
    EXPECT_GE(written, 0);
    EXPECT_LT(written, size);
    if (written < 0 || written >= size) return {};
    EXPECT_EQ(out[static_cast<size_t>(written)], 0);
    for (size_t i = static_cast<size_t>(written) + 1; i < out.size(); ++i)
        EXPECT_EQ(out[i], kGuardUnit) << "unit " << i << " written past the NUL";
    return ZString(out.data(), static_cast<size_t>(written));
}

// Decodes the first `length` units of `text` from a copy of exactly that many units (no NUL behind it)
// into the documented capacity plus guard bytes; checks the final 0 and that nothing lies past it.
std::vector<uint8_t> Decode(ZStringView text) {
    const std::vector<ZChar> source(text.begin(), text.end());
    const auto length = static_cast<int32_t>(source.size());
    const int64_t capacity = Base64DecodedCapacity(length);
    EXPECT_EQ(capacity, ((int64_t{length} + 3) / 4) * 3 + 1);
    std::vector<uint8_t> out(static_cast<size_t>(capacity) + kGuardCount, kGuard);
    const int32_t count = Base64Decode(source.data(), length, out.data());
    EXPECT_GE(count, 0);
    EXPECT_LT(count, capacity);
    if (count < 0 || count >= capacity) return {};
    EXPECT_EQ(out[static_cast<size_t>(count)], 0);
    for (size_t i = static_cast<size_t>(count) + 1; i < out.size(); ++i)
        EXPECT_EQ(out[i], kGuard) << "byte " << i << " written past the final 0";
    out.resize(static_cast<size_t>(count));
    return out;
}

ZString WithoutLineBreaks(ZStringView text) {
    ZString out;
    for (ZChar c : text)
        if (c != '\r' && c != '\n') out.push_back(c);
    return out;
}

TEST(Base64Table, HoldsTheAlphabetAndZeroElsewhere) {
    for (ZChar c = 0; c < 123; ++c) {
        const size_t index = kAlphabet.find(c);
        EXPECT_EQ(size_t{Base64DecodeTable[c]}, index == ZString::npos ? 0 : index) << "unit " << int(c);
    }
}

// Sizes and line breaks. The size query counts a break per 76 characters, the encoder writes one per 80;
// a text whose last whole group ends a line ends with CR LF, and a padding group never starts a line.
TEST(Base64Encode, SizesAndLineBreaks) {
    struct Case {
        int32_t length;
        int32_t query;
        int32_t written;
        int breaks;
        bool endsWithBreak;
    };
    const Case cases[] = {
        {0, 3, 0, 0, false},       {1, 7, 4, 0, false},          {2, 7, 4, 0, false},
        {3, 7, 4, 0, false},       {57, 81, 76, 0, false},       {58, 85, 80, 0, false},
        {59, 85, 80, 0, false},    {60, 85, 82, 1, true},        {61, 89, 86, 1, false},
        {63, 89, 86, 1, false},    {114, 159, 154, 1, false},    {120, 167, 164, 2, true},
        {121, 171, 168, 2, false}, {1200, 1645, 1640, 20, true}, {1201, 1649, 1644, 20, false},
    };
    std::mt19937 random(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << c.length);
        EXPECT_EQ(Base64Encode(nullptr, c.length, nullptr), c.query);
        const ZString text = Encode(RandomBytes(random, static_cast<size_t>(c.length)));
        ASSERT_EQ(static_cast<int32_t>(text.size()), c.written);

        int breaks = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r') {
                EXPECT_EQ(i % 82, 80u) << "CR at " << i;
                ASSERT_LT(i + 1, text.size());
                EXPECT_EQ(text[i + 1], '\n');
                ++breaks;
            } else if (text[i] != '\n') {
                EXPECT_LT(i % 82, 80u) << "character at " << i;
            }
        }
        EXPECT_EQ(breaks, c.breaks);
        EXPECT_EQ(text.size() >= 2 && text.substr(text.size() - 2) == Z("\r\n"), c.endsWithBreak);
        const size_t pads = c.length % 3 == 0 ? 0 : 3 - c.length % 3;
        EXPECT_EQ(text.find('='), pads == 0 ? ZString::npos : text.size() - pads);
    }
}

TEST(Base64Encode, EncodesZeroBytesAsTheNulAlone) {
    const uint8_t byte = 1;
    for (const int32_t length : {0, -1, std::numeric_limits<int32_t>::min()}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(Base64Encode(&byte, length, nullptr), 3);
        ZChar out[4] = {kGuardUnit, kGuardUnit, kGuardUnit, kGuardUnit};
        EXPECT_EQ(Base64Encode(&byte, length, out), 0);
        EXPECT_EQ(out[0], 0);
        EXPECT_EQ(out[1], kGuardUnit);
    }
    ZChar out[2] = {kGuardUnit, kGuardUnit};
    EXPECT_EQ(Base64Encode(nullptr, 5, out), 0);
    EXPECT_EQ(out[0], 0);
}

// The size query counts in 64 bits; the 32-bit query and the encoder refuse where the size needs more.
TEST(Base64Encode, SizeLimits) {
    constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();
    constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
    // The largest length whose size fits in 32 bits.
    constexpr int32_t kLargest = 1569314970;
    EXPECT_EQ(Base64EncodedSize(kLargest), 2147483645);
    EXPECT_EQ(Base64EncodedSize(kLargest + 1), int64_t{kInt32Max} + 2);
    EXPECT_EQ(Base64Encode(nullptr, kLargest, nullptr), 2147483645);
    EXPECT_EQ(Base64Encode(nullptr, kLargest + 1, nullptr), -1);
    EXPECT_EQ(Base64Encode(nullptr, kInt32Max, nullptr), -1);
    EXPECT_EQ(Base64EncodedSize(kInt32Max), 2938661837);
    EXPECT_EQ(Base64EncodedSize(3000000000), 4105263159);
    EXPECT_EQ(Base64EncodedSize(kInt64Max), kInt64Max);
    EXPECT_EQ(Base64EncodedSize(-5), 3);

    // Refused before anything is read or written: the source and destination here are tiny.
    const uint8_t byte = 0;
    ZChar out[2] = {kGuardUnit, kGuardUnit};
    EXPECT_EQ(Base64Encode(&byte, kLargest + 1, out), -1);
    EXPECT_EQ(Base64Encode(&byte, kInt32Max, out), -1);
    EXPECT_EQ(out[0], kGuardUnit);

    EXPECT_EQ(Base64DecodedCapacity(kInt32Max), 1610612737);
    EXPECT_EQ(Base64DecodedCapacity(0), 1);
    EXPECT_EQ(Base64DecodedCapacity(-4), 1);
    EXPECT_EQ(Base64DecodedCapacity(kInt64Max), (kInt64Max / 4 + 1) * 3 + 1);
}

TEST(Base64, Rfc4648Vectors) {
    const struct {
        const char* bytes;
        const char* text;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::vector<uint8_t> bytes(c.bytes, c.bytes + std::strlen(c.bytes));
        EXPECT_EQ(Printable(Encode(bytes)), c.text);
        EXPECT_EQ(Decode(Z(c.text)), bytes);
    }
}

TEST(Base64, RoundTrips) {
    std::mt19937 random(1);
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 300; ++n)
        lengths.push_back(n);
    for (size_t n : {1u << 20, (1u << 20) + 1, (1u << 20) + 2, 3u << 20})
        lengths.push_back(n);
    for (const size_t n : lengths) {
        SCOPED_TRACE(testing::Message() << "length " << n);
        const std::vector<uint8_t> bytes = RandomBytes(random, n);
        const ZString text = Encode(bytes);
        ASSERT_EQ(Decode(text), bytes);
    }
}

// Python's base64 module: it must decode our text (line breaks removed) strictly to the bytes, encode
// the bytes to that same text, and its own text in lines of 76 with LF must decode to the bytes with ours.
TEST(Base64, AgreesWithPython) {
    std::mt19937 random(2);
    std::vector<std::vector<uint8_t>> inputs;
    for (size_t n = 0; n <= 300; ++n)
        inputs.push_back(RandomBytes(random, n));
    inputs.push_back(RandomBytes(random, 4096));
    inputs.push_back(RandomBytes(random, 65537));
    inputs.push_back(std::vector<uint8_t>(200, 0xFF));
    inputs.push_back(std::vector<uint8_t>(200, 0x00));

    const std::string stem = testing::TempDir() + "base64-python-" + std::to_string(getpid());
    const std::string inputPath = stem + ".txt", scriptPath = stem + ".py";
    {
        FILE* script = std::fopen(scriptPath.c_str(), "w");
        ASSERT_NE(script, nullptr);
        // One line in, "hex text", gives one line out: "ok|bad", b64encode's text, encodebytes' text with
        // '.' for its line feeds.
        std::fputs(
            "import base64, sys\n"
            "for line in open(sys.argv[1]):\n"
            "    h, ours = line.rstrip('\\n').split(' ')\n"
            "    b = bytes.fromhex(h)\n"
            "    ok = base64.b64decode(ours, validate=True) == b\n"
            "    print('ok' if ok else 'bad', base64.b64encode(b).decode(),\n"
            "          base64.encodebytes(b).decode().replace('\\n', '.'))\n",
            script);
        std::fclose(script);
        FILE* input = std::fopen(inputPath.c_str(), "w");
        ASSERT_NE(input, nullptr);
        for (const auto& bytes : inputs) {
            for (uint8_t b : bytes)
                std::fprintf(input, "%02x", b);
            std::fprintf(input, " %s\n", Printable(WithoutLineBreaks(Encode(bytes))).c_str());
        }
        std::fclose(input);
    }
    const std::string command = "python3 " + scriptPath + " " + inputPath;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        output.append(chunk, n);
    const int status = pclose(pipe);
    std::remove(inputPath.c_str());
    std::remove(scriptPath.c_str());
    ASSERT_EQ(status, 0) << command;

    size_t lineStart = 0;
    for (const auto& bytes : inputs) {
        SCOPED_TRACE(testing::Message() << "length " << bytes.size());
        const size_t lineEnd = output.find('\n', lineStart);
        ASSERT_NE(lineEnd, std::string::npos) << "python gave fewer lines than inputs";
        const std::string line = output.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        const size_t space1 = line.find(' '), space2 = line.find(' ', space1 + 1);
        ASSERT_NE(space2, std::string::npos) << line;
        EXPECT_EQ(line.substr(0, space1), "ok");
        EXPECT_EQ(line.substr(space1 + 1, space2 - space1 - 1), Printable(WithoutLineBreaks(Encode(bytes))));
        ZString theirs = Z(line.substr(space2 + 1));
        for (ZChar& c : theirs)
            if (c == '.') c = '\n';
        EXPECT_EQ(Decode(theirs), bytes);
    }
}

// Text that the encoder did not write: hand-worked groups.
TEST(Base64Decode, DamagedText) {
    const struct {
        const char* name;
        ZString text;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", Z(""), {}},
        {"line breaks only", Z("\r\n\n\r"), {}},
        {"breaks between groups", Z("\r\nQUJD\r\nREVG\n"), {'A', 'B', 'C', 'D', 'E', 'F'}},
        {"padding group inside", Z("QQ==QUJD"), {'A', 'A', 'B', 'C'}},
        {"= first", Z("=QUJ"), {1, 5, 9}},
        {"= third, fourth not", Z("QU=J"), {'A'}},
        {"= fourth", Z("QUI="), {'A', 'B'}},
        {"space takes its place", Z("QU JD"), {'A', '@', 9, 12}},
        {"break inside a group", Z("QU\r\nJD"), {'A', '@', 0, 36}},
        {"URL-safe units are 0", Z("-_-_"), {0, 0, 0}},
        {"last alphabet unit", Z("zzzz"), {207, 60, 243}},
        {"units past z", ZString{'{', 0x7F, 0xFF, 0xFFFF}, {0, 0, 0}},
        // 0x012F ends in the byte of '/': it must read as 0, not 63.
        {"unit whose low byte is in the alphabet", ZString{'Q', 'U', 'J', 0x012F}, {'A', 'B', 64}},
        {"cut to 1 unit", Z("QUJDR"), {'A', 'B', 'C', 68}},
        {"cut to 2 units", Z("QUJDRE"), {'A', 'B', 'C', 'D'}},
        {"cut to 3 units", Z("QUJDREU"), {'A', 'B', 'C', 'D', 'E'}},
        {"cut to 3 units with a break", Z("QUJD\r\nRE\r"), {'A', 'B', 'C', 'D', '@'}},
        {"cut after a break", Z("QUJD\r"), {'A', 'B', 'C'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decode(c.text), c.bytes);
        EXPECT_EQ(ReferenceDecode(c.text), c.bytes);
    }
}

TEST(Base64Decode, NoSourceWritesTheZeroAlone) {
    for (const int32_t length : {0, -1, std::numeric_limits<int32_t>::min()}) {
        uint8_t out[4] = {kGuard, kGuard, kGuard, kGuard};
        EXPECT_EQ(Base64Decode(ZEB_T("QUJD"), length, out), 0);
        EXPECT_EQ(out[0], 0);
        EXPECT_EQ(out[1], kGuard);
    }
    uint8_t out[2] = {kGuard, kGuard};
    EXPECT_EQ(Base64Decode(nullptr, 4, out), 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(Base64Decode(ZEB_T("QUJD"), 4, nullptr), 0);
}

// The encoder's text cut at every length: whole groups give their bytes, and a group cut short gives
// what its units hold (1 unit: the top 6 bits of a byte; 2: one byte; 3: two bytes).
TEST(Base64Decode, TextCutAtEveryLength) {
    std::mt19937 random(3);
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 125; ++n)
        if (n < 8 || (n > 56 && n < 64) || n > 116 || n % 17 == 0) lengths.push_back(n);
    for (const size_t n : lengths) {
        const std::vector<uint8_t> bytes = RandomBytes(random, n);
        const ZString text = Encode(bytes);
        for (size_t cut = 0; cut <= text.size(); ++cut) {
            SCOPED_TRACE(testing::Message() << "length " << n << ", cut at " << cut);
            const size_t units = WithoutLineBreaks(ZStringView(text).substr(0, cut)).size();
            const size_t whole = units / 4, left = units % 4;
            const size_t groupBytes = std::min<size_t>(3, n - std::min(n, whole * 3));
            std::vector<uint8_t> expected(bytes.begin(), bytes.begin() + std::min(n, whole * 3));
            if (left == 1) expected.push_back(bytes[whole * 3] & 0xFC);
            if (left >= 2) expected.push_back(bytes[whole * 3]);
            if (left == 3 && groupBytes >= 2) expected.push_back(bytes[whole * 3 + 1]);
            ASSERT_EQ(Decode(ZStringView(text).substr(0, cut)), expected);
        }
    }
}

// Every code unit in every place of a group, in the middle of the text and in a last group cut short.
TEST(Base64Decode, EveryUnitInEveryPlace) {
    for (uint32_t unit = 0; unit <= 0xFFFF; ++unit) {
        for (size_t place = 0; place < 4; ++place) {
            ZString text = Z("QUJDREVG");
            ZString group = Z("R0hJ");
            group[place] = static_cast<ZChar>(unit);
            const ZString middle = text + group + Z("SktM");
            const ZString last = text + group.substr(0, place + 1);
            if (Decode(middle) != ReferenceDecode(middle) || Decode(last) != ReferenceDecode(last)) {
                ADD_FAILURE() << "unit " << unit << " in place " << place;
                return;
            }
        }
    }
}

// Random text from a mix of alphabet units, '=', line breaks and units outside the alphabet.
TEST(Base64Decode, RandomTextMatchesTheRules) {
    const ZString pool =
        kAlphabet + ZString{'=', '=', '=', '\r', '\n', '\r', '\n', ' ', 0, 0x7B, 0xFF, 0x141, 0xFFFF};
    std::mt19937 random(4);
    for (int round = 0; round < 20000; ++round) {
        ZString text(random() % 120, 0);
        // Mostly alphabet units, so that runs of whole groups take the fast path.
        const bool sparse = random() % 2 == 0;
        for (ZChar& c : text)
            c = sparse && random() % 8 != 0 ? kAlphabet[random() % 64] : pool[random() % pool.size()];
        ASSERT_EQ(Decode(text), ReferenceDecode(text)) << Printable(text);
    }
}

}  // namespace
}  // namespace zeb
