// The document parser: turns text into the element table. It never rejects a document: it records
// every element it can find, repairs the tree where tags do not match, notes each problem in the
// result log, and says whether the document is well formed.
#pragma once

#include <cstdint>
#include <vector>

#include "markup/DocumentChange.h"
#include "markup/MarkupDocument.h"
#include "markup/TokenScanner.h"

namespace zeb {

// Replaces the document text with a copy of `text` (null: empties it, releases its storage and clears
// the table), empties the result log and parses. A text of 2^31 units or more is refused: the document
// is left empty. Returns ParseDocument's result; when memory runs out it throws std::bad_alloc and
// leaves the empty document.
bool SetDocumentText(MarkupDocument& document, const ZChar* text);

// Rebuilds the whole table from the current text; records follow whatever the log already holds.
// True when the text has exactly one top-level element and no error. When memory runs out it throws
// std::bad_alloc and leaves the empty document.
bool ParseDocument(MarkupDocument& document);
// The same within a replacement of the whole text, whose text has just been filled.
bool ParseDocument(DocumentChange& change);

// How a fragment's parse ended, for a fragment that is to go into a document: one that ends inside
// markup, or with an element open, would take in the text that follows it once the document is parsed
// again, and one whose lone end tag closes an element around it would end that element early.
struct ParseEnding {
    // The names of the elements open around the fragment in the document, in any order.
    std::vector<ZString> around;
    // The text ended inside markup: a tag, an attribute value, a comment, a CDATA section, a processing
    // instruction or a document type declaration (noted as unterminated_tag_syntax).
    bool insideMarkup = false;
    // Start tags were still open at the end (closed there as unended). One closed as unended by an end
    // tag of an element around it does not count.
    bool elementsOpen = false;
    // An end tag that closes nothing in the fragment names one of the elements `around`.
    bool closesAround = false;

    bool LeavesOpen() const { return insideMarkup || elementsOpen || closesAround; }
};

// Parses the scanner's text (from position 0 to its end) into the children of record `parent`, taking
// the records through the change; fills `ending` when given. Returns the first record taken, or 0.
int32_t ParseElements(DocumentChange& change, int32_t parent, TokenScanner& scanner,
                      ParseEnding* ending = nullptr);

// The well-formedness rule that ParseDocument answers with, read from the records.
bool HasSingleWellFormedRoot(const MarkupDocument& document);

}  // namespace zeb
