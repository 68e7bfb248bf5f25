// Storage that a large text fills at once: on Linux the kernel is asked to back it with huge pages
// (2 MB) where its settings leave that to the program ("madvise"), so that filling a text of hundreds of
// megabytes takes a few hundred page faults instead of tens of thousands. The advice changes no byte of
// the storage. Windows gives large pages only to processes with a privilege hosts do not hold: there it
// does nothing.
#pragma once

#include <cstddef>

#include "platform/ComTypes.h"

namespace zeb {

// A huge page: storage aligned to it and of its size can be one page.
inline constexpr size_t kLargePageBytes = size_t{2} << 20;

// Whether the advice below can take effect here; storage is worth aligning to a huge page only then.
#if defined(_WIN32)
inline constexpr bool kLargePagesAdvisable = false;
#else
inline constexpr bool kLargePagesAdvisable = true;
#endif

// Storage of this many bytes or more is worth the advice whatever its alignment: below it the whole
// huge pages inside it are few.
inline constexpr size_t kLargePageWorth = 4 * kLargePageBytes;

// Advises huge pages for the whole huge pages that lie within the `bytes` bytes at `storage`, when
// there are `worth` bytes or more. Never fails: the advice is only a hint.
void AdviseLargePages(void* storage, size_t bytes, size_t worth = kLargePageWorth) noexcept;

// Gives `text` room for `units` units, new storage advised for huge pages where it is large: for a text
// that is filled at once, as a load fills it or a text's growth copies it. Storage the text keeps was
// advised when it came.
inline void ReserveText(ZString& text, size_t units) {
    const ZChar* const before = text.data();
    text.reserve(units);
    if (text.data() != before) AdviseLargePages(text.data(), text.capacity() * sizeof(ZChar));
}

}  // namespace zeb
