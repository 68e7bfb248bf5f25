// The markup of a new element that holds a text: measured first, then written in one pass wherever the
// caller has made room for it, with the text escaped into it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/ComTypes.h"

namespace zeb {

struct ElementTagLengths {
    uint32_t startTag;
    uint32_t endTag;  // 0 for an empty-element tag
};

// "<name/>" when `text` is null or empty, else "<name>", the text escaped for content, and "</name>".
// The name and the text are read again by Write: they must stay as they are until then.
class ElementMarkup {
  public:
    ElementMarkup(const ZChar* name, const ZChar* text);

    // The most units Write writes (the text's escaping is bounded, not measured, when it is short).
    size_t Room() const { return room_; }
    ElementTagLengths Tags() const;
    // Writes the markup at `to`, which has Room() units; returns the end of what it wrote.
    ZChar* Write(ZChar* to) const noexcept;

  private:
    const ZChar* name_;
    const ZChar* text_;
    size_t nameLength_;
    size_t textLength_;  // 0 for the empty-element tag
    size_t room_;
};

}  // namespace zeb
