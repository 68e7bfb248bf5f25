// The scanner: vectorised searches over UTF-16, tokens, the attribute search and the node tokenizer.
#include "markup/TokenScanner.h"

#include <bit>
#include <functional>

#include "markup/CharClass.h"
#include "markup/ResultLog.h"

namespace zeb {

namespace {

// Offset of the first unit at or after `from` in class `Stop`, which must hold NUL, the whitespace
// and a, b, c, and no other unit above space. ScalarUnits as for FindUnit.
template <uint16_t Stop, int32_t ScalarUnits>
ZEB_SCAN_INLINE int32_t FindStop(const ZChar* text, int32_t from, ZChar a, ZChar b, ZChar c) {
    return FindStopAmong<ScalarUnits>(text, from, a, b, c,
                                      [](ZChar unit) { return InCharClass(unit, Stop); });
}

// Offset of the '>' that closes a construct whose end marker is `before2` `before1` '>' (a 0 in
// before2 means a two-unit marker), or of the NUL.
int32_t FindClose(const ZChar* text, int32_t from, ZChar before1, ZChar before2) {
    for (;;) {
        from = FindUnit(text, from, ZEB_T('>'), ZEB_T('>'), ZEB_T('>'));
        if (text[from] == 0) return from;
        if (text[from - 1] == before1 && (before2 == 0 || text[from - 2] == before2)) return from;
        ++from;
    }
}

// One piece of markup that began at '<'.
struct Construct {
    int32_t end;            // offset just past it; the NUL's offset when the text ended inside it
    int32_t kind;           // its node kind; NodeError for malformed markup
    const ZChar* openType;  // set when the text ended inside it: "type" of the unterminated record
    bool empty;             // a start tag closed by "/>"
};

Construct Closed(int32_t end, int32_t kind) {
    return {end, kind, nullptr, false};
}
Construct Open(int32_t nul, int32_t kind, const ZChar* type) {
    return {nul, kind, type, false};
}

// Closes a construct at the '>' found by a scan, or leaves it open at the NUL.
Construct CloseAt(const ZChar* text, int32_t at, int32_t kind, const ZChar* type) {
    return text[at] != 0 ? Closed(at + 1, kind) : Open(at, kind, type);
}

struct NodeContext {
    TokenScanner& scanner;
    MarkupNode& node;
    const ZChar* text;
    int32_t errorOffset;  // the offset syntax errors are reported at
};

void NoteSyntaxError(NodeContext& cx, ResultRecord record) {
    AppendResult(cx.node.results, record, {.number = cx.errorOffset});
}

// Name tracking: the tag name begins at nameBegin and ends before a tag-name delimiter; `from` is where
// the search for that delimiter starts. At NUL the token is left as it was.
ZEB_SCAN_INLINE int32_t TrackName(TokenScanner& scanner, const ZChar* text, int32_t nameBegin, int32_t from) {
    from = FindStop<CharTagNameDelimiter | CharNul, 0>(text, from, ZEB_T('/'), ZEB_T('>'), ZEB_T('>'));
    if (text[from] != 0) {
        scanner.tokenStart = nameBegin;
        scanner.tokenEnd = from - 1;
    }
    return from;
}

struct TagStop {
    int32_t at;         // offset of the '>' that ends the tag, of a '<' (malformed only) or of the NUL
    bool unquotedOpen;  // an unquoted attribute value runs up to `at`
};

// Attribute syntax of a start tag or a malformed tag from `i` on. '=' (unless it follows '=') expects a
// value; then whitespace is skipped, a quote opens a value closed by the same quote, and any other unit
// opens an unquoted value that whitespace closes. A '>' outside quotes ends the tag; a malformed tag
// also ends before any '<'.
template <bool Malformed>
TagStop ScanAttributes(const ZChar* text, int32_t i) {
    constexpr uint16_t unquotedStop = Malformed ? CharErrorUnquotedScanStop : CharUnquotedScanStop;
    // A start tag's names and quoted values are short: one window of units serves several searches.
    // It finds quotes too, which a name search passes over. A malformed tag, which also ends before a
    // '<', keeps searches of its own.
    UnitWindow window(ZEB_T('>'), ZEB_T('='), ZEB_T('"'), ZEB_T('\''));
    for (;;) {
        // Between attributes, or in a name. A tag usually ends right after a quoted value, or with
        // "/>" right after its name or value.
        if (text[i] == ZEB_T('>')) return {i, false};
        if (text[i] == ZEB_T('/') && text[i + 1] == ZEB_T('>')) return {i + 1, false};
        if constexpr (Malformed) {
            i = FindUnit(text, i, ZEB_T('>'), ZEB_T('='), ZEB_T('<'));
        } else {
            i = window.Next(text, i);
            while (text[i] == ZEB_T('"') || text[i] == ZEB_T('\''))
                i = window.Next(text, i + 1);
        }
        if (text[i] != ZEB_T('=')) return {i, false};
        if (text[i - 1] == ZEB_T('=')) {
            ++i;
            continue;
        }
        // A value is expected.
        ++i;
        for (;;) {
            // A quote first: the usual case, and no class lookup before the value search.
            const ZChar unit = text[i];
            if (unit == ZEB_T('"') || unit == ZEB_T('\'')) {
                int32_t close;
                if constexpr (Malformed) {
                    close = FindUnit(text, i + 1, unit, unit, ZEB_T('<'));
                } else {
                    close = window.Next(text, i + 1);
                    while (text[close] != unit && text[close] != 0)
                        close = window.Next(text, close + 1);
                }
                if (text[close] != unit) return {close, false};
                i = close + 1;
                break;
            }
            if (IsMarkupWhitespace(unit)) {
                ++i;
                continue;
            }
            if (unit == 0 || unit == ZEB_T('>') || (Malformed && unit == ZEB_T('<'))) return {i, false};
            if (unit == ZEB_T('=') && text[i - 1] != ZEB_T('=')) {
                ++i;
                continue;
            }
            // An unquoted value; an '=' in it that does not follow '=' expects a value again.
            ++i;
            for (;;) {
                while (!InCharClass(text[i], unquotedStop))
                    ++i;
                if (text[i] != ZEB_T('=')) break;
                if (text[i - 1] != ZEB_T('=')) break;
                ++i;
            }
            if (text[i] == ZEB_T('=')) {
                ++i;
                continue;
            }
            if (!IsMarkupWhitespace(text[i])) return {i, true};
            ++i;
            break;
        }
    }
}

ZEB_SCAN_INLINE Construct ScanStartTag(NodeContext& cx, int32_t lt) {
    const ZChar* text = cx.text;
    const int32_t nameBegin = lt + 1;
    int32_t i = FindStop<CharNameScanStop, 8>(text, nameBegin + 1, ZEB_T('/'), ZEB_T('>'), ZEB_T('='));
    if (text[i] == ZEB_T('=')) {
        // The attribute syntax starts inside the name, which still ends at a tag-name delimiter only.
        TrackName(cx.scanner, text, nameBegin, i);
    } else if (text[i] != 0) {
        cx.scanner.tokenStart = nameBegin;
        cx.scanner.tokenEnd = i - 1;
    }
    // An empty-element tag without attributes (<a/>) ends right after its name: no attribute scan.
    const TagStop stop = text[i] == ZEB_T('/') && text[i + 1] == ZEB_T('>') ? TagStop{i + 1, false}
                                                                            : ScanAttributes<false>(text, i);
    if (text[stop.at] == 0) return Open(stop.at, NodeStartTag, ZEB_T("start_tag"));
    Construct tag = Closed(stop.at + 1, NodeStartTag);
    if (text[stop.at - 1] == ZEB_T('/')) {
        // In <a b=x/> the '/' belongs to the value.
        const ZChar before = text[stop.at - 2];
        tag.empty =
            !stop.unquotedOpen || IsMarkupWhitespace(before) || before == ZEB_T('"') || before == ZEB_T('\'');
    }
    return tag;
}

// A malformed tag after the unit that made it so: it runs to the next '>' outside a quoted value, or
// to before the next '<'.
Construct ScanMalformed(NodeContext& cx, int32_t i) {
    const TagStop stop = ScanAttributes<true>(cx.text, i);
    const ZChar unit = cx.text[stop.at];
    if (unit == ZEB_T('>')) return Closed(stop.at + 1, NodeError);
    if (unit == ZEB_T('<')) return Closed(stop.at, NodeError);
    return Open(stop.at, NodeError, ZEB_T("tag"));
}

ZEB_SCAN_INLINE Construct ScanEndTag(NodeContext& cx, int32_t lt) {
    const ZChar* text = cx.text;
    int32_t i = TrackName(cx.scanner, text, lt + 2, lt + 2);
    if (text[i] != ZEB_T('>')) i = FindUnit(text, i, ZEB_T('>'), ZEB_T('>'), ZEB_T('>'));
    return CloseAt(text, i, NodeEndTag, ZEB_T("end_tag"));
}

Construct ScanProcessingInstruction(NodeContext& cx, int32_t lt) {
    const ZChar* text = cx.text;
    const int32_t i = TrackName(cx.scanner, text, lt + 2, lt + 2);
    // The '?' of "<?" may also close it: <?> is complete.
    return CloseAt(text, FindClose(text, i, ZEB_T('?'), 0), NodeProcessingInstruction,
                   ZEB_T("processing_instruction"));
}

// A markup declaration inside a document type declaration; quoted strings may hold '>'.
Construct ScanMarkupDeclaration(const ZChar* text, int32_t i) {
    for (;;) {
        i = FindUnit(text, i, ZEB_T('>'), ZEB_T('"'), ZEB_T('\''));
        const ZChar unit = text[i];
        if (unit == 0) return Open(i, NodeDoctype, ZEB_T("document_type"));
        if (unit == ZEB_T('>')) return Closed(i + 1, NodeDoctype);
        i = FindUnit(text, i + 1, unit, unit, unit);
        if (text[i] == 0) return Open(i, NodeDoctype, ZEB_T("document_type"));
        ++i;
    }
}

Construct ScanMarkup(NodeContext& cx, int32_t lt, bool inDoctype);

// The body of a document type declaration: nested markup is read whole, and the first '>' outside it
// ends the declaration. Errors in nested markup stay in the node's results.
Construct ScanDoctype(NodeContext& cx, int32_t i) {
    const ZChar* text = cx.text;
    for (;;) {
        i = FindUnit(text, i, ZEB_T('<'), ZEB_T('>'), ZEB_T('>'));
        if (text[i] != ZEB_T('<')) return CloseAt(text, i, NodeDoctype, ZEB_T("document_type"));
        const Construct nested = ScanMarkup(cx, i, true);
        if (nested.openType) return Open(nested.end, NodeDoctype, ZEB_T("document_type"));
        i = nested.end;
        cx.errorOffset = i;
    }
}

// The markup that begins at the '<' at `lt`. The unit that decides the kind is part of the construct,
// also when it makes the markup malformed.
Construct ScanMarkup(NodeContext& cx, int32_t lt, bool inDoctype) {
    const ZChar* text = cx.text;
    ZChar unit = text[lt + 1];
    if (unit == 0) return Open(lt + 1, NodeError, ZEB_T("tag"));
    if (InCharClass(unit, CharTagNameStart)) return ScanStartTag(cx, lt);
    if (unit == ZEB_T('/')) return ScanEndTag(cx, lt);
    if (unit == ZEB_T('?')) return ScanProcessingInstruction(cx, lt);
    if (unit != ZEB_T('!')) {
        NoteSyntaxError(cx, ResultRecord::FirstTagSyntax);
        return ScanMalformed(cx, lt + 2);
    }
    unit = text[lt + 2];
    if (unit == 0) return Open(lt + 2, NodeError, ZEB_T("tag"));
    if (unit == ZEB_T('-')) {
        unit = text[lt + 3];
        if (unit == 0) return Open(lt + 3, NodeError, ZEB_T("tag"));
        if (unit == ZEB_T('-')) {
            // The closing "--" may overlap the opening one: <!--> is complete.
            return CloseAt(text, FindClose(text, lt + 4, ZEB_T('-'), ZEB_T('-')), NodeComment,
                           ZEB_T("comment"));
        }
        NoteSyntaxError(cx, ResultRecord::CommentTagSyntax);
        return ScanMalformed(cx, lt + 4);
    }
    if (inDoctype) {
        if (unit == ZEB_T('A') || unit == ZEB_T('E') || unit == ZEB_T('N')) {
            return ScanMarkupDeclaration(text, lt + 3);
        }
        NoteSyntaxError(cx, ResultRecord::DoctypeTagSyntax);
        return ScanMalformed(cx, lt + 3);
    }
    if (unit == ZEB_T('[')) {
        unit = text[lt + 3];
        if (unit == 0) return Open(lt + 3, NodeError, ZEB_T("tag"));
        if (unit == ZEB_T('C')) {
            return CloseAt(text, FindClose(text, lt + 4, ZEB_T(']'), ZEB_T(']')), NodeCData,
                           ZEB_T("cdata_section"));
        }
        NoteSyntaxError(cx, ResultRecord::CdataSectionSyntax);
        return ScanMalformed(cx, lt + 4);
    }
    if (unit == ZEB_T('D')) return ScanDoctype(cx, lt + 3);
    NoteSyntaxError(cx, ResultRecord::ExclamationTagSyntax);
    return ScanMalformed(cx, lt + 3);
}

}  // namespace

int32_t CompareNames(const ZChar* a, const ZChar* b, int32_t count, bool ignoreCase) {
    bool fold = ignoreCase;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t x = a[i];
        const int32_t y = b[i];
        if (x == y) {
            if (x > 0x7F) fold = false;
            continue;
        }
        if (!fold) return x - y;
        const int32_t fx = (x >= 'a' && x <= 'z') ? x - ('a' - 'A') : x;
        const int32_t fy = (y >= 'a' && y <= 'z') ? y - ('a' - 'A') : y;
        if (fx != fy) return fx - fy;
    }
    return 0;
}

