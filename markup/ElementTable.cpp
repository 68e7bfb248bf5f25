// Segmented storage of element records and its growth rule.
#include "markup/ElementTable.h"

#include <algorithm>
#include <memory>

namespace zeb {

ElementTable::~ElementTable() {
    ClearElementTable(*this);
}

void GrowElementTable(ElementTable& table, int32_t wanted) {
    constexpr int32_t kFull = ElementTable::kSegmentRecords;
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

    if (last < target && inLast < kFull) {
        std::unique_ptr<ElementRecord[]> full(new ElementRecord[kFull]);
        if (inLast > 0) std::copy_n(table.segments_[last], inLast, full.get());
        delete[] table.segments_[last];
        table.segments_[last] = full.release();
    }

    std::unique_ptr<ElementRecord[]> segment(new ElementRecord[inTarget]);
    if (target == last && inLast > 0) {
        std::copy_n(table.segments_[last], inLast, segment.get());
        delete[] table.segments_[last];
    }
    table.segments_[target] = segment.release();
    table.count_ = wanted;
}

void ClearElementTable(ElementTable& table) {
    if (table.segments_ != nullptr) {
        const int32_t used = table.count_ == 0 ? 0 : ((table.count_ - 1) >> ElementTable::kSegmentShift) + 1;
        for (int32_t i = 0; i < used; ++i)
            delete[] table.segments_[i];
        delete[] table.segments_;
    }
    table.segments_ = nullptr;
    table.count_ = 0;
    table.segmentCapacity_ = 0;
    table.longStartTags_.clear();
    table.longEndTags_.clear();
}

}  // namespace zeb
