// Structural edits and the content setters, built from the splice, the shift and the two tree steps.
#include "markup/ElementEdit.h"

#include <algorithm>

#include "markup/ContentReader.h"
#include "markup/ElementMarkup.h"
#include "markup/Escaping.h"
#include "markup/Parser.h"
#include "markup/TextSplice.h"
#include "markup/TextStorage.h"
#include "markup/TokenScanner.h"
#include "platform/WideFormat.h"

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
// stops at it as at the root record. The records are the change's: left uncommitted, they are handed
// out again.
int32_t ParseFragment(DocumentChange& change, const ZChar* fragment, ParseEnding& ending) {
    const int32_t scratch = change.TakeRecord();
    change.Record(scratch) = ElementRecord{};
    // The host's text has no padding for the scanner's block reads: it is parsed from a copy that has.
    const ZChar* const source = OrEmpty(fragment);
    const ZString padded = PaddedCopy(ZStringView(source, TextLength(source)));
    TokenScanner scanner;
    scanner.text = padded.c_str();
    scanner.scanFlags = change.Document().docFlags;
    ParseElements(change, scratch, scanner, &ending);
    return scratch;
}

// The names of `element` and of every element around it: the elements a fragment that goes into
// `element` is parsed within once the document is parsed again. Each is read from a copy of its start
// tag, which holds the name up to its delimiter, so that the text's gap stays where the edits left it.
void NamesAround(const MarkupDocument& document, int32_t element, std::vector<ZString>& names) {
    TokenScanner scanner;
    scanner.scanFlags = document.docFlags;
    for (; element != 0; element = document.Record(element).parent) {
        const ZString tag = document.CopyText(document.Start(element), document.StartTagLength(element));
        scanner.text = tag.c_str();
        scanner.position = 1;
        ScanToken(scanner);
        names.push_back(TokenText(scanner));
    }
}

}  // namespace

bool SetElementText(MarkupDocument& document, int32_t element, const ZChar* text) {
    if (element == 0 || document.Record(element).firstChild != 0) return false;
    InsertRequest request;
    request.flags = InsertReplaceContent | InsertNoLineBreaks;
    request.text = EscapeText(OrEmpty(text), false);
    int32_t sibling = 0;
    const Placement placement = PlaceIntoParent(document, element, sibling, request);
    DocumentChange change(document, DocumentChange::TextEdit);
    change.Reserve(PlacementNeeds(document, placement, request.text.size(), 0));

    const uint32_t replaced = InsertIntoParent(change, placement, request.text);
    const int32_t delta = SplicedDelta(request, replaced);
    ShiftFollowing(change, element, delta, false);
    change.SetLength(element, document.Length(element) + static_cast<uint32_t>(delta));
    change.Commit();
    return true;
}

