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

using R = ResultRecord;
constexpr ResultGroup Parser = ResultGroup::Parser;
constexpr ResultGroup File = ResultGroup::File;

// The record table, in the order of ResultRecord.
constexpr ResultRecordInfo kRecords[] = {
    {R::RootHasSibling, ZEB_T("root_has_sibling"), 0, Parser, ZEB_T("root element has sibling")},
    {R::NoRootElement, ZEB_T("no_root_element"), 0, Parser, ZEB_T("no root element")},
    {R::LoneEndTag, ZEB_T("lone_end_tag"), 0, Parser, ZEB_T("lone end tag '{tagname}' at offset {offset}")},
    {R::UnendedStartTag, ZEB_T("unended_start_tag"), 0, Parser,
     ZEB_T("start tag '{tagname}' at offset {offset} expecting end tag at offset {offset2}")},
    {R::FirstTagSyntax, ZEB_T("first_tag_syntax"), 0, Parser,
     ZEB_T("tag syntax error at offset {offset} expecting tag name / ! or ?")},
    {R::ExclamationTagSyntax, ZEB_T("exclamation_tag_syntax"), 0, Parser,
     ZEB_T("tag syntax error at offset {offset} expecting 'DOCTYPE' [ or -")},
    {R::DoctypeTagSyntax, ZEB_T("doctype_tag_syntax"), 0, Parser,
     ZEB_T("tag syntax error at offset {offset} expecting markup declaration")},
    {R::CommentTagSyntax, ZEB_T("comment_tag_syntax"), 0, Parser,
     ZEB_T("tag syntax error at offset {offset} expecting - to begin comment")},
    {R::CdataSectionSyntax, ZEB_T("cdata_section_syntax"), 0, Parser,
     ZEB_T("tag syntax error at offset {offset} expecting 'CDATA'")},
    {R::UnterminatedTagSyntax, ZEB_T("unterminated_tag_syntax"), RecordType, Parser,
     ZEB_T("unterminated tag at offset {offset}")},
    {R::FileError, ZEB_T("file_error"), RecordMsg | RecordN, File, ZEB_T("{msg}")},
    {R::Bom, ZEB_T("bom"), 0, File, ZEB_T("BOM +")},
    {R::Read, ZEB_T("read"), RecordEncoding | RecordLength, File, ZEB_T("{encoding }length {length}")},
    {R::Write, ZEB_T("write"), RecordEncoding | RecordLength, File, ZEB_T("{encoding }length {length}")},
    {R::ConvertedTo, ZEB_T("converted_to"), RecordEncoding | RecordLength, File,
     ZEB_T("to {encoding }length {length}")},
    {R::ConvertedFrom, ZEB_T("converted_from"), RecordEncoding | RecordLength, File,
     ZEB_T("{encoding }length {length} to")},
    {R::NullsRemoved, ZEB_T("nulls_removed"), RecordCount, File, ZEB_T("removed {count} nulls")},
    {R::ConversionLoss, ZEB_T("conversion_loss"), 0, File, ZEB_T("(chars lost in conversion!)")},
    {R::Utf8Detection, ZEB_T("utf8_detection"), 0, File, ZEB_T("(used UTF-8 detection)")},
    {R::EndianSwap, ZEB_T("endian_swap"), 0, File, ZEB_T("endian swap")},
    {R::MarklessDetection, ZEB_T("markless_detection"), 0, File, ZEB_T("(used mark-less detection)")},
    {R::DeclarationIgnored, ZEB_T("declaration_ignored"), RecordEncoding, File,
     ZEB_T("(declared {encoding }ignored)")},
};
// The array takes its size from its rows, so a record added to the enum without a row would still
// compile, and ResultRecordInfoOf would then read past the table's end.
static_assert(std::size(kRecords) == kResultRecordCount, "one table row per record");

// The row count alone would let two swapped rows through. ResultRecordInfoOf uses the enum value
// as the index, so row i must describe the record whose value is i.
constexpr bool RowsInRecordOrder() {
    for (size_t i = 0; i < std::size(kRecords); ++i) {
        if (static_cast<size_t>(kRecords[i].record) != i) return false;
    }
    return true;
}
static_assert(RowsInRecordOrder(), "table rows in the order of ResultRecord");

// The first matching flag decides, so the order of the tests matters if a word carries several of
// these flags. FileError (RecordMsg | RecordN) yields "msg", Read yields "encoding", and
// LoneEndTag, with no flags, falls through to "tagname".
const ZChar* ValueAttribute(uint32_t flags) {
    if ((flags & RecordType) != 0) return ZEB_T("type");
    if ((flags & RecordEncoding) != 0) return ZEB_T("encoding");
    if ((flags & RecordMsg) != 0) return ZEB_T("msg");
    return ZEB_T("tagname");
}

// The number attribute, or null for "offset" (where -1 means none).
const ZChar* NumberAttribute(uint32_t flags) {
    if ((flags & RecordN) != 0) return ZEB_T("n");
    if ((flags & RecordCount) != 0) return ZEB_T("count");
    if ((flags & RecordLength) != 0) return ZEB_T("length");
    return nullptr;
}

