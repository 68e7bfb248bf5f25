// The document engine object: the whole document as one UTF-16 string (with a gap where the last edit
// was, until a host holds the string), the element table that indexes it, the cursor, the result log
// and the document flags.
#pragma once

#include <cstdint>

#include "markup/AttributeCache.h"
#include "markup/ElementTable.h"
#include "markup/RecordShifts.h"
#include "platform/ComTypes.h"

namespace zeb {

// The cursor's node kinds: none, or the main element itself.
enum CursorNodeKind : uint32_t {
    NoNode = 0,
    ElementNode = 1,
};

// Where reading and editing happen. Invariants: a non-zero main has parent == this parent; a
// non-zero child has parent == main; nodeKind is ElementNode exactly when main is not 0.
struct Cursor {
    int32_t parent = 0;  // the element whose children form the current level; 0 = top level
    int32_t main = 0;    // the current element of that level; 0 = none
    int32_t child = 0;   // the current child of main; 0 = none
    uint32_t nodeKind = NoNode;
    uint32_t nodeOffset = 0;
    uint32_t nodeLength = 0;

    // Main, child and node fields to 0; the parent stays.
    void ResetMain() { *this = Cursor{parent}; }
    // Makes `element` main (0: none) with no child; the node kind follows, the parent stays.
    void Select(int32_t element) { *this = Cursor{parent, element, 0, element != 0 ? ElementNode : NoNode}; }
    void ResetAll() { *this = Cursor{}; }
};

class DocumentChange;

// The text, the element table and the shift state have one owner: only a DocumentChange writes them
// (and the shift code, when it folds what reads have left pending), so every reader sees a table that
// indexes the text exactly.
class MarkupDocument {
  public:
    MarkupDocument();
    MarkupDocument(const MarkupDocument&) = delete;
    MarkupDocument& operator=(const MarkupDocument&) = delete;
    ~MarkupDocument() = default;

    ZString resultLog;  // result records of the last parse or operation
    Cursor cursor;
    uint32_t docFlags = 0;  // byte-order-mark bits carried from a load to the next save

    // Until a host holds the text (slot 7), it is kept with a gap where the last edit was, so that an
    // edit moves only the text between it and the one before. Readers take spans, which never cross
    // the gap: TextFrom moves the gap in front of the lowest unit a reader reads.

    // The whole text as one string, the gap closed: for saves and tests.
    const ZString& Text() const {
        CloseGap();
        return text_;
    }
    // Slot 7: the whole text as the string a host holds from now on. Every edit keeps that string
    // current, with no gap, for the object's life.
    const ZString& ShowText() {
        shown_ = true;
        CloseGap();
        return text_;
    }
    bool TextShown() const { return shown_; }
    size_t TextLength() const { return text_.size() - gapLength_; }
    // The text for a reader that reads nothing before unit `lowest`: p[i] is unit i for every i from
    // `lowest` to the end, and p[TextLength()] is 0, the sentinel every scan stops at. A gap after
    // `lowest` moves in front of it first; the pointer holds until the next edit or the next call.
    const ZChar* TextFrom(uint32_t lowest) const {
        if (ZEB_LIKELY(gapLength_ == 0)) return text_.c_str();
        if (gapStart_ > lowest) MoveGap(lowest);
        return text_.c_str() + gapLength_;
    }
    // The text for a reader of units [from, from + count) alone: p[i] is unit i for each of them. The
    // gap moves only when it lies among them; beyond them the pointer may read the gap's units, which
    // are the string's own but hold nothing. Holds until the next edit or the next call.
    const ZChar* TextSpan(uint32_t from, uint32_t count) const {
        if (ZEB_LIKELY(gapLength_ == 0 || from + count <= gapStart_)) return text_.c_str();
        return TextFrom(from);
    }
    // Unit `index` of the text (0 at its end), the gap left where it is: for short scans beside an edit.
    ZChar UnitAt(uint32_t index) const {
        const uint32_t at = index < gapStart_ ? index : index + gapLength_;
        return text_.c_str()[at];
    }
    // Units [from, from + count) as a string of their own, padded for the scanner; the gap stays where
    // it is.
    ZString CopyText(uint32_t from, uint32_t count) const;

