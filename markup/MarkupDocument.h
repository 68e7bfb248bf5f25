// The document engine object: the whole document as one UTF-16 string, the element table that
// indexes it, the cursor, the result log and the document flags.
#pragma once

#include <cstdint>
#include <memory>

#include "markup/ElementTable.h"
#include "markup/RecordShifts.h"
#include "platform/ComTypes.h"

namespace zeb {

// Where reading and editing happen. Invariants: a non-zero main has parent == this parent; a
// non-zero child has parent == main; nodeKind is 1 exactly when main is not 0.
struct Cursor {
    int32_t parent = 0;  // the element whose children form the current level; 0 = top level
    int32_t main = 0;    // the current element of that level; 0 = none
    int32_t child = 0;   // the current child of main; 0 = none
    uint32_t nodeKind = 0;
    uint32_t nodeOffset = 0;
    uint32_t nodeLength = 0;

    // Main, child and node fields to 0; the parent stays.
    void ResetMain() { *this = Cursor{parent}; }
    // Makes `element` main (0: none) with no child; the node kind follows, the parent stays.
    void Select(int32_t element) { *this = Cursor{parent, element, 0, element != 0 ? 1u : 0u}; }
    void ResetAll() { *this = Cursor{}; }
};

class MarkupDocument {
  public:
    MarkupDocument();
    MarkupDocument(const MarkupDocument&) = delete;
    MarkupDocument& operator=(const MarkupDocument&) = delete;
    ~MarkupDocument() = default;

    ZString text;       // the document; every offset counts UTF-16 units from its start
    ZString resultLog;  // result records of the last parse or operation
    Cursor cursor;
    int32_t nextRecord = 1;  // first record never handed out since the last parse
    uint32_t docFlags = 0;   // byte-order-mark bits carried from a load to the next save
    std::unique_ptr<ElementTable> elements;
    // Record corrections that edits have queued but not yet applied to the stored offsets.
    mutable RecordShifts shifts;

    // Links, flags and tag lengths are read and written in the record itself. The offsets, start and
    // length, only through the accessors below: edits correct them lazily.
    ElementRecord& Record(int32_t index) { return elements->At(index); }
    const ElementRecord& Record(int32_t index) const { return elements->At(index); }
    uint32_t Start(int32_t index) const {
        if (ZEB_LIKELY(!shifts.Lags(index))) return elements->At(index).start;
        return ShiftedOffsets(*this, index).start;
    }
    uint32_t Length(int32_t index) const {
        if (ZEB_LIKELY(!shifts.Lags(index))) return elements->At(index).length;
        return ShiftedOffsets(*this, index).length;
    }
    uint32_t End(int32_t index) const {
        if (ZEB_LIKELY(!shifts.Lags(index))) return elements->At(index).start + elements->At(index).length;
        const RecordOffsets offsets = ShiftedOffsets(*this, index);
        return offsets.start + offsets.length;
    }
    void SetOffsets(int32_t index, uint32_t start, uint32_t length) {
        if (ZEB_LIKELY(!shifts.Lags(index))) {
            elements->At(index).start = start;
            elements->At(index).length = length;
        } else {
            StoreOffsets(*this, index, RecordOffsets{start, length});
        }
    }
    void SetStart(int32_t index, uint32_t start) { SetOffsets(index, start, Length(index)); }
    void SetLength(int32_t index, uint32_t length) { SetOffsets(index, Start(index), length); }
    uint32_t StartTagLength(int32_t index) const { return elements->StartTagLength(index); }
    uint32_t EndTagLength(int32_t index) const { return elements->EndTagLength(index); }
};

// Hands out record `nextRecord`, growing the table by half when it is full. The caller fills every
// field. Records of removed elements are never handed out again before the next full parse.
int32_t TakeRecord(MarkupDocument& document);

}  // namespace zeb