bool ScanToken(TokenScanner& scanner) {
    const ZChar* text = scanner.text;
    int32_t i = scanner.position;
    while (IsMarkupWhitespace(text[i]))
        ++i;
    scanner.tokenStart = i;
    if (text[i] == 0) {
        scanner.tokenEnd = i - 1;
        scanner.position = i;
        return false;
    }
    int32_t end = i + 1;
    if (!InCharClass(text[i], CharTokenDelimiter)) {
        while (!InCharClass(text[end], CharTokenDelimiter | CharNul))
            ++end;
    }
    scanner.tokenEnd = end - 1;
    scanner.position = end;
    return true;
}

ZString TokenText(const TokenScanner& scanner) {
    const int32_t length = scanner.tokenEnd - scanner.tokenStart + 1;
    if (length <= 0) return ZString();
    return ZString(scanner.text + scanner.tokenStart, static_cast<size_t>(length));
}

bool TokenEquals(const TokenScanner& scanner, const ZChar* name) {
    if (name == nullptr) return false;
    int32_t length = scanner.tokenEnd - scanner.tokenStart + 1;
    if (length < 0) length = 0;
    // The token holds no NUL, so a shorter name differs at its NUL and is not read past it.
    if (CompareNames(scanner.text + scanner.tokenStart, name, length,
                     (scanner.scanFlags & IgnoreCase) != 0) != 0) {
        return false;
    }
    return EndsName(name[length]);
}

