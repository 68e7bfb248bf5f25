// Construction of the document engine object and the record allocator.
#include "markup/MarkupDocument.h"

#include "markup/Parser.h"

namespace zeb {

// Starts as the parsed empty text: room for 8 records, record 0 all zero, nextRecord 1, empty log.
MarkupDocument::MarkupDocument() : elements(new ElementTable) {
    SetDocumentText(*this, nullptr);
}

int32_t TakeRecord(MarkupDocument& document) {
    if (document.nextRecord == document.elements->Count()) {
        GrowElementTable(*document.elements, document.nextRecord + document.nextRecord / 2);
    }
    return document.nextRecord++;
}

}  // namespace zeb
