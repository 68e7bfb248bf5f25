// How the allocator treats memory between iterations. Page faults are costly on some machines (a
// fresh 100 MiB block can take longer to fault in than to parse), and glibc's dynamic thresholds
// make whether a block is fresh depend on what was freed before: two runs of the same case could
// differ threefold. So the mode is fixed at start, before anything is allocated:
//
//   reuse (default)  nothing is returned to the system; every iteration after the first works in
//                    memory that is already mapped. Measures the parsers, not the kernel.
//   fresh            glibc's default thresholds, held fixed: blocks of 128 KiB and more are mapped
//                    anew for each iteration and unmapped after, as in a process that loads once.
//
// Chosen with ZEBXML_BENCH_MEMORY=reuse|fresh; shown in the run's context as "memory".
#pragma once

namespace zebbench {

// Applies the mode from the environment and returns its name; an unknown value is reported and the
// default used.
const char* ApplyMemoryMode();

}  // namespace zebbench
