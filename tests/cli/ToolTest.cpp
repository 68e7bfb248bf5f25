// The zebxml tool run as a user runs it: each subcommand on small files, its output and exit code;
// bad input gives one line on standard error, a non-zero exit, and leaves every file as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "ToolRunner.h"

namespace {

using zebtest::OneMessageLine;
using zebtest::Outcome;
using zebtest::ReadBytes;
using zebtest::WriteBytes;
namespace fs = std::filesystem;

// ASCII text as UTF-16LE after the mark FF FE.
std::string Utf16LeWithMark(const std::string& ascii) {
    // Each character becomes one 16-bit unit with the low byte first, so "<a" gives FF FE 3C 00 61
    // 00. The zero high byte is right for ASCII only: a UTF-8 sequence passed in would come out as
    // one wrong unit per byte.
    std::string bytes = "\xFF\xFE";
    for (char c : ascii) {
        bytes.push_back(c);
        bytes.push_back('\0');
    }
    return bytes;
}

// "zebxml: <what>: <number> ms, <number> MB/s"
bool TimingLine(const std::string& line, const std::string& what) {
    // The prefix is compared as plain text and kept out of the scan format, so a file name inside
    // `what` cannot act as a conversion.
    const std::string prefix = "zebxml: " + what + ": ";
    if (line.rfind(prefix, 0) != 0) return false;
    double ms = -1, rate = -1;
    // Seven characters and the terminator, matching the %7s below; widen both together. Comparing
    // the tail as a whole refuses a unit such as "MB/sec", which a bare count of conversions would
    // let through.
    char tail[8] = {};
    return std::sscanf(line.c_str() + prefix.size(), "%lf ms, %lf MB/%7s", &ms, &rate, tail) == 3 &&
           ms >= 0 && rate >= 0 && std::string(tail) == "s";
}

// The expected outputs below are worked out from these exact bytes, so a change here changes many
// of them. It mixes a two-byte letter, an entity, empty elements, an attribute that only one clip
// has, and text with a double space and a line break. The three clips lie under two tracks, so a
// path to them has to match across parents.
const std::string kProject =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<project>\n"
    "<title>Caf\xC3\xA9 &amp; Bar</title>\n"
    "<track name=\"V1\"><clip name=\"a\"/><clip name=\"b\" in=\"5\"/></track>\n"
    "<track name=\"A1\"><clip name=\"c\">la  la\n  la</clip></track>\n"
    "</project>\n";

// A folder of fixtures, fresh for each test, and the tool run inside it.
class Tool : public zebtest::ToolFolder {
  protected:
    // The base class must run first: it picks and creates the folder that Write and path build on.
    void SetUp() override {
        ToolFolder::SetUp();
        Write("project.xml", kProject);
        // 68 characters and two line ends of two characters hold 41 + 29 = 70 units in all, the
        // length `check` reports; the mark is not counted in it.
        Write("wide.xml", Utf16LeWithMark("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n"
                                          "<a><b>one</b><b>two</b></a>\r\n"));
        Write("plain.txt", "just some words, no markup at all\n");
        Write("broken.xml", "<a><b></a>");
        // The length is given because the first byte is zero, and a plain C string would end
        // there: 3 bytes, the 9 of " payload " and one more make 13.
        Write("payload.bin", std::string("\x00\x01\x02 payload \xFF", 13));
        // A folder where a file is expected, used both as an input and as the target of -o.
        fs::create_directory(path("sub"));
    }
    void TearDown() override {
        // A test may have taken the folder's write permission away.
        std::error_code ignored;
        // Deleting the entries needs write and search permission on the folder itself. The error
        // goes into `ignored`, so a folder that is already gone does not throw out of the
        // clean-up.
        fs::permissions(path("."), fs::perms::owner_all, fs::perm_options::add, ignored);
        ToolFolder::TearDown();
    }
    // A new folder with the fixtures as they were at the start.
    void Fresh() {
        // The old folder has to go first, since SetUp overwrites the only record of its name with
        // a new random one. A path built before this call points into the deleted folder, so
        // callers build their paths afterwards.
        TearDown();
        SetUp();
    }
};

// Commands that only read, each checked for its exact standard output, its exit code and an
// unchanged folder.
TEST_F(Tool, ReadingCommandsAnswerOnStandardOutput) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        // Becomes the tool's standard input; it matters to the cases that name "-" as their file.
        std::string input;
        // 1 is also the answer "not well formed", which still comes with a full report on standard
        // output, as the case with two files shows.
        int exit;
        std::string out;
    };
    const std::string project = kProject;
    // The two lengths differ by one because the accented letter takes two bytes in UTF-8 and one
    // unit in UTF-16. In `tree` the root counts as level 1, so depth 2 stops at the tracks and
    // gives their child counts. `tree` also folds white space ("la la la"), while `get` keeps it:
    // the two empty clips give two empty lines, and the third text spans two lines.
    const Case cases[] = {
        {"check well formed",
         {"check", "project.xml"},
         "",
         0,
         "project.xml: UTF-8, no byte-order mark; UTF-8 length 215 to UTF-16 length 214\n"
         "project.xml: engine: read without repair\n"
         "project.xml: XML 1.0: well formed\n"},
        {"check marked UTF-16",
         {"check", "wide.xml"},
         "",
         0,
         "wide.xml: UTF-16LE with byte-order mark; BOM + UTF-16LE length 70\n"
         "wide.xml: engine: read without repair\n"
         "wide.xml: XML 1.0: well formed\n"},
        {"check says no for one of two",
         {"check", "project.xml", "broken.xml"},
         "",
         1,
         "project.xml: UTF-8, no byte-order mark; UTF-8 length 215 to UTF-16 length 214\n"
         "project.xml: engine: read without repair\n"
         "project.xml: XML 1.0: well formed\n"
         "broken.xml: UTF-8, no byte-order mark; UTF-8 length 10 to UTF-16 length 10\n"
         "broken.xml: engine: repaired\n"
         "broken.xml:1:4: start tag 'b' at offset 3 expecting end tag at offset 7\n"
         "broken.xml: XML 1.0: not well formed\n"
         "broken.xml:1:11: Opening and ending tag mismatch: b line 1 and a\n"},
        {"check from standard input",
         {"check", "-"},
         project,
         0,
         "standard input: UTF-8, no byte-order mark; UTF-8 length 215 to UTF-16 length 214\n"
         "standard input: engine: read without repair\n"
         "standard input: XML 1.0: well formed\n"},
        {"tree",
         {"tree", "project.xml"},
         "",
         0,
         "project\n"
         "  title  \"Caf\xC3\xA9 & Bar\"\n"
         "  track name=\"V1\"\n"
         "    clip name=\"a\"\n"
         "    clip name=\"b\" in=\"5\"\n"
         "  track name=\"A1\"\n"
         "    clip name=\"c\"  \"la la la\"\n"},
        {"tree to a depth",
         {"tree", "-", "--depth", "2"},
         project,
         0,
         "project\n  title  \"Caf\xC3\xA9 & Bar\"\n  track name=\"V1\"  (2 children)\n"
         "  track name=\"A1\"  (1 child)\n"},
        {"get texts across levels",
         {"get", "project.xml", "project/track/clip"},
         "",
         0,
         "\n\nla  la\n  la\n"},
        {"get decoded text", {"get", "project.xml", "/project/title"}, "", 0, "Caf\xC3\xA9 & Bar\n"},
        {"get an attribute from the path",
         {"get", "project.xml", "project/track/clip/@name"},
         "",
         0,
         "a\nb\nc\n"},
        {"get skips elements without the attribute",
         {"get", "project.xml", "project/track/clip", "--attr", "in"},
         "",
         0,
         "5\n"},
        {"get markup",
         {"get", "-", "project/track", "--markup"},
         project,
         0,
         "<track name=\"V1\"><clip name=\"a\"/><clip name=\"b\" in=\"5\"/></track>\n"
         "<track name=\"A1\"><clip name=\"c\">la  la\n  la</clip></track>\n"},
        {"get from UTF-16", {"get", "wide.xml", "a/b"}, "", 0, "one\ntwo\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken again for each case, so a difference is blamed on the command that made it. The
        // files that hold the tool's input and output lie beside the folder, not in it, and so
        // never show up here.
        const auto before = Snapshot();
        const Outcome outcome = Run(c.words, c.input);
        EXPECT_EQ(outcome.exit, c.exit) << outcome.err;
        EXPECT_EQ(outcome.out, c.out);
        // A case that expects a non-zero exit has its standard error left unchecked; it is shown
        // only if the exit code is wrong.
        if (c.exit == 0) {
            EXPECT_EQ(outcome.err, "");
        }
        EXPECT_EQ(Snapshot(), before);
    }
}

