// The readable text of a result log: every record's message with its values, only the first parser
// message, unknown records skipped, escaped values shown plain.
#include <gtest/gtest.h>

#include "markup/Parser.h"
#include "markup/ResultLog.h"
#include "tests/support/TestText.h"

namespace zeb {
namespace {

using test::Z;

ZString Describe(const char* log) {
    MarkupDocument document;
    document.resultLog = Z(log);
    return DescribeResult(document);
}

TEST(ResultText, EachRecordsMessage) {
    const struct {
        const char* log;
        const char* text;
    } cases[] = {
        {"", ""},
        {"<root_has_sibling/>", "root element has sibling"},
        {"<no_root_element/>", "no root element"},
        {"<lone_end_tag tagname=\"x\" offset=\"3\"/>", "lone end tag 'x' at offset 3"},
        {"<unended_start_tag tagname=\"b\" offset=\"6\" offset2=\"10\"/>",
         "start tag 'b' at offset 6 expecting end tag at offset 10"},
        {"<first_tag_syntax offset=\"1\"/>", "tag syntax error at offset 1 expecting tag name / ! or ?"},
        {"<exclamation_tag_syntax offset=\"2\"/>", "tag syntax error at offset 2 expecting 'DOCTYPE' [ or -"},
        {"<doctype_tag_syntax offset=\"3\"/>", "tag syntax error at offset 3 expecting markup declaration"},
        {"<comment_tag_syntax offset=\"4\"/>", "tag syntax error at offset 4 expecting - to begin comment"},
        {"<cdata_section_syntax offset=\"5\"/>", "tag syntax error at offset 5 expecting 'CDATA'"},
        {"<unterminated_tag_syntax type=\"start_tag\" offset=\"6\"/>", "unterminated tag at offset 6"},
        {"<file_error msg=\"Access is denied.\" n=\"5\"/>", "Access is denied."},
        {"<bom/>", "BOM +"},
        {"<read encoding=\"UTF-8\" length=\"120\"/><converted_to encoding=\"UTF-16\" length=\"118\"/>",
         "UTF-8 length 120 to UTF-16 length 118"},
        {"<converted_from encoding=\"UTF-16\" length=\"118\"/><write encoding=\"UTF-8\" length=\"120\"/>",
         "UTF-16 length 118 to UTF-8 length 120"},
        {"<read encoding=\"\" length=\"7\"/>", "length 7"},
        {"<nulls_removed count=\"4\"/>", "removed 4 nulls"},
        {"<conversion_loss/><utf8_detection/><endian_swap/>",
         "(chars lost in conversion!) (used UTF-8 detection) endian swap"},
        {"<unknown_record a=\"1\"/><bom/>", "BOM +"},
        {"<READ length=\"1\"/>", ""},  // names compare exactly
        {"<lone_end_tag tagname=\"a&amp;&quot;b\" offset=\"0\"/>", "lone end tag 'a&\"b' at offset 0"},
        // Only the first parser message is shown; others still are.
        {"<lone_end_tag tagname=\"x\" offset=\"3\"/><lone_end_tag tagname=\"y\" offset=\"9\"/>"
         "<read encoding=\"UTF-8\" length=\"2\"/><root_has_sibling/>",
         "lone end tag 'x' at offset 3 UTF-8 length 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log);
        EXPECT_EQ(Describe(c.log), Z(c.text));
    }
}

// The log a parse writes reads back as its messages, and describing changes nothing.
TEST(ResultText, DescribesAParseLog) {
    MarkupDocument document;
    SetDocumentText(document, ZEB_T("<r><a></r><x/>"));
    const ZString log = document.resultLog;
    EXPECT_EQ(DescribeResult(document), Z("start tag 'a' at offset 3 expecting end tag at offset 7"));
    EXPECT_EQ(document.resultLog, log);
}

// Records and messages keep values with quotes and ampersands intact through the log.
TEST(ResultText, ValuesRoundTripThroughTheLog) {
    ZString log;
    AppendResult(log, ResultRecord::FileError, {.value = ZEB_T("can't open \"a&b\" <here>"), .number = 2});
    EXPECT_EQ(log, Z("<file_error msg=\"can&apos;t open &quot;a&amp;b&quot; &lt;here&gt;\" n=\"2\"/>"));
    MarkupDocument document;
    document.resultLog = log;
    EXPECT_EQ(DescribeResult(document), Z("can't open \"a&b\" <here>"));
}

}  // namespace
}  // namespace zeb
