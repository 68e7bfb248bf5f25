// Line and column of an offset, counted in one pass from the start of the text.
#include "cli/TextPosition.h"

namespace zebcli {

namespace {

bool IsLowSurrogate(ZChar c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

bool IsHighSurrogate(ZChar c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

}  // namespace

TextPosition LineColumnAt(ZStringView text, size_t offset) {
    if (offset > text.size()) offset = text.size();
    TextPosition position;
    for (size_t i = 0; i < offset; ++i) {
        const ZChar c = text[i];
        if (c == '\n' && i > 0 && text[i - 1] == '\r') continue;  // the second half of CR LF
        if (c == '\n' || c == '\r') {
            ++position.line;
            position.column = 1;
        } else if (!(IsLowSurrogate(c) && i > 0 && IsHighSurrogate(text[i - 1]))) {
            ++position.column;
        }
    }
    return position;
}

}  // namespace zebcli
