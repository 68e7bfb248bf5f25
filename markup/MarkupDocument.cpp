// Construction of the document engine object.
#include "markup/MarkupDocument.h"

#include "markup/Parser.h"

namespace zeb {

// Starts as the parsed empty text: room for 8 records, record 0 all zero, NextRecord() 1, empty log.
MarkupDocument::MarkupDocument() : elements_(new ElementTable) {
    SetDocumentText(*this, nullptr);
}

}  // namespace zeb
