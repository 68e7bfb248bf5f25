// The shift queue: reading through it, storing into it, queueing and folding.
#include "markup/RecordShifts.h"

#include <algorithm>
#include <cstdint>

#include "markup/MarkupDocument.h"

namespace zeb {

namespace {

constexpr size_t kMinQueue = 64;

int64_t StartKey(uint32_t start) {
    return 2 * static_cast<int64_t>(start);
}
int64_t EndKey(uint32_t start, uint32_t length) {
    return 2 * (static_cast<int64_t>(start) + length) - 1;
}
RecordOffsets FromKeys(int64_t start, int64_t end) {
    const int64_t first = start / 2;
    return RecordOffsets{static_cast<uint32_t>(first), static_cast<uint32_t>((end + 1) / 2 - first)};
}

uint32_t StampOf(const RecordShifts& shifts, int32_t index) {
    return static_cast<size_t>(index) < shifts.stamps.size() ? shifts.stamps[static_cast<size_t>(index)] : 0;
}

// Within the room ReserveShift made: growing the stamps to the index allocates nothing.
void SetStamp(RecordShifts& shifts, int32_t index, uint32_t stamp) noexcept {
    const size_t at = static_cast<size_t>(index);
    if (at >= shifts.stamps.size()) shifts.stamps.resize(at + 1, 0);
    shifts.stamps[at] = stamp;
}

// Room for `count` elements, doubling so that a run of edits reallocates rarely.
template <typename T>
void ReserveRoom(std::vector<T>& vector, size_t count) {
    if (count > vector.capacity()) vector.reserve(std::max(count, 2 * vector.capacity()));
}

// A fold costs about one pass over the records; when the reads and the composition have spent that
// much since the last one, the next fold pays for itself.
size_t FoldBudget(const RecordShifts& shifts) {
    return 8 * static_cast<size_t>(shifts.freshFrom) + 4096;
}

size_t QueueBound(const RecordShifts& shifts) {
    if (shifts.maxQueue != 0) return shifts.maxQueue;
    return std::max(static_cast<size_t>(shifts.freshFrom) / 4, kMinQueue);
}

// The record's offsets with the queue applied; `hint` speeds up runs of records in text order.
RecordOffsets Current(RecordShifts& shifts, const ElementTable& table, int32_t index, size_t& hint) noexcept {
    const ElementRecord& record = table.At(index);
    const size_t seen = StampOf(shifts, index);
    const size_t count = shifts.queue.size();
    if (index == 0 || seen == count) return RecordOffsets{record.start, record.length};
    int64_t start = StartKey(record.start);
    int64_t end = EndKey(record.start, record.length);
    if (seen == 0) {
        start = shifts.composed.Apply(start, hint);
        end = shifts.composed.Apply(end, hint);
    } else {
        constexpr size_t kBlock = RecordShifts::kBlock;
        size_t steps = 0;
        for (size_t i = seen; i < count; ++steps) {
            if (i % kBlock == 0 && i / kBlock < shifts.blockLows.size()) {
                const int64_t low = shifts.blockLows[i / kBlock];
                if (start < low && end < low) {
                    i += kBlock;
                    continue;
                }
            }
            const RecordShifts::Shift& shift = shifts.queue[i++];
            if (start >= shift.threshold) start += shift.delta;
            if (end >= shift.threshold) end += shift.delta;
        }
        shifts.work += steps;
    }
    return FromKeys(start, end);
}

// Stores a record's current offsets, stamped with the queue they hold. The stamps' room (ReserveShift)
// is there for every record below `freshFrom`.
void Store(RecordShifts& shifts, ElementTable& table, int32_t index, RecordOffsets offsets) noexcept {
    ElementRecord& record = table.At(index);
    record.length = offsets.length;
    if (index >= shifts.tailFrom) {
        record.start = offsets.start - static_cast<uint32_t>(shifts.tailDelta);  // the queue is empty
        return;
    }
    record.start = offsets.start;
    if (index != 0) SetStamp(shifts, index, static_cast<uint32_t>(shifts.queue.size()));
}

// Starts move back over this many records into the text before the tail; a longer move leaves the
// change to the queue.
constexpr int32_t kTailBack = 64;
// The ancestors the tail's edits grow one by one; a deeper element leaves the change to the queue.
constexpr int32_t kTailDepth = 64;

void ClearQueue(RecordShifts& shifts) noexcept {
    shifts.queue.clear();
    shifts.blockLows.clear();
    shifts.composed.Clear();
    shifts.readHint = 0;
    shifts.stamps.clear();
    shifts.work = 0;
}

}  // namespace

RecordOffsets ShiftedOffsets(const MarkupDocument& document, int32_t index) noexcept {
    RecordShifts& shifts = document.shifts_;
    if (index >= shifts.tailFrom) {
        const ElementRecord& record = document.elements_.At(index);
        return RecordOffsets{record.start + static_cast<uint32_t>(shifts.tailDelta), record.length};
    }
    const RecordOffsets offsets = Current(shifts, document.elements_, index, shifts.readHint);
    if (shifts.work > FoldBudget(shifts)) {
        FoldShifts(document);
    } else if (index != 0 && static_cast<size_t>(index) < shifts.stamps.capacity()) {
        // Kept, so that the next reads of the record (an edit reads its element several times) cost
        // nothing until the next shift.
        Store(shifts, document.elements_, index, offsets);
    }
    return offsets;
}

void StoreOffsets(MarkupDocument& document, int32_t index, RecordOffsets offsets) noexcept {
    Store(document.shifts_, document.elements_, index, offsets);
}

void ReserveShift(MarkupDocument& document, int32_t records) {
    RecordShifts& shifts = document.shifts_;
    if (shifts.HasRoom(records)) return;
    ReserveRoom(shifts.queue, shifts.queue.size() + 1);
    // A shift adds at most one breakpoint and one block low, and a fold needs a low for each shift and
    // one more: with room for the queue's capacity, every shift the queue has room for has room too.
    const size_t room = shifts.queue.capacity();
    ReserveRoom(shifts.lows, room + 1);
    ReserveRoom(shifts.blockLows, room / RecordShifts::kBlock + 1);
    shifts.composed.Reserve(room);
    ReserveRoom(shifts.stamps, static_cast<size_t>(records));
}

void QueueShift(MarkupDocument& document, uint32_t threshold, int32_t delta) noexcept {
    RecordShifts& shifts = document.shifts_;
    if (delta != 0) {
        if (shifts.queue.size() >= QueueBound(shifts) || shifts.work > FoldBudget(shifts))
            FoldShifts(document);
        const RecordShifts::Shift shift{StartKey(threshold), 2 * static_cast<int64_t>(delta)};
        shifts.queue.push_back(shift);
        shifts.work += shifts.composed.Add(shift.threshold, shift.delta);
        if (shifts.queue.size() % RecordShifts::kBlock == 0) {
            int64_t low = shift.threshold;
            for (size_t i = shifts.queue.size() - RecordShifts::kBlock; i < shifts.queue.size(); ++i)
                low = std::min(low, shifts.queue[i].threshold);
            shifts.blockLows.push_back(low);
        }
    }
    // The records the edit took already hold offsets in the changed text.
    const int32_t taken = document.nextRecord_;
    if (!shifts.queue.empty() && shifts.freshFrom < taken) {
        SetStamp(shifts, taken - 1, 0);
        std::fill(shifts.stamps.begin() + shifts.freshFrom, shifts.stamps.begin() + taken,
                  static_cast<uint32_t>(shifts.queue.size()));
    }
    shifts.freshFrom = std::max(shifts.freshFrom, taken);
}

void SettleTail(const MarkupDocument& document) noexcept {
    RecordShifts& shifts = document.shifts_;
    const uint32_t delta = static_cast<uint32_t>(shifts.tailDelta);
    for (int32_t index = shifts.tailFrom; index < document.nextRecord_; ++index)
        document.elements_.At(index).start += delta;
    shifts.tailFrom = INT32_MAX;
    shifts.tailDelta = 0;
}

bool TakeIntoTail(MarkupDocument& document, int32_t element, uint32_t threshold, int32_t delta) noexcept {
    RecordShifts& shifts = document.shifts_;
    if (!shifts.queue.empty() || !shifts.ordered || document.Start(element) >= threshold) return false;
    // In text order the records after the element start behind the change when the next one does.
    const int32_t next = element + 1;
    const int32_t end = document.nextRecord_;
    if (next < end && document.Start(next) < threshold) return false;
    int32_t depth = 0;
    for (int32_t ancestor = document.Record(element).parent; ancestor != 0;
         ancestor = document.Record(ancestor).parent) {
        if (++depth > kTailDepth) return false;
    }
    ElementTable& table = document.elements_;
    const int32_t from = shifts.tailFrom != INT32_MAX ? shifts.tailFrom : next;
    if (next < from) {
        // Back: the records between the change and the tail move by this change alone.
        if (from - next > kTailBack) return false;
        for (int32_t index = next; index < from; ++index)
            table.At(index).start += static_cast<uint32_t>(delta);
    } else {
        // Forward: the records the tail passes over take its shift.
        for (int32_t index = from; index < next; ++index)
            table.At(index).start += static_cast<uint32_t>(shifts.tailDelta);
        shifts.tailFrom = next;
    }
    shifts.tailDelta += delta;
    if (shifts.tailFrom >= end) {
        shifts.tailFrom = INT32_MAX;  // nothing behind the change
        shifts.tailDelta = 0;
    }
    // Elements nest by their offsets: those that hold the change are the element's ancestors.
    for (int32_t ancestor = document.Record(element).parent; ancestor != 0;
         ancestor = document.Record(ancestor).parent)
        table.At(ancestor).length += static_cast<uint32_t>(delta);
    return true;
}

void FoldShifts(const MarkupDocument& document) noexcept {
    RecordShifts& shifts = document.shifts_;
    SettleTail(document);
    if (!shifts.queue.empty()) {
        // The lowest threshold from each shift on: a record stored after shift i whose keys lie below
        // it has nothing left to apply (edits that go forward through the text leave most records so).
        const size_t count = shifts.queue.size();
        std::vector<int64_t>& lows = shifts.lows;
        lows.assign(count + 1, INT64_MAX);  // within the room ReserveShift keeps
        for (size_t i = count; i-- > 0;)
            lows[i] = std::min(lows[i + 1], shifts.queue[i].threshold);
        // Records mostly lie in text order, so the hint carries each search over to the next record.
        size_t hint = 0;
        const int64_t firstMoved = shifts.composed.FirstMoved();
        const int32_t end = std::min(shifts.freshFrom, document.elements_.Count());
        for (int32_t index = 1; index < end; ++index) {
            ElementRecord& record = document.elements_.At(index);
            const size_t seen = StampOf(shifts, index);
            const int64_t low = seen != 0 ? lows[seen] : firstMoved;
            if (EndKey(record.start, record.length) < low && StartKey(record.start) < low) continue;
            const RecordOffsets offsets = Current(document.shifts_, document.elements_, index, hint);
            record.start = offsets.start;
            record.length = offsets.length;
        }
    }
    ClearQueue(shifts);
}

void ResetShifts(MarkupDocument& document) noexcept {
    RecordShifts& shifts = document.shifts_;
    ClearQueue(shifts);
    shifts.splice = RecordShifts::Splice{};
    shifts.fragment = 0;
    shifts.tailFrom = INT32_MAX;
    shifts.tailDelta = 0;
    shifts.ordered = true;  // the parser takes records in text order
    shifts.freshFrom = document.nextRecord_;
    // The parser takes records in the order of their start tags.
    shifts.lastStart = document.nextRecord_ > 1 ? document.elements_.At(document.nextRecord_ - 1).start : 0;
}

}  // namespace zeb
