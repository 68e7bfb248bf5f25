// Plain text to markup and back: escaping for element content and attribute values, and decoding of
// numeric character references and named entity references.
#pragma once

#include <cstdint>

#include "platform/ComTypes.h"

namespace zeb {

// Escapes <, & and > (and, in attribute mode, " and '). Every & is escaped, also one that already
// begins a reference, so escaping twice escapes twice.
ZString EscapeText(const ZChar* text, bool attributeMode);

// Decodes `length` units at `text` (which need not be NUL-terminated at `length`). A reference that is
// malformed or names no known entity stays as literal text.
ZString UnescapeText(const ZChar* text, uint32_t length);

}  // namespace zeb