// Edits save in place, keeping the encoding and the mark, or to -o; the whole file is the oracle.
TEST_F(Tool, EditsSaveTheWholeFile) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        // The file to compare afterwards: the edited one, or the one named by -o.
        const char* file;
        std::string expected;
        std::string out;
    };
    // The expected bytes fix details that are easy to change by accident. An empty clip opens up
    // to take text, "<" is escaped in text and the quote in an attribute value, and a track that
    // loses its clips stays as a start and end tag. An added element is followed by \r\n even in a
    // file whose other lines end in \n. The count in the message is the number of matches, so a
    // path to the clips says 3 and one to the tracks says 2.
    const Case cases[] = {
        {"set texts",
         {"set", "project.xml", "project/track/clip", "x<y"},
         "project.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<project>\n<title>Caf\xC3\xA9 &amp; Bar</title>\n"
         "<track name=\"V1\"><clip name=\"a\">x&lt;y</clip><clip name=\"b\" in=\"5\">x&lt;y</clip></track>\n"
         "<track name=\"A1\"><clip name=\"c\">x&lt;y</clip></track>\n</project>\n",
         "set 3 elements; saved project.xml\n"},
        {"set an attribute through the path, to another file",
         {"set", "project.xml", "project/track/@name", "T", "-o", "out.xml"},
         "out.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<project>\n<title>Caf\xC3\xA9 &amp; Bar</title>\n"
         "<track name=\"T\"><clip name=\"a\"/><clip name=\"b\" in=\"5\"/></track>\n"
         "<track name=\"T\"><clip name=\"c\">la  la\n  la</clip></track>\n</project>\n",
         "set 2 elements; saved out.xml\n"},
        {"set-attr adds an attribute",
         {"set-attr", "project.xml", "project/title", "lang", "fr\""},
         "project.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<project>\n<title lang=\"fr&quot;\">Caf\xC3\xA9 &amp; "
         "Bar</title>\n"
         "<track name=\"V1\"><clip name=\"a\"/><clip name=\"b\" in=\"5\"/></track>\n"
         "<track name=\"A1\"><clip name=\"c\">la  la\n  la</clip></track>\n</project>\n",
         "set an attribute of 1 element; saved project.xml\n"},
        {"add after each match",
         {"add", "project.xml", "project/track/clip", "<clip name=\"n\"/>"},
         "project.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<project>\n<title>Caf\xC3\xA9 &amp; Bar</title>\n"
         "<track name=\"V1\"><clip name=\"a\"/><clip name=\"n\"/>\r\n<clip name=\"b\" in=\"5\"/><clip "
         "name=\"n\"/>\r\n"
         "</track>\n<track name=\"A1\"><clip name=\"c\">la  la\n  la</clip><clip name=\"n\"/>\r\n</track>\n"
         "</project>\n",
         "added after 3 elements; saved project.xml\n"},
        {"add before",
         {"add", "--before", "project.xml", "project/title", "<id>7</id>"},
         "project.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<project>\n<id>7</id>\r\n<title>Caf\xC3\xA9 &amp; "
         "Bar</title>\n"
         "<track name=\"V1\"><clip name=\"a\"/><clip name=\"b\" in=\"5\"/></track>\n"
         "<track name=\"A1\"><clip name=\"c\">la  la\n  la</clip></track>\n</project>\n",
         "added before 1 element; saved project.xml\n"},
        {"delete every match",
         {"delete", "project.xml", "project/track/clip"},
         "project.xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<project>\n<title>Caf\xC3\xA9 &amp; Bar</title>\n"
         "<track name=\"V1\"></track>\n<track name=\"A1\"></track>\n</project>\n",
         "deleted 3 elements; saved project.xml\n"},
        {"UTF-16 keeps its mark",
         {"set", "wide.xml", "a/b", "z"},
         "wide.xml",
         Utf16LeWithMark("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<a><b>z</b><b>z</b></a>\r\n"),
         "set 2 elements; saved wide.xml\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Most edits here save over their input, so without a new folder a case would start from
        // the result of the one before.
        Fresh();
        const Outcome outcome = Run(c.words);
        EXPECT_EQ(outcome.exit, 0) << outcome.err;
        EXPECT_EQ(outcome.out, c.out);
        // Bytes are compared rather than a parsed tree, so a changed line end, mark or quote also
        // fails. The path is built here, after Fresh has chosen the folder.
        EXPECT_EQ(ReadBytes(path(c.file)), c.expected);
        // What the tool wrote, it reads as well formed.
        EXPECT_EQ(Run({"check", c.file}).exit, 0);
    }
}

