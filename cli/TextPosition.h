// Where a UTF-16 offset of a text lies, as the 1-based line and column an editor shows.
#pragma once

#include <cstddef>

#include "platform/ComTypes.h"

namespace zebcli {

struct TextPosition {
    size_t line = 1;
    size_t column = 1;
};

// A line ends at LF, CR or CR LF. Columns count characters: a surrogate pair is one, a lone surrogate
// one as well. An offset past the end of the text is the end; one between the halves of a pair lies
// after the pair's character.
TextPosition LineColumnAt(ZStringView text, size_t offset);

}  // namespace zebcli
