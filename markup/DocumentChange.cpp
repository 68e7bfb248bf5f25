// Changes of the document: what preparing takes, what committing does, and what an abandoned change
// gives back.
#include "markup/DocumentChange.h"

#include <algorithm>
#include <cstring>

#include "markup/TextStorage.h"
#include "platform/LargePages.h"

namespace zeb {

void DocumentChange::GiveBack() noexcept {
    if (kind_ == Replacement) {
        BecomeEmpty();
    } else {
        // Records taken for a fragment that never went in: nothing refers to them.
        document_.nextRecord_ = firstTaken_;
    }
}

// The table's growth when record `next` is to be taken and the table is full: by half.
void DocumentChange::GrowToTake(ElementTable& table, int32_t next) {
    GrowElementTable(table, next + next / 2);
}

int32_t DocumentChange::TakeGrowing() {
    GrowToTake(document_.elements_, document_.nextRecord_);
    return document_.nextRecord_++;
}

void DocumentChange::RestartRecords() noexcept {
    document_.nextRecord_ = 1;
    ResetShifts(document_);
}

void DocumentChange::ReserveRoom(const ChangeNeeds& needs, bool shifting) {
    MarkupDocument& document = document_;
    ElementTable& table = document.elements_;
    // The growth that taking the records one by one would give.
    for (int32_t i = 0; i < needs.records; ++i) {
        const int32_t next = document.nextRecord_ + i;
        if (next == table.Count()) GrowToTake(table, next);
    }
    for (const ChangeNeeds::TagLengths& tags : needs.tags) {
        if (tags.startTag >= ElementTable::kStartTagMask || tags.endTag >= ElementTable::kEndTagMask)
            table.ReserveLongTags(tags.record, tags.startTag, tags.endTag);
    }
    if (shifting) ReserveShift(document, document.nextRecord_ + needs.records);
    if (document.shown_ && needs.writtenRoom > document.editText_.capacity())
        document.editText_.reserve(needs.writtenRoom);
    const size_t length = needs.textLength;
    if (!document.shown_) {
        if (length > document.text_.size()) WidenGap(length - document.TextLength());
        return;
    }
    // A string of its own, so that the capacity is exactly the rule's, whatever the library would round
    // a growing string to.
    if (length > PaddedRoom(document.text_) && length > PaddedRoom(grown_))
        ReserveText(grown_, length + length / 2 + 128);
}

// The text itself does not change: only where its units stand in the string. The gap takes all the
// storage the string has but the padding (a loaded text has a hundredth to spare), and a new string
// only when that is too little: one with room for the whole text again, so that a text built by
// appends is copied about once per unit. The gap's storage is never written until the text fills it,
// so a large gap mostly costs address space rather than memory in use.
void DocumentChange::WidenGap(size_t needed) {
    const MarkupDocument& document = document_;
    ZString& text = document.text_;
    const size_t length = document.TextLength();
    const size_t spare = PaddedRoom(text) > length ? PaddedRoom(text) - length : 0;
    const size_t gap = spare >= needed ? spare : needed + (length + needed) + 128;
    const size_t after = length - document.gapStart_;
    const size_t gapStart = document.gapStart_;
    const size_t oldAfterAt = gapStart + document.gapLength_;
    // The gap's units are never read as text: they are not zeroed.
    if (length + gap <= PaddedRoom(text)) {
        OverwriteText(text, length + gap, [&](ZChar* units) {  // within its storage
            MoveUnits(units + gapStart + gap, units + oldAfterAt, after);
        });
    } else {
        ZString wider;
        ReserveText(wider, length + gap + kTextPadding);
        OverwriteText(wider, length + gap, [&](ZChar* units) {
            std::memcpy(units, text.data(), gapStart * sizeof(ZChar));
            std::memcpy(units + gapStart + gap, text.data() + oldAfterAt, after * sizeof(ZChar));
        });
        text.swap(wider);
    }
    document.gapLength_ = static_cast<uint32_t>(gap);
}

void DocumentChange::ReleaseEditText() noexcept {
    constexpr size_t kKeptUnits = 4096;
    ZString& scratch = document_.editText_;
    if (scratch.capacity() > kKeptUnits) ZString().swap(scratch);
}

void DocumentChange::Splice(uint32_t offset, uint32_t count, ZStringView text) noexcept {
    NoteSplice(offset, count, text.size());
    const MarkupDocument& document = document_;
    if (!document.shown_) {
        // Within the gap Reserve made wide enough: the removed units join it, the new ones leave it.
        document.MoveGap(offset);
        document.gapLength_ += count;
        std::copy(text.begin(), text.end(), document.text_.data() + offset);
        document.gapStart_ = offset + static_cast<uint32_t>(text.size());
        document.gapLength_ -= static_cast<uint32_t>(text.size());
        return;
    }
    ZString& current = document_.text_;
    const size_t length = current.size() - count + text.size();
    if (length > PaddedRoom(current)) {
        // Within the room Reserve took.
        grown_.append(current, 0, offset).append(text).append(current, offset + count, ZString::npos);
        current.swap(grown_);
        ZString().swap(grown_);
    } else {
        // In place: the units behind the change move once.
        const size_t behind = current.size() - offset - count;
        if (text.size() > count) {
            OverwriteText(current, length, [&](ZChar* grown) {
                MoveUnits(grown + offset + text.size(), grown + offset + count, behind);
            });
        } else {
            MoveUnits(current.data() + offset + text.size(), current.data() + offset + count, behind);
            current.resize(length);
        }
        std::copy(text.begin(), text.end(), current.data() + offset);
    }
}

void DocumentChange::BecomeEmpty() noexcept {
    MarkupDocument& document = document_;
    ++document.changes_;
    ZString().swap(document.text_);
    document.gapStart_ = 0;
    document.gapLength_ = 0;
    document.cursor.ResetAll();
    document.nextRecord_ = 1;
    // The table keeps the room it has (never less than the empty document's); record 0 is the empty
    // document's.
    if (document.elements_.Count() > 0) document.elements_.At(0) = ElementRecord{};
    ResetShifts(document);
}

}  // namespace zeb