    const ElementTable& Table() const { return elements_; }
    // Counts the committed changes (and the replacements that fell back to the empty document): what
    // was read at one count holds until the next.
    uint64_t Changes() const { return changes_; }
    // The attributes of the start tag read last, for the attribute reads and sets (see AttributeCache).
    AttributeCache& Attributes() const { return attributes_; }
    // The first record never handed out since the last parse.
    int32_t NextRecord() const { return nextRecord_; }
    const RecordShifts& Shifts() const { return shifts_; }
    // How edits correct the records behind them: lazily through the queue (bounded by maxQueue, 0 for
    // the automatic bound), or at once by walking them. Takes effect from the next edit.
    void SetShiftPolicy(bool lazy, size_t maxQueue) {
        FoldShifts(*this);
        shifts_.lazy = lazy;
        shifts_.maxQueue = maxQueue;
    }

    // Links, flags and tag lengths are read in the record itself; offsets through the accessors below,
    // which apply the corrections edits have left pending (the shift queue and the tail).
    const ElementRecord& Record(int32_t index) const { return elements_.At(index); }
    uint32_t Start(int32_t index) const {
        const ElementRecord& record = elements_.At(index);
        if (ZEB_LIKELY(!shifts_.Lags(index))) return record.start;
        if (index >= shifts_.tailFrom) return record.start + static_cast<uint32_t>(shifts_.tailDelta);
        return ShiftedOffsets(*this, index).start;
    }
    uint32_t Length(int32_t index) const {
        // The tail moves starts only.
        if (ZEB_LIKELY(!shifts_.Lags(index) || index >= shifts_.tailFrom)) return elements_.At(index).length;
        return ShiftedOffsets(*this, index).length;
    }
    uint32_t End(int32_t index) const { return Start(index) + Length(index); }
    uint32_t StartTagLength(int32_t index) const { return elements_.StartTagLength(index); }
    uint32_t EndTagLength(int32_t index) const { return elements_.EndTagLength(index); }

  private:
    friend class DocumentChange;
    friend RecordOffsets ShiftedOffsets(const MarkupDocument& document, int32_t index) noexcept;
    friend void StoreOffsets(MarkupDocument& document, int32_t index, RecordOffsets offsets) noexcept;
    friend void ReserveShift(MarkupDocument& document, int32_t records);
    friend void QueueShift(MarkupDocument& document, uint32_t threshold, int32_t delta) noexcept;
    friend void FoldShifts(const MarkupDocument& document) noexcept;
    friend void SettleTail(const MarkupDocument& document) noexcept;
    friend bool TakeIntoTail(MarkupDocument& document, int32_t element, uint32_t threshold,
                             int32_t delta) noexcept;
    friend void ResetShifts(MarkupDocument& document) noexcept;

    // Moves the gap to start at unit `to` of the text.
    void MoveGap(uint32_t to) const noexcept;
    // The text without a gap: the units after it move down, and the string ends at the text's end.
    void CloseGap() const noexcept;

    // The document; every offset counts UTF-16 units from its start, the gap not counted. The gap
    // units [gapStart_, gapStart_ + gapLength_) hold nothing; the units after them end in the
    // string's own terminating 0.
    mutable ZString text_;
    mutable uint32_t gapStart_ = 0;
    mutable uint32_t gapLength_ = 0;
    bool shown_ = false;  // a host holds the text string (slot 7): no gap from then on
    // Mutable for the shift code, which folds into the records what reads have left pending.
    mutable ElementTable elements_;
    int32_t nextRecord_ = 1;
    uint64_t changes_ = 0;
    mutable AttributeCache attributes_;
    // Where an edit writes its units before they go into a text a host holds (without a host they go
    // into the gap): kept, so that a run of edits allocates once.
    ZString editText_;
    // Record corrections that edits have queued but not yet applied to the stored offsets; a read may
    // fold them into the records.
    mutable RecordShifts shifts_;
};

inline bool AttributeCache::Read(const MarkupDocument& document, int32_t element) {
    if (keepNone_) return false;
    if (element == element_ && document.Changes() == changes_) return plain_;
    return Scan(document, element);
}

}  // namespace zeb
