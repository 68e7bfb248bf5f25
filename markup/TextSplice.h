// The steps every edit is built from: placing prepared text inside a parent element, splicing it in,
// and correcting the records behind a change of known size.
#pragma once

#include <cstdint>

#include "markup/DocumentChange.h"
#include "markup/MarkupDocument.h"

namespace zeb {

enum InsertFlags : uint32_t {
    InsertAfter = 0,                // the default: after the reference sibling, or at the end of the content
    InsertNoLineBreaks = 0x2,       // no "\r\n" after the text, none in front in an empty parent
    InsertReplaceContent = 0x1000,  // the text replaces the parent's whole content
    InsertBefore = 0x2000,          // before the reference sibling, or at the start of the content
};

struct InsertRequest {
    int32_t position = 0;  // out: where the inserted text's first element begins
    uint32_t flags = 0;
    ZString text;       // in: the prepared text; out: exactly what was spliced in
    uint32_t lead = 0;  // out: the units put in front of the prepared text
};

// Where prepared text goes into a parent, and what happens to the parent's tags: worked out from the
// document, which it leaves alone.
struct Placement {
    int32_t parent = 0;
    uint32_t offset = 0;    // where the splice begins
    uint32_t replaced = 0;  // units it replaces
    // The parent's empty-element tag (or unended start tag) is opened: its tag lengths then.
    bool opensParent = false;
    uint32_t parentStartTag = 0;
    uint32_t parentEndTag = 0;
};

// Works out the splice of the request's text into `parent` (0: the top level) after `sibling` (before
// it with InsertBefore; 0: at the end, or the start, of the content), with the line breaks and the
// opening of an empty-element tag or an unended start tag it needs: the request's text becomes exactly
// what goes in, its position where the text's first element will begin. `sibling` becomes the element
// the new one follows (0: it comes first). Changes nothing in the document, and reads nothing of the
// text: given an empty text, the request gets what goes around a text written in its place, its lead
// units in front of it.
Placement PlaceIntoParent(const MarkupDocument& document, int32_t parent, int32_t& sibling,
                          InsertRequest& request);

// The needs of committing a placement: its splice, `records` records taken, and the parent's tags.
ChangeNeeds PlacementNeeds(const MarkupDocument& document, const Placement& placement, size_t inserted,
                           int32_t records);

// Gives the parent the tags the placement opens (its empty-element tag or unended start tag), if any.
void OpenParent(DocumentChange& change, const Placement& placement) noexcept;

// Splices the placed text in and gives the parent its new tags. Returns the number of units replaced;
// the caller shifts the records.
uint32_t InsertIntoParent(DocumentChange& change, const Placement& placement, ZStringView text) noexcept;

// After a change of `delta` units at or inside `element`: every element that begins after it in
// document order (its own descendants too, unless skipped) moves by delta, and every ancestor and the
// root grow by delta. The element itself is left to the caller. Called after the splice of that change
// (and, for a fragment's records, while they are placed); the records are corrected lazily.
void ShiftFollowing(DocumentChange& change, int32_t element, int32_t delta, bool skipChildren) noexcept;

}  // namespace zeb