namespace {

// An attribute written the usual way after white space, name="value" or name='value' with nothing
// around the '=': the three tokens that FindAttribute's loop reads one at a time, read at once.
struct PlainAttribute {
    int32_t name;   // the name's first unit
    int32_t value;  // the value's first unit, after the opening quote
    int32_t close;  // the value's closing quote
    bool matches;   // the name is the one searched for
};

// Reads the attribute at `from` when it is written so; false for anything else, which the loop reads.
inline bool ReadPlainAttribute(const ZChar* text, int32_t from, const ZChar* name, bool ignoreCase,
                               PlainAttribute& attribute) {
    constexpr uint16_t kNameEnd = CharAttributeNameEnd | CharNul;
    int32_t p = from;
    while (IsMarkupWhitespace(text[p]))
        ++p;
    const ZChar first = text[p];
    if (InCharClass(first, kNameEnd) || first == ZEB_T('"') || first == ZEB_T('\'')) return false;
    // The name is compared while it is scanned, up to the first unit that differs.
    int32_t length = 0;
    bool same = true;
    for (;; ++length) {
        const ZChar unit = text[p + length];
        if (InCharClass(unit, kNameEnd)) break;
        if (same && unit != name[length]) same = false;
    }
    const int32_t equals = p + length;
    if (text[equals] != ZEB_T('=')) return false;
    const ZChar quote = text[equals + 1];
    if (quote != ZEB_T('"') && quote != ZEB_T('\'')) return false;
    const int32_t close = FindUnit<8>(text, equals + 2, quote, quote, quote);
    if (text[close] != quote) return false;
    attribute.name = p;
    attribute.value = equals + 2;
    attribute.close = close;
    attribute.matches = ignoreCase ? NameIs(text + p, length, name, true) : same && EndsName(name[length]);
    return true;
}

}  // namespace

