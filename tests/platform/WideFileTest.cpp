// The file seam: UTF-16 names, 64-bit positions, the last error after each kind of failure, and the
// injected faults.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/LastError.h"
#include "platform/WideFile.h"

namespace zeb {
namespace {

namespace fs = std::filesystem;

// Fixture that gives a test its own randomly named folder below the system's temporary one.
// WriteWhole and ReadWhole go through the seam under test, not through std::fstream, so they also
// use up faults that are pending when they run: a test has to prepare its files before it sets a
// fault.
class WideFileTest : public testing::Test {
  protected:
    void SetUp() override {
        std::random_device random;
        dir_ = fs::temp_directory_path() /
               ("zeb-widefile-" + std::to_string(random()) + std::to_string(random()));
        // create_directory returns false for a folder that is there already, so a name clash stops
        // the test instead of letting it work among foreign files.
        ASSERT_TRUE(fs::create_directory(dir_));
    }
    void TearDown() override {
        // Pending faults outlive a test that stopped before using them; without this reset they
        // would hit the next test's calls.
        SetFileFaults({});
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // Built by concatenation, so that a name which is not well-formed UTF-16 reaches the seam as it is.
    ZString PathOf(const ZString& name) const {
        return dir_.string<ZChar>() + ZChar(fs::path::preferred_separator) + name;
    }
    // The order of a directory listing is unspecified, so the tests compare this with no name or a
    // single one.
    std::vector<ZString> Names() const {
        std::vector<ZString> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir_))
            names.push_back(entry.path().filename().string<ZChar>());
        return names;
    }
    void WriteWhole(const ZString& name, const std::string& bytes) const {
        FILE* file = OpenWideFile(PathOf(name).c_str(), ZEB_T("wb"));
        // A fatal assertion leaves this helper alone; the calling test runs on.
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(WriteBytes(file, bytes.data(), bytes.size()), bytes.size());
        EXPECT_TRUE(CloseFile(file));
    }
    std::string ReadWhole(const ZString& name) const {
        FILE* file = OpenWideFile(PathOf(name).c_str(), ZEB_T("rb"));
        if (file == nullptr) return "<not opened>";
        std::string bytes;
        // Smaller than some contents, so that reading takes several calls: 10 bytes arrive as 7,
        // then 3, then 0.
        char chunk[7];
        for (size_t count; (count = ReadBytes(file, chunk, sizeof chunk)) != 0;)
            bytes.append(chunk, count);
        // A count of 0 means either the end or a failure, and the last error tells them apart. It
        // is checked before the close, which can set a code of its own.
        EXPECT_EQ(LastErrorCode(), 0u);  // stopped at the end of the file
        EXPECT_TRUE(CloseFile(file));
        return bytes;
    }

