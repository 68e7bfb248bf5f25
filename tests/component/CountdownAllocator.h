// The test binary's global operator new: it counts allocations and, while armed, fails one chosen
// allocation with std::bad_alloc, so that every allocation a call makes can be made to fail in turn.
// The counting is not thread safe: arm it only around a call on the test's own thread.
#pragma once

namespace zeb::test {

// From now on, allocations 0 .. index - 1 succeed, allocation `index` fails, later ones succeed again.
void FailAllocation(long index);

// From now on, allocations 0 .. index - 1 succeed and every later one fails, as on a full heap.
void FailAllocationsFrom(long index);

// Stops counting; nothing fails. Returns the number of allocations made since the last FailAllocation,
// the failed one included.
long DisarmAllocations();

// Whether the armed allocation has been reached (and failed) since the last FailAllocation.
bool AllocationFailed();

}  // namespace zeb::test
