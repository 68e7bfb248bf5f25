// Output for scripts and people: get --json and -0, tree --json, read back by a small JSON parser here;
// tree's bounded depth and indentation; progress only on a terminal.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ToolRunner.h"

namespace {

using namespace zebtest;

// A JSON value as RFC 8259 reads it; strings come back as UTF-8.
struct Json {
    // Null is the starting kind, and Value() relies on it: for the word null it returns without
    // setting anything.
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    double number = 0;
    bool boolean = false;
    std::string text;
    std::vector<Json> items;
    // A vector of pairs keeps the order of the text and any repeated name, so members.size()
    // counts what was written.
    std::vector<std::pair<std::string, Json>> members;

    // Finds the first member of that name, or null when there is none. The pointer goes into
    // members, so it lasts only as long as this value does.
    const Json* Member(const std::string& name) const {
        for (const auto& [key, value] : members)
            if (key == name) return &value;
        return nullptr;
    }
};

// A recursive descent reader around one cursor, at_, which each method leaves just past what it
// has read. A false result ends the whole reading, so nobody restores the cursor then; only
// Literal() promises to leave it in place on a mismatch, because Value() tries several words in
// turn.
class JsonReader {
  public:
    // Keeps a reference, so the text must outlive the reader. Calling Document() on a reader of a
    // temporary string within one expression is fine: the temporary lives to the end of that
    // expression, and the Json returned owns its strings.
    explicit JsonReader(const std::string& text) : text_(text) {}
    // The one value the text holds, with white space around it only; nullopt when it is not JSON.
    std::optional<Json> Document() {
        Json value;
        if (!Value(value)) return std::nullopt;
        Space();
        // Without this check, a valid value followed by more output, such as a second array, would
        // pass as one document.
        if (at_ != text_.size()) return std::nullopt;
        return value;
    }

