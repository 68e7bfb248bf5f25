// Construction of the document engine object, and the gap its text keeps between edits.
#include "markup/MarkupDocument.h"

#include "markup/Parser.h"
#include "markup/TextStorage.h"
#include "platform/VectorSearch.h"

namespace zeb {

// Starts as the parsed empty text: room for 8 records, record 0 all zero, NextRecord() 1, empty log.
MarkupDocument::MarkupDocument() {
    SetDocumentText(*this, nullptr);
}

void MarkupDocument::MoveGap(uint32_t to) const noexcept {
    // Edits close together move a few units each time (a reader just before the last edit, then the
    // next edit just after it): those go unit by unit, without a call.
    constexpr uint32_t kShortMove = 32;
    if (gapLength_ != 0 && to != gapStart_) {
        ZChar* const units = text_.data();
        if (to < gapStart_) {
            const uint32_t count = gapStart_ - to;
            if (count <= kShortMove) {
                for (uint32_t i = count; i > 0; --i)
                    units[to + gapLength_ + i - 1] = units[to + i - 1];
            } else {
                MoveUnits(units + to + gapLength_, units + to, count);
            }
        } else {
            const uint32_t count = to - gapStart_;
            if (count <= kShortMove) {
                for (uint32_t i = 0; i < count; ++i)
                    units[gapStart_ + i] = units[gapStart_ + gapLength_ + i];
            } else {
                MoveUnits(units + gapStart_, units + gapStart_ + gapLength_, count);
            }
        }
    }
    gapStart_ = to;
}

void MarkupDocument::CloseGap() const noexcept {
    if (gapLength_ == 0) {
        gapStart_ = 0;  // a replacement may shorten the text below where a gap of nothing stood
        return;
    }
    const size_t length = TextLength();
    MoveGap(static_cast<uint32_t>(length));
    // Shorter within its own storage: no allocation.
    text_.resize(length);
    gapStart_ = 0;
    gapLength_ = 0;
}

ZString MarkupDocument::CopyText(uint32_t from, uint32_t count) const {
    ZString copy;
    copy.reserve(count + kTextPadding);
    if (gapLength_ == 0 || from + count <= gapStart_) return copy.append(text_, from, count);
    if (from >= gapStart_) return copy.append(text_, from + gapLength_, count);
    copy.append(text_, from, gapStart_ - from)
        .append(text_, gapStart_ + gapLength_, from + count - gapStart_);
    return copy;
}

}  // namespace zeb
