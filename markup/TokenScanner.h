// The scanner every reader of markup goes through: name comparison, tokens, attribute search inside a
// start tag and the node tokenizer. It works on NUL-terminated UTF-16 text in place; results are offsets
// into that text, and nothing is allocated while scanning.
#pragma once

#include <cstddef>
#include <cstdint>

#include "markup/CharClass.h"
#include "platform/ComTypes.h"
#include "platform/VectorSearch.h"

namespace zeb {

// Scan flags.
inline constexpr uint32_t IgnoreCase = 0x8;      // names compare without regard to ASCII case
inline constexpr uint32_t QuotedToken = 0x8000;  // FindAttribute's last token was a quoted value

// Node flags.
inline constexpr uint32_t EmptyElementTag = 0x10000;  // a start tag closed by "/>"

struct TokenScanner {
    int32_t tokenStart = 0;  // first unit of the last token
    int32_t tokenEnd = -1;   // last unit of the last token, inclusive; tokenStart - 1 when empty
    int32_t position = 0;    // next unit to read
    const ZChar* text = nullptr;
    uint32_t scanFlags = 0;
    int32_t nameStart = 0;  // FindAttribute: where the matched name's token scan began
    int32_t nameGap = 0;    // FindAttribute: whitespace units before the matched name
};

enum NodeKind : int32_t {
    NodeEnd = -2,    // nothing left
    NodeError = -1,  // malformed or unterminated markup
    NodeEndTag = 0,
    NodeStartTag = 1,
    NodeText = 2,
    NodeWhitespace = 4,
    NodeCData = 8,
    NodeProcessingInstruction = 16,
    NodeComment = 32,
    NodeDoctype = 64,  // a document type declaration, or a markup declaration inside one
};

struct MarkupNode {
    int32_t kind = NodeError;
    int32_t start = 0;
    int32_t length = 0;
    uint32_t nodeFlags = 0;
    // Result records of the syntax errors met; NextNode appends, the caller empties. A document type
    // node can carry the errors of markup nested in it, so non-empty results mark it ill-formed.
    ZString results;
};

// True for the units that may follow a name given by a caller: NUL, space, / = [ ].
inline bool EndsName(ZChar unit) {
    return unit == 0 || InCharClass(unit, CharNameEnd);
}

// 0 when the first `count` units agree, else the difference a - b of the first differing pair. With
// ignoreCase a differing pair is compared again folded to ASCII upper case, until a pair of equal units
// above 0x7F has been passed. Stops at the first difference, so one side may end early with a NUL.
int32_t CompareNames(const ZChar* a, const ZChar* b, int32_t count, bool ignoreCase);

// TokenEquals for the `length` units at `token`, which hold no NUL.
inline bool NameIs(const ZChar* token, int32_t length, const ZChar* name, bool ignoreCase) {
    if (ignoreCase) return CompareNames(token, name, length, true) == 0 && EndsName(name[length]);
    // Without folding, CompareNames is plain equality; a shorter name differs at its NUL.
    for (int32_t i = 0; i < length; ++i) {
        if (token[i] != name[i]) return false;
    }
    return EndsName(name[length]);
}

// Skips whitespace and reads one token up to a delimiter; a delimiter at the start is a token of its
// own. False, with an empty token, at the end of the text.
bool ScanToken(TokenScanner& scanner);

ZString TokenText(const TokenScanner& scanner);

// The token equals `name`, or a leading part of it followed in `name` by a name-end unit.
bool TokenEquals(const TokenScanner& scanner, const ZChar* name);

// An attribute written the usual way, as FindAttribute reads it at once: white space, then
// name="value" or name='value' with nothing around the '='.
struct PlainAttributeSpan {
    int32_t name;   // the name's first unit
    int32_t value;  // the value's first unit, after the opening quote; the name ends at value - 2
    int32_t close;  // the value's closing quote
};

// Reads the attribute at `from` (white space first) when it is written so; false for anything else.
// Exactly the attributes FindAttribute reads this way are read.
bool ReadPlainAttributeAt(const ZChar* text, int32_t from, PlainAttributeSpan& span);

// Whether ` name="value"`, the value escaped, reads back through ReadPlainAttributeAt as written: a
// name of `length` units that its scan reads whole.
bool IsPlainAttributeName(const ZChar* name, size_t length);

// With the position right after the '<' of a start tag, searches the attributes by `name`, or, when
// name is null, by `index` (counting from 0; `nameOut` then receives the name found). True when found;
// the token is then the value (without its quotes; QuotedToken tells whether it had them), or the
// attribute's own name when it has no '='. False leaves the position right after the tag's last token.
bool FindAttribute(TokenScanner& scanner, const ZChar* name, int32_t index, ZString* nameOut);

// Reads the node that begins at the scanner's position and returns its kind (also left in node.kind).
// node.start is the old position, and the position moves to node.start + node.length. After a start or
// end tag the scanner's token is the tag name.
int32_t NextNode(TokenScanner& scanner, MarkupNode& node);

// NextNode after passing over the text and white space nodes at the position, which it does not
// report: the node read is markup, or NodeEnd.
int32_t NextMarkup(TokenScanner& scanner, MarkupNode& node);

}  // namespace zeb
