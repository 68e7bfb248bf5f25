// A run of shifts composed into one step function: "every key at or after t moves by d", applied one
// after another, kept as sorted breakpoints over the keys as they were before the first shift. Mapping
// a key is one binary search, however many shifts were added.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zeb {

class ShiftMap {
  public:
    bool Empty() const { return breaks_.empty(); }
    size_t Size() const { return breaks_.size(); }
    // Keys below this one are not moved by any shift added so far.
    int64_t FirstMoved() const { return breaks_.empty() ? INT64_MAX : breaks_.front().base; }
    void Clear() { breaks_.clear(); }
    // Room for `count` breakpoints: one Add adds at most one, so with room for Size() + 1 it allocates
    // nothing.
    void Reserve(size_t count) {
        if (count > breaks_.capacity())
            breaks_.reserve(count > 2 * breaks_.capacity() ? count : 2 * breaks_.capacity());
    }

    // Composes one more shift: every key whose current value (after the shifts so far) is at least
    // `threshold` moves by `delta`. A negative delta removes the current values [threshold + delta,
    // threshold): no key that is mapped later may have its current value there. Returns the number of
    // breakpoints it had to touch, the work done. Needs room for one more breakpoint (Reserve).
    size_t Add(int64_t threshold, int64_t delta) noexcept;

    // The current value of a key given as it was before the first shift.
    int64_t Apply(int64_t key) const {
        size_t hint = 0;
        return Apply(key, hint);
    }
    // The same, starting the search at `hint` (updated), so that a run of increasing keys costs about
    // one step each.
    int64_t Apply(int64_t key, size_t& hint) const;

  private:
    struct Break {
        int64_t base;   // keys from here (to the next breakpoint) ...
        int64_t delta;  // ... move by this much in all
        int64_t Image() const { return base + delta; }
    };
    // Bases strictly increasing; images (base + delta) never decreasing.
    std::vector<Break> breaks_;
};

}  // namespace zeb