  private:
    void Space() {
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t'))
            ++at_;
    }
    // compare() clips its range at the end of the text, so a word cut short there is a mismatch,
    // not a read past the end. The cursor moves only on a match.
    bool Literal(const char* word) {
        const std::string w = word;
        if (text_.compare(at_, w.size(), w) != 0) return false;
        at_ += w.size();
        return true;
    }
    // Chooses by the first character after white space and fills the value in place. White space
    // after the value is left to the caller, which has to look for a comma, a bracket or the end
    // anyway.
    bool Value(Json& value) {
        Space();
        if (at_ >= text_.size()) return false;
        const char c = text_[at_];
        if (c == '"') {
            value.kind = Json::String;
            return StringValue(value.text);
        }
        if (c == '[') {
            value.kind = Json::Array;
            ++at_;
            Space();
            // The empty array is settled here because the loop below demands a value before each
            // comma or bracket. That is also how [1,] is refused: after the comma, Value() meets
            // the bracket and finds nothing to read.
            if (at_ < text_.size() && text_[at_] == ']') return ++at_, true;
            for (;;) {
                // The reference to the new item stays good during the nested call, which grows
                // only that item's own vectors, never this one.
                if (!Value(value.items.emplace_back())) return false;
                Space();
                if (at_ >= text_.size()) return false;
                // One character is consumed and then tested twice: as the closing bracket here,
                // and as the comma on the next line through at_ - 1.
                if (text_[at_++] == ']') return true;
                if (text_[at_ - 1] != ',') return false;
            }
        }
        if (c == '{') {
            value.kind = Json::Object;
            ++at_;
            Space();
            if (at_ < text_.size() && text_[at_] == '}') return ++at_, true;
            for (;;) {
                Space();
                auto& member = value.members.emplace_back();
                // The quote is checked first because StringValue() skips one character without
                // looking at it; a bare name such as {a:1} is refused here.
                if (at_ >= text_.size() || text_[at_] != '"' || !StringValue(member.first)) return false;
                Space();
                if (at_ >= text_.size() || text_[at_++] != ':' || !Value(member.second)) return false;
                Space();
                if (at_ >= text_.size()) return false;
                if (text_[at_++] == '}') return true;
                if (text_[at_ - 1] != ',') return false;
            }
        }
        if (Literal("true") || Literal("false")) {
            value.kind = Json::Bool;
            // The cursor is already past the word, so its last two letters tell which one matched:
            // "ue" for true, "se" for false.
            value.boolean = text_[at_ - 1] == 'e' && text_[at_ - 2] == 'u';
            return true;
        }
        if (Literal("null")) return true;
        // Whatever is left has to be a number. The run of number characters is collected first and
        // converted as a whole; an empty run, as at a comma or a closing bracket, means that there
        // is no value here.
        const size_t start = at_;
        if (at_ < text_.size() && text_[at_] == '-') ++at_;
        while (at_ < text_.size() && ((text_[at_] >= '0' && text_[at_] <= '9') || text_[at_] == '.' ||
                                      text_[at_] == 'e' || text_[at_] == 'E' || text_[at_] == '+'))
            ++at_;
        if (at_ == start) return false;
        value.kind = Json::Number;
        value.number = std::stod(text_.substr(start, at_ - start));
        return true;
    }
    // Reads exactly four hex digits, each shifting the earlier ones up by four bits: 00e9 gives 0,
    // 0, 0xE, then 0xE9. The length is checked once up front, so the loop needs no check of its
    // own.
    bool Hex4(uint32_t& unit) {
        if (at_ + 4 > text_.size()) return false;
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = text_[at_++];
            unit <<= 4;
            if (h >= '0' && h <= '9')
                unit |= h - '0';
            else if (h >= 'a' && h <= 'f')
                unit |= h - 'a' + 10;
            else if (h >= 'A' && h <= 'F')
                unit |= h - 'A' + 10;
            else
                return false;
        }
        return true;
    }
    // Appends a code point as one to four bytes, six bits in each byte after the first. U+20AC
    // takes the three-byte branch: 0xE0 | 2, 0x80 | 0x02 and 0x80 | 0x2C, which is E2 82 AC.
    static void Utf8(std::string& out, uint32_t c) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    // The cursor must stand on the opening quote. Decoded characters are appended to out, and a
    // text that ends before the closing quote is a failure.
    bool StringValue(std::string& out) {
        ++at_;  // the opening quote
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') return true;
            // The cast matters where char is signed: the bytes of non-ASCII UTF-8 would be
            // negative there and be refused as controls.
            if (static_cast<unsigned char>(c) < 0x20) return false;  // controls must be escaped
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (at_ >= text_.size()) return false;
            const char e = text_[at_++];
            // Two parallel strings: a letter's position in the first is the position of its
            // meaning in the second. The n in \n is at index 5 of plain, and index 5 of meant is
            // the line feed.
            const std::string plain = "\"\\/bfnrt", meant = "\"\\/\b\f\n\r\t";
            if (const size_t k = plain.find(e); k != std::string::npos) {
                out.push_back(meant[k]);
                continue;
            }
            uint32_t unit = 0;
            if (e != 'u' || !Hex4(unit)) return false;
            // Characters above U+FFFF are escaped as two UTF-16 units, and a high one must be
            // followed at once by an escaped low one. For D83C DFAC this gives 0x10000 + (0x3C <<
            // 10) + 0x3AC = 0x1F3AC, the emoji in kValues.
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                uint32_t low = 0;
                if (!Literal("\\u") || !Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            }
            Utf8(out, unit);
        }
        return false;
    }

    const std::string& text_;
    size_t at_ = 0;
};

