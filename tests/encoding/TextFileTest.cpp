// Saving documents: the encoding chosen and the records of each save, and every failure of a load or a
// save: the records, the old file byte for byte as it was, no temporary file left behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "encoding/Conversion.h"
#include "encoding/TextFile.h"
#include "platform/LastError.h"
#include "platform/WideFile.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TestText.h"

namespace zeb {
namespace {

namespace fs = std::filesystem;
using test::Printable;
using test::Z;

using test::PathText;
using test::ReadBytes;
using test::WriteBytes;

// Builds the record a failure with this code must leave in the log. The system's message is cut at
// its first CR or LF; with neither, find_first_of gives npos and the min keeps the whole text. The
// wording comes from LastErrorMessage, so the tests hold no message text of their own.
std::string FileError(uint32_t code) {
    ZString message = LastErrorMessage(code);
    message.resize(std::min(message.size(), message.find_first_of(ZEB_T("\r\n"))));
    return "<file_error msg=\"" + Printable(message) + "\" n=\"" + std::to_string(code) + "\"/>";
}

class TextFileTest : public testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("zebxml-textfile-" + std::to_string(::getpid()) + "-" +
                                               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        // Faults are cleared here too, because a test that leaves early would otherwise hand them
        // on to the next one.
        SetFileFaults(FileFaults{});
        fs::permissions(folder_, fs::perms::all);
        fs::remove_all(folder_);
    }
    size_t Entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(folder_), {})); }

    fs::path folder_;
};

struct SaveCase {
    const char* name;
    const char* text;  // ASCII, with \u4E2D written as '#'
    uint32_t flagsIn;
    std::string bytes;
    const char* records;
    uint32_t flagsOut;
};

ZString WithHan(const char* ascii) {
    ZString text = Z(ascii);
    for (ZChar& unit : text) {
        if (unit == '#') unit = 0x4E2D;
        if (unit == '@') unit = 0xE9;
    }
    return text;
}

// The bytes of ASCII text in UTF-16, with or without the mark.
std::string Utf16(std::string_view ascii, bool bigEndian, bool mark) {
    std::string out = mark ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
    for (char c : ascii) {
        // The braces make a string of two characters, zero byte included, where a C string would
        // end at the zero: 'a' becomes 00 61 in big-endian order and 61 00 in little-endian.
        out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    }
    return out;
}

