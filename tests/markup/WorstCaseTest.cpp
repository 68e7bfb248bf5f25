// Inputs that drive the parser's repair paths hardest: many unclosed start tags, lone end tags against
// deep open stacks, and names that are prefixes of each other. The parser must give exactly the
// records and result log of the reference parser, and must stay linear at sizes where a quadratic
// repair would take minutes.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "markup/Parser.h"
#include "markup/TokenScanner.h"
#include "tests/support/DirectResultWriter.h"
#include "tests/support/ReferenceParser.h"
#include "tests/support/TestText.h"
#include "tests/support/UnparsedText.h"

namespace zeb {
namespace {

using test::Printable;
using test::Z;

// Every field of records 0 to nextRecord - 1, the log and the record count; "" when equal.
std::string DescribeDifference(const MarkupDocument& actual, const MarkupDocument& expected) {
    if (actual.NextRecord() != expected.NextRecord()) {
        return "nextRecord " + std::to_string(actual.NextRecord()) + " vs " +
               std::to_string(expected.NextRecord());
    }
    for (int32_t i = 0; i < actual.NextRecord(); ++i) {
        const ElementRecord& a = actual.Record(i);
        const ElementRecord& e = expected.Record(i);
        const bool same = a.start == e.start && a.length == e.length &&
                          actual.StartTagLength(i) == expected.StartTagLength(i) &&
                          actual.EndTagLength(i) == expected.EndTagLength(i) && a.flags == e.flags &&
                          a.parent == e.parent && a.firstChild == e.firstChild &&
                          a.nextSibling == e.nextSibling && a.previousSibling == e.previousSibling;
        if (!same) return "record " + std::to_string(i) + " differs";
    }
    if (actual.resultLog != expected.resultLog) {
        return "log\n  " + Printable(actual.resultLog) + "\nvs\n  " + Printable(expected.resultLog);
    }
    return "";
}

// Parses `text` with both parsers (with `docFlags` as scan flags) and compares the outcome.
std::string CompareWithReference(const ZString& text, uint32_t docFlags) {
    MarkupDocument actual;
    MarkupDocument expected;
    for (MarkupDocument* document : {&actual, &expected}) {
        test::PutUnparsedText(*document, text);
        document->docFlags = docFlags;
    }
    const bool actualResult = ParseDocument(actual);
    const bool expectedResult = test::ReferenceParseDocument(expected);
    if (actualResult != expectedResult) return "result differs";
    return DescribeDifference(actual, expected);
}

// Parses `fragment` into the children of record `parent` of an already parsed document, as insertions
// do, with both parsers.
std::string CompareFragmentWithReference(const ZString& host, const ZString& fragment, int32_t parent) {
    MarkupDocument actual;
    MarkupDocument expected;
    test::PutUnparsedText(actual, host);
    test::PutUnparsedText(expected, host);
    ParseDocument(actual);
    test::ReferenceParseDocument(expected);
    if (parent >= actual.NextRecord()) parent = 0;
    const ZString padded = test::Padded(fragment);
    TokenScanner actualScanner;
    actualScanner.text = padded.c_str();
    TokenScanner expectedScanner;
    expectedScanner.text = padded.c_str();
    DocumentChange actualChange(actual);
    const int32_t a = ParseElements(actualChange, parent, actualScanner);
    actualChange.Commit();
    DocumentChange expectedChange(expected);
    const int32_t e = test::ReferenceParseElements(expectedChange, parent, expectedScanner);
    expectedChange.Commit();
    if (a != e) return "first record " + std::to_string(a) + " vs " + std::to_string(e);
    return DescribeDifference(actual, expected);
}

// Pieces of ill-formed markup: names that are prefixes of each other or of a name-end unit (= [ ] /
// space), case variants, names past ASCII (where case folding stops), empty-element tags, text,
// references, comments and odd end tags.
const char* const kNames[] = {"a", "ab", "abc", "A", "aB", "a=b", "a[x]", "b", "ba"};
const std::u16string kWideNames[] = {u"\u00E9a", u"\u00E9A", u"a\u00E9", u"A\u00E9"};
const char* const kOther[] = {"t",     " ",   "&amp;", "<!--c-->", "<![CDATA[<x>]]>",
                              "<?p?>", "</>", "<",     "x>y",      "\r\n"};

class DocumentGenerator {
  public:
    explicit DocumentGenerator(uint32_t seed) : random_(seed) {}