// Texts a script must get back exactly: line breaks, quotes, backslashes, controls, non-ASCII.
const std::string kValues =
    "<r>"
    "<v>line1\nline2</v>"
    "<v a=\"q&quot;&apos;\">say \"hi\" \\ back\\\\slash</v>"
    "<v>\x01\x1F\x7F tab\there&#13;</v>"
    "<v>caf\xC3\xA9 \xE5\xA4\x8F \xF0\x9F\x8E\xAC</v>"
    "<v/>"
    "<v>&lt;&amp;&gt;</v>"
    "</r>\n";
// What the v elements of kValues hold, in the same order, with entities resolved. The third ends
// in a carriage return because the file writes it as a character reference, and the fifth is empty
// but still counts as a value.
const std::vector<std::string> kTexts = {"line1\nline2",
                                         "say \"hi\" \\ back\\\\slash",
                                         "\x01\x1F\x7F tab\there\r",
                                         "caf\xC3\xA9 \xE5\xA4\x8F \xF0\x9F\x8E\xAC",
                                         "",
                                         "<&>"};

class ToolOutput : public ToolFolder {
  protected:
    void SetUp() override {
        ToolFolder::SetUp();
        Write("v.xml", kValues);
    }
};

// A wrong kind is recorded as a failure but does not stop the loop, so the list keeps its length
// and the caller's comparison still shows the rest.
std::vector<std::string> Strings(const Json& array) {
    std::vector<std::string> strings;
    for (const Json& item : array.items) {
        EXPECT_EQ(item.kind, Json::String);
        strings.push_back(item.text);
    }
    return strings;
}

TEST_F(ToolOutput, GetJsonIsOneArrayOfTheValues) {
    const Outcome texts = Run({"get", "v.xml", "r/v", "--json"});
    EXPECT_EQ(texts.exit, 0) << texts.err;
    // The output is parsed, not compared as text, so the test accepts any valid choice of escapes
    // as long as the values come back exact.
    const auto parsed = JsonReader(texts.out).Document();
    ASSERT_TRUE(parsed) << texts.out;
    ASSERT_EQ(parsed->kind, Json::Array);
    EXPECT_EQ(Strings(*parsed), kTexts);

    const Outcome attribute = Run({"get", "v.xml", "r/v/@a", "--json"});
    const auto attributes = JsonReader(attribute.out).Document();
    ASSERT_TRUE(attributes) << attribute.out;
    // Only the second v has the attribute, and the five without it add neither an empty string nor
    // a null to the array.
    EXPECT_EQ(Strings(*attributes), std::vector<std::string>{"q\"'"});

    const Outcome markup = Run({"get", "v.xml", "r/v[6]", "--markup", "--json"});
    // Markup comes out as the file writes it, with its entities unresolved, unlike the texts
    // above.
    EXPECT_EQ(markup.out, "[\"<v>&lt;&amp;&gt;</v>\"]\n");
    // Nothing found: still one array, and exit 1.
    const Outcome none = Run({"get", "v.xml", "r/none", "--json"});
    EXPECT_EQ(none.exit, 1);
    EXPECT_EQ(none.out, "[]\n");
}

TEST_F(ToolOutput, GetWithNulSeparatesValuesByNul) {
    const Outcome outcome = Run({"get", "-0", "v.xml", "r/v"});
    EXPECT_EQ(outcome.exit, 0) << outcome.err;
    std::string expected;
    // Each value is followed by a NUL, the last one too, so the empty fifth value shows as two
    // NULs in a row. The NUL is built with a length because appending the literal "\0" would add
    // nothing.
    for (const std::string& text : kTexts)
        expected += text + std::string(1, '\0');
    EXPECT_EQ(outcome.out, expected);
    // The two formats exclude each other, which counts as a usage error: exit 2, not 1.
    EXPECT_EQ(Run({"get", "v.xml", "r/v", "-0", "--json"}).exit, 2);
}