namespace {

// The attribute set of both forms: `value`'s units are escaped unless `escapes` says they need none.
bool SetAttributeValue(MarkupDocument& document, int32_t element, const ZChar* name, ZStringView value,
                       bool escapes) {
    if (element == 0 || document.cursor.nodeKind != ElementNode || name == nullptr) return false;
    const uint32_t start = document.Start(element);
    const uint32_t startTag = document.StartTagLength(element);
    const int32_t tagEnd = static_cast<int32_t>(start + startTag);
    const ZChar* const valueText = value.data();
    const size_t valueLength = value.size();
    const size_t nameLength = TextLength(name);

    uint32_t offset;
    uint32_t replaced = 0;
    // What is written before the value's opening quote: an empty value for a dangling '=', then the
    // name with a space before it and '=' after it, or the '=' alone.
    bool emptyValueFirst = false;
    bool writesName = false;
    bool writesEquals = false;
    // A plain start tag is read from the attributes kept for it, and stays kept with the edit.
    AttributeCache& attributes = document.Attributes();
    const AttributeSpan* kept = nullptr;
    const bool plain = attributes.Read(document, element);
    if (plain) {
        // Read in the kept spans alone, so that the gap stays where the last edit left it.
        attributes.Reserve();  // before the lookup: the span found stays where it is
        kept = attributes.Find(document, name);
        if (kept != nullptr) {
            offset = kept->value - 1;
            replaced = kept->valueLength + 2;
        } else {
            offset = attributes.End();
            writesName = true;
        }
    } else {
        TokenScanner scanner;
        scanner.text = document.TextFrom(start);
        scanner.scanFlags = document.docFlags;
        scanner.position = static_cast<int32_t>(start) + 1;
        if (!FindAttribute(scanner, name, 0, nullptr)) {
            offset = static_cast<uint32_t>(scanner.position);
            // After a dangling '=' the new attribute would read as its value: that one gets an empty
            // value first.
            emptyValueFirst = offset > start && scanner.text[offset - 1] == '=';
            writesName = true;
        } else if (scanner.tokenStart == scanner.nameStart + scanner.nameGap) {
            // Written without '=' and value: the value goes after the name, which stays.
            offset = static_cast<uint32_t>(scanner.tokenEnd + 1);
            writesEquals = true;
        } else {
            const bool quoted = (scanner.scanFlags & QuotedToken) != 0;
            offset = static_cast<uint32_t>(scanner.tokenStart - (quoted ? 1 : 0));
            const int32_t end =
                scanner.tokenEnd + 1 + (quoted && scanner.text[scanner.tokenEnd + 1] != 0 ? 1 : 0);
            replaced = static_cast<uint32_t>(end) - offset;
        }
    }
    // A stray quote can carry the scan past the start tag; such a tag is left alone.
    if (static_cast<int32_t>(offset + replaced) > tagEnd) return false;
    // The units in front of the value, its opening quote last.
    uint32_t valueAt = (emptyValueFirst ? 2 : 0) + 1;
    if (writesName) {
        valueAt += static_cast<uint32_t>(nameLength) + 2;
    } else if (writesEquals) {
        valueAt += 1;
    }
    const size_t room = valueAt + (escapes ? EscapedRoom(valueText, valueLength, true) : valueLength) + 1;

    ChangeNeeds needs;
    needs.textLength = document.TextLength() - replaced + room;
    needs.writtenRoom = room;
    needs.changeEnd = offset + replaced;
    needs.tags[0] = {element, startTag + static_cast<uint32_t>(room) - replaced, 0};  // at most
    DocumentChange change(document, DocumentChange::TextEdit);
    change.Reserve(needs);

    const uint32_t written = change.SpliceWritten(offset, replaced, room, [&](ZChar* to) {
        if (emptyValueFirst) {
            *to++ = '"';
            *to++ = '"';
        }
        if (writesName) {
            *to++ = ' ';
            to = std::copy_n(name, nameLength, to);
            *to++ = '=';
        } else if (writesEquals) {
            *to++ = '=';
        }
        *to++ = '"';
        to = escapes ? WriteEscapedText(to, valueText, valueLength, true)
                     : std::copy_n(valueText, valueLength, to);
        *to++ = '"';
        return to;
    });
    const int32_t delta = static_cast<int32_t>(written) - static_cast<int32_t>(replaced);
    const uint32_t escapedLength = written - valueAt - 1;
    change.SetStartTagLength(element, startTag + static_cast<uint32_t>(delta));
    change.SetLength(element, document.Length(element) + static_cast<uint32_t>(delta));
    ShiftFollowing(change, element, delta, false);
    change.Commit();
    if (kept != nullptr) {
        attributes.ValueReplaced(document, kept, escapedLength, delta);
    } else if (plain && IsPlainAttributeName(name, nameLength)) {
        // A new attribute keeps the tag plain when it reads back as written: its name a plain name token.
        attributes.Appended(document, AttributeSpan{offset + 1, static_cast<uint32_t>(nameLength),
                                                    offset + valueAt, escapedLength});
    }
    return true;
}

}  // namespace

bool SetAttribute(MarkupDocument& document, int32_t element, const ZChar* name, const ZChar* value) {
    const ZChar* const text = OrEmpty(value);
    return SetAttributeValue(document, element, name, ZStringView(text, TextLength(text)), true);
}