// One folder serves all the cases, which works because each must leave it exactly as it found it.
TEST_F(Tool, BadInputGivesOneLineAndLeavesEveryFile) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        // 1 where the command line is sound but the files or the document cannot serve it, 2 where
        // the words themselves are wrong, such as an unknown option, a malformed path or markup
        // that is not one element.
        int exit;
    };
    // The last case passes no input, so "-" reads an empty file and not the terminal. The cases
    // with an output name, such as out.bin, also require that a failed command does not leave that
    // file behind.
    const Case cases[] = {
        {"missing file", {"tree", "nothing.xml"}, 1},
        {"missing file among others", {"check", "project.xml", "nothing.xml"}, 1},
        {"a folder", {"get", "sub", "a"}, 1},
        {"a folder as the output", {"set", "project.xml", "project/title", "x", "-o", "sub"}, 1},
        {"a path that finds nothing", {"get", "project.xml", "project/none"}, 1},
        {"an edit path that finds nothing", {"delete", "project.xml", "project/track/none"}, 1},
        {"an attribute that is nowhere", {"get", "project.xml", "project/@none"}, 1},
        {"not XML at all", {"get", "plain.txt", "a"}, 1},
        {"not XML, as an edit", {"set", "plain.txt", "a", "b"}, 1},
        {"not well formed", {"set", "broken.xml", "a/b", "x"}, 1},
        {"text of an element with children", {"set", "project.xml", "project/track", "x"}, 1},
        {"deleting the root", {"delete", "project.xml", "project"}, 1},
        {"a payload beside the root", {"put-data", "project.xml", "p", "payload.bin"}, 1},
        {"a damaged payload", {"get-data", "project.xml", "project/title", "out.bin"}, 1},
        {"a payload with an empty input", {"put-data", "project.xml", "project/p", "empty.bin"}, 1},
        {"a missing payload input", {"put-data", "project.xml", "project/p", "none.bin"}, 1},
        {"a payload under a missing parent", {"put-data", "project.xml", "none/p", "payload.bin"}, 1},
        {"a blob file that is missing",
         {"get-data", "project.xml", "project/title", "o", "--blob", "none"},
         1},
        {"a blob file that cannot be made",
         {"put-data", "project.xml", "project/p", "payload.bin", "--blob", "no/b"},
         1},
        {"unknown option", {"get", "project.xml", "a", "--colour"}, 2},
        {"option without its value", {"tree", "project.xml", "--depth"}, 2},
        {"bad depth", {"tree", "project.xml", "--depth", "0"}, 2},
        {"missing argument", {"set", "project.xml", "project/title"}, 2},
        {"too many arguments", {"tree", "project.xml", "wide.xml"}, 2},
        {"no command", {}, 2},
        {"unknown command", {"frobnicate"}, 2},
        {"broken path", {"get", "project.xml", "project//title"}, 2},
        {"markup that is not one element", {"add", "project.xml", "project/title", "<a><b></a>"}, 2},
        {"an edit of an empty standard input", {"set", "-", "a", "b"}, 1},
    };
    // Written before the loop so that it belongs to the first snapshot and is not taken for
    // something the tool made.
    WriteBytes(path("empty.bin"), "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = Snapshot();
        const Outcome outcome = Run(c.words);
        EXPECT_EQ(outcome.exit, c.exit) << outcome.err;
        // The text must start with "zebxml: ", say something after it, and have its first line
        // break as its last character; a second line or a missing line break fails.
        EXPECT_TRUE(OneMessageLine(outcome.err)) << outcome.err;
        // Names are compared as well as bytes, so a half-written output or a leftover temporary
        // file fails too.
        EXPECT_EQ(Snapshot(), before);
    }
}

