// A new element's markup: the name's length and room for the escaped text are known before any unit
// is written.
#include "markup/ElementMarkup.h"

#include "markup/Escaping.h"
#include "markup/TextStorage.h"
#include "platform/VectorSearch.h"

namespace zeb {

ElementMarkup::ElementMarkup(const ZChar* name, const ZChar* text)
    : name_(name),
      text_(text),
      nameLength_(TextLength(name)),
      textLength_(text == nullptr || *text == 0 ? 0 : TextLength(text)) {
    room_ = textLength_ == 0 ? nameLength_ + 3 : 2 * nameLength_ + 5 + EscapedRoom(text, textLength_, false);
}

ElementTagLengths ElementMarkup::Tags() const {
    const uint32_t name = static_cast<uint32_t>(nameLength_);
    if (textLength_ == 0) return {name + 3, 0};
    return {name + 2, name + 3};
}

ZChar* ElementMarkup::Write(ZChar* to) const noexcept {
    *to++ = '<';
    to = CopyUnits(to, name_, nameLength_);
    if (textLength_ == 0) {
        *to++ = '/';
        *to++ = '>';
        return to;
    }
    *to++ = '>';
    to = WriteEscapedText(to, text_, textLength_, false);
    *to++ = '<';
    *to++ = '/';
    to = CopyUnits(to, name_, nameLength_);
    *to++ = '>';
    return to;
}

}  // namespace zeb
