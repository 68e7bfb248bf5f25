// The heap meter and the malloc replacement it reads. glibc lets a program replace malloc, free, calloc
// and realloc (and the aligned variants), and its own internal allocations then go through them too;
// each wrapper forwards to glibc's implementation, so blocks stay glibc's and malloc_usable_size and
// mallopt work as usual.
#include "HeapMeter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The __libc_* entry points and malloc_usable_size used below belong to glibc, and the sanitizers
// bring their own malloc, so the wrappers are built only where neither gets in the way.
#define ZEBBENCH_HEAP_METER 1
#include <malloc.h>
#include <unistd.h>
#endif

namespace zebbench {

namespace {

std::atomic<bool> gCounting{false};
std::atomic<int64_t> gLive{0};
std::atomic<int64_t> gPeak{0};

// Counts the usable size, not the requested one, so that Removed can later read the same figure
// from the block itself and no table of sizes is needed.
[[maybe_unused]] void Added(void* p) {
#ifdef ZEBBENCH_HEAP_METER
    if (p == nullptr) return;
    const auto size = static_cast<int64_t>(malloc_usable_size(p));
    const int64_t live = gLive.fetch_add(size, std::memory_order_relaxed) + size;
    int64_t peak = gPeak.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the loop ends once the stored peak is at least this
    // thread's live figure.
    while (live > peak && !gPeak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
#else
    (void)p;
#endif
}

[[maybe_unused]] void Removed(void* p) {
#ifdef ZEBBENCH_HEAP_METER
    // A block allocated before the meter started is subtracted too, which is how Live() can go
    // below zero.
    if (p != nullptr) gLive.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
#else
    (void)p;
#endif
}

}  // namespace

HeapMeter::HeapMeter() {
    gLive.store(0, std::memory_order_relaxed);
    gPeak.store(0, std::memory_order_relaxed);
    // Switched on last, so that counting starts from zeroed figures.
    gCounting.store(true, std::memory_order_release);
}

HeapMeter::~HeapMeter() {
    gCounting.store(false, std::memory_order_release);
}

int64_t HeapMeter::Live() const {
    return gLive.load(std::memory_order_relaxed);
}

int64_t HeapMeter::Peak() const {
    return gPeak.load(std::memory_order_relaxed);
}

bool HeapMeter::Available() {
#ifdef ZEBBENCH_HEAP_METER
    return true;
#else
    return false;
#endif
}

}  // namespace zebbench

#ifdef ZEBBENCH_HEAP_METER

extern "C" {
void* __libc_malloc(size_t size);
void __libc_free(void* p);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {

inline bool Counting() {
    return zebbench::gCounting.load(std::memory_order_relaxed);
}

void* Aligned(size_t alignment, size_t size) {
    void* p = __libc_memalign(alignment, size);
    if (Counting()) zebbench::Added(p);
    return p;
}

}  // namespace

extern "C" {

void* malloc(size_t size) {
    void* p = __libc_malloc(size);
    if (Counting()) zebbench::Added(p);
    return p;
}

void free(void* p) {
    // The size has to be read while the block still exists, so the count comes before the free.
    if (Counting()) zebbench::Removed(p);
    __libc_free(p);
}

void* calloc(size_t count, size_t size) {
    void* p = __libc_calloc(count, size);
    if (Counting()) zebbench::Added(p);
    return p;
}

void* realloc(void* p, size_t size) {
    if (!Counting()) return __libc_realloc(p, size);
    // Read before the call, since realloc may free or move the old block.
    const size_t before = p != nullptr ? malloc_usable_size(p) : 0;
    void* q = __libc_realloc(p, size);
    // The old size goes out before the new one comes in, so growing a block from 100 to 200 usable
    // bytes raises the peak by at most 100. When a nonzero request fails, the old block stays
    // alive and the counts stay as they are.
    if (q != nullptr) {
        zebbench::gLive.fetch_sub(static_cast<int64_t>(before), std::memory_order_relaxed);
        zebbench::Added(q);
    } else if (p != nullptr && size == 0) {
        zebbench::gLive.fetch_sub(static_cast<int64_t>(before), std::memory_order_relaxed);  // freed
    }
    return q;
}

void* memalign(size_t alignment, size_t size) {
    return Aligned(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
    return Aligned(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) {
    // With 8-byte pointers, 24 passes the first test but not the second, because 24 & 23 is 16.
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* p = Aligned(alignment, size);
    // A null result for a size of zero counts as success; on an error *out is left untouched.
    if (p == nullptr && size != 0) return ENOMEM;
    *out = p;
    return 0;
}

void* valloc(size_t size) {
    return Aligned(static_cast<size_t>(sysconf(_SC_PAGESIZE)), size);
}

void* pvalloc(size_t size) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages: with 4096-byte pages, 4097 becomes 8192 and 0 stays 0.
    return Aligned(page, (size + page - 1) / page * page);
}

}  // extern "C"

#endif  // ZEBBENCH_HEAP_METER