TEST_F(ToolOutput, TreeJsonIsOneArrayOfElementObjects) {
    const Outcome outcome = Run({"tree", "--json", "v.xml"});
    EXPECT_EQ(outcome.exit, 0) << outcome.err;
    const auto parsed = JsonReader(outcome.out).Document();
    ASSERT_TRUE(parsed) << outcome.out;
    ASSERT_EQ(parsed->kind, Json::Array);
    // The array is flat: the root and its six children stand side by side in document order, and
    // nesting shows only in the depth member.
    ASSERT_EQ(parsed->items.size(), 7u);
    const Json& root = parsed->items[0];
    ASSERT_EQ(root.kind, Json::Object);
    EXPECT_EQ(root.Member("name")->text, "r");
    EXPECT_EQ(root.Member("depth")->number, 1);
    EXPECT_EQ(root.Member("children")->number, 6);
    // An element's text here is its own: the root has none, although its children do.
    EXPECT_EQ(root.Member("text")->text, "");
    for (size_t i = 1; i < parsed->items.size(); ++i) {
        SCOPED_TRACE(i);
        const Json& element = parsed->items[i];
        EXPECT_EQ(element.Member("name")->text, "v");
        EXPECT_EQ(element.Member("depth")->number, 2);
        EXPECT_EQ(element.Member("children")->number, 0);
        // The root takes index 0, so child i goes with kTexts[i - 1].
        EXPECT_EQ(element.Member("text")->text, kTexts[i - 1]);
        // The attributes object is there even when it is empty; only the element at index 2, the
        // second v, has one member in it.
        ASSERT_EQ(element.Member("attributes")->kind, Json::Object);
        EXPECT_EQ(element.Member("attributes")->members.size(), i == 2 ? 1u : 0u);
    }
    EXPECT_EQ(parsed->items[2].Member("attributes")->Member("a")->text, "q\"'");
    // The depth limit holds for JSON too.
    const auto rootOnly = JsonReader(Run({"tree", "--json", "--depth", "1", "v.xml"}).out).Document();
    ASSERT_TRUE(rootOnly);
    EXPECT_EQ(rootOnly->items.size(), 1u);
}

// --quiet is accepted by every command and changes nothing on a stream that is not a terminal, where no
// progress is shown even when it is asked for at once.
TEST_F(ToolOutput, QuietIsAcceptedEverywhereAndStreamsSeeNoProgress) {
    Write("in.bin", "bytes");
    // The order matters for one pair: get-data reads back the payload that put-data has just
    // written to o.xml. The edits all save to o.xml, so v.xml stays the same for each command and
    // for both of its runs.
    const std::vector<std::vector<std::string>> commands = {
        {"check", "--engine", "v.xml"},  // its control characters are not XML 1.0
        {"tree", "v.xml"},
        {"get", "v.xml", "r/v[4]"},
        {"set", "v.xml", "r/v[5]", "x", "-o", "o.xml"},
        {"set-attr", "v.xml", "r/v[5]", "a", "x", "-o", "o.xml"},
        {"add", "v.xml", "r/v[5]", "<w/>", "-o", "o.xml"},
        {"delete", "v.xml", "r/v[5]", "-o", "o.xml"},
        {"put-data", "v.xml", "r/v[5]", "in.bin", "-o", "o.xml"},
        {"get-data", "o.xml", "r/v[5]", "-"},
        {"demo", "demo"},
    };
    for (const auto& words : commands) {
        SCOPED_TRACE(words[0]);
        std::vector<std::string> quiet = words;
        quiet.push_back("--quiet");
        const Outcome plain = Run(words, "", "ZEBXML_PROGRESS_DELAY_MS=0 ");
        const Outcome quieted = Run(quiet, "", "ZEBXML_PROGRESS_DELAY_MS=0 ");
        EXPECT_EQ(plain.exit, 0) << plain.err;
        EXPECT_EQ(plain.err, "");
        EXPECT_EQ(quieted.exit, 0) << quieted.err;
        EXPECT_EQ(quieted.err, "");
        if (words[0] != "demo") {
            EXPECT_EQ(quieted.out, plain.out);
        }
    }
}

