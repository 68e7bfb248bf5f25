// Counting lines and characters up to an offset.
#include "cli/TextPosition.h"

namespace zebcli {

LineColumn LineColumnAt(ZStringView text, size_t offset) {
    return LineColumnCounter(text).At(offset);
}

LineColumn LineColumnCounter::At(size_t offset) {
    if (offset > text_.size()) offset = text_.size();
    if (offset < offset_) {
        offset_ = 0;
        position_ = LineColumn();
    }
    for (; offset_ < offset; ++offset_) {
        const ZChar c = text_[offset_];
        const bool lineEnd =
            c == '\n' || (c == '\r' && (offset_ + 1 >= text_.size() || text_[offset_ + 1] != '\n'));
        if (lineEnd) {
            ++position_.line;
            position_.column = 1;
        } else if (c < 0xDC00 || c > 0xDFFF || offset_ == 0 || text_[offset_ - 1] < 0xD800 ||
                   text_[offset_ - 1] > 0xDBFF) {
            ++position_.column;  // the low half of a pair adds nothing to its high half's column
        }
    }
    return position_;
}

}  // namespace zebcli
