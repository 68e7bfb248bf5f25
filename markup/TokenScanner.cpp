// The scanner: vectorised searches over UTF-16, tokens, the attribute search and the node tokenizer.
#include "markup/TokenScanner.h"

#include <bit>
#include <functional>

#include "markup/CharClass.h"
#include "markup/ResultLog.h"

#if (defined(__SSE2__) || defined(_M_X64)) && !defined(ZEB_SCAN_SCALAR)
#include <emmintrin.h>
#define ZEB_SCAN_SSE2 1
#endif

// The vector search reads whole aligned 16-byte blocks. A block that holds a unit of the text lies in
// the same page as that unit, so it cannot fault; the units beyond the NUL that it also reads are
// masked or never looked at, but the address sanitizer would still report them.
#if defined(__GNUC__) || defined(__clang__)
#define ZEB_NO_ASAN __attribute__((no_sanitize_address))
#elif defined(_MSC_VER)
#define ZEB_NO_ASAN __declspec(no_sanitize_address)
#else
#define ZEB_NO_ASAN
#endif

namespace zeb {

namespace {

#ifdef ZEB_SCAN_SSE2
// Byte mask of the units of the aligned block at `at` that equal a, b, c or NUL (two bits per unit).
ZEB_NO_ASAN inline unsigned MatchBlock(const char* at, __m128i a, __m128i b, __m128i c) {
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i hit =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, a), _mm_cmpeq_epi16(v, b)),
                     _mm_or_si128(_mm_cmpeq_epi16(v, c), _mm_cmpeq_epi16(v, _mm_setzero_si128())));
    return static_cast<unsigned>(_mm_movemask_epi8(hit));
}
#endif

// Inlined into every caller so that the searched units are constants there; not under the address
// sanitizer, which refuses to inline an unchecked function into a checked one.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEB_SCAN_UNDER_ASAN 1
#endif
#endif
#if defined(__GNUC__) && !defined(__SANITIZE_ADDRESS__) && !defined(ZEB_SCAN_UNDER_ASAN)
#define ZEB_SCAN_INLINE inline __attribute__((always_inline))
#else
#define ZEB_SCAN_INLINE inline
#endif

#ifdef ZEB_SCAN_SSE2
// Offset of the first unit at or after `from` whose lane `match` sets; some unit at or after `from`
// must match (a NUL always does for the callers).
template <typename Match>
ZEB_NO_ASAN ZEB_SCAN_INLINE int32_t FindFirst(const ZChar* text, int32_t from, Match match) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(text + from);
    const char* block = reinterpret_cast<const char*>(address & ~uintptr_t{15});
    unsigned mask;
    if ((address & 4095) <= 4096 - 16) {
        // Most searches end within a few units: the 16 bytes at `from` first, when they lie in its page.
        mask = static_cast<unsigned>(
            _mm_movemask_epi8(match(_mm_loadu_si128(reinterpret_cast<const __m128i*>(address)))));
        if (mask != 0) return from + static_cast<int32_t>(std::countr_zero(mask) / 2);
        // The next aligned block follows; it may overlap the 16 bytes just read.
        block += 16;
        mask = static_cast<unsigned>(
            _mm_movemask_epi8(match(_mm_load_si128(reinterpret_cast<const __m128i*>(block)))));
    } else {
        // Bytes of the first block that lie before `from` are masked off.
        mask = static_cast<unsigned>(
                   _mm_movemask_epi8(match(_mm_load_si128(reinterpret_cast<const __m128i*>(block))))) &
               (0xFFFFu << (address & 15));
    }
    while (mask == 0) {
        block += 16;
        mask = static_cast<unsigned>(
            _mm_movemask_epi8(match(_mm_load_si128(reinterpret_cast<const __m128i*>(block)))));
    }
    return static_cast<int32_t>((block + std::countr_zero(mask) - reinterpret_cast<const char*>(text)) / 2);
}
#endif