    fs::path dir_;
};

TEST_F(WideFileTest, NonAsciiNamesRoundTrip) {
    // Names of two-byte and three-byte UTF-8 characters, and of characters that take a surrogate
    // pair in UTF-16.
    const ZChar* const names[] = {ZEB_T("\u00e9t\u00e9.bin"), ZEB_T("\u65e5\u672c.xml"), ZEB_T("\U0001F600"),
                                  ZEB_T("a \u00e9\u65e5\U00010348 b.dat")};
    // The explicit length is needed because the content starts with a zero byte. The line end and
    // 0x1A are bytes that a Windows text stream would alter or stop at.
    const std::string content("\x00\x01\xff\r\n\x1a tail", 10);
    for (const ZChar* name : names) {
        SCOPED_TRACE(testing::PrintToString(ZString(name)));
        WriteWhole(name, content);
        EXPECT_EQ(Names(), std::vector<ZString>{name});
        EXPECT_EQ(ReadWhole(name), content);
        fs::remove(dir_ / fs::path(ZString(name)));
    }
}

// Such a name either fails to open, creating nothing, or names exactly one file under that same name.
TEST_F(WideFileTest, UnpairedSurrogateNamesHaveNoSubstitute) {
    // In turn: a high surrogate without its low one, a low one alone, a pair in the wrong order,
    // and a high one at the very end of the name.
    const ZString names[] = {
        ZString(ZEB_T("a")) + ZChar(0xD800) + ZEB_T("b"), ZString(ZEB_T("a")) + ZChar(0xDC00) + ZEB_T("b"),
        ZString(1, ZChar(0xDC00)) + ZChar(0xD83D), ZString(ZEB_T("end")) + ZChar(0xD83D)};
    for (const ZString& name : names) {
        SCOPED_TRACE(testing::PrintToString(name));
        FILE* file = OpenWideFile(PathOf(name).c_str(), ZEB_T("wb"));
        if (file == nullptr) {
            EXPECT_NE(LastErrorCode(), 0u);
            EXPECT_TRUE(Names().empty());
            continue;
        }
        EXPECT_EQ(WriteBytes(file, "x", 1), 1u);
        EXPECT_TRUE(CloseFile(file));
        EXPECT_EQ(Names(), std::vector<ZString>{name});
        EXPECT_EQ(ReadWhole(name), "x");
        // Clearing the whole folder avoids naming the odd file again, and the next round's listing
        // starts empty.
        fs::remove_all(dir_);
        fs::create_directory(dir_);
    }
}

TEST_F(WideFileTest, PositionsBeyondFourGigabytes) {
    // Above 2^32 (4,294,967,296): a position cut to 32 bits would come back as 705,032,704.
    const int64_t beyond = 5'000'000'000;
    FILE* file = OpenWideFile(PathOf(ZEB_T("sparse")).c_str(), ZEB_T("wb"));
    ASSERT_NE(file, nullptr);
    // Seeking past the end of an empty file is allowed; the write below then extends it, leaving a
    // gap that reads as zeros.
    EXPECT_TRUE(SeekTo(file, beyond));
    EXPECT_EQ(TellPosition(file), beyond);
    EXPECT_EQ(WriteBytes(file, "xyz", 3), 3u);
    EXPECT_EQ(TellPosition(file), beyond + 3);
    EXPECT_TRUE(FlushFile(file));
    EXPECT_TRUE(CloseFile(file));

    file = OpenWideFile(PathOf(ZEB_T("sparse")).c_str(), ZEB_T("rb"));
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(SeekToEnd(file));
    EXPECT_EQ(TellPosition(file), beyond + 3);
    EXPECT_TRUE(SeekTo(file, beyond + 1));
    char bytes[4] = {};
    // The file ends at beyond + 3, so from beyond + 1 two of the four bytes asked for are left.
    EXPECT_EQ(ReadBytes(file, bytes, 4), 2u);
    EXPECT_EQ(std::string(bytes, 2), "yz");
    // Seeking back must also work after a read that met the end. These two bytes straddle the
    // border: the gap's last zero, then 'x'.
    EXPECT_TRUE(SeekTo(file, beyond - 1));
    EXPECT_EQ(ReadBytes(file, bytes, 2), 2u);
    EXPECT_EQ(std::string(bytes, 2), std::string("\0x", 2));
    EXPECT_TRUE(CloseFile(file));
}

TEST_F(WideFileTest, NegativeSeekFailsInPlace) {
    WriteWhole(ZEB_T("f"), "abc");
    FILE* file = OpenWideFile(PathOf(ZEB_T("f")).c_str(), ZEB_T("rb"));
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(SeekTo(file, 2));
    // The refused seek must leave the position at 2, not at the start or the end.
    EXPECT_FALSE(SeekTo(file, -1));
    EXPECT_EQ(LastErrorCode(), kErrorInvalidArgument);
    EXPECT_EQ(TellPosition(file), 2);
    EXPECT_TRUE(CloseFile(file));
}

TEST_F(WideFileTest, MissingFileFailsWithItsMessage) {
    SetLastErrorCode(0);
    EXPECT_EQ(OpenWideFile(PathOf(ZEB_T("missing.xml")).c_str(), ZEB_T("rb")), nullptr);
    EXPECT_EQ(LastErrorCode(), kErrorFileNotFound);
    EXPECT_FALSE(LastErrorMessage(LastErrorCode()).empty());
    EXPECT_TRUE(Names().empty());
}

TEST_F(WideFileTest, WriteToReadStreamFails) {
    WriteWhole(ZEB_T("f"), "abc");
    FILE* file = OpenWideFile(PathOf(ZEB_T("f")).c_str(), ZEB_T("rb"));
    ASSERT_NE(file, nullptr);
    SetLastErrorCode(0);
    EXPECT_EQ(WriteBytes(file, "x", 1), 0u);
    // Any code will do here, as long as the failure sets one.
    EXPECT_NE(LastErrorCode(), 0u);
    CloseFile(file);
    EXPECT_EQ(ReadWhole(ZEB_T("f")), "abc");
}

TEST_F(WideFileTest, ModesAreBinaryOnly) {
    const ZChar* const good[] = {ZEB_T("rb"),  ZEB_T("wb"),  ZEB_T("ab"),  ZEB_T("r+b"),
                                 ZEB_T("rb+"), ZEB_T("w+b"), ZEB_T("wb+"), ZEB_T("a+b")};
    for (const ZChar* mode : good) {
        SCOPED_TRACE(testing::PrintToString(ZString(mode)));
        // Written afresh for each mode, because the "w" modes empty the file and the "r" modes
        // need it to exist.
        WriteWhole(ZEB_T("f"), "abc");
        FILE* file = OpenWideFile(PathOf(ZEB_T("f")).c_str(), mode);
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(CloseFile(file));
    }
    // No 'b', no leading 'r', 'w' or 'a', a letter too many, a repeated '+', or a character
    // outside ASCII.
    const ZChar* const bad[] = {ZEB_T(""),     ZEB_T("r"),    ZEB_T("w"),      ZEB_T("wt"),
                                ZEB_T("b"),    ZEB_T("x"),    ZEB_T("wbx"),    ZEB_T("w++b"),
                                ZEB_T("wb++"), ZEB_T("w+b+"), ZEB_T("w\u00e9")};
    for (const ZChar* mode : bad) {
        SCOPED_TRACE(testing::PrintToString(ZString(mode)));
        SetLastErrorCode(0);
        // "new" does not exist, so a mode of "r" passed on to the system would give
        // kErrorFileNotFound, and "w" would create the file. The expected code and listing rule
        // out both.
        EXPECT_EQ(OpenWideFile(PathOf(ZEB_T("new")).c_str(), mode), nullptr);
        EXPECT_EQ(LastErrorCode(), kErrorInvalidArgument);
        EXPECT_EQ(Names(), std::vector<ZString>{ZEB_T("f")});
    }
}

TEST_F(WideFileTest, NullArgumentsFail) {
    char byte = 0;
    // Each entry returns true if its call reports failure in its own way: null, 0, false or -1.
    const std::pair<const char*, std::function<bool()>> calls[] = {
        {"open null path", [] { return OpenWideFile(nullptr, ZEB_T("rb")) == nullptr; }},
        {"open null mode", [this] { return OpenWideFile(PathOf(ZEB_T("f")).c_str(), nullptr) == nullptr; }},
        {"read", [&] { return ReadBytes(nullptr, &byte, 1) == 0; }},
        {"write", [&] { return WriteBytes(nullptr, &byte, 1) == 0; }},
        {"seek", [] { return !SeekTo(nullptr, 0); }},
        {"seek to end", [] { return !SeekToEnd(nullptr); }},
        {"tell", [] { return TellPosition(nullptr) == -1; }},
        {"flush", [] { return !FlushFile(nullptr); }},
        {"close", [] { return !CloseFile(nullptr); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        // Reset per call, so that a code left by the previous entry cannot pass for this one's.
        SetLastErrorCode(0);
        EXPECT_TRUE(call());
        EXPECT_EQ(LastErrorCode(), kErrorInvalidArgument);
    }
    EXPECT_TRUE(Names().empty());
}

TEST_F(WideFileTest, FailedOpensCountDown) {
    WriteWhole(ZEB_T("f"), "abc");
    // The count is used up one open at a time, whatever the mode: 2, 1, 0. The open inside
    // ReadWhole at the end is the third and succeeds.
    SetFileFaults({.failOpen = 2});
    const std::pair<const ZChar*, const ZChar*> opens[] = {{ZEB_T("f"), ZEB_T("rb")},
                                                           {ZEB_T("new"), ZEB_T("wb")}};
    for (const auto& [name, mode] : opens) {
        SCOPED_TRACE(testing::PrintToString(ZString(mode)));
        SetLastErrorCode(0);
        EXPECT_EQ(OpenWideFile(PathOf(name).c_str(), mode), nullptr);
        EXPECT_EQ(LastErrorCode(), kErrorAccessDenied);
    }
    EXPECT_EQ(PendingFileFaults().failOpen, 0);
    EXPECT_EQ(Names(), std::vector<ZString>{ZEB_T("f")});
    EXPECT_EQ(ReadWhole(ZEB_T("f")), "abc");
}

TEST_F(WideFileTest, ShortReadTakesHalf) {
    WriteWhole(ZEB_T("f"), "0123456789");
    FILE* file = OpenWideFile(PathOf(ZEB_T("f")).c_str(), ZEB_T("rb"));
    ASSERT_NE(file, nullptr);
    SetFileFaults({.shortRead = 1});
    char bytes[16] = {};
    // Half of 9, rounded down, is 4. The stream moves by those 4 bytes only, so the next read gets
    // the remaining 6 of 10.
    EXPECT_EQ(ReadBytes(file, bytes, 9), 4u);
    EXPECT_EQ(LastErrorCode(), kErrorReadFault);
    EXPECT_EQ(std::string(bytes, 4), "0123");
    EXPECT_EQ(ReadBytes(file, bytes, 16), 6u);
    // Fewer bytes than asked for, but because the file ended: the code goes back to 0, which sets
    // this apart from the fault above.
    EXPECT_EQ(LastErrorCode(), 0u);
    EXPECT_EQ(std::string(bytes, 6), "456789");
    EXPECT_TRUE(CloseFile(file));
}

TEST_F(WideFileTest, FailedWriteWritesNothing) {
    FILE* file = OpenWideFile(PathOf(ZEB_T("f")).c_str(), ZEB_T("wb"));
    ASSERT_NE(file, nullptr);
    SetFileFaults({.failWrite = 1});
    EXPECT_EQ(WriteBytes(file, "abcd", 4), 0u);
    EXPECT_EQ(LastErrorCode(), kErrorWriteFault);
    // The failed write must not move the position, or "ef" would land behind a gap of zeros.
    EXPECT_EQ(TellPosition(file), 0);
    EXPECT_EQ(WriteBytes(file, "ef", 2), 2u);
    EXPECT_TRUE(CloseFile(file));
    EXPECT_EQ(ReadWhole(ZEB_T("f")), "ef");
}

TEST_F(WideFileTest, FailedCloseStillCloses) {
    FILE* file = OpenWideFile(PathOf(ZEB_T("f")).c_str(), ZEB_T("wb"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(WriteBytes(file, "abcd", 4), 4u);
    // Set after the write, so that the close alone meets it.
    SetFileFaults({.failClose = 1});
    EXPECT_FALSE(CloseFile(file));
    EXPECT_EQ(LastErrorCode(), kErrorWriteFault);
    // The bytes reached the file although the close reported failure. The stream is gone as well,
    // so a caller must not close it a second time.
    EXPECT_EQ(ReadWhole(ZEB_T("f")), "abcd");
    EXPECT_EQ(PendingFileFaults().failClose, 0);
}

TEST_F(WideFileTest, EachFaultWaitsForItsOwnCall) {
    WriteWhole(ZEB_T("f"), "abc");
    SetFileFaults({.failWrite = 1});
    // Opens, reads and closes, but never writes, so the write fault has to be still pending
    // afterwards.
    EXPECT_EQ(ReadWhole(ZEB_T("f")), "abc");
    const FileFaults pending = PendingFileFaults();
    EXPECT_EQ(pending.failOpen, 0);
    EXPECT_EQ(pending.shortRead, 0);
    EXPECT_EQ(pending.failWrite, 1);
    EXPECT_EQ(pending.failClose, 0);
}

}  // namespace
}  // namespace zeb
