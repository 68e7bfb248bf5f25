// Arguments as users type them: negative numbers are values, "--" ends the options, "-" is standard
// input for every FILE and standard output for -o, and --version names the versions.
#include <string>
#include <vector>

#include "ToolRunner.h"

namespace {

using namespace zebtest;

// The two clips differ on purpose: the first has a `gain` and no content, the second has text and
// no `gain`. One path such as `project/track/clip/@gain` can therefore show an attribute being
// changed and one being added. The expected strings below repeat this text byte for byte, so a
// change here has to be carried into them.
const std::string kClips =
    "<project>\n<track><clip name=\"a\" gain=\"1\"/><clip name=\"b\">text</clip></track>\n</project>\n";

class ToolArguments : public ToolFolder {
  protected:
    // Runs before each test, so edits that one test makes to these files do not reach the next.
    void SetUp() override {
        ToolFolder::SetUp();
        Write("p.xml", kClips);
        Write("in.bin", "payload bytes");
    }
};

TEST_F(ToolArguments, NegativeNumbersAndWordsAfterDoubleDashAreValues) {
    struct Case {
        std::vector<std::string> words;
        std::string expected;  // the file after the edit
    };
    // `--time` is an option in the second case but becomes the clip's text in the fourth, where it
    // follows `--`. In the third case the first `p.xml` belongs to `-o` and the second is the
    // FILE; its path matches both clips, so `gain` goes from 1 to -12 on one and is added to the
    // other.
    const Case cases[] = {
        {{"set-attr", "p.xml", "project/track/clip[1]", "gain", "-6"},
         "<project>\n<track><clip name=\"a\" gain=\"-6\"/><clip "
         "name=\"b\">text</clip></track>\n</project>\n"},
        {{"set", "p.xml", "project/track/clip[2]", "-0.5", "--time"},
         "<project>\n<track><clip name=\"a\" gain=\"1\"/><clip name=\"b\">-0.5</clip></track>\n</project>\n"},
        {{"set", "-o", "p.xml", "p.xml", "project/track/clip/@gain", "-12"},
         "<project>\n<track><clip name=\"a\" gain=\"-12\"/><clip name=\"b\" "
         "gain=\"-12\">text</clip></track>\n"
         "</project>\n"},
        {{"set", "p.xml", "project/track/clip[2]", "--", "--time"},
         "<project>\n<track><clip name=\"a\" gain=\"1\"/><clip "
         "name=\"b\">--time</clip></track>\n</project>\n"},
        {{"set", "--", "p.xml", "project/track/clip[2]", "-x"},
         "<project>\n<track><clip name=\"a\" gain=\"1\"/><clip name=\"b\">-x</clip></track>\n</project>\n"},
    };
    for (const Case& c : cases) {
        // Index 4 needs at least five words in each case; a shorter one would read past the end of
        // the vector.
        SCOPED_TRACE(c.words[4]);
        // The cases edit `p.xml` in place, so without this each would start from the previous
        // result.
        Write("p.xml", kClips);
        const Outcome outcome = Run(c.words);
        EXPECT_EQ(outcome.exit, 0) << outcome.err;
        EXPECT_EQ(Read("p.xml"), c.expected);
    }
    // A word of '-' and a letter is still an option, and an unknown one is refused.
    const Outcome unknown = Run({"set", "p.xml", "project/track/clip[2]", "-x"});
    // The last case above stored this same `-x` as text; only the `--` before it makes the
    // difference.
    EXPECT_EQ(unknown.exit, 2);
    EXPECT_TRUE(Contains(unknown.err, "unknown option -x")) << unknown.err;
}

// "-" as FILE reads standard input for every command that takes one; an edit of it, and -o -, write the
// document to standard output and create no file.
TEST_F(ToolArguments, StandardInputAndOutputStandForFiles) {
    struct Case {
        std::vector<std::string> words;
        std::string input;
        // Empty for the put-data cases, whose output is checked by its start and by a second run
        // instead of byte for byte.
        std::string out;
    };
    const std::string edited =
        "<project>\n<track><clip name=\"a\" gain=\"-3\"/><clip name=\"b\">text</clip></track>\n</project>\n";
    // In put-data the first `-` position is the document and the last word is the payload, so
    // "abc" is payload in one case and `kClips` is the document in the other. The add case expects
    // the new element as a sibling right after the named clip, followed by CRLF.
    const Case cases[] = {
        {{"tree", "-"},
         kClips,
         "project\n  track\n    clip name=\"a\" gain=\"1\"\n    clip name=\"b\"  \"text\"\n"},
        {{"get", "-", "project/track/clip[2]"}, kClips, "text\n"},
        {{"set-attr", "-", "project/track/clip[1]", "gain", "-3"}, kClips, edited},
        {{"set-attr", "p.xml", "project/track/clip[1]", "gain", "-3", "-o", "-"}, "", edited},
        {{"set", "-", "project/track/clip[1]/@gain", "-3", "-o", "-"}, kClips, edited},
        {{"delete", "-", "project/track/clip[2]"},
         kClips,
         "<project>\n<track><clip name=\"a\" gain=\"1\"/></track>\n</project>\n"},
        {{"add", "-", "project/track/clip[2]", "<c/>"},
         kClips,
         "<project>\n<track><clip name=\"a\" gain=\"1\"/><clip name=\"b\">text</clip><c/>\r\n</track>\n"
         "</project>\n"},
        {{"put-data", "p.xml", "project/track/clip[1]", "-", "-o", "-"}, "abc", ""},
        {{"put-data", "-", "project/track/clip[1]", "in.bin"}, kClips, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words[0] + " " + c.words[1]);
        // Compared again after the run, so a case that rewrote `p.xml` or left a new file behind
        // fails.
        const auto before = Snapshot();
        const Outcome outcome = Run(c.words, c.input);
        EXPECT_EQ(outcome.exit, 0) << outcome.err;
        EXPECT_EQ(outcome.err, "");
        // The prefix checked in the else branch ends in `gain="1">`, not `gain="1"/>`, so it
        // matches only if the formerly empty clip now has content.
        if (!c.out.empty()) {
            EXPECT_EQ(outcome.out, c.out);
        } else {
            // A payload: the document on standard output reads back well formed.
            EXPECT_TRUE(outcome.out.starts_with("<project>\n<track><clip name=\"a\" gain=\"1\">"))
                << outcome.out;
            EXPECT_EQ(Run({"check", "-"}, outcome.out).exit, 0);
        }
        EXPECT_EQ(Snapshot(), before);
    }
    // A payload read from standard input comes back out; the document came through standard output.
    const Outcome stored = Run({"put-data", "p.xml", "project/track/clip[2]", "-", "-o", "-"}, "from stdin");
    Write("stored.xml", stored.out);
    // The first `-` is the document on standard input, the last one the payload's destination. The
    // payload must come back without an added newline, unlike the text that `get` prints.
    const Outcome payload = Run({"get-data", "-", "project/track/clip[2]", "-"}, stored.out);
    EXPECT_EQ(payload.exit, 0) << payload.err;
    EXPECT_EQ(payload.out, "from stdin");
    // Document and payload cannot both come from the one standard input, so the tool must refuse
    // with status 2.
    const Outcome both = Run({"put-data", "-", "project/track/clip", "-"}, kClips);
    EXPECT_EQ(both.exit, 2);
    EXPECT_TRUE(OneMessageLine(both.err)) << both.err;
}

TEST_F(ToolArguments, VersionAndHelpTellHowArgumentsAreRead) {
    const Outcome version = Run({"--version"});
    EXPECT_EQ(version.exit, 0);
    // "zebxml 0.1\nlibrary: ZEBXml 0.1 (...)\n": one version, digits and dots, twice.
    const size_t lineEnd = version.out.find('\n');
    // Has to stop the test here, because the `substr` calls below rely on a real position.
    ASSERT_NE(lineEnd, std::string::npos) << version.out;
    const std::string tool = version.out.substr(0, lineEnd);
    ASSERT_TRUE(tool.starts_with("zebxml ")) << version.out;
    // Skips the seven characters of "zebxml ", so "zebxml 0.1" leaves "0.1".
    const std::string number = tool.substr(7);
    // The empty check comes first because `find_first_not_of` also returns npos for an empty
    // string, and it guards `number[0]`. "0.1" passes; ".1" and "0.1-dev" do not.
    EXPECT_TRUE(!number.empty() && number.find_first_not_of("0123456789.") == std::string::npos &&
                number[0] != '.')
        << number;
    // The space and parenthesis after the number keep a longer version, such as 0.10 against 0.1,
    // from matching as a prefix.
    EXPECT_TRUE(version.out.substr(lineEnd + 1).starts_with("library: ZEBXml " + number + " ("))
        << version.out;
    EXPECT_TRUE(version.out.ends_with(")\n")) << version.out;

    const Outcome overview = Run({"--help"});
    EXPECT_TRUE(Contains(overview.out, "-- ends them")) << overview.out;
    EXPECT_TRUE(Contains(overview.out, "--version")) << overview.out;
    // The list is written by hand, so a new command's help is checked only once its name is added
    // here.
    for (const char* command :
         {"check", "tree", "get", "set", "set-attr", "add", "delete", "put-data", "get-data", "demo"}) {
        SCOPED_TRACE(command);
        const Outcome help = Run({command, "--help"});
        EXPECT_EQ(help.exit, 0);
        EXPECT_TRUE(Contains(help.out, "-- ends them")) << help.out;
        EXPECT_TRUE(Contains(help.out, "--quiet")) << help.out;
    }
}

}  // namespace
