// Name patterns and the sibling walk behind every find.
#include "markup/ElementSearch.h"

#include <cstring>

#include "markup/CharClass.h"
#include "markup/TokenScanner.h"

namespace zeb {

namespace {

constexpr uint16_t kTokenEnd = CharTokenDelimiter | CharNul;

// The syntax check of a pattern, one step at a time; `at` always points at the next unit to read.
class PathSyntax {
  public:
    explicit PathSyntax(const ZChar* text) : at_(text) {}

    // Steps separated by '/', each a name with at most one predicate, optionally ending in /@name.
    bool Steps(bool singleStep) {
        SkipFirstName();
        for (;;) {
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
            SkipName();
        }
    }

    // The one token length a tag name can have to be the first step's name without folding: the
    // length of that name when the unit after it also ends a token (the end, space, '/', '=') and none
    // within it does. -1 when there may be more ('[' and ']' end a name within a token) or none.
    int32_t FirstLength() const { return firstLength_; }

  private:
    void SkipName() {
        while (!EndsName(*at_))
            ++at_;
    }

    // SkipName, noting FirstLength on the way: each unit's class read once.
    void SkipFirstName() {
        const ZChar* const name = at_;
        uint16_t delimiters = 0;
        uint16_t bits;
        while (((bits = CharClassOf(*at_)) & (CharNameEnd | CharNul)) == 0) {
            delimiters |= bits & kTokenEnd;
            ++at_;
        }
        if (delimiters == 0 && (bits & kTokenEnd) != 0) firstLength_ = static_cast<int32_t>(at_ - name);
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
    int32_t firstLength_ = -1;
};

// Whether the tag name at `at`, just after the '<', is `name`: the token ScanToken reads there,
// compared as CompareNames compares it, with a name-end unit after it in `name`.
inline bool TagNameIs(const ZChar* at, const ZChar* name, bool ignoreCase) {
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

// TagNameIs without folding, for a name that only a token of `length` units can be (PathPattern::firstLength)
// and a tag whose first unit is no token end: the units compared four at a time, then the token's end.
// A block may read up to three units past a tag's delimiter, which the text's padding holds.
inline bool TagNameIsOfLength(const ZChar* at, const ZChar* name, int32_t length) {
    int32_t i = 0;
    for (; i + 4 <= length; i += 4) {
        uint64_t x;
        uint64_t y;
        std::memcpy(&x, at + i, sizeof x);
        std::memcpy(&y, name + i, sizeof y);
        if (x != y) return false;
    }
    for (; i < length; ++i) {
        if (at[i] != name[i]) return false;
    }
    return InCharClass(at[length], kTokenEnd);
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
    pattern.firstLength = syntax.FirstLength();
    pattern.position = step;
    return true;
}

int32_t MatchNextElement(const MarkupDocument& document, int32_t levelParent, int32_t after,
                         const PathPattern& pattern) {
    if (pattern.kind != PathAny && pattern.kind != PathRelative) return 0;
    int32_t candidate =
        after != 0 ? document.Record(after).nextSibling : document.Record(levelParent).firstChild;
    if (pattern.kind == PathAny) return candidate;
    const ZChar* name = pattern.text + pattern.firstStep;
    const bool ignoreCase = (document.docFlags & IgnoreCase) != 0;
    // Siblings come in document order: nothing is read before the first of them.
    if (candidate == 0) return 0;
    const ZChar* text = document.TextFrom(document.Start(candidate));
    const int32_t length = ignoreCase ? -1 : pattern.firstLength;
    for (; candidate != 0; candidate = document.Record(candidate).nextSibling) {
        const ZChar* const at = text + document.Start(candidate) + 1;
        if (length >= 0 && !InCharClass(*at, kTokenEnd) ? TagNameIsOfLength(at, name, length)
                                                        : TagNameIs(at, name, ignoreCase)) {
            return candidate;
        }
    }
    return 0;
}

bool FindElement(MarkupDocument& document, const ZChar* name) {
    if (document.Table().Count() == 0) return false;
    PathPattern pattern;
    ParsePath(pattern, name);
    Cursor& cursor = document.cursor;
    const int32_t found = MatchNextElement(document, cursor.parent, cursor.main, pattern);
    if (found == 0) return false;
    cursor.parent = document.Record(found).parent;
    cursor.Select(found);
    return true;
}

bool FindChildElement(MarkupDocument& document, const ZChar* name) {
    Cursor& cursor = document.cursor;
    if (cursor.main == 0 && !FindElement(document, nullptr)) return false;
    PathPattern pattern;
    ParsePath(pattern, name);
    const int32_t found = MatchNextElement(document, cursor.main, cursor.child, pattern);
    if (found == 0) return false;
    const int32_t owner = document.Record(found).parent;
    cursor.parent = document.Record(owner).parent;
    cursor.Select(owner);
    cursor.child = found;
    return true;
}

}  // namespace zeb
