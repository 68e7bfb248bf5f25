// The edits: setting element text and attributes, adding elements and markup fragments, replacing
// content, and removing elements. Each splices the text and patches the records in place; a fragment
// is parsed on its own and its records moved into place, so nothing is re-parsed. Each edit is whole or
// not at all: when memory runs out it throws std::bad_alloc with the text, the table and the cursor as
// they were.
#pragma once

#include <cstdint>

#include "markup/DocumentChange.h"
#include "markup/MarkupDocument.h"

namespace zeb {

// Replaces the content of `element` with the escaped text (null: empty); false for element 0 or an
// element with child elements. The cursor is not moved.
bool SetElementText(MarkupDocument& document, int32_t element, const ZChar* text);

// Sets attribute `name` of `element` to the escaped value (null: empty), adding it when absent; false
// for element 0, when the cursor is not on an element, or without a name.
bool SetAttribute(MarkupDocument& document, int32_t element, const ZChar* name, const ZChar* value);
// The same with the decimal text of `value` ("%d"), which needs no escaping.
bool SetAttributeNumber(MarkupDocument& document, int32_t element, const ZChar* name, int32_t value);

// Adds <name/> or <name>text</name> after the cursor's main element (before it with InsertBefore) in
// the cursor's parent, and makes it main. False, with nothing changed, for a null or empty name.
bool InsertElement(MarkupDocument& document, const ZChar* name, const ZChar* text, uint32_t flags);

// Adds the elements of a fragment after (before) the main element; main becomes the first of them.
// True when the fragment held exactly one element and no error. A fragment with errors closed inside
// it goes in whole; one that ends inside markup, leaves an element without its end tag, or holds an
// end tag that would close an element around it (see ParseEnding) is refused: false, with the text,
// the table and the cursor as they were. The result log holds the records of the fragment's parse in
// every case. A null fragment is the empty text.
bool InsertMarkup(MarkupDocument& document, const ZChar* fragment, uint32_t flags);

// Replaces the main element's content with a fragment; true when it parsed without error. False, with
// nothing changed, without a main element or for a fragment that InsertMarkup refuses.
bool SetInnerMarkup(MarkupDocument& document, const ZChar* fragment);

// Deletes `element` with the white space after it when a tag or the end follows; returns its previous
// sibling, or 0 when it was the first child.
int32_t RemoveElement(MarkupDocument& document, int32_t element);

// Puts `element` into `parent`'s children right after `after`, or first when `after` is 0.
void LinkElement(DocumentChange& change, int32_t parent, int32_t after, int32_t element) noexcept;

// Takes `element` and its subtree out of the tree; returns its previous sibling, or 0.
int32_t UnlinkElement(DocumentChange& change, int32_t element) noexcept;

}  // namespace zeb