bool ReadPlainAttributeAt(const ZChar* text, int32_t from, PlainAttributeSpan& span) {
    static const ZChar kNoName[] = {0};  // matches nothing; with it only the span is read
    PlainAttribute attribute;
    if (!ReadPlainAttribute(text, from, kNoName, false, attribute)) return false;
    span.name = attribute.name;
    span.value = attribute.value;
    span.close = attribute.close;
    return true;
}

bool IsPlainAttributeName(const ZChar* name, size_t length) {
    constexpr uint16_t kNameEnd = CharAttributeNameEnd | CharNul;
    if (length == 0 || name[0] == ZEB_T('"') || name[0] == ZEB_T('\'')) return false;
    for (size_t i = 0; i < length; ++i) {
        if (InCharClass(name[i], kNameEnd)) return false;
    }
    return true;
}

bool FindAttribute(TokenScanner& scanner, const ZChar* name, int32_t index, ZString* nameOut) {
    const ZChar* text = scanner.text;
    bool tagName = true;
    bool expectValue = false;
    bool matched = false;
    int32_t count = 0;
    int32_t matchStart = 0;
    int32_t matchEnd = -1;
    int32_t stopAt = scanner.position;

    auto returnName = [&] {
        scanner.tokenStart = matchStart;
        scanner.tokenEnd = matchEnd;
        scanner.scanFlags &= ~QuotedToken;
        return true;
    };

    for (;;) {
        if (!tagName && !expectValue && !matched && name != nullptr) {
            // Between attributes: those written the usual way are read whole, leaving the state that
            // their three tokens leave.
            const bool ignoreCase = (scanner.scanFlags & IgnoreCase) != 0;
            PlainAttribute attribute;
            while (ReadPlainAttribute(text, scanner.position, name, ignoreCase, attribute)) {
                const int32_t from = scanner.position;
                scanner.tokenStart = attribute.value;
                scanner.tokenEnd = attribute.close - 1;
                scanner.position = attribute.close + 1;
                scanner.scanFlags |= QuotedToken;
                if (attribute.matches) {
                    scanner.nameStart = from;
                    scanner.nameGap = attribute.name - from;
                    return true;
                }
                ++count;
            }
        }
        const int32_t scanBegin = scanner.position;
        int32_t p = scanBegin;
        while (IsMarkupWhitespace(text[p]))
            ++p;
        const ZChar unit = text[p];
        if (unit == 0) {
            stopAt = p;
            scanner.position = scanBegin;
            break;
        }
        if (unit == ZEB_T('"') || unit == ZEB_T('\'')) {
            const int32_t close = FindUnit<8>(text, p + 1, unit, unit, unit);
            scanner.tokenStart = p + 1;
            scanner.tokenEnd = close - 1;
            scanner.position = text[close] != 0 ? close + 1 : close;
            scanner.scanFlags |= QuotedToken;
            tagName = false;
            if (matched) return expectValue ? true : returnName();
            expectValue = false;
            continue;
        }
        scanner.scanFlags &= ~QuotedToken;
        const uint16_t stop = (expectValue ? CharUnquotedValueEnd : CharAttributeNameEnd) | CharNul;
        int32_t end = p;
        while (!InCharClass(text[end], stop))
            ++end;
        if (end == p) ++end;
        // The tokenizer closes an empty-element tag at "/>" when a quote stands before the '/', also
        // inside an unquoted value (k=x"/>): the '/' is the tag's, not the value's.
        if (expectValue && end - p >= 3 && text[end] == ZEB_T('>') && text[end - 1] == ZEB_T('/') &&
            (text[end - 2] == ZEB_T('"') || text[end - 2] == ZEB_T('\''))) {
            --end;
        }
        scanner.tokenStart = p;
        scanner.tokenEnd = end - 1;
        scanner.position = end;

        // After '=' a '/' or '?' starts an unquoted value; '>' always ends the tag. A "/>" after white
        // space closes an empty-element tag, as the tokenizer reads it, so the value is empty.
        const bool closesEmptyTag =
            expectValue && unit == ZEB_T('/') && text[p + 1] == ZEB_T('>') && IsMarkupWhitespace(text[p - 1]);
        if (unit == ZEB_T('>') || closesEmptyTag ||
            (!expectValue && (unit == ZEB_T('/') || unit == ZEB_T('?')))) {
            stopAt = p;
            scanner.position = scanBegin;
            break;
        }
        if (tagName) {
            tagName = false;
            continue;
        }
        if (expectValue) {
            if (matched) return true;
            expectValue = false;
            continue;
        }
        if (unit == ZEB_T('=')) {
            expectValue = true;
            continue;
        }
        if (matched) return returnName();
        bool hit;
        if (name != nullptr) {
            hit = NameIs(text + p, end - p, name, (scanner.scanFlags & IgnoreCase) != 0);
        } else {
            hit = count == index;
            if (hit && nameOut != nullptr) *nameOut = TokenText(scanner);
        }
        if (hit) {
            matched = true;
            matchStart = p;
            matchEnd = end - 1;
            scanner.nameStart = scanBegin;
            scanner.nameGap = p - scanBegin;
            if (name == nullptr && nameOut == nullptr) return true;
        }
        ++count;
    }

    // End of the tag or of the text.
    scanner.scanFlags &= ~QuotedToken;
    if (!matched) return false;
    if (expectValue) {
        // "name=" without a value: an empty value token where the value would begin.
        scanner.tokenStart = stopAt;
        scanner.tokenEnd = stopAt - 1;
        return true;
    }
    return returnName();
}

