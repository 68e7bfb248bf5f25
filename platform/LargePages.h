// Storage that a large text fills at once: on Linux the kernel is asked to back it with huge pages
// (2 MB) where its settings leave that to the program ("madvise"), so that filling a text of hundreds of
// megabytes takes a few hundred page faults instead of tens of thousands. The advice changes no byte of
// the storage. Windows gives large pages only to processes with a privilege hosts do not hold: there it
// does nothing.
#pragma once

#include <cstddef>

namespace zeb {

// Storage of this many bytes or more is worth the advice: below it the 2 MB pages inside it are few.
inline constexpr size_t kLargePageWorth = size_t{8} << 20;

// Advises huge pages for the whole 2 MB pages that lie within the `bytes` bytes at `storage`, when
// there are `kLargePageWorth` bytes or more. Never fails: the advice is only a hint.
void AdviseLargePages(void* storage, size_t bytes) noexcept;

}  // namespace zeb
