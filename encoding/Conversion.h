// Conversion between the document's UTF-16 and the encodings of files: one request names both sides
// by encoding name; UTF-16 <-> UTF-32 is our own code, everything else goes to the platform's
// code-page conversion. Also the lenient UTF-8 test that settles files which declare no encoding.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/CodePage.h"
#include "platform/ComTypes.h"

namespace zeb {

// Code pages with a meaning of their own here.
inline constexpr int32_t kCodePageAnsi = 0;
inline constexpr int32_t kCodePageUtf16 = 1200;  // native-order UTF-16, the form of the text in memory
inline constexpr int32_t kCodePageUtf8 = 65001;
inline constexpr int32_t kCodePageUtf32 = 65005;  // native 32-bit units; names that begin "UTF-32"

// One conversion. Counts are in source and target units: bytes for a code page (UTF-8 included),
// 16-bit units for UTF-16, 32-bit units for UTF-32. The source and output buffers belong to the caller.
struct ConversionRequest {
    ConversionRequest(const ZChar* sourceName, const void* source, int32_t sourceCount);

    ZString targetName;
    ZString sourceName;
    const void* source;
    int32_t sourceCount;
    int32_t outputCount = 0;  // in: output capacity in target units (0: measure); out: units produced
    int32_t loss = 0;         // the platform used its default character for a character it cannot hold
};

// Converts the request's source. A non-null `targetName` replaces the request's target first. With an
// output count of 0 (or a null output) it only measures. A conversion that does not fit the capacity,
// or that no path serves, gives 0. The count is returned and also left in request.outputCount.
//
// Measure, then convert into a buffer of the measured size with a null target name: the second call
// keeps the target and takes the measured count as its capacity.
int32_t ConvertText(ConversionRequest& request, void* output, const ZChar* targetName);

// A save's conversion: all `count` units of the text to the encoding `targetName`, handed to `sink` in
// chunks (null: only counts), giving what one ConvertText of the whole text would, whatever its length.
// `replaced` is set when a character was written as a default character, '?' or U+FFFD, whatever the
// encoding. Returns the bytes, or -1 when the encoding cannot be produced or the sink refused a chunk.
int64_t EncodeText(const ZString& targetName, const ZChar* text, size_t count, ByteSink* sink,
                   bool& replaced);

// The lenient UTF-8 test: lead bytes are classed by bits 5..3 only and continuation bytes need only be
// 0x80 or above, so overlong forms and surrogates pass; a 0 byte where a character would start ends the
// scan with true. `length` counts bytes; 0 bytes read as UTF-8.
bool IsUtf8Text(const uint8_t* bytes, int32_t length);

}  // namespace zeb