// Stores the same bytes inline and in a blob file and reads them back. Both passes share one
// folder: the second put meets the element the first one added, and must replace its content
// rather than add another.
TEST_F(Tool, PayloadsComeBackAsStored) {
    std::string bytes(200000, '\0');
    // A fixed seed and an engine whose sequence the C++ standard defines give the same bytes on
    // each run and platform, so a failure can be repeated.
    std::minstd_rand random(7);
    for (char& b : bytes)
        b = static_cast<char>(random() % 7);  // compressible, so the inline form needs a grown buffer
    WriteBytes(path("in.bin"), bytes);
    for (const bool blob : {false, true}) {
        SCOPED_TRACE(blob ? "blob" : "inline");
        std::vector<std::string> put = {"put-data", "project.xml", "project/track/wave", "in.bin"};
        std::vector<std::string> get = {"get-data", "project.xml", "project/track/wave", "out.bin"};
        if (blob) {
            // Both commands need the same blob file, since the element then holds only an index
            // into it.
            put.insert(put.end(), {"--blob", "side.blob"});
            get.insert(get.end(), {"--blob", "side.blob"});
        }
        const Outcome stored = Run(put);
        // An assertion that ends the test, because the steps after it have nothing to read if the
        // payload was not stored.
        ASSERT_EQ(stored.exit, 0) << stored.err;
        const Outcome read = Run(get);
        ASSERT_EQ(read.exit, 0) << read.err;
        EXPECT_EQ(read.out, "wrote 200000 bytes to out.bin\n");
        // A plain truth check keeps 200000 bytes of binary data out of the failure message.
        EXPECT_TRUE(ReadBytes(path("out.bin")) == bytes);
        // The element went into the first track; the rest of the document is untouched.
        const Outcome tree = Run({"tree", "project.xml", "--depth", "2"});
        // The path names a track without saying which, and there are two. V1 starts with 2 clips,
        // so 3 children means the new element went there; the count stays 3 in the second pass
        // because the element is reused.
        EXPECT_NE(tree.out.find("  track name=\"V1\"  (3 children)\n"), std::string::npos) << tree.out;
        const Outcome stdoutCopy = Run({"get-data", "project.xml", "project/track/wave", "-"}, "");
        // Standard output must hold the payload and nothing else, so no "wrote ..." line may be
        // mixed in. The read above gives no --blob, so its result counts only in the inline pass.
        if (!blob) {
            EXPECT_TRUE(stdoutCopy.out == bytes);
        }
    }
}

