// Result records: the small empty-element tags in which the scanner, the parser and the file layer note
// what they met, appended one after another to a log string.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/ComTypes.h"

namespace zeb {

class MarkupDocument;

// Which attribute names a record gets. Value attribute: "type", else "encoding", else "msg", else
// "tagname". Number attribute: "n", else "count", else "length", else "offset" (written only when the
// number is not -1).
enum RecordNameFlags : uint32_t {
    RecordCount = 0x01,
    RecordType = 0x02,
    RecordN = 0x04,
    RecordEncoding = 0x08,
    RecordLength = 0x10,
    RecordUpdate = 0x20,  // set the attributes on the first top-level record of that name instead
    RecordMsg = 0x40,
};

// The log takes no more records once it holds this many units; the limit keeps each rewrite cheap.
inline constexpr size_t kResultLogLimit = 1000;

// Appends <name value-attribute="value" number-attribute="number" offset2="number2"/>; a null value
// and a number2 of -1 are left out. Does nothing once the log holds 1000 units or more.
// The log is markup: the record is added (or updated) by the engine's own edits on a temporary
// document over the log's text.
void AppendResult(ZString& log, const ZChar* name, const ZChar* value, uint32_t flags, int32_t number,
                  int32_t number2);

// One line of readable text about the document's log: the message of each record it describes, joined
// by spaces; of the parser's records only the first is shown.
ZString DescribeResult(const MarkupDocument& document);

}  // namespace zeb
