// The flag word of a text file: how it is opened, and which byte-order mark it has. The mark bits
// travel in the document's flags from a load to the next save.
#pragma once

#include <cstdint>

namespace zeb {

enum TextFileMode : uint32_t {
    ModeUtf16Le = 0x1,   // UTF-16 little-endian content after the mark FF FE
    ModeUtf8 = 0x4,      // UTF-8 content after the mark EF BB BF
    ModeRead = 0x10,     // open for reading
    ModeWrite = 0x20,    // open for writing
    ModeUtf16Be = 0x80,  // UTF-16 big-endian content after the mark FE FF; units swapped in and out
};

inline constexpr uint32_t kModeMarkBits = ModeUtf16Le | ModeUtf8 | ModeUtf16Be;

}  // namespace zeb
