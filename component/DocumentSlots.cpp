// Slots that replace the document text and move the cursor. Each is a thin layer over one engine
// operation or over slot 9, called through the object's own slot table.
#include <limits>

#include "component/CPimXml.h"
#include "markup/DocumentChange.h"
#include "markup/ElementSearch.h"
#include "markup/Parser.h"

namespace zeb {

// Replaces the whole document and parses it in one change. False can mean text that is not well
// formed, or a throw before the change was committed.
bool ZEB_STDCALL CPimXml::SetXmlString(const ZString& text) {
    return Shielded(false, [&] {
        MarkupDocument& document = *document_;
        if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
            return SetDocumentText(document, nullptr);  // beyond what 32-bit offsets address
        }
        DocumentChange change(document, DocumentChange::Replacement);
        // Compared by address, not by content: an equal text held elsewhere is still copied.
        if (&text != &document.Text()) {  // its own text re-parses without a copy
            ZString& whole = change.WholeText();
            whole.clear();
            // Reserves the padding along with the text, so adding it later needs no second
            // allocation.
            whole.reserve(text.size() + kTextPadding);
            whole.append(text);
        }
        // Cleared before the parse, so earlier results do not mix with those of the new text.
        document.resultLog.clear();
        const bool wellFormed = ParseDocument(change);
        // Runs whatever the parse answered, so malformed text replaces the document too; only a
        // throw skips it.
        change.Commit();
        return wellFormed;
    });
}

bool ZEB_STDCALL CPimXml::SetXmlText(const ZChar* text) {
    return Shielded(false, [&] { return SetDocumentText(*document_, text); });
}

const ZString& ZEB_STDCALL CPimXml::GetXmlString() {
    return document_->ShowText();
}

bool ZEB_STDCALL CPimXml::LocateFirst(const ZChar* name) {
    document_->cursor.ResetMain();
    return Self()->LocateNext(name);
}

bool ZEB_STDCALL CPimXml::LocateNext(const ZChar* name) {
    return Shielded(false, [&] { return FindElement(*document_, name); });
}

bool ZEB_STDCALL CPimXml::LocateNth(const ZChar* name, int32_t n) {
    document_->cursor.ResetMain();
    // A negative n succeeds without a search, with the cursor just reset.
    if (n < 0) return true;
    for (int32_t found = 0; Self()->LocateNext(name);) {
        // n counts from 0: n = 0 stops at the first match, n = 2 at the third.
        if (++found > n) return true;
    }
    return false;
}

bool ZEB_STDCALL CPimXml::StepInto() {
    Cursor& cursor = document_->cursor;
    if (cursor.main == 0 || cursor.nodeKind != ElementNode) return false;
    cursor.parent = cursor.main;
    // Goes to the child the cursor remembers. StepOut stores the element it left there, so
    // stepping in again returns to it.
    cursor.Select(cursor.child);
    return true;
}

bool ZEB_STDCALL CPimXml::StepOut() {
    Cursor& cursor = document_->cursor;
    if (cursor.parent == 0) return false;
    const int32_t child = cursor.main;
    const int32_t main = cursor.parent;
    // The new parent comes from the element table; 0 there means the top, where the next StepOut
    // is refused.
    cursor.parent = document_->Record(main).parent;
    cursor.Select(main);
    // Written after Select, so that the element just left is what the cursor keeps as its child,
    // whatever Select does to that field.
    cursor.child = child;
    return true;
}

void ZEB_STDCALL CPimXml::RewindAll() {
    document_->cursor.ResetAll();
}

void ZEB_STDCALL CPimXml::RewindLevel() {
    document_->cursor.ResetMain();
}

uint32_t ZEB_STDCALL CPimXml::CountNamed(const ZChar* name) {
    // The count moves the host's cursor and does not put it back.
    document_->cursor.ResetMain();
    uint32_t count = 0;
    while (Self()->LocateNext(name))
        ++count;
    return count;
}

uint32_t ZEB_STDCALL CPimXml::CountChildren() {
    Cursor& cursor = document_->cursor;
    // Selecting the main element again makes the count start afresh, not after a child found
    // earlier.
    cursor.Select(cursor.main);
    return Shielded(0u, [&] {
        uint32_t count = 0;
        // Calls the engine directly, so a wrapped LocateNext does not see these steps. A throw
        // gives 0, not a partial count.
        while (FindChildElement(*document_, nullptr))
            ++count;
        return count;
    });
}

bool ZEB_STDCALL CPimXml::HasSingleRoot() {
    return HasSingleWellFormedRoot(*document_);
}

bool ZEB_STDCALL CPimXml::NewUtf8Document() {
    return Shielded(false, [&] {
        // Discards the current document. The new text holds only the declaration, so the host
        // still has to add a root element.
        return SetDocumentText(*document_, ZEB_T("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    });
}

}  // namespace zeb
