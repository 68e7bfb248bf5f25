// Construction of the document engine object, and the gap its text keeps between edits.
#include "markup/MarkupDocument.h"

#include <cstring>

#include "markup/Parser.h"

namespace zeb {

// Starts as the parsed empty text: room for 8 records, record 0 all zero, NextRecord() 1, empty log.
MarkupDocument::MarkupDocument() : elements_(new ElementTable) {
    SetDocumentText(*this, nullptr);
}

void MarkupDocument::MoveGap(uint32_t to) const noexcept {
    if (gapLength_ != 0 && to != gapStart_) {
        ZChar* const units = text_.data();
        if (to < gapStart_) {
            std::memmove(units + to + gapLength_, units + to, (gapStart_ - to) * sizeof(ZChar));
        } else {
            std::memmove(units + gapStart_, units + gapStart_ + gapLength_, (to - gapStart_) * sizeof(ZChar));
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
    if (gapLength_ == 0 || from + count <= gapStart_) return text_.substr(from, count);
    if (from >= gapStart_) return text_.substr(from + gapLength_, count);
    ZString copy;
    copy.reserve(count);
    copy.append(text_, from, gapStart_ - from)
        .append(text_, gapStart_ + gapLength_, from + count - gapStart_);
    return copy;
}

}  // namespace zeb
