// Escaping for content and attribute values, and decoding of character and entity references.
#include "markup/Escaping.h"

#include "markup/EntityTable.h"
#include "markup/TokenScanner.h"
#include "platform/WideNumber.h"

namespace zeb {

namespace {

// Longest reference name collected after '&'; the ';' must follow within this many units.
constexpr uint32_t kMaxReferenceName = 9;

void AppendCodePoint(ZString& out, uint32_t value) {
    if ((value >> 16) == 0) {
        out.push_back(static_cast<ZChar>(value));
        return;
    }
    // No range check: values past U+10FFFF go through the same masks.
    const uint32_t w = value - 0x10000;
    out.push_back(static_cast<ZChar>(0xD800 | ((w >> 10) & 0x3FF)));
    out.push_back(static_cast<ZChar>(0xDC00 | (value & 0x3FF)));
}

// Value of the reference whose folded name is `name` (NUL-terminated, `length` units), or 0.
uint32_t ReferenceValue(const ZChar* name, uint32_t length, bool writtenWithCapital) {
    if (length > 0 && name[0] == '#') {
        if (length > 1 && name[1] == 'x') return static_cast<uint32_t>(ParseWideLong(name + 2, 16));
        return static_cast<uint32_t>(ParseWideLong(name + 1, 10));
    }
    return LookupEntity(name, length, writtenWithCapital);
}

}  // namespace

ZString EscapeText(const ZChar* text, bool attributeMode) {
    ZString out;
    if (text == nullptr) return out;
    const size_t n = TextLength(text);
    out.reserve(n + n / 10 + 7);

    const ZChar* run = text;  // start of the units not yet copied
    for (const ZChar* p = text; *p != 0; ++p) {
        // Content text needs only <, & and > replaced: the search jumps from one to the next.
        if (!attributeMode) {
            p = text + FindUnitWithin(text, static_cast<int32_t>(p - text), static_cast<int32_t>(n),
                                      ZEB_T('<'), ZEB_T('&'), ZEB_T('>'));
            if (*p == 0) break;
        }
        const ZChar* replacement;
        switch (*p) {
            case '<':
                replacement = ZEB_T("&lt;");
                break;
            case '&':
                replacement = ZEB_T("&amp;");
                break;
            case '>':
                replacement = ZEB_T("&gt;");
                break;
            case '"':
                if (!attributeMode) continue;
                replacement = ZEB_T("&quot;");
                break;
            case '\'':
                if (!attributeMode) continue;
                replacement = ZEB_T("&apos;");
                break;
            default:
                continue;
        }
        out.append(run, p);
        out.append(replacement);
        run = p + 1;
    }
    out.append(run);
    return out;
}

ZString UnescapeText(const ZChar* text, uint32_t length) {
    ZString out;
    if (text == nullptr || length == 0) return out;
    out.reserve(length);

    const ZChar* const end = text + length;
    const ZChar* run = text;  // start of the units not yet copied
    const int32_t count = static_cast<int32_t>(length);
    for (const ZChar* p = text; p < end; ++p) {
        // Text without references is copied as it stands: the search jumps to the next '&'.
        p = text +
            FindUnitWithin(text, static_cast<int32_t>(p - text), count, ZEB_T('&'), ZEB_T('&'), ZEB_T('&'));
        if (p == end) break;

        // Collect the folded name up to ';', never looking past the span.
        ZChar name[kMaxReferenceName + 1];
        uint32_t nameLength = 0;
        bool writtenWithCapital = false;
        bool qualifies = false;
        for (const ZChar* q = p + 1; q < end; ++q) {
            ZChar c = *q;
            if (c == ';') {
                qualifies = true;
                break;
            }
            if (c >= 0x80 || nameLength == kMaxReferenceName) break;
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<ZChar>(c + ('a' - 'A'));
                writtenWithCapital = true;
            }
            name[nameLength++] = c;
        }
        if (!qualifies) continue;
        name[nameLength] = 0;

        const uint32_t value = ReferenceValue(name, nameLength, writtenWithCapital);
        if (value == 0) continue;
        out.append(run, p);
        AppendCodePoint(out, value);
        p += nameLength + 1;  // onto the ';'
        run = p + 1;
    }
    out.append(run, end);
    return out;
}

}  // namespace zeb
