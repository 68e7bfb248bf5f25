// The cursor's searches: name patterns, the next matching sibling, and the two finds that move the
// cursor's main and child positions.
#pragma once

#include <cstdint>

#include "markup/MarkupDocument.h"

namespace zeb {

enum PathKind : int32_t {
    PathBroken = -1,
    PathAny = 0,         // none or empty: any element
    PathRelative = 1,    // a step list, e.g. a name
    PathAbsolute = 2,    // begins with '/'
    PathDescendant = 3,  // begins with "//"
};

// A parsed name argument. Only the first step's name takes part in a match; predicates, later steps
// and a final /@attribute are checked for syntax only, and absolute patterns never match.
struct PathPattern {
    const ZChar* text = nullptr;
    int32_t kind = PathAny;
    int32_t firstStep = 0;  // where the first step's name begins
    int32_t position = 0;   // scan position
};

// Parses `text` (null or empty: any element) into `pattern`; false, with kind PathBroken, when it
// breaks the pattern syntax.
bool ParsePath(PathPattern& pattern, const ZChar* text);

// The first element after `after` (or, when `after` is 0, from the level parent's first child on), in
// sibling order, that matches; 0 when none.
int32_t MatchNextElement(const MarkupDocument& document, int32_t levelParent, int32_t after,
                         const PathPattern& pattern);

// Moves main to the next matching element of the current level; false leaves the cursor unchanged.
bool FindElement(MarkupDocument& document, const ZChar* name);

// Moves child to the next matching child of main. Without a main element the level's first element
// becomes main first; on a level that holds no element it fails with the cursor unchanged.
bool FindChildElement(MarkupDocument& document, const ZChar* name);

}  // namespace zeb
