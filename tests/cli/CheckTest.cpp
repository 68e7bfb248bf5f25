// zebxml check run as a user runs it: its two answers, the engine's (read without repair) and XML
// 1.0's (libxml2 on the same bytes), each problem as FILE:LINE:COLUMN, and the exit code that needs
// both. libxml2, called here on the bytes of each case, is the oracle of the XML 1.0 answer.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "ToolRunner.h"

namespace {

using zebtest::Outcome;
using zebtest::ReadBytes;

// UTF-8 text as UTF-16LE after the mark FF FE.
std::string Utf16LeWithMark(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// What libxml2 itself says of the bytes, parsed as the tool promises to (no network, no DTD loading, no
// entity substitution, no limits of its own): the verdict, and the first fatal error as the line the tool
// is to print for `shown`.
struct Libxml2Verdict {
    bool wellFormed = false;
    std::string firstError;
};

void KeepFirstFatal(void* context, xmlErrorPtr error) {
    auto* first = static_cast<std::string*>(context);
    if (!first->empty() || error->level != XML_ERR_FATAL) return;
    std::string message = error->message;
    for (char& c : message)
        if (c == '\n' || c == '\r') c = ' ';
    while (!message.empty() && message.back() == ' ')
        message.pop_back();
    *first = std::to_string(error->line) + ":" + std::to_string(error->int2) + ": " + message;
}

Libxml2Verdict AskLibxml2(const std::string& bytes, const std::string& shown) {
    std::string first;
    xmlSetStructuredErrorFunc(&first, KeepFirstFatal);
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    xmlDocPtr document = xmlCtxtReadMemory(context, bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                           nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
    Libxml2Verdict verdict;
    verdict.wellFormed = context->wellFormed != 0;
    if (!first.empty()) verdict.firstError = shown + ":" + first;
    xmlFreeDoc(document);
    xmlFreeParserCtxt(context);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    return verdict;
}

// A folder of its own for each test, and the tool run inside it.
class Check : public zebtest::ToolFolder {};

// Malformed one-liners as a user meets them. The engine reads most of them without repair: its verdict
// is no XML 1.0 verdict, and check must not pass them off as one.
struct MalformedCase {
    const char* name;
    std::string bytes;
    bool engineReadsWithoutRepair;
    size_t engineColumn;  // where the engine's problem lies when it repairs
};

const MalformedCase kMalformed[] = {
    {"attribute twice", "<a x=\"1\" x=\"2\"/>", true, 0},
    {"attribute without a value", "<a x/>", true, 0},
    {"undefined entity", "<a>&nosuch;</a>", true, 0},
    {"bare ampersand", "<a>x & y</a>", true, 0},
    {"text after the root", "<a/>junk", true, 0},
    {"two XML declarations", "<?xml version=\"1.0\"?><?xml version=\"1.0\"?><a/>", true, 0},
    {"double hyphen in a comment", "<a><!-- x -- y --></a>", true, 0},
    {"less-than in an attribute value", "<a x=\"<\"/>", true, 0},
    {"reference to U+0000", "<a>&#0;</a>", true, 0},
    {"text before the root", "text<a/>", true, 0},
    {"entity without its semicolon", "<a>&amp</a>", true, 0},
    {"element left open", "<a><b></b>", false, 1},
    {"mismatched end tag", "<a><b></a>", false, 4},
    {"lone end tag", "<a></b></a>", false, 4},
    {"name starting with a digit", "<1a/>", false, 1},
    {"two root elements", "<a/><b/>", false, 5},
};

// The column of a problem line "PREFIXCOLUMN: message" (PREFIX being "FILE:LINE:"), or 0 when the line
// is not one.
size_t ProblemColumn(const std::string& line, const std::string& prefix) {
    if (line.rfind(prefix, 0) != 0) return 0;
    size_t at = prefix.size();
    size_t column = 0;
    for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at)
        column = column * 10 + static_cast<size_t>(line[at] - '0');
    const bool message = at > prefix.size() && line.compare(at, 2, ": ") == 0 && line.size() > at + 2;
    return message ? column : 0;
}

TEST_F(Check, MalformedOneLinersGetBothAnswers) {
    size_t readWithoutRepair = 0;
    for (const MalformedCase& c : kMalformed) {
        SCOPED_TRACE(c.name);
        Write("case.xml", c.bytes);
        const Libxml2Verdict xml10 = AskLibxml2(c.bytes, "case.xml");
        ASSERT_FALSE(xml10.wellFormed) << "libxml2 takes it: no malformed case";
        ASSERT_FALSE(xml10.firstError.empty());
        readWithoutRepair += c.engineReadsWithoutRepair;

        const Outcome both = Run({"check", "case.xml"});
        EXPECT_EQ(both.exit, 1);
        EXPECT_EQ(both.err, "");
        const std::vector<std::string> lines = Lines(both.out);
        ASSERT_EQ(lines.size(), c.engineReadsWithoutRepair ? 4u : 5u) << both.out;
        EXPECT_EQ(lines[0].rfind("case.xml: UTF-8, no byte-order mark; UTF-8 length ", 0), 0u) << lines[0];
        size_t next = 1;
        if (c.engineReadsWithoutRepair) {
            EXPECT_EQ(lines[next++], "case.xml: engine: read without repair");
        } else {
            EXPECT_EQ(lines[next++], "case.xml: engine: repaired");
            EXPECT_EQ(ProblemColumn(lines[next], "case.xml:1:"), c.engineColumn) << lines[next];
            ++next;
        }
        EXPECT_EQ(lines[next++], "case.xml: XML 1.0: not well formed");
        EXPECT_EQ(lines[next], xml10.firstError);

        // --engine asks the engine alone: its answer decides the exit code.
        const Outcome engine = Run({"check", "--engine", "case.xml"});
        EXPECT_EQ(engine.exit, c.engineReadsWithoutRepair ? 0 : 1);
        EXPECT_EQ(engine.out, both.out.substr(0, both.out.find("case.xml: XML 1.0")));
    }
    EXPECT_EQ(readWithoutRepair, 11u);
}

// Lines end at LF, CR or CR LF, as XML's line ends do, and columns count characters, not bytes or
// UTF-16 units; where libxml2 counts lines the same way, its problem is on the engine's line.
TEST_F(Check, ProblemsOnLaterLinesNameTheirLineAndColumn) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string engineProblem;
        int xml10Line;  // 0: libxml2 counts lines otherwise
    };
    const Case cases[] = {
        {"line feeds", "<a>\n  <b>\n  </c>\n</a>\n", "m.xml:3:3: lone end tag 'c' at offset 12", 3},
        {"CR LF and characters beyond ASCII", "<a>\r\n<b>\xC3\xA9\xF0\x9D\x84\x9E</c>\r\n</a>\r\n",
         "m.xml:2:6: lone end tag 'c' at offset 11", 2},
        // libxml2 2.9 ends its lines at LF only.
        {"lone CRs", "<a>\r\r</b></a>", "m.xml:3:1: lone end tag 'b' at offset 5", 0},
        {"a second root two lines down, after a comment that shows it", "<!-- <b/> -->\n<a/>\n\n  <b/>\n",
         "m.xml:4:3: root element has sibling", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("m.xml", c.bytes);
        const Libxml2Verdict xml10 = AskLibxml2(c.bytes, "m.xml");
        if (c.xml10Line != 0) {
            EXPECT_EQ(xml10.firstError.rfind("m.xml:" + std::to_string(c.xml10Line) + ":", 0), 0u)
                << xml10.firstError;
        }
        const Outcome outcome = Run({"check", "m.xml"});
        EXPECT_EQ(outcome.exit, 1);
        const std::vector<std::string> lines = Lines(outcome.out);
        ASSERT_EQ(lines.size(), 5u) << outcome.out;
        EXPECT_EQ(lines[1], "m.xml: engine: repaired");
        EXPECT_EQ(lines[2], c.engineProblem);
        EXPECT_EQ(lines[3], "m.xml: XML 1.0: not well formed");
        EXPECT_EQ(lines[4], xml10.firstError);
    }
}

// A marked UTF-16 file: the engine's offsets count UTF-16 units of the loaded text, the columns
// characters; libxml2 reads the same UTF-16 bytes, from the file and from standard input alike.
TEST_F(Check, Utf16FileNamesLinesAndColumnsInCharacters) {
    const std::string bytes = Utf16LeWithMark(
        u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<a>\n <b>\u00E9\U0001D11E&nosuch;</b></c>\n</a>\n");
    Write("w.xml", bytes);
    const Libxml2Verdict xml10File = AskLibxml2(bytes, "w.xml");
    const Libxml2Verdict xml10Input = AskLibxml2(bytes, "standard input");
    ASSERT_EQ(xml10File.firstError.rfind("w.xml:3:", 0), 0u) << xml10File.firstError;
    EXPECT_NE(xml10File.firstError.find("nosuch"), std::string::npos) << xml10File.firstError;

    const Outcome file = Run({"check", "w.xml"});
    EXPECT_EQ(file.exit, 1);
    EXPECT_EQ(file.out,
              "w.xml: UTF-16LE with byte-order mark; BOM + UTF-16LE length 73\n"
              "w.xml: engine: repaired\n"
              "w.xml:3:19: lone end tag 'c' at offset 63\n"
              "w.xml: XML 1.0: not well formed\n" +
                  xml10File.firstError + "\n");
    const Outcome input = Run({"check", "-"}, bytes);
    EXPECT_EQ(input.exit, 1);
    EXPECT_EQ(input.out,
              "standard input: UTF-16LE with byte-order mark; BOM + UTF-16LE length 73\n"
              "standard input: engine: repaired\n"
              "standard input:3:19: lone end tag 'c' at offset 63\n"
              "standard input: XML 1.0: not well formed\n" +
                  xml10Input.firstError + "\n");
}

// Standard input reaches libxml2 too: an attribute given twice is read without repair by the engine and
// refused by XML 1.0 only.
TEST_F(Check, StandardInputGetsTheXml10Answer) {
    const std::string bytes = "<a x=\"1\"\n   x=\"2\"/>\n";
    const Libxml2Verdict xml10 = AskLibxml2(bytes, "standard input");
    const Outcome both = Run({"check", "-"}, bytes);
    EXPECT_EQ(both.exit, 1);
    EXPECT_EQ(both.out,
              "standard input: UTF-8, no byte-order mark; UTF-8 length 20 to UTF-16 length 20\n"
              "standard input: engine: read without repair\n"
              "standard input: XML 1.0: not well formed\n" +
                  xml10.firstError + "\n");
    EXPECT_EQ(xml10.firstError.rfind("standard input:2:", 0), 0u) << xml10.firstError;
    const Outcome engine = Run({"check", "--engine", "-"}, bytes);
    EXPECT_EQ(engine.exit, 0);
    EXPECT_EQ(engine.out,
              "standard input: UTF-8, no byte-order mark; UTF-8 length 20 to UTF-16 length 20\n"
              "standard input: engine: read without repair\n");
}

// Well-formed files get two yeses and exit 0, also where the document names other files: libxml2 reads
// none of them. Each named file is malformed, so a parse that read one would answer no.
TEST_F(Check, WellFormedFilesPassAndOtherFilesStayUnread) {
    Write("bad.dtd", "<unclosed");
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"plain", "<?xml version=\"1.0\"?>\n<a b=\"1\"><c>x &amp; y</c><!-- - --></a>\n"},
        {"external DTD", "<!DOCTYPE a SYSTEM \"bad.dtd\">\n<a/>\n"},
        {"external entity", "<!DOCTYPE a [<!ENTITY e SYSTEM \"bad.dtd\">]>\n<a>&e;</a>\n"},
        {"external parameter entity", "<!DOCTYPE a [<!ENTITY % p SYSTEM \"bad.dtd\"> %p;]>\n<a/>\n"},
        {"external DTD on the network", "<!DOCTYPE a SYSTEM \"http://127.0.0.1:9/a.dtd\">\n<a/>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("good.xml", c.bytes);
        const Outcome both = Run({"check", "good.xml"});
        EXPECT_EQ(both.exit, 0) << both.out << both.err;
        EXPECT_EQ(both.err, "");
        const std::vector<std::string> lines = Lines(both.out);
        ASSERT_EQ(lines.size(), 3u) << both.out;
        EXPECT_EQ(lines[1], "good.xml: engine: read without repair");
        EXPECT_EQ(lines[2], "good.xml: XML 1.0: well formed");
        const Outcome engine = Run({"check", "--engine", "good.xml"});
        EXPECT_EQ(engine.exit, 0);
        EXPECT_EQ(engine.out, lines[0] + "\n" + lines[1] + "\n");
    }
}

}  // namespace
