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

// The forms of 16- and 32-bit units a file without a mark is known to be in by its first units.
enum class MarklessForm { None, Utf16Le, Utf16Be, Utf32 };

// Seen in the first units: '<' and then '?' or an ASCII name-start character, each unit's other bytes
// zero (3C 00 3F 00 UTF-16LE, 00 3C 00 3F UTF-16BE, 3C 00 00 00 3F 00 00 00 UTF-32 in the native,
// little-endian order of our UTF-32).
MarklessForm DetectMarklessForm(const uint8_t* bytes, int32_t count);

// Whether `name` is an encoding of 16- or 32-bit units (UTF-16 or UTF-32 in either byte order): one that
// a declaration read in single bytes cannot be right about.
bool IsWideEncodingName(const ZString& name);

// The encoding name the markup declares, exactly as written (case kept, not checked against the known
// names), or the empty text. Only a declaration at offset 0 counts; an HTML file is searched up to the
// end tag of its head, and a first start tag other than "html" ends the search. The text must have the
// scanner's padding (kTextPadding) behind its NUL.
ZString DetectDeclaredEncoding(const ZChar* text);

}  // namespace zeb