TEST_F(TextFileTest, SavesInTheRememberedOrDeclaredEncoding) {
    const SaveCase cases[] = {
        {"no declaration: UTF-8", "<a>#</a>", 0, "<a>\xE4\xB8\xAD</a>",
         "<converted_from encoding=\"UTF-16\" length=\"8\"/><write encoding=\"UTF-8\" length=\"10\"/>", 0},
        {"windows-1252 cannot hold U+4E2D", "<?xml version='1.0' encoding='windows-1252'?><a>#</a>", 0,
         "<?xml version='1.0' encoding='windows-1252'?><a>?</a>",
         "<converted_from encoding=\"UTF-16\" length=\"53\"/><conversion_loss/><write "
         "encoding=\"windows-1252\" "
         "length=\"53\"/>",
         0},
        {"ISO-8859-1 without a mark", "<?xml version='1.0' encoding='ISO-8859-1'?><a>@</a>", 0,
         "<?xml version='1.0' encoding='ISO-8859-1'?><a>\xE9</a>",
         "<converted_from encoding=\"UTF-16\" length=\"51\"/><write encoding=\"ISO-8859-1\" length=\"51\"/>",
         0},
        {"UTF-8 mark", "<a>#</a>", ModeUtf8, "\xEF\xBB\xBF<a>\xE4\xB8\xAD</a>",
         "<bom/><converted_from encoding=\"UTF-16\" length=\"8\"/><write encoding=\"UTF-8\" length=\"10\"/>",
         ModeUtf8},
        {"UTF-16LE mark beats the declaration", "<?xml version='1.0' encoding='latin1'?>", ModeUtf16Le,
         Utf16("<?xml version='1.0' encoding='latin1'?>", false, true),
         "<bom/><write encoding=\"UTF-16LE\" length=\"39\"/>", ModeUtf16Le},
        {"UTF-16BE mark", "<a/>", ModeUtf16Be, Utf16("<a/>", true, true),
         "<bom/><endian_swap/><write encoding=\"UTF-16BE\" length=\"4\"/>", ModeUtf16Be},
        {"declared UTF-16 is written marked", "<?xml version='1' encoding='UTF-16'?><a/>", 0,
         Utf16("<?xml version='1' encoding='UTF-16'?><a/>", false, true),
         "<bom/><write encoding=\"UTF-16LE\" length=\"41\"/>", ModeUtf16Le},
        {"declared UTF-16BE is written marked", "<?xml version='1' encoding='utf-16be'?>", 0,
         Utf16("<?xml version='1' encoding='utf-16be'?>", true, true),
         "<bom/><endian_swap/><write encoding=\"UTF-16BE\" length=\"39\"/>", ModeUtf16Be},
        {"UTF-32 in native units", "<?xml version='1' encoding='UTF-32'?>", 0,
         [] {
             std::string out;
             for (char c : std::string("<?xml version='1' encoding='UTF-32'?>"))
                 out += std::string{c, 0, 0, 0};
             return out;
         }(),
         "<converted_from encoding=\"UTF-16\" length=\"37\"/><write encoding=\"UTF-32\" length=\"37\"/>", 0},
        {"empty document", "", 0, "", "<write encoding=\"\" length=\"0\"/>", 0},
        {"empty document with a mark", "", ModeUtf8, "\xEF\xBB\xBF",
         "<bom/><write encoding=\"UTF-8\" length=\"0\"/>", ModeUtf8},
    };
    const fs::path target = folder_ / "saved.xml";
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(target, "old");
        const ZString text = WithHan(c.text);
        ZString log = Z("<old/>");
        uint32_t flags = c.flagsIn | 0x8;
        EXPECT_TRUE(SaveDocumentFile(PathText(target).c_str(), text, &log, &flags));
        EXPECT_EQ(Printable(log), c.records);
        EXPECT_EQ(flags, c.flagsOut | 0x8);
        EXPECT_TRUE(ReadBytes(target) == c.bytes) << Printable(Z(ReadBytes(target)));
        EXPECT_EQ(Entries(), 1u);
        // What was saved loads back as the same text.
        ZString loaded;
        uint32_t loadFlags = 0;
        EXPECT_TRUE(LoadDocumentFile(PathText(target).c_str(), loaded, nullptr, &loadFlags));
        if (std::string(c.name).find("1252") == std::string::npos) {
            EXPECT_EQ(Printable(loaded), Printable(text));
        }
        EXPECT_EQ(loadFlags, c.flagsOut);
    }
}

TEST_F(TextFileTest, AnUnwritableEncodingKeepsTheOldFile) {
    const fs::path target = folder_ / "kept.xml";
    WriteBytes(target, "<old/>");
    ZString log;
    uint32_t flags = 0;
    EXPECT_FALSE(SaveDocumentFile(PathText(target).c_str(), Z("<?xml version='1' encoding='utf-32'?><a/>"),
                                  &log, &flags));
    EXPECT_EQ(Printable(log),
              "<converted_from encoding=\"UTF-16\" length=\"41\"/>" + FileError(kErrorInvalidArgument));
    EXPECT_EQ(ReadBytes(target), "<old/>");
    EXPECT_EQ(Entries(), 1u);
    // No file is created for a new name either.
    EXPECT_FALSE(SaveDocumentFile(PathText(folder_ / "new.xml").c_str(),
                                  Z("<?xml version='1' encoding='cp12001'?>"), &log, &flags));
    EXPECT_EQ(Entries(), 1u);
}

struct FaultCase {
    const char* name;
    FileFaults faults;
    uint32_t flags;
    uint32_t code;
};