// A short text reads as a blob index, which the library answers with 0 bytes while no blob file is
// open: without --blob that is an error naming the index, never an empty output.
TEST_F(Tool, GetDataOfABlobIndexNeedsTheBlobFile) {
    // The single digit is the whole text of the element, and the 5 is the index the message below
    // has to name.
    WriteBytes(path("indexed.xml"), "<project><thumb>5</thumb></project>\n");
    // Both kinds of output are tried: a named file must not be created, and standard output must
    // stay empty.
    for (const char* output : {"out.bin", "-"}) {
        SCOPED_TRACE(output);
        const auto before = Snapshot();
        const Outcome outcome = Run({"get-data", "indexed.xml", "project/thumb", output});
        EXPECT_EQ(outcome.exit, 1);
        EXPECT_EQ(outcome.out, "");
        EXPECT_TRUE(OneMessageLine(outcome.err)) << outcome.err;
        EXPECT_NE(outcome.err.find("project/thumb holds blob index 5: give the blob file with --blob"),
                  std::string::npos)
            << outcome.err;
        EXPECT_EQ(Snapshot(), before);
    }
}

// Each put-data --blob writes the blob file anew: every payload it held keeps its index, so each element
// reads its own bytes, and so does a copy of the document saved before the later puts.
TEST_F(Tool, BlobPutsKeepEveryEarlierPayload) {
    // The second payload has a zero byte in the middle, so its length is given: 6 + 1 + 7 = 14. It
    // would come back as "second" if some step treated it as a C string.
    const std::string first = "first payload", second("second\0payload", 14),
                      third = "third, replacing the first";
    WriteBytes(path("first.bin"), first);
    WriteBytes(path("second.bin"), second);
    WriteBytes(path("third.bin"), third);
    // Uses the one blob file for each call, so the later puts have to carry over what the earlier
    // ones stored.
    const auto put = [&](const std::string& name, const std::string& input) {
        const Outcome outcome = Run({"put-data", "project.xml", name, input, "--blob", "side.blob"});
        EXPECT_EQ(outcome.exit, 0) << outcome.err;
    };
    // Reads through standard output, which leaves no file behind and lets the caller compare the
    // bytes directly.
    const auto payload = [&](const std::string& file, const std::string& name) {
        const Outcome outcome = Run({"get-data", file, name, "-", "--blob", "side.blob"});
        EXPECT_EQ(outcome.exit, 0) << outcome.err;
        return outcome.out;
    };
    // The blob file does not exist yet, and this put creates it.
    put("project/b", "first.bin");
    // The copy has to be made between the first put and the later ones: it keeps the first index
    // of project/b, which project.xml gives up when the third payload is stored.
    fs::copy_file(path("project.xml"), path("earlier.xml"));
    put("project/track/clip", "second.bin");  // an element at another depth, with the index 0 above it
    // Replaces the payload of an element that already has one. The old bytes must stay in the blob
    // file under their old index, as the copy still refers to them.
    put("project/b", "third.bin");
    EXPECT_EQ(payload("project.xml", "project/b"), third);
    EXPECT_TRUE(payload("project.xml", "project/track/clip") == second);
    // Fails if the third put reused the first payload's place or renumbered the payloads.
    EXPECT_EQ(payload("earlier.xml", "project/b"), first);
    EXPECT_EQ(Run({"check", "project.xml"}).exit, 0);
}

