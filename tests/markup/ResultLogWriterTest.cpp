// Result records: attribute naming by flags, the size limit and updates, the engine's writer held
// against the direct one; the record table.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "markup/Parser.h"
#include "markup/ResultLog.h"
#include "tests/support/DirectResultWriter.h"
#include "tests/support/TestText.h"

namespace zeb {
namespace {

using test::Printable;
using test::Z;

struct RecordCase {
    const char* name;
    const char* value;  // null: none
    uint32_t flags;
    int32_t number;
    int32_t number2;
    const char* record;
};

// The engine's writer, checked against the direct one on every case.
std::string Append(ZString log, const RecordCase& c) {
    const ZString name = Z(c.name);
    const ZString value = c.value ? Z(c.value) : ZString();
    const ResultArgs args{c.value ? value.c_str() : nullptr, c.number, c.number2};
    ZString direct = log;
    test::AppendResultDirect(direct, name.c_str(), c.flags, args);
    WriteResultRecord(log, name.c_str(), c.flags, args);
    EXPECT_EQ(Printable(log), Printable(direct)) << "the two writers differ";
    return Printable(log);
}

TEST(AppendResult, NamesAndOmitsAttributesByFlags) {
    const RecordCase cases[] = {
        {"no_root_element", nullptr, 0, -1, -1, "<no_root_element/>"},
        {"lone_end_tag", "x", 0, 3, -1, "<lone_end_tag tagname=\"x\" offset=\"3\"/>"},
        {"unended_start_tag", "b", 0, 6, 10,
         "<unended_start_tag tagname=\"b\" offset=\"6\" offset2=\"10\"/>"},
        {"first_tag_syntax", nullptr, 0, 0, -1, "<first_tag_syntax offset=\"0\"/>"},
        {"unterminated_tag_syntax", "start_tag", RecordType, 12, -1,
         "<unterminated_tag_syntax type=\"start_tag\" offset=\"12\"/>"},
        {"nulls_removed", nullptr, RecordCount, 4, -1, "<nulls_removed count=\"4\"/>"},
        {"read", "UTF-8", RecordEncoding | RecordLength, 120, -1,
         "<read encoding=\"UTF-8\" length=\"120\"/>"},
        {"file_error", "denied", RecordMsg | RecordN, 5, -1, "<file_error msg=\"denied\" n=\"5\"/>"},
        // Named number attributes are written also for -1; "offset" is not.
        {"file_error", "x", RecordMsg | RecordN, -1, -1, "<file_error msg=\"x\" n=\"-1\"/>"},
        {"r", nullptr, RecordLength, -1, -1, "<r length=\"-1\"/>"},
        {"r", nullptr, 0, -7, -2, "<r offset=\"-7\" offset2=\"-2\"/>"},
        // Precedence among the name bits.
        {"r", "v", RecordType | RecordEncoding | RecordMsg, 1, -1, "<r type=\"v\" offset=\"1\"/>"},
        {"r", "v", RecordEncoding | RecordMsg, -1, -1, "<r encoding=\"v\"/>"},
        {"r", nullptr, RecordN | RecordCount | RecordLength, 2, -1, "<r n=\"2\"/>"},
        {"r", nullptr, RecordCount | RecordLength, 2, -1, "<r count=\"2\"/>"},
        {"r", "", 0, -1, 0, "<r tagname=\"\" offset2=\"0\"/>"},
        {"r", "a\"b&c<d>'", 0, -1, -1, "<r tagname=\"a&quot;b&amp;c&lt;d&gt;&apos;\"/>"},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.record);
        EXPECT_EQ(Append(ZString(), c), c.record);
    }
}

TEST(AppendResult, AppendsAfterExistingRecordsUntilTheLimit) {
    const RecordCase record = {"x", nullptr, 0, 1, -1, "<x offset=\"1\"/>"};
    EXPECT_EQ(Append(Z("<a/>"), record), "<a/><x offset=\"1\"/>");

    // The test is made before appending, so a log of 999 units takes a record of any length.
    const ZString full(1000, ZChar('.'));
    EXPECT_EQ(Append(full, record), Printable(full));
    const ZString almost(999, ZChar('.'));
    ZString log = almost;
    const ZString value(2000, ZChar('v'));
    WriteResultRecord(log, ZEB_T("x"), 0, {.value = value.c_str(), .number = -1, .number2 = -1});
    EXPECT_EQ(log, almost + ZEB_T("<x tagname=\"") + value + ZEB_T("\"/>"));
}

TEST(AppendResultUpdate, SetsAttributesOnTheFirstRecordOfThatName) {
    const struct {
        const char* log;
        RecordCase update;
        const char* expected;
    } cases[] = {
        // Replaces an existing value, quotes included.
        {"<bom/><read encoding=\"\" length=\"120\"/><read encoding=\"x\"/>",
         {"read", "UTF-8", RecordUpdate | RecordEncoding, -1, -1, ""},
         "<bom/><read encoding=\"UTF-8\" length=\"120\"/><read encoding=\"x\"/>"},
        {"<read encoding='a' length=\"1\"/>",
         {"read", "b&c", RecordUpdate | RecordEncoding, -1, -1, ""},
         "<read encoding=\"b&amp;c\" length=\"1\"/>"},
        // Adds missing attributes after the last one, in the order they are set.
        {"<read length=\"1\"/>",
         {"read", "UTF-8", RecordUpdate | RecordEncoding, 5, 7, ""},
         "<read length=\"1\" encoding=\"UTF-8\" offset=\"5\" offset2=\"7\"/>"},
        {"<read/>", {"read", nullptr, RecordUpdate | RecordLength, -1, -1, ""}, "<read length=\"-1\"/>"},
        // A longer or shorter name is another record, and nothing is found: no change.
        {"<reading encoding=\"a\"/><rea/>",
         {"read", "UTF-8", RecordUpdate | RecordEncoding, -1, -1, ""},
         "<reading encoding=\"a\"/><rea/>"},
        {"", {"read", "UTF-8", RecordUpdate | RecordEncoding, -1, -1, ""}, ""},
        // Only top-level records count.
        {"<w><read encoding=\"a\"/></w><read/>",
         {"read", "b", RecordUpdate | RecordEncoding, -1, -1, ""},
         "<w><read encoding=\"a\"/></w><read encoding=\"b\"/>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log);
        EXPECT_EQ(Append(Z(c.log), c.update), c.expected);
    }
}

TEST(AppendResultUpdate, RespectsTheLimit) {
    ZString log = ZEB_T("<read encoding=\"a\"/>") + ZString(1000, ZChar(' '));
    const ZString before = log;
    WriteResultRecord(log, ZEB_T("read"), RecordUpdate | RecordEncoding, {.value = ZEB_T("b")});
    EXPECT_EQ(log, before);
    UpdateResult(log, ResultRecord::Read, {.value = ZEB_T("b")});
    EXPECT_EQ(log, before);
}

// The records by kind: the table's name and attribute names, and parts not given left out.
TEST(ResultRecords, WritesTheTableNameAndAttributes) {
    const struct {
        ResultRecord record;
        ResultArgs args;
        const char* expected;
    } cases[] = {
        {ResultRecord::RootHasSibling, {}, "<root_has_sibling/>"},
        {ResultRecord::LoneEndTag,
         {.value = ZEB_T("x"), .number = 3},
         "<lone_end_tag tagname=\"x\" offset=\"3\"/>"},
        {ResultRecord::UnendedStartTag,
         {.value = ZEB_T("b"), .number = 6, .number2 = 10},
         "<unended_start_tag tagname=\"b\" offset=\"6\" offset2=\"10\"/>"},
        {ResultRecord::CdataSectionSyntax, {.number = 0}, "<cdata_section_syntax offset=\"0\"/>"},
        {ResultRecord::UnterminatedTagSyntax,
         {.value = ZEB_T("comment"), .number = 4},
         "<unterminated_tag_syntax type=\"comment\" offset=\"4\"/>"},
        {ResultRecord::FileError,
         {.value = ZEB_T("denied"), .number = 5},
         "<file_error msg=\"denied\" n=\"5\"/>"},
        {ResultRecord::ConvertedFrom,
         {.value = ZEB_T("UTF-16"), .number = 118},
         "<converted_from encoding=\"UTF-16\" length=\"118\"/>"},
        {ResultRecord::NullsRemoved, {.number = 2}, "<nulls_removed count=\"2\"/>"},
        {ResultRecord::Read, {.number = -1}, "<read length=\"-1\"/>"},  // a named number is written as given
        {ResultRecord::Bom, {.number = -1, .number2 = -1}, "<bom/>"},   // an offset of -1 is none
        {ResultRecord::EndianSwap, {}, "<endian_swap/>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        ZString log = ZEB_T("<a/>");
        AppendResult(log, c.record, c.args);
        EXPECT_EQ(Printable(log), "<a/>" + std::string(c.expected));
    }
}

// An update sets only the attributes given: the "length" a read record is appended with stays.
TEST(ResultRecords, UpdateSetsOnlyTheGivenAttributes) {
    ZString log =
        Z("<bom/><read encoding=\"\" length=\"120\"/><converted_to encoding=\"UTF-16\" length=\"118\"/>");
    UpdateResult(log, ResultRecord::Read, {.value = ZEB_T("UTF-8")});
    EXPECT_EQ(
        Printable(log),
        "<bom/><read encoding=\"UTF-8\" length=\"120\"/><converted_to encoding=\"UTF-16\" length=\"118\"/>");
}

// Every record has a row: its own kind, a unique name, and a message whose attributes the record
// writes when given all its parts.
TEST(ResultRecordTable, EveryRecordHasANameAttributesAndAMessage) {
    std::set<ZString> names;
    for (size_t i = 0; i < kResultRecordCount; ++i) {
        const ResultRecord record = static_cast<ResultRecord>(i);
        const ResultRecordInfo& info = ResultRecordInfoOf(record);
        SCOPED_TRACE(Printable(info.name));
        EXPECT_EQ(info.record, record);
        EXPECT_NE(*info.name, 0);
        EXPECT_TRUE(names.insert(info.name).second) << "name used twice";
        EXPECT_EQ(info.fields & RecordUpdate, 0u);
        // The parser's and the scanner's records come first.
        EXPECT_EQ(info.group, i < 10 ? ResultGroup::Parser : ResultGroup::File);

        MarkupDocument document;
        AppendResult(document.resultLog, record, {.value = ZEB_T("v"), .number = 7, .number2 = 8});
        EXPECT_EQ(document.resultLog.rfind(ZEB_T("<") + ZString(info.name) + ZEB_T(" "), 0), 0u);
        const ZString message = info.message;
        ASSERT_FALSE(message.empty());
        for (size_t open = message.find('{'); open != ZString::npos; open = message.find('{', open + 1)) {
            const size_t close = message.find_first_of(ZEB_T(" }"), open);
            ASSERT_NE(close, ZString::npos);
            const ZString attribute = message.substr(open + 1, close - open - 1);
            EXPECT_NE(document.resultLog.find(ZEB_T(" ") + attribute + ZEB_T("=\"")), ZString::npos)
                << Printable(attribute) << " is not written";
        }
        const ZString text = DescribeResult(document);
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.find('{'), ZString::npos);
    }
}

}  // namespace
}  // namespace zeb
