// A new element's markup in one allocation: the name's length and room for the escaped text are known
// before any unit is written; the markup is cut to what was written.
#include "markup/ElementMarkup.h"

#include "markup/Escaping.h"
#include "markup/TextStorage.h"
#include "markup/TokenScanner.h"

namespace zeb {

namespace {

ZChar* Put(ZChar* to, const ZChar* units, size_t count) {
    return std::char_traits<ZChar>::copy(to, units, count) + count;
}

}  // namespace

ElementTagLengths BuildElementMarkup(ZString& out, const ZChar* name, const ZChar* text, size_t spare) {
    const size_t nameLength = TextLength(name);
    const bool empty = text == nullptr || *text == 0;
    const size_t textLength = empty ? 0 : TextLength(text);
    const size_t escapedRoom = empty ? 0 : EscapedRoom(text, textLength, false);
    const size_t room = empty ? nameLength + 3 : 2 * nameLength + 5 + escapedRoom;
    out.clear();
    out.reserve(room + spare);
    ElementTagLengths tags{static_cast<uint32_t>(room), 0};
    AppendOverwritten(out, room, [&](ZChar* const begin) -> size_t {
        ZChar* to = begin;
        *to++ = '<';
        to = Put(to, name, nameLength);
        if (empty) {
            Put(to, ZEB_T("/>"), 2);
            return room;
        }
        *to++ = '>';
        to = WriteEscapedText(to, text, textLength, false);
        to = Put(to, ZEB_T("</"), 2);
        to = Put(to, name, nameLength);
        *to++ = '>';
        tags = {static_cast<uint32_t>(nameLength + 2), static_cast<uint32_t>(nameLength + 3)};
        return static_cast<size_t>(to - begin);
    });
    return tags;
}

}  // namespace zeb
