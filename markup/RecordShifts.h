// Lazy correction of record offsets. An edit moves the text behind its change at once, but the records
// behind it only in name: it queues a shift ("every offset after this point moves by d") and each read
// of a record's offsets applies the shifts that record has not seen yet. When the queue grows past a
// bound, or the reads have spent as much as one pass would cost, one pass folds every shift into the
// records. A caller never sees the difference: every offset is read and written through the
// document's accessors, which come here whenever shifts are pending. Edits of the text alone on a
// parsed document keep their shift as a tail instead (see tailFrom), which a read applies by one add.
//
// Offsets are mapped as keys: a start s as 2s and an end e (start + length) as 2e - 1, and a shift at
// text offset t as "keys from 2t on move by 2d". So a start at t moves and an end at t does not: an
// element that begins where text goes in comes after it, one that ends there comes before it.
#pragma once

#include <cstdint>
#include <vector>

#include "markup/ShiftMap.h"
#include "platform/Build.h"

namespace zeb {

class MarkupDocument;

struct RecordOffsets {
    uint32_t start;
    uint32_t length;
};

struct RecordShifts {
    struct Shift {
        int64_t threshold;  // keys at or after this one move
        int64_t delta;
    };
    // The last change of the document text, until the edit's record correction takes it.
    struct Splice {
        uint32_t threshold = 0;  // the first unit after the replaced ones, in the text before the change
        int32_t delta = 0;
        bool pending = false;
    };

    std::vector<Shift> queue;  // in the order the edits made them
    // The lowest threshold of each full block of kBlock shifts: a key below it passes the block unmoved.
    static constexpr size_t kBlock = 64;
    std::vector<int64_t> blockLows;
    ShiftMap composed;  // the whole queue as one map, for records stored before its first shift
    // Where the last single read found its key in `composed`: a host's reads go through the text in
    // order, so the next search mostly starts at its segment.
    size_t readHint = 0;
    // Per record: how many shifts of the queue its stored offsets already hold (0 past the end).
    std::vector<uint32_t> stamps;
    // Records from this index on were taken since the last shift: they hold offsets in the text as the
    // edit that took them leaves it, and the edit's own shift passes them by.
    int32_t freshFrom = 1;
    // Reads and composition spent since the last fold, against the cost of one.
    size_t work = 0;
    Splice splice;
    // While an edit places a fragment: its scratch record, whose tree is shifted by the walk.
    int32_t fragment = 0;
    // No record starts after this offset (an upper bound): a change behind it moves only the records
    // that hold it.
    int64_t lastStart = 0;
    // The tail: while the queue is empty and the records lie in text order, the shift of the last edits
    // is kept by index alone. Every record from `tailFrom` on starts `tailDelta` units after the start
    // it stores (its length is its own); an edit further on moves the tail's start over the records
    // between, so that edits that go forward through the text queue nothing. INT32_MAX: no tail.
    int32_t tailFrom = INT32_MAX;
    int32_t tailDelta = 0;
    // Records 1 to the last one taken start in text order and none was dropped: true from a parse until
    // an edit that takes or drops records.
    bool ordered = true;
    bool lazy = true;     // false: every edit walks the records behind it at once
    size_t maxQueue = 0;  // the bound on the queue; 0: a quarter of the records, at least 64
    // The fold's scratch: the lowest threshold from each shift on. Kept with room for the whole queue, so
    // that a fold, which reads may start, never allocates.
    std::vector<int64_t> lows;

    // Whether the record's stored offsets may lag behind the text: it was stored before the last shift.
    bool Lags(int32_t index) const {
        if (index >= tailFrom) return true;
        if (ZEB_LIKELY(queue.empty() || index >= freshFrom)) return false;
        const size_t at = static_cast<size_t>(index);
        return at >= stamps.size() || stamps[at] != queue.size();
    }
    // Whether one more shift, and stamps for records up to `records`, fit the room already there (see
    // ReserveShift: the queue's room stands for the rest).
    bool HasRoom(int32_t records) const {
        return queue.size() < queue.capacity() && stamps.capacity() >= static_cast<size_t>(records);
    }
};

// The current offsets of a record whose stored ones may lag (see Lags), stored back with their stamp
// so that the next read costs nothing. May fold the queue.
RecordOffsets ShiftedOffsets(const MarkupDocument& document, int32_t index) noexcept;

// Stores current offsets for a record whose stored ones may lag (an index below the reserved records).
void StoreOffsets(MarkupDocument& document, int32_t index, RecordOffsets offsets) noexcept;

// Room for one more shift and its fold, and stamps for records up to `records` (exclusive), so that the
// next QueueShift, StoreOffsets and FoldShifts allocate nothing. Throws std::bad_alloc and leaves the
// queue as it was when memory runs out.
void ReserveShift(MarkupDocument& document, int32_t records);

// Queues the shift of one text change: offsets from `threshold` on move by `delta`, records taken since
// the last shift excepted. With delta 0 nothing moves, but those records still stop being new. Needs the
// room of ReserveShift.
void QueueShift(MarkupDocument& document, uint32_t threshold, int32_t delta) noexcept;

// Applies every queued shift, and the tail, to the records and empties the queue.
void FoldShifts(const MarkupDocument& document) noexcept;

// Applies the tail to the records it holds: they store their current starts, and there is no tail.
void SettleTail(const MarkupDocument& document) noexcept;

// Takes the shift of one text change into the tail when the records allow it: an edit of the text
// alone (no record taken or dropped) at offset `threshold` within `element`, which starts before it,
// with `delta` units more behind it. Moves the tail's start to the record after `element` and grows
// the element's ancestors; the element itself is the caller's. False, with nothing changed, when the
// queue holds shifts, the records may not lie in text order, the tail would have to move back far,
// or the element lies too deep.
bool TakeIntoTail(MarkupDocument& document, int32_t element, uint32_t threshold, int32_t delta) noexcept;

// Forgets the queue and the last splice: the table is about to be filled anew.
void ResetShifts(MarkupDocument& document) noexcept;

}  // namespace zeb
