// Segmented storage of element records and its growth rule.
#include "markup/ElementTable.h"

#include <algorithm>
#include <memory>
#include <new>

#include "platform/LargePages.h"

namespace zeb {

namespace {

constexpr int32_t kFull = ElementTable::kSegmentRecords;
static_assert(sizeof(ElementRecord) * kFull == kLargePageBytes, "a full segment is one huge page");

// Where huge pages can be had, a full segment is aligned to one and advised as one, so that filling it
// takes one page fault instead of 512; a table's last, shorter segment comes as any array does. Each is
// freed knowing the count it was made with.
constexpr bool AlignedSegment(int32_t records) {
    return kLargePagesAdvisable && records == kFull;
}

void DeleteSegment(ElementRecord* segment, int32_t records) noexcept {
    if (!AlignedSegment(records)) {
        delete[] segment;
    } else {
        ::operator delete[](segment, std::align_val_t{kLargePageBytes});
    }
}

struct SegmentDeleter {
    int32_t records = 0;
    void operator()(ElementRecord* segment) const noexcept { DeleteSegment(segment, records); }
};
using SegmentPtr = std::unique_ptr<ElementRecord[], SegmentDeleter>;

SegmentPtr NewSegment(int32_t records) {
    if (!AlignedSegment(records)) return SegmentPtr(new ElementRecord[records], SegmentDeleter{records});
    void* storage = ::operator new[](kLargePageBytes, std::align_val_t{kLargePageBytes});
    AdviseLargePages(storage, kLargePageBytes, kLargePageBytes);
    return SegmentPtr(static_cast<ElementRecord*>(storage), SegmentDeleter{records});
}

}  // namespace

// Stores element records in separately allocated segments, of which only the last may be partly
// filled, so shift-and-mask indexing works. Growth replaces a partial last segment and leaves full
// ones in place, so references into a partial segment dangle afterwards. Clearing returns the
// table to its empty, reusable state, and destruction relies on it.
ElementTable::~ElementTable() {
    ClearElementTable(*this);
}

void GrowElementTable(ElementTable& table, int32_t wanted) {
    constexpr int32_t kShift = ElementTable::kSegmentShift;
    const int32_t count = table.count_;
    if (wanted <= count) return;

    const int32_t last = count == 0 ? 0 : (count - 1) >> kShift;
    int32_t target = (wanted - 1) >> kShift;
    if (target > last + 1) {
        target = last + 1;
        wanted = (last + 2) * kFull;
    }

    if (table.segmentCapacity_ <= target) {
        const int32_t capacity = 2 * target + 4;
        ElementRecord** segments = new ElementRecord*[capacity]();
        if (count > 0) std::copy_n(table.segments_, ((count - 1) >> kShift) + 1, segments);
        delete[] table.segments_;
        table.segments_ = segments;
        table.segmentCapacity_ = capacity;
    }

    const int32_t inLast = count - kFull * last;       // records in the old last segment
    const int32_t inTarget = wanted - kFull * target;  // records in the new last segment

    // Both new segments first: a segment's count must match what it was made with until it is freed.
    SegmentPtr full = last < target && inLast < kFull ? NewSegment(kFull) : SegmentPtr();
    SegmentPtr segment = NewSegment(inTarget);
    if (full) {
        if (inLast > 0) std::copy_n(table.segments_[last], inLast, full.get());
        DeleteSegment(table.segments_[last], inLast);
        table.segments_[last] = full.release();
    }
    if (target == last && inLast > 0) {
        std::copy_n(table.segments_[last], inLast, segment.get());
        DeleteSegment(table.segments_[last], inLast);
    }
    table.segments_[target] = segment.release();
    table.count_ = wanted;
}

void ClearElementTable(ElementTable& table) {
    if (table.segments_ != nullptr) {
        const int32_t used = table.count_ == 0 ? 0 : ((table.count_ - 1) >> ElementTable::kSegmentShift) + 1;
        for (int32_t i = 0; i < used; ++i)
            DeleteSegment(table.segments_[i], i + 1 < used ? kFull : table.count_ - kFull * i);
        delete[] table.segments_;
    }
    table.segments_ = nullptr;
    table.count_ = 0;
    table.segmentCapacity_ = 0;
    table.longStartTags_.clear();
    table.longEndTags_.clear();
}

}  // namespace zeb
