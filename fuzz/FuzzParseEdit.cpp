// Parses arbitrary text and runs a bounded sequence of cursor moves, reads and edits on it. Nothing may
// crash, hang or read outside the text; after each edit the patched table must equal a fresh parse of
// the new text wherever that is meant to hold, and, on any input, the table of a twin document that
// corrects its records by walking them at once instead of queueing shifts.
//
// Input layout:
//   byte 0       bit 0: 0 = the text is UTF-16 little-endian pairs, 1 = one unit per byte (bytes from
//                0x80 up stand for units from a list of awkward ones: surrogates, U+FFFF, ...);
//                bit 1: 1 = the document's text is shown as one string (slot 7) from the start, 0 = it
//                keeps the gap edits leave, and is compared without closing it
//   bytes 1-2    the text length in units, little-endian (cut to what the input holds)
//   text         the document; a NUL unit ends it, as it ends any text handed to the engine
//   the rest     operations: one opcode byte each, then its argument bytes (0 once the input runs out)
//
// When the table oracle applies: the starting text (or the text at the last full parse) must have
// parsed without IllFormedFlag on record 0, that is without syntax errors, lone end tags or unended
// start tags, with every start tag in plain syntax (see OracleApplies), and every edit since must have
// used the safe vocabulary (valid names, fragments that parse without error). An ill-formed document
// is repaired by the parser in ways that depend on what follows a tag: text added next to an unended
// or unterminated start tag or a lone end tag can make a fresh parse pair the tags differently, so the
// patched table may rightly differ there. Two cases met: an unterminated "<a k=1" at the end of the
// text swallows an element appended after it; the lone end tag of a fragment such as "<a/></a>"
// closes, on a fresh parse, an unended <a> in front of it. Edits with raw names or fragments taken
// from the input switch the oracle off; they still run, for the sanitizers and the cursor checks.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "markup/ContentReader.h"
#include "markup/ElementEdit.h"
#include "markup/ElementSearch.h"
#include "markup/Parser.h"
#include "markup/TextSplice.h"
#include "tests/support/TableOracle.h"