// On a terminal (a pseudo-terminal from script(1)) the progress line is drawn with '\r' and cleared;
// --quiet silences it.
TEST_F(ToolOutput, ProgressIsDrawnOnATerminalUnlessQuiet) {
    if (RunShell("command -v script >/dev/null && script -qc 'echo ready' /dev/null").out.find("ready") ==
        std::string::npos)
        GTEST_SKIP() << "no script(1) or no pseudo-terminal here";
    // Two shells read this command. Quote() keeps it one word for the outer one, and the shell
    // that script starts then expands $ZEBXML and applies the delay setting. The typescript goes
    // to /dev/null, so the result is what appeared on the terminal.
    const auto onTerminal = [&](const std::string& words) {
        return RunShell("script -qc " + Quote("ZEBXML_PROGRESS_DELAY_MS=0 \"$ZEBXML\" " + words) +
                        " /dev/null")
            .out;
    };
    const std::string shown = onTerminal("set v.xml r/v[5] x -o o.xml");
    // The escape at the end erases to the end of the line, so a shorter line drawn over a longer
    // one leaves no remains.
    EXPECT_TRUE(Contains(shown, "\rzebxml: load v.xml, 0.0 MB, 0 s\033[K")) << shown;
    EXPECT_TRUE(Contains(shown, "\rzebxml: set: ")) << shown;
    EXPECT_TRUE(Contains(shown, "\rzebxml: save o.xml")) << shown;
    EXPECT_TRUE(Contains(shown, "\r\033[Kset 1 element; saved o.xml")) << shown;  // cleared before the answer
    const std::string quiet = onTerminal("set v.xml r/v[5] x -o o.xml --quiet");
    EXPECT_FALSE(Contains(quiet, "\r\033[K")) << quiet;
    EXPECT_TRUE(Contains(quiet, "set 1 element; saved o.xml")) << quiet;
    // Answers on the terminal show their own progress: the line stops before the first.
    const std::string tree = onTerminal("tree v.xml");
    // The answer's first line is the root's name alone. It ends in CR LF because the terminal
    // turns each line feed into that pair, and the erase before it shows that the progress line
    // was cleared first.
    const size_t answer = tree.find("\r\033[Kr\r\n");
    ASSERT_NE(answer, std::string::npos) << tree;
    EXPECT_EQ(tree.find("\rzebxml", answer), std::string::npos) << tree;
}

// Depth 2 gives two start tags, two end tags and a final line feed, with no text between them.
std::string Nested(size_t depth) {
    std::string text;
    for (size_t i = 0; i < depth; ++i)
        text += "<a>";
    for (size_t i = 0; i < depth; ++i)
        text += "</a>";
    return text + "\n";
}

