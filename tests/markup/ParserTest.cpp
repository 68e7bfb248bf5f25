// The parser: records of well-formed trees, repair of mismatched tags, well-formedness, and the
// result records of every problem with their values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markup/Parser.h"
#include "tests/support/TableOracle.h"
#include "tests/support/TestText.h"

namespace zeb {
namespace {

using test::Z;

// One record as the tests spell it: index, start, length, start tag, end tag, flags, parent, first
// child, next sibling, previous sibling.
struct Rec {
    int32_t index;
    uint32_t start, length, startTag, endTag, flags;
    // Links are record indices, with 0 for no such element. The previous links close a ring: a
    // first child's previousSibling names the last child, so an only child names itself, while the
    // last child's nextSibling stays 0.
    int32_t parent, firstChild, nextSibling, previousSibling;
};

// Checks just the records listed, so a case may leave out those it has no interest in. Tag lengths
// are read through the document, not the record, because a long tag does not fit the record's
// packed field.
void ExpectRecords(const MarkupDocument& document, const std::vector<Rec>& expected) {
    for (const Rec& e : expected) {
        // The checks below share their source lines across the whole loop, so the trace is what
        // tells which record failed.
        SCOPED_TRACE("record " + std::to_string(e.index));
        const ElementRecord& r = document.Record(e.index);
        EXPECT_EQ(r.start, e.start);
        EXPECT_EQ(r.length, e.length);
        EXPECT_EQ(document.StartTagLength(e.index), e.startTag);
        EXPECT_EQ(document.EndTagLength(e.index), e.endTag);
        EXPECT_EQ(r.flags, e.flags);
        EXPECT_EQ(r.parent, e.parent);
        EXPECT_EQ(r.firstChild, e.firstChild);
        EXPECT_EQ(r.nextSibling, e.nextSibling);
        EXPECT_EQ(r.previousSibling, e.previousSibling);
    }
}

constexpr uint32_t F = FirstChildFlag;
constexpr uint32_t U = UnendedFlag;
constexpr uint32_t I = IllFormedFlag;

// `wellFormed` is the expected answer of both SetDocumentText and HasSingleWellFormedRoot. `log`
// is compared as one exact string, so the order of its entries counts.
struct ParseCase {
    const char* name;
    const char* text;
    bool wellFormed;
    const char* log;
    std::vector<Rec> records;
};

// Record 0 stands for the whole text, and elements follow in document order. In Siblings,
// `<a></a>` starts at 3 with length 3 + 4 = 7, so `<b/>` starts at 10. An unended element keeps
// only its start tag as its length, and its would-be children become its siblings. Its offset2 is
// one past the `<` of the end tag that exposed it (`</a>` at 9 gives 10), or the text length when
// the text ran out. A false verdict does not imply IllFormedFlag on record 0: RootHasSibling,
// NoRootElement and EmptyText leave it clear.
const ParseCase kCases[] = {
    {"EmptyElement", "<r/>", true, "", {{0, 0, 4, 0, 0, 0, 0, 1, 0, 0}, {1, 0, 4, 4, 0, F, 0, 0, 0, 1}}},
    {"Siblings",
     "<r><a></a><b/></r>",
     true,
     "",
     {{0, 0, 18, 0, 0, 0, 0, 1, 0, 0},
      {1, 0, 18, 3, 4, F, 0, 2, 0, 1},
      {2, 3, 7, 3, 4, F, 1, 0, 3, 3},
      {3, 10, 4, 4, 0, 0, 1, 0, 0, 2}}},
    {"UnendedInnerTag",
     "<r><a><b></a></r>",
     false,
     "<unended_start_tag tagname=\"b\" offset=\"6\" offset2=\"10\"/>",
     {{0, 0, 17, 0, 0, I, 0, 1, 0, 0},
      {1, 0, 17, 3, 4, F, 0, 2, 0, 1},
      {2, 3, 10, 3, 4, F, 1, 3, 0, 2},
      {3, 6, 3, 3, 0, F | U, 2, 0, 0, 3}}},
    {"UnendedChildrenMoveOut",
     "<r><a><c/></r>",
     false,
     "<unended_start_tag tagname=\"a\" offset=\"3\" offset2=\"11\"/>",
     {{1, 0, 14, 3, 4, F, 0, 2, 0, 1}, {2, 3, 3, 3, 0, F | U, 1, 0, 3, 3}, {3, 6, 4, 4, 0, 0, 1, 0, 0, 2}}},
    {"LoneEndTag",
     "<r></x></r>",
     false,
     "<lone_end_tag tagname=\"x\" offset=\"3\"/>",
     {{0, 0, 11, 0, 0, I, 0, 1, 0, 0}, {1, 0, 11, 3, 4, F, 0, 0, 0, 1}}},
    {"RootHasSibling",
     "<a/><b/>",
     false,
     "<root_has_sibling/>",
     {{0, 0, 8, 0, 0, 0, 0, 1, 0, 0}, {1, 0, 4, 4, 0, F, 0, 0, 2, 2}, {2, 4, 4, 4, 0, 0, 0, 0, 0, 1}}},
    {"NoRootElement", "just text", false, "<no_root_element/>", {{0, 0, 9, 0, 0, 0, 0, 0, 0, 0}}},
    {"EmptyText", "", false, "", {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}},
    {"DeclarationAndComment",
     "<?xml version=\"1.0\"?><!-- c --><r/>",
     true,
     "",
     {{1, 31, 4, 4, 0, F, 0, 0, 0, 1}}},
    {"EndTagsAreCaseSensitive",
     "<R></r>",
     false,
     "<lone_end_tag tagname=\"r\" offset=\"3\"/><unended_start_tag tagname=\"R\" offset=\"0\" "
     "offset2=\"7\"/>",
     {{1, 0, 3, 3, 0, F | U, 0, 0, 0, 1}}},
    {"EndTagMatchesNamePrefixBeforeNameEnd", "<a=b></a>", true, "", {{1, 0, 9, 5, 4, F, 0, 0, 0, 1}}},
    {"EndTagDoesNotMatchLongerName",
     "<ab></a></ab>",
     false,
     "<lone_end_tag tagname=\"a\" offset=\"4\"/>",
     {{1, 0, 13, 4, 5, F, 0, 0, 0, 1}}},
    {"TwoSyntaxErrors",
     "<r><1x><2y></r>",
     false,
     "<first_tag_syntax offset=\"3\"/><first_tag_syntax offset=\"7\"/>",
     {{0, 0, 15, 0, 0, I, 0, 1, 0, 0}}},
    {"UnendedAtEndOfText",
     "<r><a>",
     false,
     "<unended_start_tag tagname=\"a\" offset=\"3\" offset2=\"6\"/>"
     "<unended_start_tag tagname=\"r\" offset=\"0\" offset2=\"6\"/><root_has_sibling/>",
     {{1, 0, 3, 3, 0, F | U, 0, 0, 2, 2}, {2, 3, 3, 3, 0, U, 0, 0, 0, 1}}},
    {"ErrorInsideDocumentType",
     "<!DOCTYPE r [<!X>]><r/>",
     false,
     "<doctype_tag_syntax offset=\"0\"/>",
     {{0, 0, 23, 0, 0, I, 0, 1, 0, 0}}},
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// a dump of the struct.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class Parse : public testing::TestWithParam<ParseCase> {};

TEST_P(Parse, RecordsLogAndVerdict) {
    const ParseCase& c = GetParam();
    MarkupDocument document;
    EXPECT_EQ(SetDocumentText(document, Z(c.text).c_str()), c.wellFormed);
    EXPECT_EQ(document.resultLog, Z(c.log));
    ExpectRecords(document, c.records);
    EXPECT_EQ(HasSingleWellFormedRoot(document), c.wellFormed);
    EXPECT_EQ(document.cursor.main, 0);
}

// The case name becomes part of the test name, so each must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Parser, Parse, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Parser, ParseAppendsToTheLogAndResetsTheCursor) {
    MarkupDocument document;
    SetDocumentText(document, Z("<a/><b/>").c_str());
    // Moved off 0 first, otherwise the reset checked below would pass without happening.
    document.cursor.main = 1;
    EXPECT_FALSE(ParseDocument(document));
    EXPECT_EQ(document.resultLog, Z("<root_has_sibling/><root_has_sibling/>"));
    EXPECT_EQ(document.cursor.main, 0);
    // Record 0 and two elements: the second parse refills the table instead of adding to it.
    EXPECT_EQ(document.NextRecord(), 3);
}

TEST(Parser, NoTextClearsTheTable) {
    MarkupDocument document;
    SetDocumentText(document, Z("<r><a/><a/><a/></r>").c_str());
    EXPECT_FALSE(SetDocumentText(document, nullptr));
    EXPECT_TRUE(document.Text().empty());
    // Count() takes in unused entries too: it is 8 although only record 0 is in use, which makes 1
    // the next free index.
    EXPECT_EQ(document.Table().Count(), 8);
    EXPECT_EQ(document.NextRecord(), 1);
    EXPECT_TRUE(document.resultLog.empty());
}

// Tags longer than the packed fields hold: a 5,000,000-unit attribute value and a 2,000-unit name.
TEST(Parser, LongTagsKeepExactLengths) {
    const ZString longName(2000, 'n');
    const ZString value(5000000, 'v');
    const ZString text = Z("<r><") + longName + Z(" a=\"") + value + Z("\"><x/></") + longName + Z("></r>");
    MarkupDocument document;
    ASSERT_TRUE(SetDocumentText(document, text.c_str()));
    // The 6 is `<`, the four units of ` a="` and the closing quote; the last 1 is `>`. That gives
    // 5,002,007.
    EXPECT_EQ(document.StartTagLength(2), 2000u + 6 + 5000000 + 1);
    EXPECT_EQ(document.EndTagLength(2), 2003u);
    // The child follows `<r>` (3 units) and the long start tag directly, so a truncated length
    // would show up here as a wrong start.
    EXPECT_EQ(document.Record(3).start, 3u + 2000 + 6 + 5000000 + 1);
    EXPECT_TABLE_MATCHES_FRESH_PARSE(document);
}

// Deep nesting is parsed without recursion.
TEST(Parser, DeepNesting) {
    ZString text;
    const int depth = 200000;
    for (int i = 0; i < depth; ++i)
        text += Z("<d>");
    for (int i = 0; i < depth; ++i)
        text += Z("</d>");
    MarkupDocument document;
    EXPECT_TRUE(SetDocumentText(document, text.c_str()));
    // Each element is the only child of the one before, so a record's index equals its depth.
    EXPECT_EQ(document.Record(depth).parent, depth - 1);
    // The outermost element spans everything: 200,000 × (3 + 4) = 1,400,000 units.
    EXPECT_EQ(document.Record(1).length, text.size());
}

}  // namespace
}  // namespace zeb
