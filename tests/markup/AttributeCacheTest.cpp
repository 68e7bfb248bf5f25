// The attributes kept for a plain start tag: every read through them must be what the scanner's
// attribute search reads, and every set must write what it writes, for plain tags and for the tags that
// only look plain.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "markup/ContentReader.h"
#include "markup/ElementEdit.h"
#include "markup/Escaping.h"
#include "markup/Parser.h"
#include "markup/TokenScanner.h"
#include "tests/support/TableOracle.h"
#include "tests/support/TestText.h"

namespace zeb {
namespace {

using test::Printable;
using test::Z;

// The attribute as the scanner's search reads it from the text, nothing kept.
ZString ScannerRead(const MarkupDocument& document, int32_t element, const ZChar* name) {
    const ZString text = test::Padded(document.Text());
    const uint32_t start = document.Start(element);
    TokenScanner scanner;
    scanner.text = text.c_str();
    scanner.scanFlags = document.docFlags;
    scanner.position = static_cast<int32_t>(start) + 1;
    ZString out;
    if (!FindAttribute(scanner, name, 0, nullptr)) return out;
    if (scanner.tokenEnd >= static_cast<int32_t>(start + document.StartTagLength(element))) return out;
    if (scanner.tokenStart == scanner.nameStart + scanner.nameGap) return out;
    AppendUnescapedText(out, text.c_str() + scanner.tokenStart,
                        static_cast<uint32_t>(scanner.tokenEnd - scanner.tokenStart + 1));
    return out;
}

// The element the cases read: the first child of <r> when the text is wrapped in one, else the root.
int32_t Load(MarkupDocument& document, const std::string& text, uint32_t flags) {
    document.docFlags = flags;
    SetDocumentText(document, Z(text).c_str());
    const int32_t root = document.Record(0).firstChild;
    const int32_t element = text.rfind("<r>", 0) == 0 ? document.Record(root).firstChild : root;
    document.cursor.parent = document.Record(element).parent;
    document.cursor.Select(element);
    return element;
}

const char* const kTags[] = {
    "<a x=\"1\" y='2'/>",
    "<a x=\"1\" y='2'>t</a>",
    "<a x=\"1\"y=\"2\"/>",
    "<a  x = \"1\"/>",
    "<a x=1 y=\"2\"/>",
    "<a x y=\"2\"/>",
    "<a \"x\"=\"1\"/>",
    "<\"a\" x=\"1\"/>",
    "<a x=\"1\" x=\"2\"/>",
    "<a x=\"a&lt;b&#65;\"/>",
    "<a X=\"1\" x=\"2\"/>",
    "<a x=\"1\" ?>t</a>",
    "<a x=\"1\" / >",
    "<a x=\"1\"\r\n/>",
    "<a x='\"' y=\"'\"/>",
    "<a x=\"1\" =y/>",
    "<a xy=\"1\" x=\"2\"/>",
    "<r><a x=\"1\"></r>",
    "<a:b c:d=\"1\"/>",
    "<a x=\"1\"",
    "<a x=\"1>\"/>",
    "<a/>",
    "<a></a>",
    "<r><a x=\"1\" y=\"2 /></r>",
};
const char* const kNames[] = {"x", "y", "X", "xy", "x[1]", "", "c:d", "z", "x y", "=x", "x/"};

TEST(AttributeCache, ReadsWhatTheScannerReads) {
    for (const uint32_t flags : {0u, IgnoreCase}) {
        for (const char* tag : kTags) {
            for (const char* name : kNames) {
                SCOPED_TRACE(std::string(tag) + " [" + name + "]" + (flags != 0 ? " ignoring case" : ""));
                MarkupDocument document;
                const int32_t element = Load(document, tag, flags);
                if (element == 0) continue;
                const ZString wide = Z(name);
                // Twice: the second read comes from what the first kept.
                for (int round = 0; round < 2; ++round)
                    EXPECT_EQ(Printable(GetAttribute(document, element, wide.c_str())),
                              Printable(ScannerRead(document, element, wide.c_str())));
            }
        }
    }
}

// Runs of sets and reads on one element: the document that keeps attributes writes the same text as a
// twin that keeps none, its table matches a fresh parse, and every read matches the scanner's.
TEST(AttributeCache, SetsWriteWhatTheScannerWrites) {
    const char* const kValues[] = {"1", "", "a\"b'c", "<&>", "long value with spaces", "\t\r\n"};
    std::mt19937 random(7);
    for (const uint32_t flags : {0u, IgnoreCase}) {
        for (const char* tag : kTags) {
            SCOPED_TRACE(std::string(tag) + (flags != 0 ? " ignoring case" : ""));
            MarkupDocument document;
            MarkupDocument twin;
            twin.Attributes().KeepNone();
            const int32_t element = Load(document, tag, flags);
            if (Load(twin, tag, flags) != element || element == 0) continue;
            for (int step = 0; step < 40; ++step) {
                const ZString name = Z(kNames[random() % std::size(kNames)]);
                const ZString value = Z(kValues[random() % std::size(kValues)]);
                SCOPED_TRACE("step " + std::to_string(step) + ": " + Printable(name) + "=" +
                             Printable(value));
                EXPECT_EQ(SetAttribute(document, element, name.c_str(), value.c_str()),
                          SetAttribute(twin, element, name.c_str(), value.c_str()));
                ASSERT_EQ(Printable(document.Text()), Printable(twin.Text()));
                EXPECT_TABLE_MATCHES_FRESH_PARSE(document);
                for (const char* read : kNames) {
                    const ZString wide = Z(read);
                    EXPECT_EQ(Printable(GetAttribute(document, element, wide.c_str())),
                              Printable(ScannerRead(document, element, wide.c_str())));
                }
            }
        }
    }
}

}  // namespace
}  // namespace zeb
