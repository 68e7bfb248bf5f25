// Slots that read and change the content at the cursor's main element. Text results go through the
// returned-string rule; finds by name go through slot 9 of the object's own slot table.
#include "component/CPimXml.h"
#include "markup/ContentReader.h"
#include "markup/ElementEdit.h"
#include "markup/ResultLog.h"
#include "markup/TextSplice.h"
#include "platform/WideFormat.h"

namespace zeb {

namespace {

// "%d" into a caller's buffer of 12 units, enough for any 32-bit value.
struct FormatInt {
    // The longest value, -2147483648, takes 11 units and the terminating NUL the twelfth.
    explicit FormatInt(int32_t value) { FormatDecimal(text, sizeof text / sizeof text[0], value); }
    ZChar text[12];
};

}  // namespace

// Null markup is refused before the engine is called; a throw inside it becomes false.
// AddMarkupBefore differs only in the place it passes.
bool ZEB_STDCALL CPimXml::AddMarkupAfter(const ZChar* markup) {
    if (markup == nullptr) return false;
    return Shielded(false, [&] { return InsertMarkup(*document_, markup, InsertAfter); });
}

bool ZEB_STDCALL CPimXml::AddMarkupBefore(const ZChar* markup) {
    if (markup == nullptr) return false;
    return Shielded(false, [&] { return InsertMarkup(*document_, markup, InsertBefore); });
}

bool ZEB_STDCALL CPimXml::DeleteCurrent() {
    Cursor& cursor = document_->cursor;
    // Zero means that no main element is selected; a cursor on another kind of node is refused
    // too.
    if (cursor.main == 0 || cursor.nodeKind != ElementNode) return false;
    return Shielded(false, [&] {
        // The cursor moves to whatever RemoveElement returns, so it does not keep naming the
        // removed element. If the removal throws, Select is not reached.
        cursor.Select(RemoveElement(*document_, cursor.main));
        return true;
    });
}

const ZChar* ZEB_STDCALL CPimXml::GetFirstValue(const ZChar* name) {
    document_->cursor.ResetMain();
    return Self()->GetNextValue(name);
}

const ZChar* ZEB_STDCALL CPimXml::GetNextValue(const ZChar* name) {
    // The search runs before FillText touches ReturnedString, so `name` may point into an earlier
    // result. A search that finds nothing or fails gives the empty text, not null.
    const bool found = Self()->LocateNext(name);
    return FillText([&](ZString& out) {
        if (found) {
            ReadElementText(*document_, document_->cursor.main, out);
        } else {
            out.clear();
        }
    });
}

// The pointer leads into ReturnedString, so the host must copy the text before the next slot that
// returns text replaces it.
const ZChar* ZEB_STDCALL CPimXml::GetAttributeText(const ZChar* name) {
    return FillText([&](ZString& out) { ReadAttribute(*document_, document_->cursor.main, name, out); });
}

const ZChar* ZEB_STDCALL CPimXml::GetContentMarkup() {
    // The engine builds a separate string here, which then replaces ReturnedString; a failure
    // leaves it empty.
    return ReturnText([&] { return GetInnerMarkup(*document_, document_->cursor.main); });
}

const ZChar* ZEB_STDCALL CPimXml::GetElementMarkup() {
    return ReturnText([&] { return GetOuterMarkup(*document_, document_->cursor.main); });
}

const ZChar* ZEB_STDCALL CPimXml::GetCurrentName() {
    return ReturnText([&] { return GetElementName(*document_, document_->cursor.main); });
}

const ZChar* ZEB_STDCALL CPimXml::GetAttributeNameAt(uint32_t index) {
    return ReturnText([&] { return GetAttributeName(*document_, index); });
}

bool ZEB_STDCALL CPimXml::SetFirstValue(const ZChar* name, const ZChar* value) {
    // The reset lies inside EditAtCursor so that it can be undone. After a failure the inner slot
    // restores only the reset cursor; this outer call then sees failures_ changed and restores the
    // host's position.
    return EditAtCursor([&] {
        document_->cursor.ResetMain();
        return Self()->SetNextValue(name, value);
    });
}

bool ZEB_STDCALL CPimXml::SetFirstNumber(const ZChar* name, int32_t value) {
    // Guarded as in SetFirstValue, so a failure also undoes the reset.
    return EditAtCursor([&] {
        document_->cursor.ResetMain();
        return Self()->SetNextNumber(name, value);
    });
}

// Sets the text of the element slot 9 finds, or adds one holding it.
bool CPimXml::SetFoundOrAdd(const ZChar* name, const ZChar* text) noexcept {
    return EditAtCursor([&] {
        // LocateNext answers false both for "not found" and for a search that threw; only the
        // count tells them apart. Without it, a failed search could add a second element of the
        // same name.
        const uint32_t failures = failures_;
        const bool found = Self()->LocateNext(name);
        if (failures_ != failures) return false;  // a search that ran out of memory adds nothing
        return Shielded(false, [&] {
            // A plain false from either edit does not change failures_, so the cursor stays where
            // the search left it.
            if (found) return SetElementText(*document_, document_->cursor.main, text);
            return InsertElement(*document_, name, text, InsertAfter);
        });
    });
}

bool ZEB_STDCALL CPimXml::SetNextValue(const ZChar* name, const ZChar* value) {
    return SetFoundOrAdd(name, value);
}

bool ZEB_STDCALL CPimXml::SetNextNumber(const ZChar* name, int32_t value) {
    // The local keeps the digits alive for the whole call. SetFoundOrAdd is called directly, so a
    // host that wraps the slots sees the search but no SetNextValue.
    const FormatInt number(value);
    return SetFoundOrAdd(name, number.text);
}

bool ZEB_STDCALL CPimXml::SetContentMarkup(const ZChar* markup) {
    if (markup == nullptr) return false;
    return Shielded(false, [&] { return SetInnerMarkup(*document_, markup); });
}

bool ZEB_STDCALL CPimXml::SetAttributeText(const ZChar* name, const ZChar* value) {
    // Unlike null markup, a null name or value is not refused here but passed on to the engine.
    return Shielded(false, [&] { return SetAttribute(*document_, document_->cursor.main, name, value); });
}

bool ZEB_STDCALL CPimXml::SetAttributeNumber(const ZChar* name, int32_t value) {
    // The qualifier is needed: inside the class the plain name finds the slot itself, which hides
    // the engine function with four parameters.
    return Shielded(false,
                    [&] { return zeb::SetAttributeNumber(*document_, document_->cursor.main, name, value); });
}

const ZChar* ZEB_STDCALL CPimXml::GetResultText() {
    // Goes through ReturnText like the other texts, so it also replaces the last returned string.
    return ReturnText([&] { return DescribeResult(*document_); });
}

}  // namespace zeb