    // `pieces` random pieces; `openBias` of 100 makes start tags more likely, so stacks grow deep.
    ZString Make(int pieces, int openBias) {
        ZString text;
        for (int i = 0; i < pieces; ++i) {
            const int kind = static_cast<int>(random_() % (100 + openBias));
            if (kind < 35 + openBias) {
                text += ZEB_T("<") + Name() + (random_() % 4 == 0 ? Z(" k='v'") : ZString()) + ZEB_T(">");
            } else if (kind < 75 + openBias) {
                text += ZEB_T("</") + Name() + (random_() % 8 == 0 ? Z(" ") : ZString()) + ZEB_T(">");
            } else if (kind < 85 + openBias) {
                text += ZEB_T("<") + Name() + ZEB_T("/>");
            } else {
                text += Z(kOther[random_() % std::size(kOther)]);
            }
        }
        return text;
    }

  private:
    ZString Name() {
        const uint32_t pick = random_() % (std::size(kNames) + std::size(kWideNames));
        if (pick < std::size(kNames)) return Z(kNames[pick]);
        const std::u16string& wide = kWideNames[pick - std::size(kNames)];
        return ZString(wide.begin(), wide.end());
    }

    std::mt19937 random_;
};

TEST(WorstCaseTest, GeneratedIllFormedDocumentsMatchTheReference) {
    struct Shape {
        const char* name;
        int documents;
        int pieces;
        int openBias;
    };
    const Shape shapes[] = {
        {"small", 3000, 12, 0},
        {"medium", 600, 60, 0},
        {"deep stacks", 150, 400, 40},
        {"very deep stacks", 20, 3000, 100},
    };
    uint32_t seed = 1;
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        for (int i = 0; i < shape.documents; ++i, ++seed) {
            DocumentGenerator generator(seed);
            const ZString text = generator.Make(shape.pieces, shape.openBias);
            // Every fourth document also with names compared without regard to ASCII case.
            const uint32_t flags = seed % 4 == 0 ? IgnoreCase : 0;
            const std::string difference = CompareWithReference(text, flags);
            ASSERT_EQ(difference, "") << "seed " << seed << " flags " << flags << "\n" << Printable(text);
        }
    }
}

TEST(WorstCaseTest, GeneratedFragmentsParsedIntoAnElementMatchTheReference) {
    const ZString host = Z("<r><a><x/><y/></a><b></b></r>");
    for (uint32_t seed = 1; seed <= 500; ++seed) {
        DocumentGenerator generator(seed);
        const ZString fragment = generator.Make(30, 10);
        const int32_t parent = static_cast<int32_t>(seed % 5);
        const std::string difference = CompareFragmentWithReference(host, fragment, parent);
        ASSERT_EQ(difference, "") << "seed " << seed << " parent " << parent << "\n" << Printable(fragment);
    }
}

ZString Repeat(const char* piece, int count) {
    ZString text;
    const ZString unit = Z(piece);
    text.reserve(unit.size() * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        text += unit;
    return text;
}

// The worst shapes themselves at sizes the reference still parses quickly.
TEST(WorstCaseTest, WorstShapesMatchTheReference) {
    struct Case {
        const char* name;
        ZString text;
        uint32_t flags;
    };
    const Case cases[] = {
        {"unclosed", Repeat("<a>", 3000), 0},
        {"unclosed, closed by an outer end tag", Z("<r>") + Repeat("<a><b/>", 2000) + Z("</r>"), 0},
        {"lone end tags on a deep stack", Repeat("<a>", 2000) + Repeat("</b>", 2000) + Repeat("</a>", 2000),
         0},
        {"end names matching before a name-end unit",
         Repeat("<a=b>", 1500) + Repeat("</a=>", 1500) + Repeat("</a>", 1500), 0},
        {"alternating names, every other closed unended",
         Repeat("<a><b>", 1500) + Repeat("</a>", 1500) + Repeat("</b>", 100), 0},
        {"case-folded end tags", Repeat("<Ab>", 2000) + Repeat("</aB>", 1000) + Repeat("</ab>", 1000),
         IgnoreCase},
        {"case-sensitive end tags", Repeat("<Ab>", 2000) + Repeat("</aB>", 1000) + Repeat("</Ab>", 1000), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CompareWithReference(c.text, c.flags), "");
    }
}

// The log the parser writes for `records`, through the reference writer (it stops at the log's limit).
struct Expected {
    const char* name;
    const char* tagname;
    int32_t offset;
    int32_t offset2;
};

ZString ExpectedLog(const std::vector<Expected>& records) {
    ZString log;
    for (const Expected& r : records) {
        const ZString tagname = r.tagname != nullptr ? Z(r.tagname) : ZString();
        test::AppendResultDirect(log, Z(r.name).c_str(), 0,
                                 {r.tagname != nullptr ? tagname.c_str() : nullptr, r.offset, r.offset2});
    }
    return log;
}

TEST(WorstCaseTest, StartTagsNeverClosedBecomeSiblingsUnderTheDocument) {
    constexpr int32_t kCount = 200000;
    MarkupDocument document;
    const ZString text = Repeat("<a>", kCount);
    EXPECT_FALSE(SetDocumentText(document, text.c_str()));
    ASSERT_EQ(document.NextRecord(), kCount + 1);
    EXPECT_EQ(document.Record(0).firstChild, 1);
    EXPECT_NE(document.Record(0).flags & IllFormedFlag, 0u);
    for (int32_t i = 1; i <= kCount; ++i) {
        const ElementRecord& r = document.Record(i);
        const uint32_t flags = UnendedFlag | (i == 1 ? FirstChildFlag : 0u);
        const bool same = r.start == static_cast<uint32_t>(3 * (i - 1)) && r.length == 3 &&
                          document.StartTagLength(i) == 3 && document.EndTagLength(i) == 0 &&
                          r.flags == flags && r.parent == 0 && r.firstChild == 0 &&
                          r.nextSibling == (i < kCount ? i + 1 : 0) &&
                          r.previousSibling == (i == 1 ? kCount : i - 1);
        ASSERT_TRUE(same) << "record " << i;
    }
    // Innermost first; the log fills up long before the last one.
    std::vector<Expected> expected;
    for (int32_t i = kCount; i >= 1; --i)
        expected.push_back({"unended_start_tag", "a", 3 * (i - 1), 3 * kCount});
    EXPECT_EQ(Printable(document.resultLog), Printable(ExpectedLog(expected)));
}

TEST(WorstCaseTest, LoneEndTagsAgainstADeepOpenStackLeaveTheTreeNested) {
    constexpr int32_t kCount = 100000;
    MarkupDocument document;
    const ZString text = Repeat("<a>", kCount) + Repeat("</b>", kCount) + Repeat("</a>", kCount);
    EXPECT_FALSE(SetDocumentText(document, text.c_str()));
    ASSERT_EQ(document.NextRecord(), kCount + 1);
    const ElementRecord& root = document.Record(0);
    EXPECT_EQ(root.firstChild, 1);
    EXPECT_EQ(root.length, text.size());
    EXPECT_NE(root.flags & IllFormedFlag, 0u);
    const uint32_t endTags = 7 * kCount;  // where the first </a> starts
    for (int32_t i = 1; i <= kCount; ++i) {
        const ElementRecord& r = document.Record(i);
        // Record i closes with the (kCount - i + 1)-th </a>.
        const uint32_t start = 3 * static_cast<uint32_t>(i - 1);
        const uint32_t end = endTags + 4 * static_cast<uint32_t>(kCount - i) + 4;
        const bool same = r.start == start && r.length == end - start && document.StartTagLength(i) == 3 &&
                          document.EndTagLength(i) == 4 && r.flags == FirstChildFlag && r.parent == i - 1 &&
                          r.firstChild == (i < kCount ? i + 1 : 0) && r.nextSibling == 0 &&
                          r.previousSibling == i;
        ASSERT_TRUE(same) << "record " << i;
    }
    std::vector<Expected> expected;
    for (int32_t j = 0; j < kCount && expected.size() < 100; ++j) {
        expected.push_back({"lone_end_tag", "b", 3 * kCount + 4 * j, -1});
    }
    EXPECT_EQ(Printable(document.resultLog), Printable(ExpectedLog(expected)));
}

}  // namespace
}  // namespace zeb