// Only lines closed by a line feed count; a rest without one is dropped, so output that lacks its
// last line feed comes up a line short.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// A document nested a million deep gives eight lines by default, and every depth's line stays short.
TEST_F(ToolOutput, TreeOutputIsBounded) {
    Write("deep.xml", Nested(1000000));
    const Outcome outline = Run({"tree", "deep.xml"});
    EXPECT_EQ(outline.exit, 0) << outline.err;
    const std::vector<std::string> lines = Lines(outline.out);
    ASSERT_EQ(lines.size(), 8u) << outline.out;
    EXPECT_EQ(lines[0], "a");
    // Indentation is two spaces for each level above: 2 * (8 - 1) = 14 at depth 8. The child count
    // appears where the limit hides the children, which is why the first line is a bare name.
    EXPECT_EQ(lines[7], std::string(14, ' ') + "a  (1 child)");
    EXPECT_EQ(outline.err,
              "zebxml: elements below depth 8 are not shown; --depth N or --depth all shows them\n");

    Write("sixty.xml", Nested(60));
    const Outcome all = Run({"tree", "sixty.xml", "--depth", "all"});
    EXPECT_EQ(all.exit, 0) << all.err;
    EXPECT_EQ(all.err, "");
    const std::vector<std::string> deep = Lines(all.out);
    ASSERT_EQ(deep.size(), 60u);
    // Indentation stops growing at depth 40, with 2 * 39 = 78 spaces. Index 39 is depth 40; from
    // depth 41 on, the number in brackets gives the depth that the indentation no longer shows.
    EXPECT_EQ(deep[39], std::string(78, ' ') + "a");
    EXPECT_EQ(deep[40], std::string(78, ' ') + "[41] a");
    EXPECT_EQ(deep[59], std::string(78, ' ') + "[60] a");
    const Outcome fortyTwo = Run({"tree", "sixty.xml", "--depth", "42"});
    EXPECT_EQ(Lines(fortyTwo.out).back(), std::string(78, ' ') + "[42] a  (1 child)");
    EXPECT_EQ(fortyTwo.err, "");  // a depth asked for is no surprise
    // Zero, a negative number, a misspelt all, trailing letters and an empty word: each is a usage
    // error.
    for (const char* bad : {"0", "-1", "al", "8x", ""}) {
        SCOPED_TRACE(bad);
        const Outcome outcome = Run({"tree", "sixty.xml", "--depth", bad});
        EXPECT_EQ(outcome.exit, 2);
        EXPECT_TRUE(OneMessageLine(outcome.err)) << outcome.err;
    }
}

// The library answers a load that ran out of memory with the empty document and no reason; the tool
// says so instead of calling the document not well formed. The memory is bounded with ulimit -v, which
// builds with a sanitizer do not run under: those skip.
TEST_F(ToolOutput, ALoadOutOfMemorySaysSo) {
    // The least address space the tool starts in, to a megabyte: what the load may use is counted from
    // there.
    const auto starts = [this](int limit) {
        // Asking for the version loads no document, so success here means only that the program
        // itself fits under the limit.
        return RunShell("ulimit -v " + std::to_string(limit) + " && \"$ZEBXML\" --version").exit == 0;
    };
    int low = 20000, high = 200000;  // KiB: too little, enough
    if (!starts(high)) GTEST_SKIP() << "the tool does not start under ulimit -v here";
    // A binary search in which high is always a limit the tool has started under. The gap of
    // 180000 halves to about 703 in eight steps, which ends the loop.
    while (high - low > 1000) {
        const int middle = (low + high) / 2;
        (starts(middle) ? high : low) = middle;
    }
    // The upper bound is taken because it is the side known to work.
    const int base = high;
    std::string many = "<r>\n";
    for (int i = 0; i < 600000; ++i)
        many += "<c id=\"" + std::to_string(i) + "\">text</c>\n";
    Write("many.xml", many + "</r>\n");  // about 14 MB: 28 MB of UTF-16 and 19 MB of element records
    // Too little for the text, then enough for the text but not for the records.
    for (const int more : {20000, 45000}) {
        // 20000 KiB is less than the 28 MB of text. 45000 KiB, about 46 MB, holds the text but not
        // the 47 MB of text and records together. A change to the record count or to the size of a
        // record moves these limits.
        SCOPED_TRACE(more);
        const Outcome outcome =
            RunShell("ulimit -v " + std::to_string(base + more) + " && \"$ZEBXML\" tree many.xml --depth 1");
        EXPECT_EQ(outcome.exit, 1);
        EXPECT_EQ(outcome.out, "");
        EXPECT_TRUE(OneMessageLine(outcome.err)) << outcome.err;
        EXPECT_TRUE(Contains(outcome.err, "many.xml: out of memory while loading it")) << outcome.err;
    }
    // The same file loads without a limit, so the failures above come from the memory and not from
    // the document.
    EXPECT_EQ(Run({"tree", "many.xml", "--depth", "1"}).out, "r  (600000 children)\n");
}

}  // namespace