namespace {

ZEB_SCAN_INLINE int32_t ReadNode(TokenScanner& scanner, MarkupNode& node, const int32_t start) {
    const ZChar* text = scanner.text;
    node.start = start;
    node.nodeFlags &= ~EmptyElementTag;
    int32_t kind;
    int32_t end;
    ZChar unit = text[start];
    if (unit == ZEB_T('<')) {
        NodeContext cx{scanner, node, text, start};
        // Start and end tags inline; ScanMarkup tells them apart by the same tests.
        const ZChar next = text[start + 1];
        const Construct markup = InCharClass(next, CharTagNameStart) ? ScanStartTag(cx, start)
                                 : next == ZEB_T('/')                ? ScanEndTag(cx, start)
                                                                     : ScanMarkup(cx, start, false);
        kind = markup.kind;
        end = markup.end;
        if (markup.openType != nullptr) {
            AppendResult(node.results, ResultRecord::UnterminatedTagSyntax,
                         {.value = markup.openType, .number = start});
            kind = NodeError;
        } else if (markup.empty) {
            node.nodeFlags |= EmptyElementTag;
        }
    } else if (unit == 0) {
        kind = NodeEnd;
        end = start;
    } else {
        int32_t i = start;
        bool isText = true;
        if (IsMarkupWhitespace(unit)) {
            do {
                unit = text[++i];
            } while (IsMarkupWhitespace(unit));
            isText = unit != ZEB_T('<') && unit != 0;
        }
        if (isText) {
            // The unit that starts the text (or ends a whitespace run) is taken even when it is '>'.
            i = FindUnit(text, i + 1, ZEB_T('<'), ZEB_T('>'), ZEB_T('>'));
            if (text[i] == ZEB_T('>')) ++i;
            kind = NodeText;
        } else {
            kind = NodeWhitespace;
        }
        end = i;
    }
    node.kind = kind;
    node.length = end - start;
    scanner.position = end;
    return kind;
}

}  // namespace

int32_t NextNode(TokenScanner& scanner, MarkupNode& node) {
    return ReadNode(scanner, node, scanner.position);
}

int32_t NextMarkup(TokenScanner& scanner, MarkupNode& node) {
    int32_t start = scanner.position;
    const ZChar unit = scanner.text[start];
    // Text ends before '<' or at NUL, or after a '>' where more text follows, so it never holds a '<'.
    if (unit != ZEB_T('<') && unit != 0)
        start = FindUnit<8>(scanner.text, start, ZEB_T('<'), ZEB_T('<'), ZEB_T('<'));
    return ReadNode(scanner, node, start);
}

}  // namespace zeb
