// Plain text to markup and back: escaping for element content and attribute values, and decoding of
// numeric character references and named entity references.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/ComTypes.h"

namespace zeb {

// Escapes <, & and > (and, in attribute mode, " and ', and tab, line feed and carriage return as &#9;,
// &#10; and &#13;, which a reader would otherwise read as spaces). Every & is escaped, also one that
// already begins a reference, so escaping twice escapes twice.
ZString EscapeText(const ZChar* text, bool attributeMode);

// EscapeText's result for the `length` units at `text`, appended to `out` with one growth of it. The
// text must not lie in `out`; so for the appending forms below.
void AppendEscapedText(ZString& out, const ZChar* text, size_t length, bool attributeMode);

// The number of units EscapeText makes of the `length` units at `text`.
size_t EscapedLength(const ZChar* text, size_t length, bool attributeMode);

// The most units one unit escapes to: &quot; and &apos; in attribute mode, &amp; in text mode.
constexpr size_t LongestEscape(bool attributeMode) {
    return attributeMode ? 6 : 5;
}

// Room enough for EscapeText's result of the `length` units at `text`: for a short text the longest
// its units can escape to, which spares measuring it first; for a long one EscapedLength.
inline size_t EscapedRoom(const ZChar* text, size_t length, bool attributeMode) {
    constexpr size_t kShortText = 256;
    return length <= kShortText ? LongestEscape(attributeMode) * length
                                : EscapedLength(text, length, attributeMode);
}

// Writes EscapeText's result for the `length` units at `text` at `to`, which has room for EscapedLength
// units; returns the end of what it wrote.
ZChar* WriteEscapedText(ZChar* to, const ZChar* text, size_t length, bool attributeMode);

// Decodes `length` units at `text` (which need not be NUL-terminated at `length`). A reference that is
// malformed or names no known entity stays as literal text.
ZString UnescapeText(const ZChar* text, uint32_t length);

// UnescapeText's result, appended to `out`.
void AppendUnescapedText(ZString& out, const ZChar* text, uint32_t length);

// The same for character data: when the span holds a '<' (the text has markup in it), nothing is
// appended and the result is false.
bool AppendUnescapedCharacterData(ZString& out, const ZChar* text, uint32_t length);

}  // namespace zeb
