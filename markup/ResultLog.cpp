// Result records are markup themselves: appending and describing both run the engine on a temporary
// document over the log's text.
#include "markup/ResultLog.h"

#include <iterator>

#include "markup/ContentReader.h"
#include "markup/ElementEdit.h"
#include "markup/ElementSearch.h"
#include "markup/Parser.h"
#include "markup/TextSplice.h"
#include "platform/WideFormat.h"

namespace zeb {

namespace {

// The order of the tests is the precedence: flags of RecordType | RecordMsg (0x42) give "type".
// One call therefore writes at most one value attribute.
const ZChar* ValueAttribute(uint32_t flags) {
    if ((flags & RecordType) != 0) return ZEB_T("type");
    if ((flags & RecordEncoding) != 0) return ZEB_T("encoding");
    if ((flags & RecordMsg) != 0) return ZEB_T("msg");
    return ZEB_T("tagname");
}

// The number attribute, or null for "offset" (written only when the number is not -1).
const ZChar* NumberAttribute(uint32_t flags) {
    // These flags are tested in order too. A non-null result also means that the number is written
    // whatever it is: with RecordCount, -1 becomes count="-1".
    if ((flags & RecordN) != 0) return ZEB_T("n");
    if ((flags & RecordCount) != 0) return ZEB_T("count");
    if ((flags & RecordLength) != 0) return ZEB_T("length");
    return nullptr;
}

ZString Decimal(int32_t number) {
    return FormatWide(ZEB_T("%d"), number);
}

// The records of the parser and the scanner: only the first of them is ever shown.
const ZChar* const kParserRecords[] = {
    ZEB_T("root_has_sibling"),        ZEB_T("no_root_element"),    ZEB_T("lone_end_tag"),
    ZEB_T("unended_start_tag"),       ZEB_T("first_tag_syntax"),   ZEB_T("exclamation_tag_syntax"),
    ZEB_T("doctype_tag_syntax"),      ZEB_T("comment_tag_syntax"), ZEB_T("cdata_section_syntax"),
    ZEB_T("unterminated_tag_syntax"),
};
static_assert(std::size(kParserRecords) == 10, "ten parser records");

// Syntax records whose messages differ only in their tail. The names must match the spelling in
// kParserRecords, or the message would escape the limit of one parser message.
struct SyntaxMessage {
    const ZChar* record;
    const ZChar* expecting;
};
const SyntaxMessage kSyntaxMessages[] = {
    {ZEB_T("first_tag_syntax"), ZEB_T(" expecting tag name / ! or ?")},
    {ZEB_T("exclamation_tag_syntax"), ZEB_T(" expecting 'DOCTYPE' [ or -")},
    {ZEB_T("doctype_tag_syntax"), ZEB_T(" expecting markup declaration")},
    {ZEB_T("comment_tag_syntax"), ZEB_T(" expecting - to begin comment")},
    {ZEB_T("cdata_section_syntax"), ZEB_T(" expecting 'CDATA'")},
};

bool IsParserRecord(const ZString& name) {
    for (const ZChar* record : kParserRecords) {
        if (name == record) return true;
    }
    return false;
}

// The readable message of one record; empty for names the log does not describe.
ZString Message(const MarkupDocument& log, int32_t record, const ZString& name) {
    // Reads an attribute of the record being described, so each branch below depends on the
    // attribute names that AppendResult chose from the flags.
    auto value = [&](const ZChar* attribute) { return GetAttribute(log, record, attribute); };
    // The encoding is optional: encoding="UTF-8" length="12" reads "UTF-8 length 12", and without
    // an encoding just "length 12".
    auto block = [&] {
        ZString encoding = value(ZEB_T("encoding"));
        if (!encoding.empty()) encoding.push_back(' ');
        return encoding + ZEB_T("length ") + value(ZEB_T("length"));
    };
    if (name == ZEB_T("root_has_sibling")) return ZEB_T("root element has sibling");
    if (name == ZEB_T("no_root_element")) return ZEB_T("no root element");
    if (name == ZEB_T("lone_end_tag")) {
        return ZEB_T("lone end tag '") + value(ZEB_T("tagname")) + ZEB_T("' at offset ") +
               value(ZEB_T("offset"));
    }
    if (name == ZEB_T("unended_start_tag")) {
        return ZEB_T("start tag '") + value(ZEB_T("tagname")) + ZEB_T("' at offset ") +
               value(ZEB_T("offset")) + ZEB_T(" expecting end tag at offset ") + value(ZEB_T("offset2"));
    }
    for (const SyntaxMessage& syntax : kSyntaxMessages) {
        if (name == syntax.record) {
            return ZEB_T("tag syntax error at offset ") + value(ZEB_T("offset")) + syntax.expecting;
        }
    }
    if (name == ZEB_T("unterminated_tag_syntax"))
        return ZEB_T("unterminated tag at offset ") + value(ZEB_T("offset"));
    if (name == ZEB_T("file_error")) return value(ZEB_T("msg"));
    if (name == ZEB_T("bom")) return ZEB_T("BOM +");
    if (name == ZEB_T("read") || name == ZEB_T("write")) return block();
    // The two conversion records put "to" on opposite sides of the block, so that each joins up
    // with the message of its neighbour in the log.
    if (name == ZEB_T("converted_to")) return ZEB_T("to ") + block();
    if (name == ZEB_T("converted_from")) return block() + ZEB_T(" to");
    if (name == ZEB_T("nulls_removed")) return ZEB_T("removed ") + value(ZEB_T("count")) + ZEB_T(" nulls");
    if (name == ZEB_T("conversion_loss")) return ZEB_T("(chars lost in conversion!)");
    if (name == ZEB_T("utf8_detection")) return ZEB_T("(used UTF-8 detection)");
    if (name == ZEB_T("endian_swap")) return ZEB_T("endian swap");
    // An empty message tells DescribeResult to skip the record.
    return ZString();
}

}  // namespace

// Parses a copy of the log into a temporary document, adds or finds the record there, sets its
// attributes through the engine and takes the edited text back. For example, unended_start_tag
// with value "b", flags 0 and numbers 12 and 30 gets tagname="b" offset="12" offset2="30".
void AppendResult(ZString& log, const ZChar* name, const ZChar* value, uint32_t flags, int32_t number,
                  int32_t number2) {
    // The limit is tested before the edit, so the log can end up longer: at 990 units it still
    // takes a whole record, and only the next call is refused. Updates are refused as well.
    if (log.size() >= kResultLogLimit) return;
    MarkupDocument records;
    SetDocumentText(records, log.c_str());
    if ((flags & RecordUpdate) == 0) {
        InsertElement(records, name, ZEB_T(""), InsertNoLineBreaks);
    } else if (records.Record(0).firstChild != 0) {
        // The return value is not needed: both branches leave their outcome in the cursor, which
        // is read next.
        FindElement(records, name);
    }
    const int32_t record = records.cursor.main;
    // Index 0 is no element record, so an update that finds nothing sets no attributes.
    if (record != 0) {
        if (value != nullptr) SetAttribute(records, record, ValueAttribute(flags), value);
        if (const ZChar* attribute = NumberAttribute(flags)) {
            SetAttribute(records, record, attribute, Decimal(number).c_str());
        } else if (number != -1) {
            SetAttribute(records, record, ZEB_T("offset"), Decimal(number).c_str());
        }
        if (number2 != -1) SetAttribute(records, record, ZEB_T("offset2"), Decimal(number2).c_str());
    }
    // The swap hands over the new text without copying it. The record table no longer fits the
    // temporary's text afterwards, so nothing may use that document from here on.
    log.swap(records.text);
}

// Works on a parsed copy of the log, so the document and its log stay unchanged.
ZString DescribeResult(const MarkupDocument& document) {
    MarkupDocument records;
    SetDocumentText(records, document.resultLog.c_str());
    ZString description;
    int parserMessages = 0;
    // With a null name each call moves the cursor on to the next record, so messages come out in
    // log order.
    while (FindElement(records, nullptr)) {
        const int32_t record = records.cursor.main;
        const ZString name = GetElementName(records, record);
        const ZString message = Message(records, record, name);
        // The count rises only for parser records, because the name is tested first. A log of
        // lone_end_tag, read, root_has_sibling gives the messages of the first two.
        if (IsParserRecord(name) && ++parserMessages > 1) continue;
        if (message.empty()) continue;
        // The space is added only once a message is there and another follows, so skipped records
        // leave no stray spaces.
        if (!description.empty()) description.push_back(' ');
        description += message;
    }
    return description;
}

}  // namespace zeb
