// Byte-order marks and the search for a declared encoding, walked with the markup scanner.
#include "encoding/Detection.h"

#include <cstring>

#include "encoding/Conversion.h"
#include "encoding/EncodingNames.h"
#include "encoding/TextFileMode.h"
#include "markup/TokenScanner.h"

namespace zeb {

const ByteOrderMark ByteOrderMarkTable[3] = {
    {{0xEF, 0xBB, 0xBF}, 3, ZEB_T("UTF-8"), ModeUtf8},
    {{0xFF, 0xFE, 0x00}, 2, ZEB_T("UTF-16LE"), ModeUtf16Le},
    {{0xFE, 0xFF, 0x00}, 2, ZEB_T("UTF-16BE"), ModeUtf16Be},
};

namespace {

// Keywords match whole tokens: the same length, ASCII letters compared without regard to case.
bool TokenIs(const TokenScanner& scanner, const ZChar* keyword) {
    const int32_t length = scanner.tokenEnd - scanner.tokenStart + 1;
    int32_t keywordLength = 0;
    while (keyword[keywordLength] != 0)
        ++keywordLength;
    return length == keywordLength &&
           CompareNames(scanner.text + scanner.tokenStart, keyword, length, /*ignoreCase=*/true) == 0;
}

// Reads the name that starts `offset` units into the node (white space first skipped).
void ReadName(TokenScanner& scanner, int32_t at) {
    scanner.position = at;
    ScanToken(scanner);
}

// The charset named in an http-equiv meta element's content value, which runs from `from` to `to`:
// tokens are read until "charset" "=" is met; the token after them is the answer, also when it lies
// beyond the value.
ZString CharsetOfContent(const ZChar* text, int32_t from, int32_t to) {
    TokenScanner scanner;
    scanner.text = text;
    scanner.position = from;
    while (scanner.position < to && ScanToken(scanner) && scanner.tokenStart < to) {
        if (!TokenIs(scanner, ZEB_T("charset"))) continue;
        if (!ScanToken(scanner)) break;
        if (!TokenIs(scanner, ZEB_T("="))) continue;
        if (!ScanToken(scanner)) break;
        return TokenText(scanner);
    }
    return ZString();
}

bool OpensMarkup(uint8_t byte) {
    return byte == '?' || byte == '_' || byte == ':' || ((byte | 0x20) >= 'a' && (byte | 0x20) <= 'z');
}

}  // namespace

MarklessForm DetectMarklessForm(const uint8_t* bytes, int32_t count) {
    if (count < 4 || (bytes[0] != '<' && bytes[1] != '<')) return MarklessForm::None;
    if (bytes[0] == '<' && bytes[1] == 0 && OpensMarkup(bytes[2]) && bytes[3] == 0)
        return MarklessForm::Utf16Le;
    if (bytes[0] == 0 && bytes[1] == '<' && bytes[2] == 0 && OpensMarkup(bytes[3]))
        return MarklessForm::Utf16Be;
    const uint8_t utf32[] = {'<', 0, 0, 0};
    if (count >= 8 && std::memcmp(bytes, utf32, 4) == 0 && OpensMarkup(bytes[4]) && bytes[5] == 0 &&
        bytes[6] == 0 && bytes[7] == 0)
        return MarklessForm::Utf32;
    return MarklessForm::None;
}

bool IsWideEncodingName(const ZString& name) {
    switch (CodePageFromName(name.c_str())) {
        case kCodePageUtf16:
        case 1201:
        case 12000:
        case 12001:
        case kCodePageUtf32:
            return true;
        default:
            return false;
    }
}

ZString DetectDeclaredEncoding(const ZChar* text) {
    if (text == nullptr) return ZString();
    TokenScanner scanner;
    scanner.text = text;
    scanner.scanFlags = IgnoreCase;
    MarkupNode node;
    bool inHtml = false;
    for (;;) {
        const int32_t kind = NextMarkup(scanner, node);
        node.results.clear();
        if (kind < 0) return ZString();
        const int32_t after = scanner.position;
        if (kind == NodeProcessingInstruction) {
            if (node.start != 0) continue;
            ReadName(scanner, 2);
            if (!TokenIs(scanner, ZEB_T("xml"))) {
                scanner.position = after;
                continue;
            }
            // The lookup passes over the first name it meets as a tag's own name, so "encoding" is
            // found only behind another pseudo-attribute ("version" in a well-formed declaration).
            if (FindAttribute(scanner, ZEB_T("encoding"), 0, nullptr)) return TokenText(scanner);
            return ZString();
        }
        if (kind == NodeEndTag) {
            ReadName(scanner, node.start + 2);
            if (TokenIs(scanner, ZEB_T("head"))) return ZString();
        } else if (kind == NodeStartTag) {
            ReadName(scanner, node.start + 1);
            if (!inHtml) {
                if (!TokenIs(scanner, ZEB_T("html"))) return ZString();
                inHtml = true;
            } else if (TokenIs(scanner, ZEB_T("meta"))) {
                scanner.position = node.start + 1;
                if (FindAttribute(scanner, ZEB_T("http-equiv"), 0, nullptr) &&
                    TokenIs(scanner, ZEB_T("Content-Type"))) {
                    scanner.position = node.start + 1;
                    if (!FindAttribute(scanner, ZEB_T("content"), 0, nullptr)) return ZString();
                    return CharsetOfContent(text, scanner.tokenStart, scanner.position);
                }
            }
        }
        scanner.position = after;
    }
}

}  // namespace zeb
