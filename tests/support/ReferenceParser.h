// The parser as it stood before its repair paths were made linear: the reference that the current
// parser must agree with, record for record and byte for byte in the result log.
#pragma once

#include <cstdint>

#include "markup/DocumentChange.h"
#include "markup/MarkupDocument.h"
#include "markup/TokenScanner.h"

namespace zeb::test {

// ParseDocument's contract, with the quadratic repair paths: rebuilds the table and appends to the log.
bool ReferenceParseDocument(MarkupDocument& document);

// ParseElements's contract: parses the scanner's text into the children of record `parent`.
int32_t ReferenceParseElements(DocumentChange& change, int32_t parent, TokenScanner& scanner);

}  // namespace zeb::test
