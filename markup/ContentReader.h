// Reading element content: decoded text, attribute values and names, raw markup and tag names. Every
// read returns a new string, the empty string for anything absent, and changes nothing.
#pragma once

#include <cstdint>

#include "markup/MarkupDocument.h"

namespace zeb {

// The decoded character data of a leaf element (CDATA sections undecoded, comments and other markup
// left out); empty for an element with child elements.
ZString GetElementText(const MarkupDocument& document, int32_t element);

// GetElementText's result in `out`, which it replaces: the host's returned string is filled in place.
void ReadElementText(const MarkupDocument& document, int32_t element, ZString& out);

// The decoded value of the attribute `name` of `element`; empty unless the cursor is on an element.
// An attribute written without a value reads as the empty text.
ZString GetAttribute(const MarkupDocument& document, int32_t element, const ZChar* name);

// GetAttribute's result in `out`, which it replaces. The name is read before `out` changes, so it may
// be text that `out` holds.
void ReadAttribute(const MarkupDocument& document, int32_t element, const ZChar* name, ZString& out);

// The name, as written, of the attribute at `index` (from 0) of the cursor's main element.
ZString GetAttributeName(const MarkupDocument& document, uint32_t index);

// The raw content between the start tag and the end tag.
ZString GetInnerMarkup(const MarkupDocument& document, int32_t element);

// The raw element with the white space after it when a tag or the end of the text follows: exactly
// the span that removing the element deletes.
ZString GetOuterMarkup(const MarkupDocument& document, int32_t element);

ZString GetElementName(const MarkupDocument& document, int32_t element);

// Where the element's markup ends for its removal: past the white space after it when a '<' or the
// end of the text follows, else at the end of the element.
uint32_t OuterMarkupEnd(const MarkupDocument& document, int32_t element);

}  // namespace zeb
