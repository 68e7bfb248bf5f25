// Positions in a document's UTF-16 text as users read them: 1-based lines and columns, the columns
// counted in characters (a surrogate pair is one).
#pragma once

#include <cstddef>
#include <string>

#include "component/IZEBXml.h"

namespace zebcli {

struct LineColumn {
    size_t line = 1;
    size_t column = 1;
};

// The line and column of the unit at `offset` (the text's end for an offset past it). A line ends at
// LF, CR LF or a lone CR; the break itself stands at the end of its line.
LineColumn LineColumnAt(ZStringView text, size_t offset);

// The same for many offsets, each at most one pass over the text when they come in increasing order.
class LineColumnCounter {
  public:
    explicit LineColumnCounter(ZStringView text) : text_(text) {}
    LineColumn At(size_t offset);

  private:
    ZStringView text_;
    size_t offset_ = 0;  // where `position_` stands
    LineColumn position_;
};

// A result text with each "offset N" (a UTF-16 offset into `text`) written as "NAME:LINE:COLUMN".
std::string WithLineColumns(const std::string& resultText, ZStringView text, const std::string& name);

}  // namespace zebcli
