// The one way a document's text, element table and shift state change.
//
// A change runs in two phases. Preparing may allocate, and so may throw: it takes the records of what
// it parses (a fragment, or the whole text), and Reserve then takes everything the commit will need:
// room in the text or the grown text itself, the records the commit takes, room for one more queued
// shift and its stamps, and side-table room for tag lengths past the packed fields. Committing (the
// splice, the record changes, the shift of the records behind) allocates nothing and cannot fail.
//
// A change left before Commit gives back what it took. An edit leaves the document exactly as it was
// (records it took for a fragment are handed out again); a replacement of the whole text leaves the
// parsed empty document, never a half-parsed table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "markup/MarkupDocument.h"
#include "platform/VectorSearch.h"

namespace zeb {

// What one commit needs, known before it changes anything.
struct ChangeNeeds {
    size_t textLength = 0;   // the text's length after the splice
    uint32_t changeEnd = 0;  // the first unit after the replaced ones, in the text before the splice
    int32_t records = 0;     // records the commit takes
    size_t writtenRoom = 0;  // the most units a SpliceWritten writes (textLength counts them all)
    // Records whose tag lengths the commit sets, with the lengths (0 for none).
    struct TagLengths {
        int32_t record = 0;
        uint32_t startTag = 0;
        uint32_t endTag = 0;
    };
    TagLengths tags[2];
};

class DocumentChange {
  public:
    enum Kind {
        Edit,         // left uncommitted: the document as it was
        TextEdit,     // an edit of the text alone, which takes no record and drops none
        Replacement,  // the whole text is replaced and parsed; left uncommitted: the empty document
    };

    explicit DocumentChange(MarkupDocument& document, Kind kind = Edit)
        : document_(document), kind_(kind), firstTaken_(document.nextRecord_) {
        // Only an edit of the text alone keeps the records in text order, which the tail needs.
        if (kind == Edit) {
            SettleTail(document);
            document.shifts_.ordered = false;
        }
    }
    // Whether the change takes and drops no records (see RecordShifts::ordered).
    bool EditsTextAlone() const { return kind_ == TextEdit; }
    ~DocumentChange() {
        if (!committed_) GiveBack();
    }
    DocumentChange(const DocumentChange&) = delete;
    DocumentChange& operator=(const DocumentChange&) = delete;

    const MarkupDocument& Document() const { return document_; }
    MarkupDocument& Document() { return document_; }

    // Preparing. Hands out record NextRecord(), growing the table by half when it is full; the caller
    // fills every field.
    int32_t TakeRecord() {
        if (ZEB_LIKELY(document_.nextRecord_ != document_.elements_.Count())) return document_.nextRecord_++;
        return TakeGrowing();
    }
    // A replacement's text, to be filled before the parse.
    ZString& WholeText() {
        document_.CloseGap();
        return document_.text_;
    }
    // Gives the whole text its padding (kTextPadding) before the parse reads it, growing its storage
    // when a filler left too little. Edits keep the padding from then on.
    void PadText() {
        ZString& text = document_.text_;
        if (PaddedRoom(text) < text.size()) text.reserve(text.size() + kTextPadding);
    }
    // The table itself, for the parser filling records it has taken.
    ElementTable& Table() { return document_.elements_; }
    // Starts the parse of the whole text: every record from 1 on is handed out again.
    void RestartRecords() noexcept;
    // Puts another table in place of the document's.
    void SwapTable(ElementTable& table) noexcept { document_.elements_.Swap(table); }
    void Reserve(const ChangeNeeds& needs) {
        // Most changes find all the room there already: checked here, taken out of line.
        const MarkupDocument& document = document_;
        const int32_t records = document.nextRecord_ + needs.records;
        const RecordShifts& shifts = document.shifts_;
        // Only a change that queues a shift, or one made while shifts are queued, stores stamps: a change
        // behind every start (an append) needs no room for them.
        const bool shifting = !shifts.queue.empty() || needs.changeEnd <= shifts.lastStart;
        // With a gap the string keeps its size: the gap takes what the text gains.
        const size_t room = document.shown_ ? PaddedRoom(document.text_) : document.text_.size();
        // A host holding the text: what SpliceWritten writes goes to the edit text first.
        const bool writes = document.shown_ && needs.writtenRoom > document.editText_.capacity();
        if (ZEB_UNLIKELY(records > document.elements_.Count() || LongTags(needs) ||
                         (shifting && !shifts.HasRoom(records)) || needs.textLength > room || writes))
            ReserveRoom(needs, shifting);
    }

