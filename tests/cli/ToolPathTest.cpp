// Paths with predicates: the tool chooses among the elements the library's search finds, as XPath
// would, for every command that takes a PATH; a bracket it does not read is a usage error naming it.
#include <string>
#include <vector>

#include "ToolRunner.h"

namespace {

using namespace zebtest;

// Two tracks with clips told apart by id; clip 5 has an empty gain and a name with an apostrophe.
const std::string kTracks =
    "<project>\n<tracks>\n"
    "<track name=\"V1\"><clip id=\"1\" name=\"Opening\"/><clip id=\"2\" name=\"Interview\" gain=\"-2\"/>"
    "<clip id=\"3\" name=\"Fireworks\">boom</clip></track>\n"
    "<track name=\"A1\"><clip id=\"4\" name=\"Theme\" gain=\"-3\"/><clip id=\"5\" name=\"it's\" gain=\"\"/>"
    "</track>\n</tracks>\n</project>\n";

// Changes the first occurrence only. A text that is not found fails the test instead of quietly
// giving the unchanged document as the expected one, which an edit that did nothing would then
// match.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

class ToolPath : public ToolFolder {
  protected:
    void SetUp() override {
        ToolFolder::SetUp();
        Write("p.xml", kTracks);
    }
};

// Each path is checked by the ids of the clips it finds, so a wrong choice shows at once which
// clips were taken.
TEST_F(ToolPath, PredicatesChooseAsXPathDoes) {
    struct Case {
        const char* path;  // below project/tracks
        const char* ids;   // the ids of the clips it finds, one a line; empty: it finds none
    };
    // Positions count within each parent, not over the whole result: clip[1] finds clips 1 and 4,
    // the first of each track, and clip[3] only clip 3, as the second track has two. In
    // track[2][1] the second bracket sees the single track left by the first, so it matches; in
    // track[1][2] there is no second one left.
    const Case cases[] = {
        {"track/clip", "1\n2\n3\n4\n5\n"},
        {"track/clip[1]", "1\n4\n"},
        {"track/clip[2]", "2\n5\n"},
        {"track/clip[3]", "3\n"},
        {"track/clip[4]", ""},
        {"track[2]/clip", "4\n5\n"},
        {"track[3]/clip", ""},
        {"track[2][1]/clip", "4\n5\n"},
        {"track[1][2]/clip", ""},
        {"track[@name=\"A1\"]/clip[1]", "4\n"},
        {"track[@name='V1']/clip[@gain]", "2\n"},
        {"track/clip[@gain]", "2\n4\n5\n"},
        {"track/clip[@gain=\"\"]", "5\n"},
        {"track/clip[@gain='-3']", "4\n"},
        {"track/clip[@name=\"it's\"]", "5\n"},
        {"track/clip[@name=\"a/b\"]", ""},
        {"track/clip[@colour]", ""},
        {"track/clip[ @name = \"Opening\" ]", "1\n"},
        {"track/clip[ 3 ]", "3\n"},
        // Stacked: each bracket chooses among what the ones before it left.
        {"track/clip[@gain][1]", "2\n4\n"},
        {"track/clip[@gain][2]", "5\n"},
        {"track/clip[2][@gain]", "2\n5\n"},
        {"track/clip[3][@gain]", ""},
        {"track/clip[@gain][@name=\"Theme\"]", "4\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string path = std::string("project/tracks/") + c.path;
        const Outcome byStep = Run({"get", "p.xml", path + "/@id"});
        // The same question in the other form: the attribute as an option, a leading slash on the
        // path, and -- to end the options. Both forms have to give the same output.
        const Outcome byOption = Run({"get", "--attr", "id", "--", "p.xml", "/" + path});
        EXPECT_EQ(byStep.out, c.ids);
        // An empty ids string starts with its terminating zero, so this expects exit 0 when
        // something is found and 1 when nothing is.
        EXPECT_EQ(byStep.exit, *c.ids != 0 ? 0 : 1) << byStep.err;
        EXPECT_EQ(byOption.out, byStep.out) << byOption.err;
    }
    // Texts and markup take the same choice.
    EXPECT_EQ(Run({"get", "p.xml", "project/tracks/track/clip[@name=\"Fireworks\"]"}).out, "boom\n");
    EXPECT_EQ(Run({"get", "p.xml", "project/tracks/track[2]/clip[1]", "--markup"}).out,
              "<clip id=\"4\" name=\"Theme\" gain=\"-3\"/>\n");
}

// Exit 2 separates a path that cannot be read from one that is read but finds nothing, which exits
// 1.
TEST_F(ToolPath, BracketsTheToolDoesNotReadAreRefusedByName) {
    struct Case {
        const char* step;     // the last step of project/tracks/track/...
        const char* message;  // a part of the message, naming the bracket at fault
    };
    // Some of these are valid XPath, such as last() or position()=2, and are still refused instead
    // of being ignored, since an edit that dropped a bracket would reach too many elements. The
    // last five are faults of the step around the bracket, so their messages describe the step.
    const Case cases[] = {
        {"clip[last()]", "[last()]"},
        {"clip[0]", "[0]: positions count from 1"},
        {"clip[-1]", "[-1]"},
        {"clip[1.5]", "[1.5]"},
        {"clip[99999999999]", "[99999999999]"},
        {"clip[]", "[]"},
        {"clip[@]", "[@]"},
        {"clip[@1a]", "[@1a]"},
        {"clip[@name=Theme]", "[@name=Theme]"},
        {"clip[@name=\"Theme']", "[@name=\"Theme']"},
        {"clip[@name!=\"Theme\"]", "[@name!=\"Theme\"]"},
        {"clip[@name=\"a\"\"b\"]", "[@name=\"a\"\"b\"]"},
        {"clip[position()=2]", "[position()=2]"},
        {"clip[text()=\"boom\"]", "[text()=\"boom\"]"},
        {"clip[@id=\"1\" or @id=\"2\"]", "[@id=\"1\" or @id=\"2\"]"},
        {"clip[2", "[2 in the step clip[2 is not closed"},
        {"clip[[2]]", "is not closed, or holds a '['"},
        {"clip[2]x", "the step clip[2]x goes on after a bracket: x"},
        {"clip]2", "a ']' without its '['"},
        {"[2]", "the step [2] has no element name"},
    };
    // The path is left out here and goes in after the second word. The other arguments are usable,
    // put-data even taking p.xml itself as its payload, so the path is the one thing to complain
    // about.
    const std::vector<std::vector<std::string>> commands = {
        {"get", "p.xml"},          {"set", "p.xml", "v"}, {"set-attr", "p.xml", "a", "v"},
        {"add", "p.xml", "<x/>"},  {"delete", "p.xml"},   {"put-data", "p.xml", "p.xml"},
        {"get-data", "p.xml", "o"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        const std::string path = std::string("project/tracks/track/") + c.step;
        for (const auto& command : commands) {
            SCOPED_TRACE(command[0]);
            std::vector<std::string> words = {command[0], command[1], path};
            // The words after the file follow the path: set, p.xml and v become set p.xml PATH v.
            words.insert(words.end(), command.begin() + 2, command.end());
            const auto before = Snapshot();
            const Outcome outcome = Run(words);
            EXPECT_EQ(outcome.exit, 2) << outcome.err;
            EXPECT_TRUE(OneMessageLine(outcome.err)) << outcome.err;
            EXPECT_TRUE(Contains(outcome.err, c.message)) << outcome.err;
            EXPECT_EQ(outcome.out, "");
            // This also shows that get-data did not create its output file o before it refused the
            // path.
            EXPECT_EQ(Snapshot(), before);
        }
    }
}

// The whole file is the oracle: only the chosen elements change, every other byte stays.
TEST_F(ToolPath, EditsChangeOnlyTheChosenElements) {
    // The member expected is the whole file after the edit, and out is the one line on standard
    // output, which gives the number of elements changed.
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::string expected;
        std::string out;
    };
    // These have to match kTracks character for character, because Replaced() looks them up there.
    const std::string clip2 = "<clip id=\"2\" name=\"Interview\" gain=\"-2\"/>";
    const std::string clip5 = "<clip id=\"5\" name=\"it's\" gain=\"\"/>";
    // Each expected file is derived from kTracks by replacing just the affected text. Deleting
    // clip[2] takes clips 2 and 5, one from each track, while clip[@gain][2] in the second track
    // picks from clips 4 and 5 and so takes only 5. Setting a text opens the self-closed clip 5
    // into a start and an end tag, and added markup is followed by CR LF, although the rest of the
    // file uses LF.
    const Case cases[] = {
        {"delete the second clip of each track",
         {"delete", "p.xml", "project/tracks/track/clip[2]"},
         Replaced(Replaced(kTracks, clip2, ""), clip5, ""),
         "deleted 2 elements; saved p.xml\n"},
        {"delete the clips with a gain after the first",
         {"delete", "p.xml", "project/tracks/track[2]/clip[@gain][2]"},
         Replaced(kTracks, clip5, ""),
         "deleted 1 element; saved p.xml\n"},
        {"set-attr on the clip named Theme",
         {"set-attr", "p.xml", "project/tracks/track/clip[@name=\"Theme\"]", "gain", "3"},
         Replaced(kTracks, "gain=\"-3\"", "gain=\"3\""),
         "set an attribute of 1 element; saved p.xml\n"},
        {"set an attribute through the path on the first track only",
         {"set", "p.xml", "project/tracks/track[1]/clip[@gain]/@gain", "0"},
         Replaced(kTracks, "gain=\"-2\"", "gain=\"0\""),
         "set 1 element; saved p.xml\n"},
        {"set the text of the third clip",
         {"set", "p.xml", "project/tracks/track/clip[3]", "bang"},
         Replaced(kTracks, ">boom<", ">bang<"),
         "set 1 element; saved p.xml\n"},
        {"set the text of a later clip with an empty gain",
         {"set", "p.xml", "project/tracks/track/clip[@gain=\"\"]", "x"},
         Replaced(kTracks, clip5, "<clip id=\"5\" name=\"it's\" gain=\"\">x</clip>"),
         "set 1 element; saved p.xml\n"},
        {"add before the second clip of the audio track",
         {"add", "--before", "p.xml", "project/tracks/track[@name=\"A1\"]/clip[2]", "<clip id=\"6\"/>"},
         Replaced(kTracks, clip5, "<clip id=\"6\"/>\r\n" + clip5),
         "added before 1 element; saved p.xml\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before has edited the file, and each expected text starts from the original.
        Write("p.xml", kTracks);
        const Outcome outcome = Run(c.words);
        EXPECT_EQ(outcome.exit, 0) << outcome.err;
        EXPECT_EQ(outcome.out, c.out);
        EXPECT_EQ(Read("p.xml"), c.expected);
    }
    // A path whose brackets choose nothing saves nothing.
    Write("p.xml", kTracks);
    // These paths are well formed, so the exit code is 1 and not 2. A position past the end, like
    // clip[9], does not make put-data create the missing element.
    for (const auto& words : std::vector<std::vector<std::string>>{
             {"delete", "p.xml", "project/tracks/track/clip[4]"},
             {"set-attr", "p.xml", "project/tracks/track/clip[@name=\"None\"]", "gain", "3"},
             {"put-data", "p.xml", "project/tracks/track/clip[9]", "p.xml"},
         }) {
        SCOPED_TRACE(words[2]);
        const Outcome outcome = Run(words);
        EXPECT_EQ(outcome.exit, 1) << outcome.err;
        EXPECT_TRUE(Contains(outcome.err, "finds nothing")) << outcome.err;
        EXPECT_EQ(Read("p.xml"), kTracks);
    }
}

TEST_F(ToolPath, PayloadsGoToTheChosenElement) {
    // The length is given because the payload holds a NUL, at which a plain literal would end: 2
    // control bytes, 7 letters, the NUL and 0xFF make 11.
    Write("in.bin", std::string("\x01\x02payload\x00\xFF", 11));
    const Outcome put = Run({"put-data", "p.xml", "project/tracks/track[@name=\"A1\"]/clip[2]", "in.bin"});
    // An assertion, because the checks that read the payload back mean nothing if it was never
    // stored.
    ASSERT_EQ(put.exit, 0) << put.err;
    // The first clip of that track and every other clip are as they were.
    const Outcome ids = Run({"get", "p.xml", "project/tracks/track/clip/@id"});
    EXPECT_EQ(ids.out, "1\n2\n3\n4\n5\n");
    EXPECT_EQ(Run({"get", "p.xml", "project/tracks/track[2]/clip[1]", "--markup"}).out,
              "<clip id=\"4\" name=\"Theme\" gain=\"-3\"/>\n");
    // The payload was stored by track name and clip position and is read by track position and
    // clip id, so two different paths have to lead to the same element, clip 5.
    const Outcome got = Run({"get-data", "p.xml", "project/tracks/track[2]/clip[@id=\"5\"]", "-"});
    EXPECT_EQ(got.exit, 0) << got.err;
    EXPECT_EQ(got.out, std::string("\x01\x02payload\x00\xFF", 11));
    // The parent the leading steps choose: the second track's first clip holds no payload.
    const Outcome empty = Run({"get-data", "p.xml", "project/tracks/track[2]/clip", "-"});
    EXPECT_EQ(empty.exit, 1);
    EXPECT_TRUE(Contains(empty.err, "holds no payload")) << empty.err;

    // In a blob file too.
    const Outcome blob =
        Run({"put-data", "p.xml", "project/tracks/track[1]/clip[@gain]", "in.bin", "--blob", "p.blob"});
    ASSERT_EQ(blob.exit, 0) << blob.err;
    // Clip 2 is the only clip of the first track with a gain, so the payload went there and its
    // text is now 0. The path also finds clip 5 in the second track, which still holds the payload
    // stored earlier, so only the first line is compared.
    EXPECT_EQ(Run({"get", "p.xml", "project/tracks/track/clip[2]"}).out.substr(0, 2), "0\n");
    const Outcome back =
        Run({"get-data", "p.xml", "project/tracks/track/clip[@id=\"2\"]", "-", "--blob", "p.blob"});
    // Reading takes the same --blob file as writing did; the document is found by id this time,
    // and all 11 bytes come back, the NUL included.
    EXPECT_EQ(back.out, std::string("\x01\x02payload\x00\xFF", 11)) << back.err;
}

}  // namespace