bool SetAttributeNumber(MarkupDocument& document, int32_t element, const ZChar* name, int32_t value) {
    ZChar digits[12];
    const size_t length = FormatDecimal(digits, 12, value);
    return SetAttributeValue(document, element, name, ZStringView(digits, length), false);
}

bool InsertElement(MarkupDocument& document, const ZChar* name, const ZChar* text, uint32_t flags) {
    if (name == nullptr || *name == 0) return false;
    const ElementMarkup markup(name, text);
    const ElementTagLengths tags = markup.Tags();
    // Placed as an empty text, the request gets the line breaks and tags that go around the markup,
    // which is then written straight into the text.
    InsertRequest request;
    request.flags = flags;
    const int32_t parent = document.cursor.parent;
    int32_t sibling = document.cursor.main;
    const Placement placement = PlaceIntoParent(document, parent, sibling, request);
    const ZString& around = request.text;
    const size_t lead = request.lead;
    const size_t room = around.size() + markup.Room();
    ChangeNeeds needs = PlacementNeeds(document, placement, room, 1);
    needs.writtenRoom = room;
    needs.tags[1] = {document.NextRecord(), tags.startTag, tags.endTag};
    DocumentChange change(document);
    change.Reserve(needs);

    const int32_t element = change.TakeRecord();
    OpenParent(change, placement);
    uint32_t length = 0;
    const uint32_t written = change.SpliceWritten(placement.offset, placement.replaced, room, [&](ZChar* to) {
        ZChar* const begin = CopyUnits(to, around.data(), lead);
        ZChar* const end = markup.Write(begin);
        length = static_cast<uint32_t>(end - begin);
        return CopyUnits(end, around.data() + lead, around.size() - lead);
    });
    ElementRecord& record = change.Record(element);
    change.SetOffsets(element, static_cast<uint32_t>(request.position), length);
    record.firstChild = 0;
    record.flags = 0;
    change.SetTagLengths(element, tags.startTag, tags.endTag);
    LinkElement(change, parent, sibling, element);
    ShiftFollowing(change, element, static_cast<int32_t>(written) - static_cast<int32_t>(placement.replaced),
                   false);
    change.Commit();
    document.cursor.Select(element);
    return true;
}

bool InsertMarkup(MarkupDocument& document, const ZChar* fragment, uint32_t flags) {
    document.resultLog.clear();
    const int32_t parent = document.cursor.parent;
    int32_t sibling = document.cursor.main;
    DocumentChange change(document);
    // A fragment that would not parse as itself in its place is refused: the records patched in would
    // not be the text's once the document is parsed again.
    ParseEnding ending;
    NamesAround(document, parent, ending.around);
    const int32_t scratch = ParseFragment(change, fragment, ending);
    if (ending.LeavesOpen()) return false;
    const int32_t first = document.Record(scratch).firstChild;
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
        request.flags = flags | InsertNoLineBreaks;
    }
    const Placement placement = PlaceIntoParent(document, parent, sibling, request);
    change.Reserve(PlacementNeeds(document, placement, request.text.size(), 0));

    change.Shifts().fragment = scratch;
    const uint32_t replaced = InsertIntoParent(change, placement, request.text);
    const int32_t shift = request.position - static_cast<int32_t>(base);
    if (first != 0 && shift != 0) {
        ShiftFollowing(change, first, shift, false);
        change.SetStart(first, document.Start(first) + static_cast<uint32_t>(shift));
    }
    for (int32_t element = first, after = sibling; element != 0;) {
        const int32_t next = document.Record(element).nextSibling;
        LinkElement(change, parent, after, element);
        after = element;
        element = next;
    }

    const int32_t delta = SplicedDelta(request, replaced);
    if (first != 0) {
        ShiftFollowing(change, last, delta, true);
    } else if (sibling != 0) {
        ShiftFollowing(change, sibling, delta, true);
    } else if (const int32_t firstChild = document.Record(parent).firstChild; firstChild != 0) {
        change.SetStart(firstChild, document.Start(firstChild) + static_cast<uint32_t>(delta));
        ShiftFollowing(change, firstChild, delta, false);
    } else {
        change.SetLength(parent, document.Length(parent) + static_cast<uint32_t>(delta));
        ShiftFollowing(change, parent, delta, true);
    }
    change.Commit();
    document.cursor.Select(first);
    return ok;
}

