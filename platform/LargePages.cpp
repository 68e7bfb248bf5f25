/*
 * Narrows a storage range to the whole huge pages inside it and advises the kernel on those;
 * without MADV_HUGEPAGE the body is empty.
 */
#include "platform/LargePages.h"

#include <cstdint>

#ifndef _WIN32
#include <sys/mman.h>
#endif

namespace zeb {

void AdviseLargePages([[maybe_unused]] void* storage, [[maybe_unused]] size_t bytes,
                      [[maybe_unused]] size_t worth) noexcept {
#if !defined(_WIN32) && defined(MADV_HUGEPAGE)
    if (storage == nullptr || bytes < worth) return;
    constexpr uintptr_t kPage = kLargePageBytes;
    const uintptr_t address = reinterpret_cast<uintptr_t>(storage);
    // The start rounds up and the end down, so neighbouring memory stays out: 8 MB at 0x2FF000
    // gives 0x400000 to 0xA00000, three pages.
    const uintptr_t first = (address + kPage - 1) & ~(kPage - 1);
    const uintptr_t end = (address + bytes) & ~(kPage - 1);
    // With a small `worth` the range may hold no whole page; `end - first` would then be zero or
    // wrap around.
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#endif
}

}  // namespace zeb
