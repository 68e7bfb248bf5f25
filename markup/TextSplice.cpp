// Text splices and record shifts: an edit moves the text between it and the edit before (the gap), or,
// once a host holds the text string, the text behind the change; the records behind it are corrected
// through the shift queue.
#include "markup/TextSplice.h"

#include <algorithm>
#include <cstdint>

#include "markup/CharClass.h"

namespace zeb {

namespace {

// The record after `current` in document order when its children are not entered, or `boundary` when
// the climb reaches it first.
int32_t NextOutside(const MarkupDocument& document, int32_t current, int32_t boundary) noexcept {
    const ElementRecord& record = document.Record(current);
    if (record.nextSibling != 0) return record.nextSibling;
    int32_t ancestor = record.parent;
    while (ancestor != boundary && document.Record(ancestor).nextSibling == 0) {
        ancestor = document.Record(ancestor).parent;
    }
    return ancestor != boundary ? document.Record(ancestor).nextSibling : boundary;
}

// The tag name as the parser reads it, up to white space, '/' or '>': the end tag written for it must
// close it on a re-parse (a name like a;b would not be closed by the shorter token "a").
ZString TagName(const MarkupDocument& document, int32_t element) {
    const uint32_t start = document.Start(element) + 1;
    const ZChar* text = document.TextFrom(start);
    uint32_t end = start;
    while (text[end] != 0 && text[end] != '/' && text[end] != '>' && !IsMarkupWhitespace(text[end]))
        ++end;
    return ZString(text + start, end - start);
}

// The structural walk: every record after `element` in document order (its descendants too, unless
// skipped) moves, every ancestor grows, up to the record without a start tag that holds the tree.
void WalkFollowing(DocumentChange& change, int32_t element, int32_t delta, bool skipChildren) noexcept {
    const MarkupDocument& document = change.Document();
    int32_t boundary = document.Record(element).parent;
    int32_t current = element;
    bool firstStep = true;
    do {
        int32_t next;
        if (current == boundary) {
            boundary = document.Record(boundary).parent;
            next = NextOutside(document, current, boundary);
        } else if (!(firstStep && skipChildren) && document.Record(current).firstChild != 0) {
            next = document.Record(current).firstChild;
        } else {
            next = NextOutside(document, current, boundary);
        }
        firstStep = false;
        if (next == boundary) {
            change.SetLength(next, document.Length(next) + static_cast<uint32_t>(delta));
        } else {
            change.SetStart(next, document.Start(next) + static_cast<uint32_t>(delta));
        }
        current = next;
    } while (document.StartTagLength(current) != 0);
}

// The record without a start tag above `element`: 0 for the document, a scratch record for a fragment.
int32_t TreeHolder(const MarkupDocument& document, int32_t element) noexcept {
    while (document.StartTagLength(element) != 0)
        element = document.Record(element).parent;
    return element;
}

// The records' part of ShiftFollowing for an element of the document; `known`: the last splice is the
// change being corrected.
void CorrectFollowing(DocumentChange& change, int32_t element, int32_t delta, bool skipChildren,
                      bool known) noexcept {
    MarkupDocument& document = change.Document();
    RecordShifts& shifts = change.Shifts();
    const uint32_t threshold = shifts.splice.threshold;
    if (!shifts.lazy || !known) {
        WalkFollowing(change, element, delta, skipChildren);
        return;
    }
    // Nothing starts behind the change: only the elements that hold it move, and they grow.
    if (threshold > shifts.lastStart) {
        for (int32_t ancestor = document.Record(element).parent; ancestor != 0;
             ancestor = document.Record(ancestor).parent)
            change.SetLength(ancestor, document.Length(ancestor) + static_cast<uint32_t>(delta));
        change.Record(0).length += static_cast<uint32_t>(delta);
        return;
    }
    // Queued otherwise. In a tree whose elements nest by their offsets, the records after the element
    // in document order are those that start at or after the end of the replaced text, and its
    // ancestors those that end after it: the shift moves exactly those. An ancestor ending at or before
    // that point would need an end tag of no length around content, which no parse or edit makes;
    // should one turn up, the walk corrects the records. The element keeps what it holds: it is the
    // caller's.
    const int32_t parent = document.Record(element).parent;
    if (parent != 0 && document.End(parent) <= threshold) {
        WalkFollowing(change, element, delta, skipChildren);
        return;
    }
    // An edit of the text alone, with the records in text order, shifts the records behind it by
    // index: the tail.
    if (change.EditsTextAlone() && TakeIntoTail(document, element, threshold, delta)) {
        change.Record(0).length += static_cast<uint32_t>(delta);
        return;
    }
    // The caller may already have given the element offsets in the changed text, where an end can lie
    // in units the change removed: the composed shifts read a record without a stamp in the text before
    // the queue, so the element is stored again, stamped with the queue that holds this shift.
    const bool lags = element < shifts.freshFrom;
    const RecordOffsets own{document.Start(element), document.Length(element)};
    SettleTail(document);  // the queue starts from the records' own offsets
    QueueShift(document, threshold, delta);
    if (lags) change.SetOffsets(element, own.start, own.length);
    change.Record(0).length += static_cast<uint32_t>(delta);
}

}  // namespace

void ShiftFollowing(DocumentChange& change, int32_t element, int32_t delta, bool skipChildren) noexcept {
    MarkupDocument& document = change.Document();
    RecordShifts& shifts = change.Shifts();
    if (shifts.fragment != 0) {
        if (TreeHolder(document, element) != 0) {
            WalkFollowing(change, element, delta, skipChildren);  // a fragment's records, all new
            return;
        }
        shifts.fragment = 0;  // placed: this is the document's correction
    }
    const RecordShifts::Splice splice = shifts.splice;
    shifts.splice.pending = false;
    const bool known = splice.pending && splice.delta == delta;
    const int64_t threshold = splice.threshold;
    const int64_t lastStart = shifts.lastStart;
    // The records the edit took: the parser takes them in text order, an insertion takes one.
    const int32_t taken = document.NextRecord();
    const bool took = shifts.freshFrom < taken;
    if (document.StartTagLength(element) != 0) CorrectFollowing(change, element, delta, skipChildren, known);
    QueueShift(document, 0, 0);

    // What started behind the change moved with it, what starts in front of it stays, and of the new
    // records the last one taken starts last.
    if (!known) {
        shifts.lastStart = INT64_MAX;
    } else if (lastStart != INT64_MAX) {
        const int64_t moved = lastStart >= threshold ? lastStart + delta : lastStart;
        shifts.lastStart = took ? std::max<int64_t>(moved, document.Start(taken - 1)) : moved;
    }
}

Placement PlaceIntoParent(const MarkupDocument& document, int32_t parent, int32_t& sibling,
                          InsertRequest& request) {
    const uint32_t flags = request.flags;
    const bool noLineBreaks = (flags & InsertNoLineBreaks) != 0;
    const bool replaceContent = (flags & InsertReplaceContent) != 0;
    const bool before = (flags & InsertBefore) != 0;

    bool closedEmpty = false;
    bool emptyContent = false;
    uint32_t contentStart = 0;
    uint32_t contentEnd = static_cast<uint32_t>(document.TextLength());
    if (parent != 0) {
        const uint32_t start = document.Start(parent);
        const uint32_t length = document.Length(parent);
        const uint32_t startTag = document.StartTagLength(parent);
        const uint32_t endTag = document.EndTagLength(parent);
        closedEmpty = startTag == length;
        emptyContent = length - endTag == startTag;
        contentStart = start + startTag;
        contentEnd = start + length - endTag;
    }

    uint32_t position;
    if (sibling != 0) {
        position = before ? document.Start(sibling) : document.End(sibling);
    } else if (closedEmpty) {
        const uint32_t start = document.Start(parent);
        const uint32_t startTag = document.StartTagLength(parent);
        position =
            (document.Record(parent).flags & UnendedFlag) != 0 ? start + startTag : start + startTag - 1;
    } else if (replaceContent || before) {
        position = parent != 0 ? contentStart : 0;
    } else {
        position = contentEnd;
    }

    // In front of the next tag: past the white space that leads to it.
    if (!noLineBreaks && !replaceContent && !closedEmpty) {
        // Unit by unit, so that the gap, most often just here after the edit before, stays.
        uint32_t after = position;
        while (IsMarkupWhitespace(document.UnitAt(after)))
            ++after;
        if (after > position && (document.UnitAt(after) == '<' || after == document.TextLength()))
            position = after;
    }

    if (sibling == 0 && !before) {
        const int32_t first = document.Record(parent).firstChild;
        sibling = first != 0 ? document.Record(first).previousSibling : 0;
    } else if (sibling != 0 && before) {
        const ElementRecord& record = document.Record(sibling);
        sibling = (record.flags & FirstChildFlag) != 0 ? 0 : record.previousSibling;
    }

    if (!noLineBreaks) {
        if (closedEmpty || emptyContent) position += 2;
        // The line break behind the text, two units without a copy call.
        request.text.push_back('\r');
        request.text.push_back('\n');
    }

    Placement placement;
    placement.parent = parent;
    placement.offset = position;
    if (closedEmpty) {
        const ZString name = TagName(document, parent);
        ZString built(noLineBreaks ? ZEB_T(">") : ZEB_T(">\r\n"));
        request.lead = static_cast<uint32_t>(built.size());
        built.append(request.text).append(ZEB_T("</")).append(name);
        request.text.swap(built);
        const uint32_t startTag = document.StartTagLength(parent);
        placement.opensParent = true;
        if ((document.Record(parent).flags & UnendedFlag) != 0) {
            placement.offset = document.End(parent) - 1;
            placement.parentStartTag = startTag;
        } else {
            placement.offset = document.End(parent) - 2;
            placement.replaced = 1;
            placement.parentStartTag = startTag - 1;
        }
        placement.parentEndTag = static_cast<uint32_t>(name.size()) + 3;
    } else if (replaceContent) {
        placement.offset = contentStart;
        placement.replaced = contentEnd - contentStart;
    } else if (emptyContent) {
        if (!noLineBreaks) {
            request.text.insert(0, ZEB_T("\r\n"));
            request.lead = 2;
        }
        placement.offset = contentStart;
    }
    request.position = static_cast<int32_t>(position);
    return placement;
}

ChangeNeeds PlacementNeeds(const MarkupDocument& document, const Placement& placement, size_t inserted,
                           int32_t records) {
    ChangeNeeds needs;
    needs.textLength = document.TextLength() - placement.replaced + inserted;
    needs.changeEnd = placement.offset + placement.replaced;
    needs.records = records;
    if (placement.opensParent)
        needs.tags[0] = {placement.parent, placement.parentStartTag, placement.parentEndTag};
    return needs;
}

void OpenParent(DocumentChange& change, const Placement& placement) noexcept {
    if (!placement.opensParent) return;
    change.Record(placement.parent).flags &= ~UnendedFlag;
    change.SetStartTagLength(placement.parent, placement.parentStartTag);
    change.SetEndTagLength(placement.parent, placement.parentEndTag);
}

uint32_t InsertIntoParent(DocumentChange& change, const Placement& placement, ZStringView text) noexcept {
    OpenParent(change, placement);
    change.Splice(placement.offset, placement.replaced, text);
    return placement.replaced;
}

}  // namespace zeb