TEST_F(TextFileTest, EveryFailedStepOfASaveKeepsTheOldFile) {
    const FaultCase cases[] = {
        {"open", {1, 0, 0, 0, 0, 0}, 0, kErrorAccessDenied},
        {"write of the mark", {0, 0, 1, 0, 0, 0}, ModeUtf8, kErrorWriteFault},
        {"write of the content", {0, 0, 1, 0, 0, 0}, 0, kErrorWriteFault},
        {"close", {0, 0, 0, 1, 0, 0}, 0, kErrorWriteFault},
        {"rename", {0, 0, 0, 0, 1, 0}, 0, kErrorAccessDenied},
        {"sync", {0, 0, 0, 0, 0, 1}, 0, kErrorWriteFault},
    };
    const fs::path target = folder_ / "kept.xml";
    WriteBytes(target, "<old/>");
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t flags = c.flags;
        SetFileFaults(c.faults);
        ZString log;
        EXPECT_FALSE(SaveDocumentFile(PathText(target).c_str(), Z("<new/>"), &log, &flags));
        SetFileFaults(FileFaults{});
        EXPECT_NE(Printable(log).find(FileError(c.code)), std::string::npos) << Printable(log);
        EXPECT_EQ(ReadBytes(target), "<old/>");
        EXPECT_EQ(Entries(), 1u);
    }
    ZString log;
    uint32_t flags = 0;
    EXPECT_TRUE(SaveDocumentFile(PathText(target).c_str(), Z("<new/>"), &log, &flags));
    EXPECT_EQ(ReadBytes(target), "<new/>");
}

// A failed save of a document that declares UTF-16 leaves the flags as they were, so the next
// document, which declares a code page, is not saved with the mark of the first.
TEST_F(TextFileTest, AFailedSaveCarriesNoMarkToTheNext) {
    const fs::path target = folder_ / "declared.xml";
    uint32_t flags = 0;
    ZString log;
    SetFileFaults({0, 0, 0, 1, 0, 0});  // the mark and the content are written, the close fails
    EXPECT_FALSE(SaveDocumentFile(PathText(target).c_str(),
                                  Z("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>"), &log, &flags));
    SetFileFaults(FileFaults{});
    EXPECT_EQ(flags, 0u);
    const std::string latin = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><b/>";
    EXPECT_TRUE(SaveDocumentFile(PathText(target).c_str(), Z(latin), &log, &flags));
    EXPECT_EQ(ReadBytes(target), latin);
}

