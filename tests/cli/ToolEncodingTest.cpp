// No silent loss: an edit whose save would replace characters the file's encoding cannot hold saves
// nothing, names them with their line:column in the edited document, and exits 1; --allow-loss saves.
#include <string>
#include <vector>

#include "ToolRunner.h"

namespace {

using namespace zebtest;

const std::string kLatin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<p><t>caf\xE9</t></p>\n";
const std::string kWindows1252 =
    "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<p>\r\n<t>x</t>\r\n</p>\r\n";

class ToolEncoding : public ToolFolder {
  protected:
    void SetUp() override {
        ToolFolder::SetUp();
        Write("l1.xml", kLatin1);
        Write("w.xml", kWindows1252);
    }
};

TEST_F(ToolEncoding, LossyEditsSaveNothingAndNameTheCharacters) {
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::string message;  // a part of the one line on standard error
    };
    const Case cases[] = {
        {"Japanese and an emoji in ISO-8859-1",
         {"set", "l1.xml", "p/t", "\xE5\xA4\x8F\xE7\xA5\xAD\xE3\x82\x8A caf\xC3\xA9 \xF0\x9F\x8E\xAC"},
         "l1.xml: 4 characters ISO-8859-1 cannot hold: '\xE5\xA4\x8F' (U+590F) at 2:7, '\xE7\xA5\xAD' "
         "(U+796D) "
         "at 2:8, '\xE3\x82\x8A' (U+308A) at 2:9, '\xF0\x9F\x8E\xAC' (U+1F3AC) at 2:16; nothing saved"},
        {"an attribute, to another file",
         {"set-attr", "l1.xml", "p/t", "title", "\xE2\x82\xAC", "-o", "out.xml"},
         "out.xml: 1 character ISO-8859-1 cannot hold: '\xE2\x82\xAC' (U+20AC) at 2:14"},
        {"added markup", {"add", "l1.xml", "p/t", "<n>\xC5\x93</n>"}, "'\xC5\x93' (U+0153) at 2:18"},
        {"to standard output",
         {"set", "l1.xml", "p/t", "\xE2\x82\xAC", "-o", "-"},
         "standard output: 1 character"},
        // Columns count characters (the emoji is one, the euro sign is held), lines end at CR LF.
        {"windows-1252 across lines",
         {"set", "w.xml", "p/t", "\xE2\x82\xAC\xF0\x9F\x8E\xAC \xE5\xA4\x8F\n\xE2\x80\x8B!"},
         "w.xml: 3 characters windows-1252 cannot hold: '\xF0\x9F\x8E\xAC' (U+1F3AC) at 3:5, '\xE5\xA4\x8F' "
         "(U+590F) at 3:7, U+200B at 4:1; nothing saved (--allow-loss saves them replaced)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = Snapshot();
        const Outcome outcome = Run(c.words);
        EXPECT_EQ(outcome.exit, 1) << outcome.err;
        EXPECT_EQ(outcome.out, "");
        EXPECT_TRUE(OneMessageLine(outcome.err)) << outcome.err;
        EXPECT_TRUE(Contains(outcome.err, c.message)) << outcome.err;
        EXPECT_EQ(Snapshot(), before);  // byte-identical, and no file left beside them
    }
}

TEST_F(ToolEncoding, WhatTheEncodingHoldsIsSavedAndAllowLossSavesTheRest) {
    // Held: é in ISO-8859-1, the euro sign (0x80) in windows-1252.
    Outcome outcome = Run({"set", "l1.xml", "p/t", "\xC3\xA9t\xC3\xA9"});
    EXPECT_EQ(outcome.exit, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(Read("l1.xml"), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<p><t>\xE9t\xE9</t></p>\n");
    outcome = Run({"set", "w.xml", "p/t", "5 \xE2\x82\xAC"});
    EXPECT_EQ(outcome.exit, 0) << outcome.err;
    EXPECT_EQ(Read("w.xml"),
              "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<p>\r\n<t>5 \x80</t>\r\n</p>\r\n");

    // With --allow-loss the save goes ahead, replacing, and standard error still names what was lost.
    for (const char* file : {"l1.xml", "w.xml"}) {
        SCOPED_TRACE(file);
        outcome = Run({"set", file, "p/t", "\xE5\xA4\x8F!", "--allow-loss"});
        EXPECT_EQ(outcome.exit, 0) << outcome.err;
        EXPECT_EQ(outcome.out, std::string("set 1 element; saved ") + file + "\n");
        EXPECT_TRUE(Contains(outcome.err, "saved with 1 character")) << outcome.err;
        EXPECT_TRUE(Contains(outcome.err, "'\xE5\xA4\x8F' (U+590F)")) << outcome.err;
        const std::string saved = Read(file);
        EXPECT_FALSE(Contains(saved, "\xE5\xA4\x8F"));
        EXPECT_TRUE(Contains(saved, "<t>?!</t>") || Contains(saved, "<t>\x1A!</t>")) << saved;
        EXPECT_EQ(Run({"check", file}).exit, 0);
    }
    // A UTF-8 file holds everything: no loss, nothing said.
    Write("u.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<p><t/></p>\n");
    outcome = Run({"set", "u.xml", "p/t", "\xE5\xA4\x8F \xF0\x9F\x8E\xAC"});
    EXPECT_EQ(outcome.exit, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(Run({"get", "u.xml", "p/t"}).out, "\xE5\xA4\x8F \xF0\x9F\x8E\xAC\n");
}

}  // namespace
