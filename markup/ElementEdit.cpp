// Structural edits and the content setters, built from the splice, the shift and the two tree steps.
#include "markup/ElementEdit.h"

#include "markup/ContentReader.h"
#include "markup/ElementMarkup.h"
#include "markup/Escaping.h"
#include "markup/Parser.h"
#include "markup/TextSplice.h"
#include "markup/TokenScanner.h"

namespace zeb {

namespace {

const ZChar kEmptyText[] = {0};

const ZChar* OrEmpty(const ZChar* text) {
    return text != nullptr ? text : kEmptyText;
}

// Signed growth of the text: 5 units over 2 give 3, 2 over 5 give -3. It is asked for after
// InsertIntoParent, because the insertion may add line breaks to the request's text.
int32_t SplicedDelta(const InsertRequest& request, uint32_t replaced) {
    return static_cast<int32_t>(request.text.size()) - static_cast<int32_t>(replaced);
}

// A record that receives the parse of a fragment as its children. Its tag lengths stay 0, so a shift
// stops at it as at the root record.
int32_t ParseFragment(MarkupDocument& document, const ZChar* fragment) {
    const int32_t scratch = TakeRecord(document);
    fragment = OrEmpty(fragment);
    // The parse hangs its elements and error flag on this record, so it starts blank. The starts
    // it stores count from the beginning of the fragment; the callers move them to document
    // positions.
    document.Record(scratch) = ElementRecord{};
    TokenScanner scanner;
    scanner.text = fragment;
    scanner.scanFlags = document.docFlags;
    ParseElements(document, scratch, scanner);
    document.shifts.fragment = scratch;
    return scratch;
}

}  // namespace

bool SetElementText(MarkupDocument& document, int32_t element, const ZChar* text) {
    if (element == 0 || document.Record(element).firstChild != 0) return false;
    InsertRequest request;
    request.flags = InsertReplaceContent | InsertNoLineBreaks;
    request.text = EscapeText(OrEmpty(text), false);
    int32_t sibling = 0;
    const uint32_t replaced = InsertIntoParent(document, element, sibling, request);
    const int32_t delta = SplicedDelta(request, replaced);
    ShiftFollowing(document, element, delta, false);
    document.SetLength(element, document.Length(element) + static_cast<uint32_t>(delta));
    return true;
}

bool SetAttribute(MarkupDocument& document, int32_t element, const ZChar* name, const ZChar* value) {
    if (element == 0 || document.cursor.nodeKind != 1 || name == nullptr) return false;
    const uint32_t start = document.Start(element);
    const uint32_t startTag = document.StartTagLength(element);
    const int32_t tagEnd = static_cast<int32_t>(start + startTag);
    const ZChar* const valueText = OrEmpty(value);
    const size_t valueLength = TextLength(valueText);

    TokenScanner scanner;
    scanner.text = document.text.c_str();
    scanner.scanFlags = document.docFlags;
    scanner.position = static_cast<int32_t>(start) + 1;
    // The longest replacement: "" and a space before the name, =" after it, the value and its quote.
    ZString replacement;
    replacement.reserve(TextLength(name) + 6 + EscapedLength(valueText, valueLength, true));
    uint32_t offset;
    uint32_t replaced = 0;
    if (FindAttribute(scanner, name, 0, nullptr)) {
        if (scanner.tokenStart == scanner.nameStart + scanner.nameGap) {
            // Written without '=' and value: the value goes after the name, which stays.
            offset = static_cast<uint32_t>(scanner.tokenEnd + 1);
            replacement.append(ZEB_T("=\""));
        } else {
            // The token leaves out its quotes, so the replaced span is widened over them, the
            // closing one only if the text does not end first. With a="12" at 0 the token is 3 to
            // 4, so offset is 2 and replaced 4; for a=12 both are 2. The new value gets double
            // quotes either way.
            const bool quoted = (scanner.scanFlags & QuotedToken) != 0;
            offset = static_cast<uint32_t>(scanner.tokenStart - (quoted ? 1 : 0));
            const int32_t end =
                scanner.tokenEnd + 1 + (quoted && scanner.text[scanner.tokenEnd + 1] != 0 ? 1 : 0);
            replaced = static_cast<uint32_t>(end) - offset;
            replacement.push_back('"');
        }
    } else {
        offset = static_cast<uint32_t>(scanner.position);
        // After a dangling '=' the new attribute would read as its value: that one gets an empty
        // value first.
        if (offset > start && scanner.text[offset - 1] == '=') replacement.append(ZEB_T("\"\""));
        replacement.append(ZEB_T(" ")).append(name).append(ZEB_T("=\""));
    }
    // A stray quote can carry the scan past the start tag; such a tag is left alone.
    if (static_cast<int32_t>(offset + replaced) > tagEnd) return false;
    AppendEscapedText(replacement, valueText, valueLength, true);
    replacement.push_back('"');

    // From here on scanner.text must not be read, since it points into the text being changed. The
    // name and the value are already where they are needed, in the replacement.
    SpliceDocumentText(document, offset, replaced, replacement);
    const int32_t delta = static_cast<int32_t>(replacement.size()) - static_cast<int32_t>(replaced);
    // The edit lies inside the start tag, so tag and element grow by the same delta, and the
    // content length computed from the two stays as it was.
    document.elements->SetStartTagLength(element, startTag + static_cast<uint32_t>(delta));
    document.SetLength(element, document.Length(element) + static_cast<uint32_t>(delta));
    ShiftFollowing(document, element, delta, false);
    return true;
}

bool InsertElement(MarkupDocument& document, const ZChar* name, const ZChar* text, uint32_t flags) {
    if (name == nullptr || *name == 0) return false;
    InsertRequest request;
    request.flags = flags;
    // Room for the line breaks the insertion may add before and after it.
    const ElementTagLengths tags = BuildElementMarkup(request.text, name, text, 4);
    const uint32_t startTag = tags.startTag;
    const uint32_t endTag = tags.endTag;
    // Taken before the insertion, whose line breaks belong to the surrounding text and not to the
    // element. A 4-unit element put in with 2 units of line breaks, replacing nothing, keeps
    // length 4 while the text after it moves by 6.
    const uint32_t length = static_cast<uint32_t>(request.text.size());

    const int32_t element = TakeRecord(document);
    const int32_t parent = document.cursor.parent;
    int32_t sibling = document.cursor.main;
    const uint32_t replaced = InsertIntoParent(document, parent, sibling, request);
    ElementRecord& record = document.Record(element);
    document.SetStart(element, static_cast<uint32_t>(request.position));
    document.SetLength(element, length);
    record.firstChild = 0;
    record.flags = 0;
    document.elements->SetTagLengths(element, startTag, endTag);
    // Linking precedes the shift, which starts from the new element's place among its siblings. A
    // sibling of 0 makes it the first child.
    LinkElement(document, parent, sibling, element);
    ShiftFollowing(document, element, SplicedDelta(request, replaced), false);
    document.cursor.Select(element);
    return true;
}

bool InsertMarkup(MarkupDocument& document, const ZChar* fragment, uint32_t flags) {
    document.resultLog.clear();
    const int32_t parent = document.cursor.parent;
    int32_t sibling = document.cursor.main;
    const int32_t scratch = ParseFragment(document, fragment);
    const int32_t first = document.Record(scratch).firstChild;
    // The first child's previousSibling holds the last child, so no walk is needed; for a single
    // element this is the element itself.
    const int32_t last = first != 0 ? document.Record(first).previousSibling : 0;
    bool ok = first != 0 && (document.Record(scratch).flags & IllFormedFlag) == 0;

    InsertRequest request;
    uint32_t base = 0;
    if (ok) {
        // Only the elements go in: what the fragment holds around them is dropped.
        base = document.Start(first);
        const uint32_t end = document.End(last);
        request.text.assign(fragment + base, end - base);
        request.flags = flags;
        ok = first == last;
    } else {
        request.text.assign(OrEmpty(fragment));
        // A fragment with an error or without elements goes in whole, so base stays 0.
        request.flags = flags | InsertNoLineBreaks;
    }
    const uint32_t replaced = InsertIntoParent(document, parent, sibling, request);

    const int32_t shift = request.position - static_cast<int32_t>(base);
    // Turns fragment positions into document positions: with base 3 and an insertion at 40, the
    // first start goes from 3 to 40. This must run while the elements still hang under the scratch
    // record, where the shift stops; once linked, it would run on into the document's own
    // elements.
    if (first != 0 && shift != 0) {
        ShiftFollowing(document, first, shift, false);
        document.SetStart(first, document.Start(first) + static_cast<uint32_t>(shift));
    }
    for (int32_t element = first, after = sibling; element != 0;) {
        // Read before LinkElement overwrites it. Linking each element behind the one before keeps
        // the fragment's order.
        const int32_t next = document.Record(element).nextSibling;
        LinkElement(document, parent, after, element);
        after = element;
        element = next;
    }

    const int32_t delta = SplicedDelta(request, replaced);
    // The shift starts at the last inserted element, else at the sibling that the bare text
    // follows. With neither, the text stands ahead of the parent's first child, which therefore
    // moves too; a parent without children just grows.
    if (first != 0) {
        ShiftFollowing(document, last, delta, true);
    } else if (sibling != 0) {
        ShiftFollowing(document, sibling, delta, true);
    } else if (const int32_t firstChild = document.Record(parent).firstChild; firstChild != 0) {
        document.SetStart(firstChild, document.Start(firstChild) + static_cast<uint32_t>(delta));
        ShiftFollowing(document, firstChild, delta, false);
    } else {
        document.SetLength(parent, document.Length(parent) + static_cast<uint32_t>(delta));
        ShiftFollowing(document, parent, delta, true);
    }
    document.cursor.Select(first);
    return ok;
}

bool SetInnerMarkup(MarkupDocument& document, const ZChar* fragment) {
    document.resultLog.clear();
    const int32_t main = document.cursor.main;
    if (main == 0) return false;
    const int32_t scratch = ParseFragment(document, fragment);
    const bool ok = (document.Record(scratch).flags & IllFormedFlag) == 0;
    const int32_t first = document.Record(scratch).firstChild;

    InsertRequest request;
    request.flags = InsertReplaceContent | InsertNoLineBreaks;
    request.text.assign(OrEmpty(fragment));
    int32_t sibling = 0;
    const uint32_t replaced = InsertIntoParent(document, main, sibling, request);
    if (first != 0) {
        // The fragment went in whole, so its positions differ from the document's by
        // request.position alone. As in InsertMarkup, this comes before the elements get their new
        // parent.
        ShiftFollowing(document, first, request.position, false);
        document.SetStart(first, document.Start(first) + static_cast<uint32_t>(request.position));
    }
    // The old children drop out of the tree; their text went with the splice.
    document.Record(main).firstChild = first;
    // Sibling links and the first-child flag are already right from the parse, so the chain is
    // taken over as it stands.
    for (int32_t element = first; element != 0; element = document.Record(element).nextSibling) {
        document.Record(element).parent = main;
    }
    const int32_t delta = SplicedDelta(request, replaced);
    ShiftFollowing(document, main, delta, true);
    document.SetLength(main, document.Length(main) + static_cast<uint32_t>(delta));
    document.cursor.Select(main);
    return ok;
}

int32_t RemoveElement(MarkupDocument& document, int32_t element) {
    const uint32_t start = document.Start(element);
    // Measured before the splice, since it reads the white space after the element. An element
    // from 10 to 20, followed by 2 spaces and a '<', gives 12, and what follows moves by -12.
    const uint32_t removed = OuterMarkupEnd(document, element) - start;
    SpliceDocumentText(document, start, removed, ZStringView());
    ShiftFollowing(document, element, -static_cast<int32_t>(removed), true);
    // Unlinking comes last, because the shift starts from the element's place in the tree.
    return UnlinkElement(document, element);
}

// Keeps three rules: the last child's nextSibling is 0, the first child's previousSibling is the
// last child, and FirstChildFlag marks the first child alone. Former neighbours of the element are
// not patched, so it must be new or come from a chain that is being given up.
void LinkElement(MarkupDocument& document, int32_t parent, int32_t after, int32_t element) {
    ElementRecord& record = document.Record(element);
    record.parent = parent;
    if (after != 0) {
        ElementRecord& previous = document.Record(after);
        record.flags &= ~FirstChildFlag;
        record.nextSibling = previous.nextSibling;
        // Behind the last child there is no next one, so the first child's link to the last is
        // updated instead. When `after` is the only child, that is `after` itself.
        const int32_t following =
            previous.nextSibling != 0 ? previous.nextSibling : document.Record(parent).firstChild;
        document.Record(following).previousSibling = element;
        previous.nextSibling = element;
        record.previousSibling = after;
        return;
    }
    record.flags |= FirstChildFlag;
    ElementRecord& owner = document.Record(parent);
    if (owner.firstChild != 0) {
        ElementRecord& oldFirst = document.Record(owner.firstChild);
        record.nextSibling = owner.firstChild;
        record.previousSibling = oldFirst.previousSibling;
        oldFirst.previousSibling = element;
        oldFirst.flags &= ~FirstChildFlag;
    } else {
        record.previousSibling = element;
        record.nextSibling = 0;
    }
    owner.firstChild = element;
}

int32_t UnlinkElement(MarkupDocument& document, int32_t element) {
    const ElementRecord& record = document.Record(element);
    ElementRecord& owner = document.Record(record.parent);
    // A first child's previousSibling names the last child, so it is handed on to the new first:
    // removing the first of two leaves the other pointing to itself. The result is 0, as no
    // sibling comes before.
    if ((record.flags & FirstChildFlag) != 0) {
        if (record.nextSibling != 0) {
            ElementRecord& next = document.Record(record.nextSibling);
            next.previousSibling = record.previousSibling;
            next.flags |= FirstChildFlag;
        }
        owner.firstChild = record.nextSibling;
        return 0;
    }
    const int32_t previous = record.previousSibling;
    document.Record(previous).nextSibling = record.nextSibling;
    if (record.nextSibling != 0) {
        document.Record(record.nextSibling).previousSibling = previous;
    } else {
        // The last child is leaving, so the first child's link to the last moves to the one before
        // it.
        document.Record(owner.firstChild).previousSibling = previous;
    }
    return previous;
}

}  // namespace zeb