TEST_F(TextFileTest, LoadFailures) {
    const fs::path file = folder_ / "doc.xml";
    WriteBytes(file, "<doc>some content</doc>");
    struct Case {
        const char* name;
        ZString path;
        FileFaults faults;
        std::string records;
        uint32_t flags = ModeUtf8;  // a failed open leaves the flags; a failed read has the file's own
    } cases[] = {
        {"missing folder", PathText(folder_ / "none" / "doc.xml"), {}, FileError(kErrorFileNotFound)},
        {"missing file", PathText(folder_ / "none.xml"), {}, FileError(kErrorFileNotFound)},
        {"denied open", PathText(file), {1, 0, 0, 0, 0, 0}, FileError(kErrorAccessDenied)},
        {"short probe read", PathText(file), {0, 1, 0, 0, 0, 0, 0}, FileError(kErrorReadFault)},
        // The file shrinks between the probe and the read of its content.
        {"short content read", PathText(file), {0, 1, 0, 0, 0, 0, 1}, FileError(kErrorReadFault), 0},
        {"a folder", PathText(folder_), {}, FileError(EISDIR)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetFileFaults(c.faults);
        ZString text = Z("old");
        ZString log = Z("<old/>");
        uint32_t flags = ModeUtf8;
        EXPECT_FALSE(LoadDocumentFile(c.path.c_str(), text, &log, &flags));
        SetFileFaults(FileFaults{});
        EXPECT_TRUE(text.empty());
        EXPECT_EQ(Printable(log), c.records);
        EXPECT_EQ(flags, c.flags);
    }
    ZString text;
    ZString log;
    EXPECT_FALSE(LoadDocumentFile(nullptr, text, &log, nullptr));
    EXPECT_EQ(Printable(log), FileError(kErrorInvalidArgument));
}

// The bytes one conversion of the whole text gives in `encoding`.
std::string OneConversion(const ZString& text, const char* encoding) {
    ConversionRequest whole(ZEB_T("UTF-16"), text.data(), static_cast<int32_t>(text.size()));
    const int32_t size = ConvertText(whole, nullptr, Z(encoding).c_str());
    const size_t unitBytes = std::string_view(encoding) == "UTF-32" ? 4 : 1;
    std::string bytes(static_cast<size_t>(size) * unitBytes, '\0');
    whole.outputCount = size;
    if (size > 0 && ConvertText(whole, bytes.data(), nullptr) != size) bytes.clear();
    return bytes;
}

// `text` behind a declaration of `encoding`.
ZString Declaring(const char* encoding, const ZString& text) {
    return Z("<?xml version='1.0' encoding='") + Z(encoding) + Z("'?><a>") + text + Z("</a>");
}

// A long text is written a chunk at a time; the bytes are those of one conversion of the whole text,
// also for a stateful encoding (whose shifts and designations carry over from chunk to chunk), for
// long runs without ASCII, and for an encoding that writes pairs as four bytes.
TEST_F(TextFileTest, LongTextsSaveAsOneConversionWould) {
    ZString mixed;
    for (int i = 0; mixed.size() < 700000; ++i) {
        mixed += Z("line ");
        mixed += i % 3 == 0 ? ZString{0x6771, 0x4EAC} : i % 3 == 1 ? ZString{0xD83C, 0xDFAC} : Z("x");
        mixed += i % 7 == 0 ? Z("\r\n") : Z(" ");
    }
    // Runs of a few scripts with no ASCII between them, then the scripts in turn, character by character.
    const ZString scripts[] = {
        {0xD55C, 0xAE00}, {0x6771, 0x4EAC, 0x3042}, {0xFF71, 0xFF72}, {0x0915, 0x093F},
        {0x0995, 0x09BF}, {0x0B95, 0x0BBF},         {0x00E9, 0x007E}, {0x0410, 0x03B1},
    };
    ZString runs;
    for (const ZString& script : scripts)
        for (size_t i = 0; i < 40000; ++i)
            runs += script[i % script.size()];
    for (size_t i = 0; i < 60000; ++i)
        runs += scripts[i % std::size(scripts)][i % 2];
    const char* stateful[] = {"iso-2022-jp", "csiso2022jp", "_iso-2022-jp$sio", "iso-2022-kr", "x-cp50227",
                              "hz-gb-2312",  "utf-7",       "x-iscii-de",       "x-iscii-be",  "x-iscii-ta",
                              "x-iscii-te",  "x-iscii-as",  "x-iscii-or",       "x-iscii-ka",  "x-iscii-ma",
                              "x-iscii-gu",  "x-iscii-pa"};
    struct Case {
        const char* encoding;
        const ZString* text;
    };
    std::vector<Case> cases = {{"UTF-8", &mixed}, {"GB18030", &mixed}, {"iso-2022-jp", &mixed},
                               {"utf-7", &mixed}, {"UTF-32", &runs},   {"GB18030", &runs}};
    for (const char* encoding : stateful)
        cases.push_back({encoding, &runs});
    // A long run of one script alone: all of it lies past the first chunk.
    const ZString hangul(300000, ZChar{0xD55C});
    cases.push_back({"iso-2022-kr", &hangul});
    const fs::path target = folder_ / "long.xml";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        const ZString text = Declaring(c.encoding, *c.text);
        const std::string expected = OneConversion(text, c.encoding);
        ASSERT_FALSE(expected.empty());
        uint32_t flags = 0;
        ASSERT_TRUE(SaveDocumentFile(PathText(target).c_str(), text, nullptr, &flags));
        EXPECT_TRUE(ReadBytes(target) == expected);
    }
    // A lossless one loads back as it was.
    const ZString text = Declaring("UTF-8", mixed);
    uint32_t flags = 0;
    ASSERT_TRUE(SaveDocumentFile(PathText(target).c_str(), text, nullptr, &flags));
    ZString loaded;
    ASSERT_TRUE(LoadDocumentFile(PathText(target).c_str(), loaded, nullptr, &flags));
    EXPECT_TRUE(loaded == text);
}

// Surrogates with and without partners on every side of every chunk's end: UTF-32 joins a surrogate
// with whatever unit follows it, the other encodings only a high one with a low one.
TEST_F(TextFileTest, SurrogatesSaveAsOneConversionWould) {
    const ZChar units[] = {0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0x4E2D, 0x00E9};
    uint32_t state = 12345;
    ZString soup;
    for (size_t i = 0; i < 600000; ++i) {
        state = state * 1103515245u + 12345u;
        soup += units[(state >> 16) % std::size(units)];
    }
    const fs::path target = folder_ / "surrogates.xml";
    for (const char* encoding : {"UTF-32", "UTF-8", "windows-1252", "GB18030", "utf-7", "shift_jis"}) {
        SCOPED_TRACE(encoding);
        const ZString text = Declaring(encoding, soup);
        ZString log;
        uint32_t flags = 0;
        ASSERT_TRUE(SaveDocumentFile(PathText(target).c_str(), text, &log, &flags));
        EXPECT_TRUE(ReadBytes(target) == OneConversion(text, encoding));
    }
}

