// Counting lines and characters up to an offset.
#include "cli/TextPosition.h"

#include <string_view>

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

std::string WithLineColumns(const std::string& resultText, ZStringView text, const std::string& name) {
    constexpr std::string_view kOffset = "offset ";
    std::string out;
    size_t from = 0;
    for (size_t at; (at = resultText.find(kOffset, from)) != std::string::npos;) {
        size_t end = at + kOffset.size();
        size_t offset = 0;
        while (end < resultText.size() && resultText[end] >= '0' && resultText[end] <= '9')
            offset = offset * 10 + static_cast<size_t>(resultText[end++] - '0');
        out.append(resultText, from, at - from);
        if (end == at + kOffset.size()) {
            out += kOffset;  // no number after it
        } else {
            const LineColumn position = LineColumnAt(text, offset);
            out += name + ":" + std::to_string(position.line) + ":" + std::to_string(position.column);
        }
        from = end;
    }
    return out + resultText.substr(from);
}

}  // namespace zebcli