// Offset of the first unit at or after `from` that is a, b, c or NUL. The text must hold a NUL at or
// after `from`. The first ScalarUnits units are tested one by one: there the next position does not
// wait for a vector compare, which makes short searches faster.
template <int32_t ScalarUnits = 0>
ZEB_SCAN_INLINE int32_t FindUnit(const ZChar* text, int32_t from, ZChar a, ZChar b, ZChar c) {
#ifdef ZEB_SCAN_SSE2
    for (int32_t n = 0; n < ScalarUnits; ++n, ++from) {
        const ZChar unit = text[from];
        if (unit == a || unit == b || unit == c || unit == 0) return from;
    }
    const __m128i va = _mm_set1_epi16(static_cast<short>(a));
    const __m128i vb = _mm_set1_epi16(static_cast<short>(b));
    const __m128i vc = _mm_set1_epi16(static_cast<short>(c));
    return FindFirst(text, from, [=](__m128i v) {
        return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, va), _mm_cmpeq_epi16(v, vb)),
                            _mm_or_si128(_mm_cmpeq_epi16(v, vc), _mm_cmpeq_epi16(v, _mm_setzero_si128())));
    });
#else
    for (;; ++from) {
        const ZChar unit = text[from];
        if (unit == a || unit == b || unit == c || unit == 0) return from;
    }
#endif
}

// Offset of the first unit at or after `from` in class `Stop`, which must hold NUL, the whitespace
// and a, b, c, and no other unit above space. ScalarUnits as for FindUnit.
template <uint16_t Stop, int32_t ScalarUnits>
ZEB_SCAN_INLINE int32_t FindStop(const ZChar* text, int32_t from, ZChar a, ZChar b, ZChar c) {
#ifdef ZEB_SCAN_SSE2
    for (int32_t n = 0; n < ScalarUnits; ++n, ++from) {
        if (InCharClass(text[from], Stop)) return from;
    }
    const __m128i va = _mm_set1_epi16(static_cast<short>(a));
    const __m128i vb = _mm_set1_epi16(static_cast<short>(b));
    const __m128i vc = _mm_set1_epi16(static_cast<short>(c));
    const __m128i space = _mm_set1_epi16(0x20);
    for (;;) {
        // Candidates: every unit up to space, and a, b, c; the class then tells the stops.
        from = FindFirst(text, from, [=](__m128i v) {
            const __m128i low = _mm_cmpeq_epi16(_mm_subs_epu16(v, space), _mm_setzero_si128());
            return _mm_or_si128(_mm_or_si128(low, _mm_cmpeq_epi16(v, va)),
                                _mm_or_si128(_mm_cmpeq_epi16(v, vb), _mm_cmpeq_epi16(v, vc)));
        });
        if (InCharClass(text[from], Stop)) return from;
        ++from;
    }
#else
    (void)a;
    (void)b;
    (void)c;
    while (!InCharClass(text[from], Stop))
        ++from;
    return from;
#endif
}

}  // namespace

ZEB_NO_ASAN size_t TextLength(const ZChar* text) {
#ifdef ZEB_SCAN_SSE2
    const uintptr_t address = reinterpret_cast<uintptr_t>(text);
    const char* block = reinterpret_cast<const char*>(address & ~uintptr_t{15});
    const __m128i zero = _mm_setzero_si128();
    unsigned mask = MatchBlock(block, zero, zero, zero) & (0xFFFFu << (address & 15));
    while (mask == 0) {
        block += 16;
        mask = MatchBlock(block, zero, zero, zero);
    }
    return static_cast<size_t>(block + std::countr_zero(mask) - reinterpret_cast<const char*>(text)) / 2;
#else
    return std::char_traits<ZChar>::length(text);
#endif
}

