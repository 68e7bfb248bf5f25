// Composing shifts into sorted breakpoints, and mapping keys through them.
#include "markup/ShiftMap.h"

#include <algorithm>

namespace zeb {

size_t ShiftMap::Add(int64_t threshold, int64_t delta) noexcept {
    if (delta == 0) return 0;
    // The segment whose keys reach the threshold first: the last one whose image starts at or below it.
    // Images never decrease, so one binary search finds it.
    // Edits that go forward through the text add their shifts behind every breakpoint: checked first.
    size_t at = breaks_.size();
    if (at != 0 && threshold < breaks_.back().Image()) {
        const auto above = std::upper_bound(breaks_.begin(), breaks_.end(), threshold,
                                            [](int64_t value, const Break& b) { return value < b.Image(); });
        at = static_cast<size_t>(above - breaks_.begin());
    }
    const int64_t before = at > 0 ? breaks_[at - 1].delta : 0;
    // The first key that maps at or after the threshold. Past the end of its segment (the threshold
    // falls into text an earlier shift inserted) it is the next segment's first key.
    int64_t base = threshold - before;
    bool merge = false;
    if (at < breaks_.size() && base >= breaks_[at].base) {
        base = breaks_[at].base;
        merge = true;
    } else if (at > 0 && base == breaks_[at - 1].base) {
        --at;
        merge = true;
    }

    size_t work = 1;
    if (delta < 0) {
        // The removed values [threshold + delta, threshold) hold no key that is mapped later. Segments
        // that begin there hold none at all: dropped, so that the images stay in order.
        const int64_t removedFrom = threshold + delta;
        const auto first =
            std::lower_bound(breaks_.begin(), breaks_.begin() + static_cast<ptrdiff_t>(at), removedFrom,
                             [](const Break& b, int64_t value) { return b.Image() < value; });
        const size_t dropped = static_cast<size_t>(breaks_.begin() + static_cast<ptrdiff_t>(at) - first);
        breaks_.erase(first, first + static_cast<ptrdiff_t>(dropped));
        at -= dropped;
        work += dropped;
    }

    if (merge) {
        breaks_[at].delta += delta;
    } else {
        breaks_.insert(breaks_.begin() + static_cast<ptrdiff_t>(at), Break{base, before + delta});
    }
    for (size_t j = at + 1; j < breaks_.size(); ++j)
        breaks_[j].delta += delta;
    work += breaks_.size() - at;

    // A breakpoint that moves its keys as far as the segment before it is redundant.
    if (breaks_[at].delta == (at > 0 ? breaks_[at - 1].delta : 0))
        breaks_.erase(breaks_.begin() + static_cast<ptrdiff_t>(at));
    return work;
}

int64_t ShiftMap::Apply(int64_t key, size_t& hint) const {
    const size_t count = breaks_.size();
    if (count == 0 || key < breaks_[0].base) return key;
    size_t j = hint < count ? hint : count - 1;
    if (breaks_[j].base <= key) {
        // Forward from the hint: the common case is the same segment or the next one.
        if (j + 1 < count && breaks_[j + 1].base <= key) {
            ++j;
            if (j + 1 < count && breaks_[j + 1].base <= key) {
                const auto next =
                    std::upper_bound(breaks_.begin() + static_cast<ptrdiff_t>(j) + 1, breaks_.end(), key,
                                     [](int64_t value, const Break& b) { return value < b.base; });
                j = static_cast<size_t>(next - breaks_.begin()) - 1;
            }
        }
    } else {
        const auto next = std::upper_bound(breaks_.begin(), breaks_.begin() + static_cast<ptrdiff_t>(j), key,
                                           [](int64_t value, const Break& b) { return value < b.base; });
        j = static_cast<size_t>(next - breaks_.begin()) - 1;
    }
    hint = j;
    return key + breaks_[j].delta;
}

}  // namespace zeb
