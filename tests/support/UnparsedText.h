// Puts a text in place without parsing it, for a parser under test (or a timed parse) to parse next.
// The table then no longer indexes the text: the caller parses before anything reads it.
#pragma once

#include "markup/DocumentChange.h"

namespace zeb::test {

inline void PutUnparsedText(MarkupDocument& document, const ZString& text) {
    DocumentChange change(document, DocumentChange::Replacement);
    change.WholeText() = text;
    change.PadText();
    change.Commit();
}

}  // namespace zeb::test