ZEB_NO_ASAN size_t TextLengthWithin(const ZChar* text, size_t limit) {
#ifdef ZEB_SCAN_SSE2
    // As TextLength, with the blocks past `limit` units left unread.
    const uintptr_t address = reinterpret_cast<uintptr_t>(text);
    const char* block = reinterpret_cast<const char*>(address & ~uintptr_t{15});
    const char* const last = reinterpret_cast<const char*>(text) + 2 * limit;
    const __m128i zero = _mm_setzero_si128();
    unsigned mask = MatchBlock(block, zero, zero, zero) & (0xFFFFu << (address & 15));
    while (mask == 0) {
        block += 16;
        if (block >= last) return limit;
        mask = MatchBlock(block, zero, zero, zero);
    }
    const size_t length =
        static_cast<size_t>(block + std::countr_zero(mask) - reinterpret_cast<const char*>(text)) / 2;
    return length < limit ? length : limit;
#else
    size_t length = 0;
    while (length < limit && text[length] != 0)
        ++length;
    return length;
#endif
}

bool AssignText(ZString& out, const ZChar* text, size_t limit) {
    const std::less<const ZChar*> before;
    if (!before(text, out.data()) && before(text, out.data() + out.size() + 1)) {
        // The text is the string's own: measured first, as the copy overwrites it.
        const size_t length = TextLength(text);
        if (length > limit) return false;
        out.assign(text, length);
        return true;
    }
    // Each block is searched for the NUL and then copied while it is still in the cache, so the text
    // is read from memory once; only a string that must grow has the rest measured first.
    constexpr size_t kBlockUnits = 2048;
    out.clear();
    for (;;) {
        const size_t done = out.size();
        const size_t length = TextLengthWithin(text + done, kBlockUnits);
        if (length > limit - done) return false;
        if (length < kBlockUnits) {
            out.append(text + done, length);
            return true;
        }
        if (out.capacity() - done < kBlockUnits) {
            const size_t rest = TextLength(text + done);
            if (rest > limit - done) return false;
            out.reserve(done + rest);
            out.append(text + done, rest);
            return true;
        }
        out.append(text + done, kBlockUnits);
    }
}

namespace {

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
    constexpr ZChar third = Malformed ? ZEB_T('<') : ZEB_T('>');
    constexpr uint16_t unquotedStop = Malformed ? CharErrorUnquotedScanStop : CharUnquotedScanStop;
    constexpr int32_t valueScalarUnits = Malformed ? 0 : 8;  // quoted values are mostly short
    for (;;) {
        // Between attributes, or in a name. A tag usually ends right after a quoted value.
        if (text[i] == ZEB_T('>')) return {i, false};
        i = FindUnit(text, i, ZEB_T('>'), ZEB_T('='), third);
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
                const int32_t close =
                    FindUnit<valueScalarUnits>(text, i + 1, unit, unit, Malformed ? ZEB_T('<') : unit);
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
    const TagStop stop = ScanAttributes<false>(text, i);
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

int32_t FindUnitWithin(const ZChar* text, int32_t from, int32_t end, ZChar a, ZChar b, ZChar c) {
#ifdef ZEB_SCAN_SSE2
    const __m128i va = _mm_set1_epi16(static_cast<short>(a));
    const __m128i vb = _mm_set1_epi16(static_cast<short>(b));
    const __m128i vc = _mm_set1_epi16(static_cast<short>(c));
    for (; end - from >= 8; from += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + from));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, va), _mm_cmpeq_epi16(v, vb)),
                                         _mm_cmpeq_epi16(v, vc));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        if (mask != 0) return from + static_cast<int32_t>(std::countr_zero(mask) / 2);
    }
#endif
    for (; from < end; ++from) {
        const ZChar unit = text[from];
        if (unit == a || unit == b || unit == c) return from;
    }
    return end;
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

// TokenEquals for the `length` units at `token`, which hold no NUL.
inline bool NameIs(const ZChar* token, int32_t length, const ZChar* name, bool ignoreCase) {
    if (ignoreCase) return CompareNames(token, name, length, true) == 0 && EndsName(name[length]);
    // Without folding, CompareNames is plain equality; a shorter name differs at its NUL.
    for (int32_t i = 0; i < length; ++i) {
        if (token[i] != name[i]) return false;
    }
    return EndsName(name[length]);
}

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
