// The steps every edit is built from: replacing a range of the document text, correcting the records
// behind a change of known size, and placing prepared text inside a parent element.
#pragma once

#include <cstdint>

#include "markup/MarkupDocument.h"

namespace zeb {

enum InsertFlags : uint32_t {
    InsertNoLineBreaks = 0x2,       // no "\r\n" after the text, none in front in an empty parent
    InsertReplaceContent = 0x1000,  // the text replaces the parent's whole content
    InsertBefore = 0x2000,          // before the reference sibling, or at the start of the content
};

struct InsertRequest {
    int32_t position = 0;  // out: where the inserted text's first element begins
    uint32_t flags = 0;
    ZString text;  // in: the prepared text; out: exactly what was spliced in
};

// Replaces `count` units at `offset` with `text`. When the new length outgrows the capacity, the
// capacity becomes new length + new length / 2 + 128, so a run of small edits reallocates rarely. The
// change is noted for the ShiftFollowing that corrects the records after it.
void SpliceDocumentText(MarkupDocument& document, uint32_t offset, uint32_t count, ZStringView text);

// After a change of `delta` units at or inside `element`: every element that begins after it in
// document order (its own descendants too, unless skipped) moves by delta, and every ancestor and the
// root grow by delta. The element itself is left to the caller. Called after the splice of that change
// (and, for a fragment's records, while they are placed); the records are corrected lazily.
void ShiftFollowing(MarkupDocument& document, int32_t element, int32_t delta, bool skipChildren);

// Splices the request's text into `parent` (0: the top level) after `sibling` (before it with
// InsertBefore; 0: at the end, or the start, of the content), adding line breaks and opening an
// empty-element tag or an unended start tag as needed. `sibling` becomes the element the new one
// follows (0: it comes first). Returns the number of units replaced; the caller shifts the records.
uint32_t InsertIntoParent(MarkupDocument& document, int32_t parent, int32_t& sibling, InsertRequest& request);

}  // namespace zeb