namespace {

using zeb::MarkupDocument;

constexpr int kMaxOperations = 64;
constexpr size_t kMaxRawUnits = 48;

// Units that a byte from 0x80 up stands for in the one-unit-per-byte text.
const ZChar kAwkwardUnits[] = {0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xFFFF, 0xFFFE, 0xFEFF, 0x00A0,
                               0x00E9, 0x3000, 0x2028, 0x0085, 0x000B, 0x000C, 0x0001, 0x007F};

const ZChar* const kPatterns[] = {
    nullptr, u"",   u"a",    u"b", u"c",         u"r",   u"x",       u"a[1]", u"b[@k]", u"c/d",
    u"//a",  u"/r", u"a/@k", u"[", u"a[@k='v']", u"p:q", u"\u00e9l", u"a b",  u"item",  u"zz",
};

const ZChar* const kNames[] = {u"a", u"b", u"c", u"r", u"x", u"item", u"p:q", u"\u00e9l"};

const ZChar* const kAttributeNames[] = {u"k", u"id", u"x", u"p:z", u"a", u"xmlns"};

const ZChar* const kTexts[] = {
    nullptr,   u"",      u"t",      u"x<y",       u"a&b",   u"\"q'",
    u"]]>",    u"&amp;", u"\r\n  ", u" ",         u"1 > 0", u"\u00e9\U0001F600",
    u"\xD800", u"<!--",  u"<a/>",   u"tab\there",
};

// Fragments our parser reads without error: the oracle keeps holding after they go in.
const ZChar* const kGoodFragments[] = {
    u"<a/>",
    u"<b k=\"1\">t</b>",
    u"<c><a/><b>x</b></c>",
    u"\r\n<x/>\r\n",
    u"<a/><b/>",
    u"<!--c--><a/><?p?>",
    u"text only",
    u"",
    u"<a><![CDATA[<x>]]></a>",
    u" <r>&amp;</r> ",
    u"<item id='7'><p:q/></item>",
    u"<c>\r\n  <d/>\r\n</c>",
};

// Fragments with errors: inserted all the same, after which the oracle no longer applies.
const ZChar* const kBadFragments[] = {
    u"<a>", u"</b>", u"<a><b></a>", u"<!X>", u"<a k='>", u"<", u"<a/></a>", u"<![CDATA[x", u"<!--", u"<1/>",
};

template <typename T, size_t N>
constexpr size_t Count(T (&)[N]) {
    return N;
}

class Input {
  public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool Empty() const { return at_ >= size_; }
    size_t Left() const { return size_ - at_; }
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t Unit() {
        const uint16_t low = Byte();
        return static_cast<uint16_t>(low | (Byte() << 8));
    }
    template <typename T, size_t N>
    T Pick(T (&list)[N]) {
        return list[Byte() % N];
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

// Cursor invariants: a main element belongs to the cursor's parent, a child to the main element, and
// the node is an element exactly when there is a main element.
void CheckCursor(const MarkupDocument& document) {
    const zeb::Cursor& cursor = document.cursor;
    if ((cursor.nodeKind == 1) != (cursor.main != 0)) Fail("cursor", "node kind and main disagree");
    if (cursor.main != 0 && document.Record(cursor.main).parent != cursor.parent) {
        Fail("cursor", "main " + std::to_string(cursor.main) + " is not a child of parent " +
                           std::to_string(cursor.parent));
    }
    if (cursor.child != 0 && document.Record(cursor.child).parent != cursor.main) {
        Fail("cursor", "child is not a child of main");
    }
}

bool IsSpace(ZChar unit) {
    return unit == ' ' || unit == '\t' || unit == '\n' || unit == '\r';
}

// A start tag in the plain syntax that every scanner of the engine reads alike: the name as the reader
// returns it, then attributes each written as a name alone or name="value" / name='value' (white space
// around the '=' allowed), then an optional '/' and the '>'.
bool PlainStartTag(const MarkupDocument& document, int32_t element) {
    const ZString& text = document.Text();
    const size_t end = document.Start(element) + document.StartTagLength(element);
    size_t at = document.Start(element) + 1 + zeb::GetElementName(document, element).size();
    const ZString nameStops(u" \t\r\n=/>?\"'<&");
    for (;;) {
        const size_t before = at;
        while (at < end && IsSpace(text[at]))
            ++at;
        if (at + 1 == end && text[at] == '>') return true;
        if (at + 2 == end && text[at] == '/' && text[at + 1] == '>') return true;
        if (at == before || at >= end) return false;  // no white space before an attribute
        const size_t name = at;
        while (at < end && nameStops.find(text[at]) == ZString::npos)
            ++at;
        if (at == name) return false;
        size_t next = at;
        while (next < end && IsSpace(text[next]))
            ++next;
        if (next >= end || text[next] != '=') continue;  // a name alone
        at = next + 1;
        while (at < end && IsSpace(text[at]))
            ++at;
        if (at >= end || (text[at] != '"' && text[at] != '\'')) return false;
        const size_t close = text.find(text[at], at + 1);
        if (close == ZString::npos || close >= end) return false;
        at = close + 1;
    }
}

// Whether the oracle applies to a freshly parsed document: no IllFormedFlag on record 0, and every start
// tag in the plain syntax above. The parser accepts more than that as well formed, and there the
// engine's scanners disagree, so an edit may rightly (for this oracle: expectedly) end up with a table
// that a fresh parse does not give; the report lists the cases found:
// - <a;b/> is an element named "a;b" to the parser but "a" to the reader (token delimiters), so opening
//   it writes an end tag </a> that does not close it;
// - <a k=x"/> is an empty-element tag to the tokenizer (a quote before the '/'), while the attribute
//   scanner reads the value x"/ and SetAttribute puts a new attribute between the '/' and the '>'.
bool OracleApplies(const MarkupDocument& document) {
    if ((document.Record(0).flags & zeb::IllFormedFlag) != 0) return false;
    for (int32_t element = 1; element < document.NextRecord(); ++element) {
        if (!PlainStartTag(document, element)) return false;
    }
    return true;
}

void SelectMain(MarkupDocument& document, int32_t main) {
    document.cursor.main = main;
    document.cursor.child = 0;
    document.cursor.nodeKind = main != 0 ? 1 : 0;
    document.cursor.nodeOffset = 0;
    document.cursor.nodeLength = 0;
}

ZString RawText(Input& input) {
    ZString text;
    const size_t length = input.Byte() % kMaxRawUnits;
    for (size_t i = 0; i < length && !input.Empty(); ++i) {
        const ZChar unit = input.Unit();
        if (unit != 0) text.push_back(unit);
    }
    return text;
}

uint32_t InsertFlags(Input& input) {
    static const uint32_t kFlags[] = {0, zeb::InsertBefore, zeb::InsertNoLineBreaks,
                                      zeb::InsertNoLineBreaks | zeb::InsertBefore};
    return input.Pick(kFlags);
}

// With ZEB_FUZZ_TRACE set in the environment, every operation and the text after it go to stderr.
const bool gTrace = std::getenv("ZEB_FUZZ_TRACE") != nullptr;

std::string Printable(const ZString& text) {
    std::string out;
    for (ZChar c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
            out += escape;
        }
    }
    return out;
}

void Trace(const MarkupDocument& document, int opcode, bool oracle) {
    if (!gTrace) return;
    const zeb::Cursor& cursor = document.cursor;
    std::fprintf(stderr, "op %2d -> parent %d main %d child %d, oracle %s, text \"%s\"\n", opcode,
                 cursor.parent, cursor.main, cursor.child, oracle ? "on" : "off",
                 Printable(document.Text()).c_str());
}

// Keeps the reads' results alive so that they are computed.
volatile size_t gSink;

void Read(MarkupDocument& document, Input& input) {
    const int32_t main = document.cursor.main;
    const int32_t child = document.cursor.child;
    size_t total = 0;
    switch (input.Byte() % 7) {
        case 0:
            total += zeb::GetElementText(document, main).size() + zeb::GetElementText(document, child).size();
            break;
        case 1:
            total += zeb::GetAttribute(document, main, input.Pick(kAttributeNames)).size();
            break;
        case 2:
            total += zeb::GetAttributeName(document, input.Byte() % 6).size();
            break;
        case 3:
            total += zeb::GetInnerMarkup(document, main).size() + zeb::GetInnerMarkup(document, child).size();
            break;
        case 4:
            total += zeb::GetOuterMarkup(document, main).size() + zeb::GetOuterMarkup(document, child).size();
            break;
        case 5:
            total += zeb::GetElementName(document, main).size() + zeb::GetElementName(document, child).size();
            break;
        default: {
            const ZString name = RawText(input);
            total += zeb::GetAttribute(document, main, name.c_str()).size();
            break;
        }
    }
    gSink = total;
}

// One operation, its arguments read from the input; returns whether it was an edit. A full parse or
// an edit outside the safe vocabulary updates `oracle`.
bool Operate(MarkupDocument& document, Input& input, int opcode, bool& oracle) {
    zeb::Cursor& cursor = document.cursor;
    bool edited = true;
    switch (opcode) {
        case 0:
            zeb::FindElement(document, input.Pick(kPatterns));
            edited = false;
            break;
        case 1:
            zeb::FindChildElement(document, input.Pick(kPatterns));
            edited = false;
            break;
        case 2:  // into the main element's children, at their start or on the first of them
            if (cursor.main != 0) {
                const bool onFirst = (input.Byte() & 1) != 0;
                cursor.parent = cursor.main;
                SelectMain(document, onFirst ? document.Record(cursor.parent).firstChild : 0);
            }
            edited = false;
            break;
        case 3:  // out to the parent, which becomes main
            if (cursor.parent != 0) {
                const int32_t parent = cursor.parent;
                cursor.parent = document.Record(parent).parent;
                SelectMain(document, parent);
            }
            edited = false;
            break;
        case 4:  // the child becomes main
            if (cursor.child != 0) {
                cursor.parent = cursor.main;
                SelectMain(document, cursor.child);
            }
            edited = false;
            break;
        case 5:
            cursor.ResetMain();
            edited = false;
            break;
        case 6:
            Read(document, input);
            edited = false;
            break;
        case 7:
            zeb::SetElementText(document, cursor.main, input.Pick(kTexts));
            break;
        case 8: {
            const ZChar* name = input.Pick(kAttributeNames);
            zeb::SetAttribute(document, cursor.main, name, input.Pick(kTexts));
            break;
        }
        case 9: {
            const ZChar* name = input.Pick(kNames);
            const ZChar* content = input.Pick(kTexts);
            zeb::InsertElement(document, name, content, InsertFlags(input));
            break;
        }
        case 10: {
            const uint32_t flags = (input.Byte() & 1) != 0 ? zeb::InsertBefore : 0;
            zeb::InsertMarkup(document, input.Pick(kGoodFragments), flags);
            break;
        }
        case 11:
            zeb::SetInnerMarkup(document, input.Pick(kGoodFragments));
            break;
        case 12:
            if (cursor.main != 0) SelectMain(document, zeb::RemoveElement(document, cursor.main));
            break;
        case 13:
            zeb::ParseDocument(document);
            oracle = OracleApplies(document);
            break;
        case 14: {  // a fragment with errors
            const ZString fragment = input.Pick(kBadFragments);
            if ((input.Byte() & 1) != 0) {
                zeb::InsertMarkup(document, fragment.c_str(), 0);
            } else {
                zeb::SetInnerMarkup(document, fragment.c_str());
            }
            oracle = false;
            break;
        }
        default: {  // raw names, values and fragments from the input
            const ZString raw = RawText(input);
            switch (input.Byte() % 5) {
                case 0:
                    zeb::InsertMarkup(document, raw.c_str(), InsertFlags(input));
                    break;
                case 1:
                    zeb::SetInnerMarkup(document, raw.c_str());
                    break;
                case 2:
                    zeb::InsertElement(document, raw.c_str(), input.Pick(kTexts), InsertFlags(input));
                    break;
                case 3:
                    zeb::SetAttribute(document, cursor.main, raw.c_str(), input.Pick(kTexts));
                    break;
                default:
                    zeb::SetElementText(document, cursor.main, raw.c_str());
                    break;
            }
            oracle = false;
            break;
        }
    }
    return edited;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input input(data, size);
    const uint8_t form = input.Byte();
    const bool byteUnits = (form & 1) != 0;
    size_t length = input.Unit();
    ZString text;
    if (byteUnits) {
        length = std::min(length, input.Left());
        for (size_t i = 0; i < length; ++i) {
            const uint8_t byte = input.Byte();
            text.push_back(byte < 0x80 ? ZChar(byte) : kAwkwardUnits[byte & 0xF]);
        }
    } else {
        length = std::min(length, input.Left() / 2);
        for (size_t i = 0; i < length; ++i)
            text.push_back(input.Unit());
    }

    MarkupDocument document;
    zeb::SetDocumentText(document, text.c_str());
    if ((form & 2) != 0) document.ShowText();
    // The twin's text is one string throughout: the fresh parse is taken of it.
    MarkupDocument twin;
    twin.SetShiftPolicy(false, 0);
    zeb::SetDocumentText(twin, text.c_str());
    twin.ShowText();
    bool oracle = OracleApplies(document);
    Trace(document, -1, oracle);

    for (int operation = 0; operation < kMaxOperations && !input.Empty(); ++operation) {
        const int opcode = input.Byte() % 16;
        // The same operation on a twin that corrects the records by walking them at once, from the same
        // input bytes: both must end with the same text, cursor and table, whatever the input.
        Input replay = input;
        const bool edited = Operate(document, input, opcode, oracle);
        bool twinOracle = oracle;
        Operate(twin, replay, opcode, twinOracle);
        Trace(document, opcode, oracle);
        CheckCursor(document);
        if (twin.Text() != document.CopyText(0, static_cast<uint32_t>(document.TextLength())))
            Fail("twin", "the texts differ");
        if (std::memcmp(&twin.cursor, &document.cursor, sizeof twin.cursor) != 0)
            Fail("twin", "the cursors differ");
        if (edited) {
            const std::string difference = zeb::test::DescribeTableDifference(document, twin);
            if (!difference.empty()) Fail("table differs from the twin's", difference);
        }
        if (edited && oracle) {
            // The document's table equals the twin's, whose text is the document's.
            const std::string difference = zeb::test::DescribeTableDifference(twin);
            if (!difference.empty()) Fail("table differs from a fresh parse", difference);
        }
    }
    return 0;
}
