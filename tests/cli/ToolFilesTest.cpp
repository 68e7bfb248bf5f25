// Files users meet: empty files, folders and FIFOs get messages that say what they are, a FIFO is read
// as a stream, and positions in a document show as file:line:column.
#include <string>
#include <vector>

#include "ToolRunner.h"

namespace {

using namespace zebtest;

class ToolFiles : public ToolFolder {
  protected:
    void SetUp() override {
        ToolFolder::SetUp();
        Write("empty.xml", "");
        Write("p.xml", "<p><t>one</t><t>two</t></p>\n");
        Write("in.bin", "bytes");
        fs::create_directory(path("sub"));
    }
};

TEST_F(ToolFiles, EmptyFilesAndFoldersSayWhatTheyAre) {
    struct Case {
        std::vector<std::string> words;
        std::string message;
    };
    const Case cases[] = {
        {{"tree", "empty.xml"}, "zebxml: empty.xml: empty file, no document\n"},
        {{"get", "empty.xml", "p/t"}, "zebxml: empty.xml: empty file, no document\n"},
        {{"set", "empty.xml", "p/t", "x"}, "zebxml: empty.xml: empty file, no document\n"},
        {{"put-data", "empty.xml", "p/d", "in.bin"}, "zebxml: empty.xml: empty file, no document\n"},
        {{"get-data", "empty.xml", "p/d", "-"}, "zebxml: empty.xml: empty file, no document\n"},
        {{"tree", "-"}, "zebxml: standard input: empty, no document\n"},
        {{"delete", "-", "p/t"}, "zebxml: standard input: empty, no document\n"},
        {{"tree", "/dev/null"}, "zebxml: /dev/null: empty file, no document\n"},
        {{"tree", "sub"}, "zebxml: sub: is a folder, not a file\n"},
        {{"set", "sub", "p/t", "x"}, "zebxml: sub: is a folder, not a file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words[0] + " " + c.words[1]);
        const auto before = Snapshot();
        const Outcome outcome = Run(c.words);
        EXPECT_EQ(outcome.exit, 1);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, c.message);
        EXPECT_EQ(Snapshot(), before);
    }
}

// A FIFO is read to its end like standard input; an edit of it has no file to save in, so the document
// goes to standard output.
TEST_F(ToolFiles, AFifoIsReadAsAStream) {
    if (RunShell("mkfifo f").exit != 0) GTEST_SKIP() << "no FIFOs here";
    const std::string feed = "(cat p.xml > f &) && ";
    Outcome outcome = RunShell(feed + "\"$ZEBXML\" get f p/t[2]");
    EXPECT_EQ(outcome.exit, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "two\n");
    outcome = RunShell(feed + "\"$ZEBXML\" set f p/t[1] uno");
    EXPECT_EQ(outcome.exit, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "<p><t>uno</t><t>two</t></p>\n");
    outcome = RunShell(feed + "\"$ZEBXML\" set f p/t[1] uno -o out.xml");
    EXPECT_EQ(outcome.exit, 0) << outcome.err;
    EXPECT_EQ(Read("out.xml"), "<p><t>uno</t><t>two</t></p>\n");
    outcome = RunShell("(: > f &) && \"$ZEBXML\" tree f");
    EXPECT_EQ(outcome.exit, 1);
    EXPECT_EQ(outcome.err, "zebxml: f: empty file, no document\n");
}

// Where the library's result text gives UTF-16 offsets, the tool shows file:line:column: lines end at
// CR LF, and columns count characters (an emoji is one, though it takes two UTF-16 units).
TEST_F(ToolFiles, PositionsShowAsFileLineColumn) {
    Write("broken.xml", "<a>\r\n<t>\xE5\xA4\x8F\xF0\x9F\x8E\xAC</t><b>\r\n</a>\r\n");
    for (const auto& words : std::vector<std::vector<std::string>>{
             {"get", "broken.xml", "a/t"}, {"set", "broken.xml", "a/t", "x"}, {"tree", "broken.xml"}}) {
        SCOPED_TRACE(words[0]);
        const Outcome outcome = Run(words);
        EXPECT_EQ(outcome.exit, 1);
        EXPECT_TRUE(OneMessageLine(outcome.err)) << outcome.err;
        EXPECT_TRUE(Contains(outcome.err, "broken.xml: not a well-formed document: ")) << outcome.err;
        EXPECT_TRUE(
            Contains(outcome.err, "start tag 'b' at broken.xml:2:10 expecting end tag at broken.xml:3:"))
            << outcome.err;
        EXPECT_FALSE(Contains(outcome.err, "offset")) << outcome.err;
    }
    const Outcome input = Run({"get", "-", "a/t"}, "<a><b></a>");
    EXPECT_TRUE(Contains(input.err, "start tag 'b' at standard input:1:4")) << input.err;
    const Outcome markup = Run({"add", "p.xml", "p/t", "<x>\n<y></x>"});
    EXPECT_EQ(markup.exit, 2);
    EXPECT_TRUE(Contains(markup.err, "start tag 'y' at MARKUP:2:1")) << markup.err;
}

}  // namespace