    // Committing: each needs what Reserve took.
    // Replaces `count` units at `offset` with `text`. Without a host holding the text, in the gap, which
    // moves to `offset` first; else in the string itself, which outgrowing its capacity gets new length
    // + new length / 2 + 128. Notes the change for the ShiftFollowing that corrects the records. `text`
    // does not lie in the document's text.
    void Splice(uint32_t offset, uint32_t count, ZStringView text) noexcept;
    // Replaces `count` units at `offset` with what `write(to)` writes at `to`, returning the end of what
    // it wrote: at most `room` units, the needs.writtenRoom that Reserve counted into the text's length.
    // Without a host holding the text they are written into the gap itself; else into the document's
    // edit text, then spliced in. Returns the number of units written.
    template <typename Write>
    uint32_t SpliceWritten(uint32_t offset, uint32_t count, size_t room, Write&& write) noexcept {
        const MarkupDocument& document = document_;
        if (ZEB_LIKELY(!document.shown_)) {
            document.MoveGap(offset);
            ZChar* const to = document.text_.data() + offset;
            const uint32_t written = static_cast<uint32_t>(write(to) - to);
            document.gapStart_ = offset + written;
            document.gapLength_ = document.gapLength_ + count - written;
            NoteSplice(offset, count, written);
            return written;
        }
        ZString& scratch = document_.editText_;
        scratch.resize(room);  // within the storage Reserve took
        const uint32_t written = static_cast<uint32_t>(write(scratch.data()) - scratch.data());
        Splice(offset, count, ZStringView(scratch.data(), written));
        ReleaseEditText();
        return written;
    }
    ElementRecord& Record(int32_t index) noexcept { return document_.elements_.At(index); }
    void SetOffsets(int32_t index, uint32_t start, uint32_t length) noexcept {
        if (ZEB_LIKELY(!document_.shifts_.Lags(index))) {
            ElementRecord& record = document_.elements_.At(index);
            record.start = start;
            record.length = length;
        } else {
            StoreOffsets(document_, index, RecordOffsets{start, length});
        }
    }
    void SetStart(int32_t index, uint32_t start) noexcept {
        SetOffsets(index, start, document_.Length(index));
    }
    void SetLength(int32_t index, uint32_t length) noexcept {
        SetOffsets(index, document_.Start(index), length);
    }
    void SetStartTagLength(int32_t index, uint32_t length) noexcept {
        document_.elements_.SetStartTagLength(index, length);
    }
    void SetEndTagLength(int32_t index, uint32_t length) noexcept {
        document_.elements_.SetEndTagLength(index, length);
    }
    void SetTagLengths(int32_t index, uint32_t startTag, uint32_t endTag) noexcept {
        document_.elements_.SetTagLengths(index, startTag, endTag);
    }
    RecordShifts& Shifts() noexcept { return document_.shifts_; }
    // The change is whole: nothing is given back.
    void Commit() noexcept {
        committed_ = true;
        ++document_.changes_;
    }

  private:
    static void GrowToTake(ElementTable& table, int32_t next);
    int32_t TakeGrowing();
    static bool LongTags(const ChangeNeeds& needs) {
        constexpr uint32_t kStart = ElementTable::kStartTagMask;
        constexpr uint32_t kEnd = ElementTable::kEndTagMask;
        return needs.tags[0].startTag >= kStart || needs.tags[0].endTag >= kEnd ||
               needs.tags[1].startTag >= kStart || needs.tags[1].endTag >= kEnd;
    }
    void ReserveRoom(const ChangeNeeds& needs, bool shifting);
    void NoteSplice(uint32_t offset, uint32_t count, size_t inserted) noexcept {
        document_.shifts_.splice = RecordShifts::Splice{
            offset + count, static_cast<int32_t>(inserted) - static_cast<int32_t>(count), true};
    }
    // The edit text is kept for the next edit, unless it grew large.
    void ReleaseEditText() noexcept;
    // A gap of at least `needed` units, with room to spare, at the gap's place.
    void WidenGap(size_t needed);
    void GiveBack() noexcept;
    void BecomeEmpty() noexcept;

    MarkupDocument& document_;
    const Kind kind_;
    const int32_t firstTaken_;  // records from here on were taken by this change
    bool committed_ = false;
    ZString grown_;  // when the text must grow: the new text's storage, reserved by Reserve
};

}  // namespace zeb