// Every save that writes a character as something else says so, whatever the encoding.
TEST_F(TextFileTest, EveryReplacedCharacterIsRecorded) {
    const struct {
        const char* encoding;
        ZString content;
        bool lost;
    } cases[] = {
        {"UTF-8", {0x4E2D, 0xD83C, 0xDFAC}, false},
        {"UTF-8", {'a', 0xD800, 'b'}, true},  // a lone surrogate becomes U+FFFD
        {"UTF-8", {'a', 0xDC00}, true},
        {"UTF-32", {0xD83C, 0xDFAC}, false},
        {"UTF-32", {'a', 0xDC00}, true},  // a surrogate joins the '<' after it
        {"UTF-32", {0xD800, 0xD800}, true},
        {"iso-2022-jp", {0x3042, 0x6771}, false},
        {"iso-2022-jp", {0x3042, 0xD83C, 0xDFAC}, true},  // no emoji: "??"
        {"iso-2022-jp", {0x00E9}, true},
        {"hz-gb-2312", {0x00E9}, false},
        {"hz-gb-2312", {0x0E01}, true},
        {"GB18030", {'a', 0xD800, 'b'}, true},
        {"x-iscii-de", {0x0915, 0x4E2D}, true},
        {"windows-1252", {0x00E9}, false},
        {"windows-1252", {0x4E2D}, true},
    };
    const fs::path target = folder_ / "loss.xml";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.encoding) + " " + Printable(c.content));
        ZString log;
        uint32_t flags = 0;
        ASSERT_TRUE(
            SaveDocumentFile(PathText(target).c_str(), Declaring(c.encoding, c.content), &log, &flags));
        EXPECT_EQ(Printable(log).find("<conversion_loss/>") != std::string::npos, c.lost) << Printable(log);
    }
}

// Text of multi-byte characters is read in the storage of its bytes, then given storage of its own
// size: nothing of the file's size is kept.
TEST_F(TextFileTest, LoadedTextKeepsOnlyItsOwnSize) {
    std::string bytes = "<a>";
    for (int i = 0; i < 20000; ++i)
        bytes += "\xE6\x9D\xB1";  // one unit from three bytes
    bytes += "</a>";
    const fs::path file = folder_ / "wide.xml";
    WriteBytes(file, bytes);
    ZString text;
    ASSERT_TRUE(LoadDocumentFile(PathText(file).c_str(), text, nullptr, nullptr));
    ASSERT_EQ(text.size(), 20007u);
    EXPECT_EQ(text[3], 0x6771);
    EXPECT_LE(text.capacity(), text.size() + text.size() / 100 + text.size() / 16 + 64);
    EXPECT_GE(text.capacity(), text.size() + text.size() / 100);
}

// Files of 2 GiB or more are refused at the open; sparse files make them without writing them.
TEST_F(TextFileTest, FilesTooLargeForACountAreRefused) {
    // Both sizes go wrong in 32 bits: 3 GiB turns negative as a signed count, and 4 GiB + 10 is
    // cut to 10, which would pass for a small file.
    for (const off_t size : {off_t{3} << 30, (off_t{4} << 30) + 10}) {
        SCOPED_TRACE(size);
        const fs::path file = folder_ / "sparse.xml";
        {
            std::ofstream out(file, std::ios::binary);
            out << "<a/>";
        }
        ASSERT_EQ(::truncate(file.c_str(), size), 0);
        ZString text;
        ZString log;
        EXPECT_FALSE(LoadDocumentFile(PathText(file).c_str(), text, &log, nullptr));
        EXPECT_TRUE(text.empty());
        EXPECT_EQ(Printable(log), FileError(kErrorFileTooLarge));
        fs::remove(file);
    }
}

