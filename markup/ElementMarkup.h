// The markup of a new element that holds a text: built in one piece, with the text escaped into it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/ComTypes.h"

namespace zeb {

struct ElementTagLengths {
    uint32_t startTag;
    uint32_t endTag;  // 0 for an empty-element tag
};

// Replaces `out` with "<name/>" when `text` is null or empty, else with "<name>", the text escaped for
// content, and "</name>". Its storage is sized once, with `spare` units more for what the caller adds.
ElementTagLengths BuildElementMarkup(ZString& out, const ZChar* name, const ZChar* text, size_t spare);

}  // namespace zeb
