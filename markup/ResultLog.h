// Result records: the small empty-element tags in which the scanner, the parser and the file layer note
// what they met, appended one after another to a log string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/ComTypes.h"

namespace zeb {

class MarkupDocument;

// Every record the engine writes. Its name, attributes and message stand in the record table
// (ResultRecordInfoOf).
enum class ResultRecord : uint8_t {
    // The parser's and the scanner's records; of these only the first is described.
    RootHasSibling,
    NoRootElement,
    LoneEndTag,
    UnendedStartTag,
    FirstTagSyntax,
    ExclamationTagSyntax,
    DoctypeTagSyntax,
    CommentTagSyntax,
    CdataSectionSyntax,
    UnterminatedTagSyntax,
    // The file layer's records.
    FileError,
    Bom,
    Read,
    Write,
    ConvertedTo,
    ConvertedFrom,
    NullsRemoved,
    ConversionLoss,
    Utf8Detection,
    EndianSwap,
    MarklessDetection,   // a file without a mark read as UTF-16 or UTF-32 from its first units
    DeclarationIgnored,  // a 16- or 32-bit encoding declared in single bytes, passed over
    Count                // not a record: the number of records
};

inline constexpr size_t kResultRecordCount = static_cast<size_t>(ResultRecord::Count);

// Which attribute names a record gets. Value attribute: "type", else "encoding", else "msg", else
// "tagname". Number attribute: "n", else "count", else "length", else "offset".
enum RecordNameFlags : uint32_t {
    RecordCount = 0x01,
    RecordType = 0x02,
    RecordN = 0x04,
    RecordEncoding = 0x08,
    RecordLength = 0x10,
    RecordUpdate = 0x20,  // set the attributes on the first top-level record of that name instead
    RecordMsg = 0x40,
};

// What one record carries; every part is optional. An "offset" (the number attribute when the record
// names no other) or an "offset2" of -1 is left out like one not given.
struct ResultArgs {
    const ZChar* value = nullptr;                   // the value attribute's text
    std::optional<int32_t> number = std::nullopt;   // the number attribute
    std::optional<int32_t> number2 = std::nullopt;  // "offset2"
};

enum class ResultGroup : uint8_t {
    Parser,  // the parser's and the scanner's records: only the first of the log is described
    File,    // the file layer's records
};

struct ResultRecordInfo {
    ResultRecord record;
    const ZChar* name;  // the element name in the log
    uint32_t fields;    // RecordNameFlags naming the value and number attributes
    ResultGroup group;
    const ZChar* message;  // readable text; "{a}" stands for attribute a's value, "{a }" for that
                           // value and a space when the value is not empty
};

const ResultRecordInfo& ResultRecordInfoOf(ResultRecord record);

// The log takes no more records once it holds this many units; the limit keeps each rewrite cheap.
inline constexpr size_t kResultLogLimit = 1000;

// Appends <name value-attribute="value" number-attribute="number" offset2="number2"/>, leaving out the
// parts not given. Does nothing once the log holds 1000 units or more.
// The log is markup: the record is added (or updated) by the engine's own edits on a temporary
// document over the log's text.
void AppendResult(ZString& log, ResultRecord record, const ResultArgs& args = {});

// Sets the given attributes on the first top-level record of that kind; with none in the log, or the
// log full, nothing changes.
void UpdateResult(ZString& log, ResultRecord record, const ResultArgs& args);

// The writer under both, for any record name and RecordNameFlags word (RecordUpdate included).
void WriteResultRecord(ZString& log, const ZChar* name, uint32_t flags, const ResultArgs& args);

// One line of readable text about the document's log: the message of each record it describes, joined
// by spaces; of the parser's records only the first is shown.
ZString DescribeResult(const MarkupDocument& document);

}  // namespace zeb