ZString Decimal(int32_t number) {
    return FormatWide(ZEB_T("%d"), number);
}

// Maps an element name read back from a log to its table row by linear search. The result is null
// for a name outside the table, which WriteResultRecord accepts from its callers, so the result
// must be checked.
const ResultRecordInfo* FindRecordInfo(const ZString& name) {
    for (const ResultRecordInfo& info : kRecords) {
        if (name == info.name) return &info;
    }
    return nullptr;
}

// The record's message with its attribute values put in.
ZString Message(const MarkupDocument& log, int32_t record, const ZChar* message) {
    // With encoding "UTF-8" and length "12", "{encoding }length {length}" becomes "UTF-8 length
    // 12"; with an empty encoding the space goes too, leaving "length 12".
    ZString text;
    for (const ZChar* at = message; *at != 0; ++at) {
        if (*at != ZEB_T('{')) {
            text.push_back(*at);
            continue;
        }
        const ZChar* const begin = ++at;
        // The scan stops at a brace or a space and not at the terminator, so every "{" in a table
        // message needs its closing "}".
        while (*at != ZEB_T('}') && *at != ZEB_T(' '))
            ++at;
        const ZString value = GetAttribute(log, record, ZString(begin, at).c_str());
        text += value;
        if (*at == ZEB_T(' ')) {
            if (!value.empty()) text.push_back(' ');
            // The space must be the last character before the brace. This step puts the pointer on
            // "}", where the plain form already stands, and the loop's own increment then passes
            // it.
            ++at;
        }
    }
    return text;
}

}  // namespace

// ResultRecord::Count has no row and must not be passed.
const ResultRecordInfo& ResultRecordInfoOf(ResultRecord record) {
    return kRecords[static_cast<size_t>(record)];
}

void AppendResult(ZString& log, ResultRecord record, const ResultArgs& args) {
    const ResultRecordInfo& info = ResultRecordInfoOf(record);
    WriteResultRecord(log, info.name, info.fields, args);
}

void UpdateResult(ZString& log, ResultRecord record, const ResultArgs& args) {
    const ResultRecordInfo& info = ResultRecordInfoOf(record);
    // The record's own flags are kept beside RecordUpdate, so an update picks the same attribute
    // names as the append did.
    WriteResultRecord(log, info.name, info.fields | RecordUpdate, args);
}

void WriteResultRecord(ZString& log, const ZChar* name, uint32_t flags, const ResultArgs& args) {
    // The size is tested before the edit, so a log of 999 units still takes one whole record and
    // may end above the limit. Updates stop at the limit as well.
    if (log.size() >= kResultLogLimit) return;
    MarkupDocument records;
    SetDocumentText(records, log.c_str());
    if ((flags & RecordUpdate) == 0) {
        InsertElement(records, name, ZEB_T(""), InsertNoLineBreaks);
    } else if (records.Record(0).firstChild != 0) {
        FindElement(records, name);
    }
    // Both branches hand over their target through the cursor. Index 0 means there is no record to
    // write to, as when an update finds no match, and the attributes are then skipped.
    const int32_t record = records.cursor.main;
    if (record != 0) {
        // Null means no value was given; an empty string counts as given and is passed on.
        if (args.value != nullptr) SetAttribute(records, record, ValueAttribute(flags), args.value);
        if (args.number) {
            // A value of -1 means "none" for offsets alone: a FileError with number -1 gets
            // n="-1", while a LoneEndTag with -1 gets no offset. Zero is a real offset and is
            // written.
            if (const ZChar* attribute = NumberAttribute(flags)) {
                SetAttribute(records, record, attribute, Decimal(*args.number).c_str());
            } else if (*args.number != -1) {
                SetAttribute(records, record, ZEB_T("offset"), Decimal(*args.number).c_str());
            }
        }
        // This attribute depends on no flag, so any record can carry it.
        if (args.number2 && *args.number2 != -1) {
            SetAttribute(records, record, ZEB_T("offset2"), Decimal(*args.number2).c_str());
        }
    }
    log = records.Text();
}

ZString DescribeResult(const MarkupDocument& document) {
    MarkupDocument records;
    // The search moves the cursor of this temporary document, so the described document, which is
    // const, keeps its own.
    SetDocumentText(records, document.resultLog.c_str());
    ZString description;
    int parserMessages = 0;
    // The cursor carries the position from one pass to the next, so nothing in the body may move
    // it.
    while (FindElement(records, nullptr)) {
        const int32_t record = records.cursor.main;
        const ResultRecordInfo* info = FindRecordInfo(GetElementName(records, record));
        if (info == nullptr) continue;
        // The counter rises for parser records alone, because the group is tested first. In a log
        // of bom, lone_end_tag, unended_start_tag and read, the third is passed over and the other
        // three are described.
        if (info->group == ResultGroup::Parser && ++parserMessages > 1) continue;
        const ZString message = Message(records, record, info->message);
        // A file_error whose msg is empty gives an empty message; passing over it keeps a doubled
        // space out of the line.
        if (message.empty()) continue;
        if (!description.empty()) description.push_back(' ');
        description += message;
    }
    return description;
}

}  // namespace zeb
