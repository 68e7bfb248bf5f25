// Reads go through the records' offsets into the text and the scanner; the attributes of a plain start
// tag are kept until the next change (AttributeCache), nothing else is.
#include "markup/ContentReader.h"

#include "markup/CharClass.h"
#include "markup/Escaping.h"
#include "markup/TokenScanner.h"

namespace zeb {

namespace {

uint32_t ContentStart(const MarkupDocument& document, int32_t element) {
    return document.Start(element) + document.StartTagLength(element);
}

uint32_t ContentLength(const MarkupDocument& document, int32_t element) {
    return document.Length(element) - document.StartTagLength(element) - document.EndTagLength(element);
}

// Searches the element's start tag for an attribute, by name or by index. A token that would run past
// the start tag (a stray quote inside the tag) does not count as found.
bool FindInStartTag(const MarkupDocument& document, int32_t element, const ZChar* name, int32_t index,
                    ZString* nameOut, TokenScanner& scanner) {
    const uint32_t start = document.Start(element);
    scanner.text = document.TextFrom(start);
    scanner.scanFlags = document.docFlags;
    scanner.position = static_cast<int32_t>(start) + 1;
    if (!FindAttribute(scanner, name, index, nameOut)) return false;
    const int32_t tagEnd = static_cast<int32_t>(start + document.StartTagLength(element));
    return scanner.tokenEnd < tagEnd;
}

}  // namespace

ZString GetElementText(const MarkupDocument& document, int32_t element) {
    ZString text;
    ReadElementText(document, element, text);
    return text;
}

void ReadElementText(const MarkupDocument& document, int32_t element, ZString& out) {
    out.clear();
    if (element == 0) return;
    const uint32_t startTag = document.StartTagLength(element);
    const uint32_t length = document.Length(element);
    if (startTag == length || document.Record(element).firstChild != 0) return;
    // ContentStart and ContentLength, with each field read once.
    const uint32_t start = document.Start(element) + startTag;
    const uint32_t end = start + (length - startTag - document.EndTagLength(element));
    const ZChar* text = document.TextFrom(start);
    if (AppendUnescapedCharacterData(out, text + start, end - start)) return;

    // Content with comments, CDATA sections or other markup: text nodes decoded, CDATA as is.
    TokenScanner scanner;
    scanner.text = text;
    scanner.scanFlags = document.docFlags;
    scanner.position = static_cast<int32_t>(start);
    MarkupNode node;
    while (static_cast<uint32_t>(scanner.position) < end) {
        const int32_t kind = NextNode(scanner, node);
        node.results.clear();
        if (kind == NodeEnd) break;
        if (kind == NodeText) {
            AppendUnescapedText(out, text + node.start, static_cast<uint32_t>(node.length));
        } else if (kind == NodeCData && node.length >= 12) {
            out.append(text + node.start + 9, static_cast<size_t>(node.length - 12));
        }
    }
}

ZString GetAttribute(const MarkupDocument& document, int32_t element, const ZChar* name) {
    ZString value;
    ReadAttribute(document, element, name, value);
    return value;
}

void ReadAttribute(const MarkupDocument& document, int32_t element, const ZChar* name, ZString& out) {
    if (element != 0 && document.cursor.nodeKind == ElementNode && name != nullptr) {
        AttributeCache& attributes = document.Attributes();
        if (attributes.Read(document, element)) {
            const AttributeSpan* span = attributes.Find(document, name);
            // The name is read: from here on `out` may change, also when the name lies in it.
            out.clear();
            if (span != nullptr)
                AppendUnescapedText(out, document.TextSpan(span->value, span->valueLength) + span->value,
                                    span->valueLength);
            return;
        }
    }
    TokenScanner scanner;
    const bool found = element != 0 && document.cursor.nodeKind == ElementNode && name != nullptr &&
                       FindInStartTag(document, element, name, 0, nullptr, scanner);
    // The name is read: from here on `out` may change, also when the name lies in it.
    out.clear();
    // Written without '=' and value: the scanner hands back the attribute's own name.
    if (!found || scanner.tokenStart == scanner.nameStart + scanner.nameGap) return;
    AppendUnescapedText(out, scanner.text + scanner.tokenStart,
                        static_cast<uint32_t>(scanner.tokenEnd - scanner.tokenStart + 1));
}

ZString GetAttributeName(const MarkupDocument& document, uint32_t index) {
    const int32_t element = document.cursor.main;
    if (element == 0 || document.cursor.nodeKind != ElementNode || index > 0x7FFFFFFFu) return ZString();
    TokenScanner scanner;
    ZString name;
    if (!FindInStartTag(document, element, nullptr, static_cast<int32_t>(index), &name, scanner))
        return ZString();
    return name;
}

ZString GetInnerMarkup(const MarkupDocument& document, int32_t element) {
    if (element == 0) return ZString();
    return document.CopyText(ContentStart(document, element), ContentLength(document, element));
}

uint32_t OuterMarkupEnd(const MarkupDocument& document, int32_t element) {
    const uint32_t end = document.End(element);
    uint32_t after = end;
    while (IsMarkupWhitespace(document.UnitAt(after)))
        ++after;
    return document.UnitAt(after) == '<' || after == document.TextLength() ? after : end;
}

ZString GetOuterMarkup(const MarkupDocument& document, int32_t element) {
    if (element == 0) return ZString();
    const uint32_t start = document.Start(element);
    return document.CopyText(start, OuterMarkupEnd(document, element) - start);
}

ZString GetElementName(const MarkupDocument& document, int32_t element) {
    if (element == 0) return ZString();
    TokenScanner scanner;
    const uint32_t start = document.Start(element);
    scanner.text = document.TextFrom(start);
    scanner.position = static_cast<int32_t>(start) + 1;
    ScanToken(scanner);
    return TokenText(scanner);
}

}  // namespace zeb
