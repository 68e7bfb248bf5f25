// Name patterns and the sibling walk behind every find.
#include "markup/ElementSearch.h"

#include "markup/CharClass.h"
#include "markup/TokenScanner.h"

namespace zeb {

namespace {

// The syntax check of a pattern, one step at a time; `at` always points at the next unit to read.
class PathSyntax {
  public:
    explicit PathSyntax(const ZChar* text) : at_(text) {}

    // Steps separated by '/', each a name with at most one predicate, optionally ending in /@name.
    bool Steps(bool singleStep) {
        for (;;) {
            SkipName();
            if (*at_ == '[' && !Predicate()) return false;
            if (*at_ == 0) return true;
            if (*at_ != '/') return false;
            ++at_;
            if (*at_ == 0) return false;  // a '/' at the end
            if (*at_ == '@') {
                const ZChar* name = ++at_;
                SkipName();
                return at_ > name && *at_ == 0;
            }
            if (singleStep) return false;  // a second step after "//"
        }
    }

  private:
    void SkipName() {
        while (!EndsName(*at_))
            ++at_;
    }

    // "[digits]", "[@name]", "[@name=value]" with the value quoted or running to ']', or "[name]".
    bool Predicate() {
        ++at_;
        if (*at_ >= '1' && *at_ <= '9') {
            while (*at_ >= '0' && *at_ <= '9')
                ++at_;
        } else if (*at_ == '@') {
            ++at_;
            SkipName();
            if (*at_ == '=') {
                ++at_;
                if (*at_ == '\'' || *at_ == '"') {
                    const ZChar quote = *at_++;
                    while (*at_ != 0 && *at_ != quote)
                        ++at_;
                    if (*at_ == 0) return false;
                    ++at_;
                } else {
                    while (*at_ != 0 && *at_ != ']')
                        ++at_;
                }
            }
        } else {
            SkipName();
        }
        if (*at_ != ']') return false;
        ++at_;
        return true;
    }

    const ZChar* at_;
};

// Whether the tag name at `at`, just after the '<', is `name`: the token ScanToken reads there,
// compared as CompareNames compares it, with a name-end unit after it in `name`.
inline bool TagNameIs(const ZChar* at, const ZChar* name, bool ignoreCase) {
    constexpr uint16_t kTokenEnd = CharTokenDelimiter | CharNul;
    if (!ignoreCase && !InCharClass(*at, kTokenEnd)) {
        // The usual case: the token runs to the next delimiter, and each of its units must be the name's.
        int32_t i = 0;
        for (; !InCharClass(at[i], kTokenEnd); ++i) {
            if (at[i] != name[i]) return false;
        }
        return EndsName(name[i]);
    }
    TokenScanner scanner;
    scanner.text = at;
    ScanToken(scanner);
    const int32_t length = scanner.tokenEnd - scanner.tokenStart + 1;
    return CompareNames(at + scanner.tokenStart, name, length, ignoreCase) == 0 && EndsName(name[length]);
}

// The first sibling a search after `after` looks at: with no `after`, the level parent's first child.
int32_t FirstCandidate(const MarkupDocument& document, int32_t levelParent, int32_t after) {
    return after != 0 ? document.Record(after).nextSibling : document.Record(levelParent).firstChild;
}

}  // namespace

bool ParsePath(PathPattern& pattern, const ZChar* text) {
    pattern = PathPattern{};
    pattern.text = text;
    if (text == nullptr || *text == 0) return true;
    int32_t step = 0;
    int32_t kind = PathRelative;
    if (text[0] == '/') {
        kind = text[1] == '/' ? PathDescendant : PathAbsolute;
        step = kind == PathDescendant ? 2 : 1;
        if (text[step] == 0) {
            pattern.kind = PathBroken;
            return false;
        }
    }
    PathSyntax syntax(text + step);
    if (!syntax.Steps(kind == PathDescendant)) {
        pattern.kind = PathBroken;
        return false;
    }
    pattern.kind = kind;
    pattern.firstStep = step;
    pattern.position = step;
    return true;
}

int32_t MatchNextElement(const MarkupDocument& document, int32_t levelParent, int32_t after,
                         const PathPattern& pattern) {
    if (pattern.kind != PathAny && pattern.kind != PathRelative) return 0;
    int32_t candidate = FirstCandidate(document, levelParent, after);
    if (pattern.kind == PathAny) return candidate;
    const ZChar* name = pattern.text + pattern.firstStep;
    const bool ignoreCase = (document.docFlags & IgnoreCase) != 0;
    // Siblings come in document order: nothing is read before the first of them.
    if (candidate == 0) return 0;
    const ZChar* text = document.TextFrom(document.Start(candidate));
    for (; candidate != 0; candidate = document.Record(candidate).nextSibling) {
        if (TagNameIs(text + document.Start(candidate) + 1, name, ignoreCase)) return candidate;
    }
    return 0;
}

namespace {

// MatchNextElement for a name argument. Where no sibling is left to look at, no pattern finds anything:
// the name is not parsed (an append's find after the last sibling ends here).
int32_t MatchNextNamed(const MarkupDocument& document, int32_t levelParent, int32_t after,
                       const ZChar* name) {
    if (FirstCandidate(document, levelParent, after) == 0) return 0;
    PathPattern pattern;
    ParsePath(pattern, name);
    return MatchNextElement(document, levelParent, after, pattern);
}

}  // namespace

bool FindElement(MarkupDocument& document, const ZChar* name) {
    if (document.Table().Count() == 0) return false;
    Cursor& cursor = document.cursor;
    const int32_t found = MatchNextNamed(document, cursor.parent, cursor.main, name);
    if (found == 0) return false;
    cursor.parent = document.Record(found).parent;
    cursor.Select(found);
    return true;
}

bool FindChildElement(MarkupDocument& document, const ZChar* name) {
    Cursor& cursor = document.cursor;
    if (cursor.main == 0 && !FindElement(document, nullptr)) return false;
    const int32_t found = MatchNextNamed(document, cursor.main, cursor.child, name);
    if (found == 0) return false;
    const int32_t owner = document.Record(found).parent;
    cursor.parent = document.Record(owner).parent;
    cursor.Select(owner);
    cursor.child = found;
    return true;
}

}  // namespace zeb
