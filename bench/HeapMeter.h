// Counts the heap a piece of code keeps and the most it held at once, for the memory figures of the
// file cases. The program replaces malloc and its relatives with thin wrappers around glibc's own, which
// add to the counts only while a meter is running, so the rest of the run pays one test per call.
#pragma once

#include <cstdint>

namespace zebbench {

// Counts blocks allocated and freed between construction and destruction, by their usable size. One
// meter at a time; not for use from several threads.
class HeapMeter {
  public:
    HeapMeter();
    ~HeapMeter();
    HeapMeter(const HeapMeter&) = delete;
    HeapMeter& operator=(const HeapMeter&) = delete;

    // Bytes allocated less bytes freed since the start (negative when more was freed than allocated).
    int64_t Live() const;
    // The highest Live() reached so far.
    int64_t Peak() const;

    // False where the allocator cannot be replaced (sanitizer builds, other C libraries): then Live()
    // and Peak() stay 0.
    static bool Available();
};

}  // namespace zebbench
