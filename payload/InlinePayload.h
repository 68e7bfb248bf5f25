// A payload kept inside the document: the Base64 text (payload/Base64.h, lines of 80 with CR LF) of the
// payload's zlib stream. The stream ends itself and its Adler-32 trailer checks what it holds, so the
// text carries no length of its own; a reader needs a zlib inflater and a Base64 decoder, nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/ComTypes.h"

namespace zeb {

// The NUL-terminated text for `count` bytes at `data` (compressed at zlib's level 9); null when it
// cannot be stored: the text would reach 2^31 units, or zlib fails. Throws std::bad_alloc when the
// memory for the stream or the text is not there.
std::unique_ptr<ZChar[]> EncodeInlinePayload(const uint8_t* data, uint32_t count);

// Decodes `length` units of inline text into `buffer`, which holds `*size` bytes, and sets `*size` to
// the bytes written. True when the text holds a whole, sound zlib stream whose payload fits. A payload
// larger than the buffer fills it and gives false; a damaged text (units outside Base64's alphabet
// decode as 0, see Base64Decode) fails zlib's checks and gives false, with whatever was written before
// the fault was found. A buffer of 0 bytes asks whether the payload is empty: true only then, and
// `*size` stays 0. Nothing is written past the buffer. Throws std::bad_alloc when the memory for the
// decoded stream is not there.
bool DecodeInlinePayload(const ZChar* text, size_t length, uint8_t* buffer, uint32_t* size);

}  // namespace zeb
