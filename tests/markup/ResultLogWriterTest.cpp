// Result records: attribute naming by flags, the size limit and updates, the engine's writer held
// against the direct one.
#include <gtest/gtest.h>

#include <string>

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
    ZString direct = log;
    test::AppendResultDirect(direct, name.c_str(), c.value ? value.c_str() : nullptr, c.flags, c.number,
                             c.number2);
    AppendResult(log, name.c_str(), c.value ? value.c_str() : nullptr, c.flags, c.number, c.number2);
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
    AppendResult(log, ZEB_T("x"), value.c_str(), 0, -1, -1);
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
    AppendResult(log, ZEB_T("read"), ZEB_T("b"), RecordUpdate | RecordEncoding, -1, -1);
    EXPECT_EQ(log, before);
}

}  // namespace
}  // namespace zeb