// Where a payload the document refers to cannot be kept, put-data --blob changes nothing.
TEST_F(Tool, BlobPutRefusesWhatItCannotKeep) {
    // Gives project.xml an element that refers to side.blob. The copies made below carry that
    // element too, so this must come first.
    ASSERT_EQ(Run({"put-data", "project.xml", "project/a", "payload.bin", "--blob", "side.blob"}).exit, 0);
    const std::string blob = ReadBytes(path("side.blob"));
    // Keeps the start of a real blob file and loses its last 4 bytes, so the damage shows only to
    // a reader that goes beyond the beginning.
    WriteBytes(path("cut.blob"), blob.substr(0, blob.size() - 4));
    // Saved to another file so that project.xml keeps its own title for the cases below. The title
    // becomes a bare number, which looks just like a blob index.
    ASSERT_EQ(Run({"set", "project.xml", "project/title", "3", "-o", "three.xml"}).exit, 0);
    ASSERT_EQ(Run({"set", "project.xml", "project/title", "0", "-o", "zero.xml"}).exit, 0);
    struct Case {
        const char* name;
        const char* file;
        const char* blob;
        // A part of the message that must appear: the name of the blob file at fault.
        const char* message;
    };
    const Case cases[] = {
        {"a file that is not a blob file", "project.xml", "plain.txt", "plain.txt"},
        {"a blob file cut short", "project.xml", "cut.blob", "cut.blob"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = Snapshot();
        const Outcome outcome = Run({"put-data", c.file, "project/b", "payload.bin", "--blob", c.blob});
        EXPECT_EQ(outcome.exit, 1) << outcome.err;
        EXPECT_TRUE(OneMessageLine(outcome.err)) << outcome.err;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
        // Covers the document and the blob file alike: neither may be touched when the other
        // cannot be written properly.
        EXPECT_EQ(Snapshot(), before);
    }
    // Numbers the document holds elsewhere are no payloads of the blob file, and stop nothing.
    for (const char* file : {"three.xml", "zero.xml"}) {
        SCOPED_TRACE(file);
        const Outcome outcome = Run({"put-data", file, "project/b", "payload.bin", "--blob", "new.blob"});
        EXPECT_EQ(outcome.exit, 0) << outcome.err;
        // The next document must also start without a blob file, or it would meet the one this put
        // has just made.
        fs::remove(path("new.blob"));
    }
}

// Names the tool writes into the markup must be XML names: any other is a usage error that shows the
// character, and nothing is written.
TEST_F(Tool, NamesTheToolWritesAreXmlNames) {
    struct Case {
        const char* name;
        std::string xmlName;
        std::string problem;  // empty: a good name
    };
    // Digits, hyphens and dots are good inside a name but not at its start, so the message says
    // either "cannot start" or "cannot be in". A visible ASCII character is shown alone; the space
    // and the multiplication sign come with their code, and the tab and the zero-width space as a
    // code only. The code is the decoded character, not its bytes: C3 97 gives U+00D7.
    const Case cases[] = {
        {"punctuation inside", "a-b.c_d:e7", ""},
        {"underscore first", "_1", ""},
        {"non-ASCII letter", "\xC3\xA9", ""},
        {"ideograph", "\xE5\x90\x8D", ""},
        {"combining mark after a letter", "e\xCC\x81", ""},
        {"letter beyond the BMP", "\xF0\x90\x80\x80", ""},
        {"space", "bad name", "' ' (U+0020) cannot be in a name"},
        {"quote", "a\"b", "'\"' cannot be in a name"},
        {"slash", "c/d", "'/' cannot be in a name"},
        {"less-than", "<a", "'<' cannot be in a name"},
        {"leading digit", "1abc", "'1' cannot start a name"},
        {"leading hyphen", "-a", "'-' cannot start a name"},
        {"leading dot", ".a", "'.' cannot start a name"},
        {"empty", "", "a name cannot be empty"},
        {"multiplication sign", "a\xC3\x97z", "'\xC3\x97' (U+00D7) cannot be in a name"},
        {"zero-width space", "a\xE2\x80\x8Bz", "U+200B cannot be in a name"},
        {"tab", "a\tz", "U+0009 cannot be in a name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = Snapshot();
        // The "--" ends the options, so a name such as "-a" reaches the name check instead of
        // being read as an option. Saving to out.xml leaves project.xml without the attribute, so
        // each case starts from the same document.
        const Outcome outcome =
            Run({"set-attr", "-o", "out.xml", "--", "project.xml", "project/title", c.xmlName, "v"});
        // A good name has to survive the round trip: the saved file is well formed, and the
        // attribute is found again under the same name.
        if (c.problem.empty()) {
            EXPECT_EQ(outcome.exit, 0) << outcome.err;
            EXPECT_EQ(Run({"check", "out.xml"}).exit, 0);
            EXPECT_EQ(Run({"get", "out.xml", "project/title", "--attr", c.xmlName}).out, "v\n");
            continue;
        }
        EXPECT_EQ(outcome.exit, 2);
        EXPECT_TRUE(OneMessageLine(outcome.err)) << outcome.err;
        EXPECT_NE(outcome.err.find("bad name \""), std::string::npos) << outcome.err;
        EXPECT_NE(outcome.err.find(c.problem), std::string::npos) << outcome.err;
        // An out.xml left by an earlier good name is already in this case's snapshot, so only a
        // new change counts.
        EXPECT_EQ(Snapshot(), before);
    }
    // The other commands that write a name: an attribute at the end of a set path, and the element that
    // put-data may add.
    for (const auto& words : std::vector<std::vector<std::string>>{
             {"set", "project.xml", "project/title/@1st", "v"},
             {"put-data", "project.xml", "project/bad name", "payload.bin"},
             {"put-data", "project.xml", "project/a<b", "payload.bin", "--blob", "side.blob"},
         }) {
        // The third word is the path in all of these, and it tells them apart in a failure.
        SCOPED_TRACE(words[2]);
        const auto before = Snapshot();
        const Outcome outcome = Run(words);
        EXPECT_EQ(outcome.exit, 2) << outcome.err;
        EXPECT_NE(outcome.err.find("bad name \""), std::string::npos) << outcome.err;
        // For the put with --blob this also shows that no side.blob was made before the name was
        // refused.
        EXPECT_EQ(Snapshot(), before);
    }
}

TEST_F(Tool, SaveIntoAReadOnlyFolderFailsAndKeepsTheFile) {
    // Root writes into read-only folders, so the tool then runs as nobody.
    std::string prefix;
    // The prefix stays empty for an ordinary user, whom the folder's mode stops by itself.
    if (geteuid() == 0) {
        if (std::system("command -v setpriv >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setpriv to drop root";
        prefix = "setpriv --reuid=nobody --regid=nogroup --clear-groups ";
        // A trial run, because the tool may lie in a build folder that nobody cannot enter.
        // Without it, each command below would fail for that reason and not because of the
        // read-only folder.
        if (Run({"--help"}, "", prefix).exit != 0)
            GTEST_SKIP() << "nobody cannot run the tool from this build";
    }
    // Has to come before the permissions change, and runs without the prefix. It leaves an element
    // and a blob file for the puts below to work on.
    ASSERT_EQ(Run({"put-data", "project.xml", "project/p", "payload.bin", "--blob", "side.blob"}).exit, 0);
    // Read and search permission stay, so the tool can still open its inputs; without write
    // permission, no entry can be added, renamed or removed. The files keep their own modes, so
    // their owner could still overwrite one in place: failure here rests on a save needing a new
    // entry in the folder.
    fs::permissions(path(""), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const auto before = Snapshot();
    for (const auto& words : std::vector<std::vector<std::string>>{
             {"set", "project.xml", "project/title", "x"},
             {"put-data", "project.xml", "project/p", "payload.bin"},
             {"put-data", "project.xml", "project/q", "payload.bin", "--blob", "side.blob"},
             {"get-data", "wide.xml", "a/b", "out.bin"},
         }) {
        // The shell opens the redirected input and output files before the prefix drops root, so
        // the tool can use them although it runs as nobody.
        const Outcome outcome = Run(words, "", prefix);
        EXPECT_EQ(outcome.exit, 1) << outcome.err;
        EXPECT_TRUE(OneMessageLine(outcome.err)) << outcome.err;
    }
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(Tool, TimeReportsEachStepOnStandardError) {
    const Outcome outcome = Run({"set", "project.xml", "project/title", "x", "--time"});
    EXPECT_EQ(outcome.exit, 0);
    std::vector<std::string> lines;
    // Cuts at each line break and drops any text after the last one, so "a\nb\n" gives two lines
    // and then stops. Only finished lines are counted.
    for (size_t start = 0, end; (end = outcome.err.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(outcome.err.substr(start, end - start));
    // Must end the test on failure, since the checks below index three lines. An edit has exactly
    // three steps: load, set and save.
    ASSERT_EQ(lines.size(), 3u) << outcome.err;
    EXPECT_TRUE(TimingLine(lines[0], "load project.xml")) << lines[0];
    EXPECT_TRUE(TimingLine(lines[1], "set")) << lines[1];
    EXPECT_TRUE(TimingLine(lines[2], "save project.xml")) << lines[2];
}

TEST_F(Tool, EveryCommandHasHelp) {
    for (const char* command :
         {"check", "tree", "get", "set", "set-attr", "add", "delete", "put-data", "get-data", "demo"}) {
        SCOPED_TRACE(command);
        // No other arguments are given, so help has to be answered before missing arguments are
        // reported as a usage error.
        const Outcome outcome = Run({command, "--help"});
        EXPECT_EQ(outcome.exit, 0);
        EXPECT_EQ(outcome.out.rfind(std::string("usage: zebxml ") + command, 0), 0u) << outcome.out;
    }
}

TEST_F(Tool, DemoHoldsEveryCheck) {
    // The folder name is relative, and the tool runs inside the test's folder, so what the demo
    // saves is removed with the rest.
    const Outcome outcome = Run({"demo", "demo-files"});
    EXPECT_EQ(outcome.exit, 0) << outcome.out << outcome.err;
    const std::string last = " checks held\n";
    // The size test requires something before the ending, where the count stands; the number
    // itself is left open so that the demo can gain checks.
    EXPECT_TRUE(outcome.out.size() > last.size() && outcome.out.ends_with(last)) << outcome.out;
    EXPECT_EQ(outcome.out.find("FAIL"), std::string::npos) << outcome.out;
    // What it saved, the tool reads back: the UTF-8 and the UTF-16 file agree.
    const Outcome check = Run({"check", "demo-files/project-utf8.xml", "demo-files/project-utf16.xml"});
    EXPECT_EQ(check.exit, 0) << check.out;
    const Outcome narrow = Run({"get", "demo-files/project-utf8.xml", "project/tracks/track/clip/@name"});
    const Outcome wide = Run({"get", "demo-files/project-utf16.xml", "project/tracks/track/clip/@name"});
    // Comparing with fixed text first matters: two failed reads would both be empty and would
    // agree with each other on the next line.
    EXPECT_EQ(narrow.out, "Opening\nFireworks\nCredits\nTheme\n");
    EXPECT_EQ(wide.out, narrow.out);
}

}  // namespace