bool SetInnerMarkup(MarkupDocument& document, const ZChar* fragment) {
    document.resultLog.clear();
    const int32_t main = document.cursor.main;
    if (main == 0) return false;
    DocumentChange change(document);
    ParseEnding ending;
    NamesAround(document, main, ending.around);
    const int32_t scratch = ParseFragment(change, fragment, ending);
    if (ending.LeavesOpen()) return false;
    const bool ok = (document.Record(scratch).flags & IllFormedFlag) == 0;
    const int32_t first = document.Record(scratch).firstChild;

    InsertRequest request;
    request.flags = InsertReplaceContent | InsertNoLineBreaks;
    request.text.assign(OrEmpty(fragment));
    int32_t sibling = 0;
    const Placement placement = PlaceIntoParent(document, main, sibling, request);
    change.Reserve(PlacementNeeds(document, placement, request.text.size(), 0));

    change.Shifts().fragment = scratch;
    const uint32_t replaced = InsertIntoParent(change, placement, request.text);
    if (first != 0) {
        ShiftFollowing(change, first, request.position, false);
        change.SetStart(first, document.Start(first) + static_cast<uint32_t>(request.position));
    }
    // The old children drop out of the tree; their text went with the splice.
    change.Record(main).firstChild = first;
    for (int32_t element = first; element != 0; element = document.Record(element).nextSibling) {
        change.Record(element).parent = main;
    }
    const int32_t delta = SplicedDelta(request, replaced);
    ShiftFollowing(change, main, delta, true);
    change.SetLength(main, document.Length(main) + static_cast<uint32_t>(delta));
    change.Commit();
    document.cursor.Select(main);
    return ok;
}

int32_t RemoveElement(MarkupDocument& document, int32_t element) {
    const uint32_t start = document.Start(element);
    const uint32_t removed = OuterMarkupEnd(document, element) - start;
    ChangeNeeds needs;
    needs.textLength = document.TextLength() - removed;
    needs.changeEnd = start + removed;
    DocumentChange change(document);
    change.Reserve(needs);

    change.Splice(start, removed, ZStringView());
    ShiftFollowing(change, element, -static_cast<int32_t>(removed), true);
    const int32_t previous = UnlinkElement(change, element);
    change.Commit();
    return previous;
}

void LinkElement(DocumentChange& change, int32_t parent, int32_t after, int32_t element) noexcept {
    ElementRecord& record = change.Record(element);
    record.parent = parent;
    if (after != 0) {
        ElementRecord& previous = change.Record(after);
        record.flags &= ~FirstChildFlag;
        record.nextSibling = previous.nextSibling;
        const int32_t following =
            previous.nextSibling != 0 ? previous.nextSibling : change.Record(parent).firstChild;
        change.Record(following).previousSibling = element;
        previous.nextSibling = element;
        record.previousSibling = after;
        return;
    }
    record.flags |= FirstChildFlag;
    ElementRecord& owner = change.Record(parent);
    if (owner.firstChild != 0) {
        ElementRecord& oldFirst = change.Record(owner.firstChild);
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

int32_t UnlinkElement(DocumentChange& change, int32_t element) noexcept {
    const ElementRecord& record = change.Record(element);
    ElementRecord& owner = change.Record(record.parent);
    if ((record.flags & FirstChildFlag) != 0) {
        if (record.nextSibling != 0) {
            ElementRecord& next = change.Record(record.nextSibling);
            next.previousSibling = record.previousSibling;
            next.flags |= FirstChildFlag;
        }
        owner.firstChild = record.nextSibling;
        return 0;
    }
    const int32_t previous = record.previousSibling;
    change.Record(previous).nextSibling = record.nextSibling;
    if (record.nextSibling != 0) {
        change.Record(record.nextSibling).previousSibling = previous;
    } else {
        change.Record(owner.firstChild).previousSibling = previous;
    }
    return previous;
}

}  // namespace zeb
