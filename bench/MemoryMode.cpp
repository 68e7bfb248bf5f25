// The allocator mode of a benchmark run: freed memory kept mapped, or returned at once.
#include "MemoryMode.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zebbench {

const char* ApplyMemoryMode() {
    const char* env = std::getenv("ZEBXML_BENCH_MEMORY");
    bool fresh = false;
    if (env && *env) {
        if (std::strcmp(env, "fresh") == 0)
            fresh = true;
        else if (std::strcmp(env, "reuse") != 0)
            std::fprintf(stderr, "bench: ZEBXML_BENCH_MEMORY=%s unknown, using reuse\n", env);
    }
#if defined(__GLIBC__)
    if (fresh) {
        // Setting the thresholds at all turns off their dynamic adjustment.
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    } else {
        mallopt(M_MMAP_MAX, 0);  // every block from the heap, which keeps what is freed
        mallopt(M_TRIM_THRESHOLD, INT_MAX);
    }
    return fresh ? "fresh" : "reuse";
#else
    return fresh ? "fresh (allocator default)" : "reuse (allocator default)";
#endif
}

}  // namespace zebbench