// A FIFO has no size: it is refused at the open, after the writer has connected.
// A pipe has no size to read up to: refused at once, with or without a writer at the other end (the
// open does not wait for one).
TEST_F(TextFileTest, APipeIsRefused) {
    const fs::path fifo = folder_ / "pipe.xml";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ::alarm(10);  // a load that waits for a writer ends the test
    ZString text;
    ZString log;
    EXPECT_FALSE(LoadDocumentFile(PathText(fifo).c_str(), text, &log, nullptr));
    ::alarm(0);
    EXPECT_EQ(Printable(log), FileError(ESPIPE));
}

// A target that is not a regular file is written in place, while a reader is there; without one the
// save fails at once with the system's word for it instead of waiting.
TEST_F(TextFileTest, AFifoTargetIsWrittenInPlace) {
    const fs::path fifo = folder_ / "out.xml";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ZString log;
    uint32_t flags = 0;
    ::alarm(10);
    EXPECT_FALSE(SaveDocumentFile(PathText(fifo).c_str(), Z("<a>x</a>"), &log, &flags));
    ::alarm(0);
    EXPECT_NE(Printable(log).find(FileError(ENXIO)), std::string::npos) << Printable(log);

    // The reader's end is open before the save starts. A writer end of the test's own keeps the reads
    // from meeting the end of the pipe before the save has opened it; it closes after the save.
    const int end = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(end, 0);
    ASSERT_EQ(::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) & ~O_NONBLOCK), 0);
    const int held = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(held, 0);
    std::string received;
    std::thread reader([&] {
        char buffer[256];
        for (ssize_t n; (n = ::read(end, buffer, sizeof buffer)) > 0;)
            received.append(buffer, static_cast<size_t>(n));
    });
    EXPECT_TRUE(SaveDocumentFile(PathText(fifo).c_str(), Z("<a>x</a>"), &log, &flags));
    ::close(held);
    reader.join();
    ::close(end);
    EXPECT_EQ(received, "<a>x</a>");
    EXPECT_EQ(Entries(), 1u);
}

// Runs `body` in a child process and returns its exit status; the child reports through it.
template <typename Body>
int InChild(Body body) {
    const pid_t pid = ::fork();
    if (pid == 0) _exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

// Also where the save writes in place (a second hard link keeps the rename away): the room of the new
// content is had before the first byte of the old one changes, in every form of a save.
TEST_F(TextFileTest, AFullDiskKeepsTheOldFile) {
    const fs::path target = folder_ / "kept.xml";
    for (const bool inPlace : {false, true}) {
        for (const uint32_t form : {0u, uint32_t{ModeUtf8}, uint32_t{ModeUtf16Be}}) {
            SCOPED_TRACE(std::string(inPlace ? "in place, " : "by rename, ") + std::to_string(form));
            fs::remove_all(folder_);
            fs::create_directories(folder_);
            WriteBytes(target, "<old/>");
            if (inPlace) fs::create_hard_link(target, folder_ / "link.xml");
            const int status = InChild([&] {
                ::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit = {4096, 4096};
                ::setrlimit(RLIMIT_FSIZE, &limit);
                ZString log;
                uint32_t flags = form;
                const ZString text = Z("<a>") + ZString(100000, ZChar('x')) + Z("</a>");
                if (SaveDocumentFile(PathText(target).c_str(), text, &log, &flags)) return 1;
                if (Printable(log).find("<file_error") == std::string::npos) return 2;
                return 0;
            });
            EXPECT_EQ(status, 0);
            EXPECT_EQ(ReadBytes(target), "<old/>");
            EXPECT_EQ(Entries(), inPlace ? 2u : 1u);
        }
    }
}

// Root writes any file, so the read-only case runs as another user.
TEST_F(TextFileTest, AReadOnlyFileIsNotReplaced) {
    const fs::path target = folder_ / "readonly.xml";
    WriteBytes(target, "<old/>");
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(folder_, fs::perms::all);
    const int status = InChild([&] {
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 3;
        ZString log;
        uint32_t flags = 0;
        if (SaveDocumentFile(PathText(target).c_str(), Z("<new/>"), &log, &flags)) return 1;
        if (Printable(log) != FileError(kErrorAccessDenied)) return 2;
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadBytes(target), "<old/>");
    EXPECT_EQ(Entries(), 1u);
}

}  // namespace
}  // namespace zeb
