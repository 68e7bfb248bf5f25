// How a file's encoding is settled: the byte-order marks the file layer knows, and the encoding that the
// markup itself declares (an XML declaration, or an HTML meta element of the http-equiv form).
#pragma once

#include <cstdint>

#include "platform/ComTypes.h"

namespace zeb {

struct ByteOrderMark {
    uint8_t bytes[3];
    int32_t length;
    const ZChar* encodingName;
    uint32_t modeBit;  // the TextFileMode bit that remembers the mark
};

// Searched in this order, for reading and for writing alike.
extern const ByteOrderMark ByteOrderMarkTable[3];

// The encoding name the markup declares, exactly as written (case kept, not checked against the known
// names), or the empty text. Only a declaration at offset 0 counts; an HTML file is searched up to the
// end tag of its head, and a first start tag other than "html" ends the search.
ZString DetectDeclaredEncoding(const ZChar* text);

}  // namespace zeb
