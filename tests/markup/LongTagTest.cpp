// Tags longer than the packed record fields (start tags over 4,194,303 units, end tags over 1,023)
// read, edit and re-parse exactly.
#include <gtest/gtest.h>

#include "markup/ContentReader.h"
#include "markup/ElementEdit.h"
#include "markup/ElementSearch.h"
#include "markup/Parser.h"
#include "tests/support/TableOracle.h"
#include "tests/support/TestText.h"

namespace zeb {
namespace {

using test::Z;

TEST(LongTags, ReadEditAndReparse) {
    const ZString name(2000, 'n');
    const ZString value(5000000, 'v');
    MarkupDocument document;
    ASSERT_TRUE(SetDocumentText(
        document, (Z("<r><") + name + Z(" a=\"") + value + Z("\"><x/>t</") + name + Z("><y/></r>")).c_str()));
    ASSERT_TRUE(FindElement(document, ZEB_T("r")));
    ASSERT_TRUE(FindChildElement(document, name.c_str()));
    document.cursor = Cursor{1, document.cursor.child, 0, 1, 0, 0};
    const int32_t big = document.cursor.main;
    EXPECT_EQ(GetElementName(document, big), name);
    EXPECT_EQ(GetAttribute(document, big, ZEB_T("a")), value);
    EXPECT_EQ(GetInnerMarkup(document, big), Z("<x/>t"));

    // Grow the start tag past another packed boundary, then the end tag's element moves with it.
    ASSERT_TRUE(SetAttribute(document, big, ZEB_T("b"), ZString(4000000, 'w').c_str()));
    EXPECT_TABLE_MATCHES_FRESH_PARSE(document);
    EXPECT_EQ(GetAttribute(document, big, ZEB_T("b")).size(), 4000000u);
    ASSERT_TRUE(SetAttribute(document, big, ZEB_T("a"), ZEB_T("short")));
    EXPECT_TABLE_MATCHES_FRESH_PARSE(document);
    EXPECT_EQ(document.StartTagLength(big), 1u + 2000 + 10 + 4 + 4000000 + 1 + 1);  // packed again

    ASSERT_TRUE(SetInnerMarkup(document, ZEB_T("<z>new</z>")));
    EXPECT_TABLE_MATCHES_FRESH_PARSE(document);
    EXPECT_EQ(document.EndTagLength(big), 2003u);
    document.cursor = Cursor{1, big, 0, 1, 0, 0};
    ASSERT_TRUE(InsertElement(document, name.c_str(), ZEB_T("text"), 0));  // a long end tag made by an edit
    EXPECT_TABLE_MATCHES_FRESH_PARSE(document);
    EXPECT_EQ(document.EndTagLength(document.cursor.main), 2003u);
    EXPECT_EQ(RemoveElement(document, big), 0);
    EXPECT_TABLE_MATCHES_FRESH_PARSE(document);
}

}  // namespace
}  // namespace zeb
