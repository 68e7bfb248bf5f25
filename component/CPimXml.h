// The component object: the IZEBXml face over one document engine object.
#pragma once

#include <memory>
#include <optional>

#include "component/CBaseObject.h"
#include "component/IZEBXml.h"
#include "markup/MarkupDocument.h"
#include "platform/WideFile.h"

namespace zeb {

class BlobFile;

// IZEBXml first, so the pointer handed out is the object's interface face; CBaseObject second.
// Every slot catches what the engine throws (std::bad_alloc included) and returns its failure value;
// the object stays usable. Slots that are defined by other slots call them through the interface, so
// a host that wraps the slot table sees those calls.
class CPimXml : public IZEBXml, public CBaseObject {
  public:
    CPimXml();
    ~CPimXml() override;

    HRESULT ZEB_STDCALL QueryInterface(const IID& iid, void** out) override;
    ULONG ZEB_STDCALL AddRef() override;
    ULONG ZEB_STDCALL Release() override;

    bool ZEB_STDCALL LoadFromFile(const ZChar* path) override;
    bool ZEB_STDCALL SetXmlString(const ZString& text) override;
    bool ZEB_STDCALL SetXmlText(const ZChar* text) override;
    bool ZEB_STDCALL SaveToFile(const ZChar* path) override;
    const ZString& ZEB_STDCALL GetXmlString() override;
    bool ZEB_STDCALL LocateFirst(const ZChar* name) override;
    bool ZEB_STDCALL LocateNext(const ZChar* name) override;
    bool ZEB_STDCALL LocateNth(const ZChar* name, int32_t n) override;
    bool ZEB_STDCALL StepInto() override;
    bool ZEB_STDCALL StepOut() override;
    void ZEB_STDCALL RewindAll() override;
    void ZEB_STDCALL RewindLevel() override;
    bool ZEB_STDCALL AddMarkupAfter(const ZChar* markup) override;
    bool ZEB_STDCALL AddMarkupBefore(const ZChar* markup) override;
    bool ZEB_STDCALL DeleteCurrent() override;
    const ZChar* ZEB_STDCALL GetFirstValue(const ZChar* name) override;
    const ZChar* ZEB_STDCALL GetNextValue(const ZChar* name) override;
    const ZChar* ZEB_STDCALL GetAttributeText(const ZChar* name) override;
    const ZChar* ZEB_STDCALL GetContentMarkup() override;
    const ZChar* ZEB_STDCALL GetElementMarkup() override;
    const ZChar* ZEB_STDCALL GetCurrentName() override;
    const ZChar* ZEB_STDCALL GetAttributeNameAt(uint32_t index) override;
    uint32_t ZEB_STDCALL CountNamed(const ZChar* name) override;
    uint32_t ZEB_STDCALL CountChildren() override;
    bool ZEB_STDCALL SetFirstValue(const ZChar* name, const ZChar* value) override;
    bool ZEB_STDCALL SetFirstNumber(const ZChar* name, int32_t value) override;
    bool ZEB_STDCALL SetNextValue(const ZChar* name, const ZChar* value) override;
    bool ZEB_STDCALL SetNextNumber(const ZChar* name, int32_t value) override;
    bool ZEB_STDCALL SetContentMarkup(const ZChar* markup) override;
    bool ZEB_STDCALL SetAttributeText(const ZChar* name, const ZChar* value) override;
    bool ZEB_STDCALL SetAttributeNumber(const ZChar* name, int32_t value) override;
    bool ZEB_STDCALL HasSingleRoot() override;
    const ZChar* ZEB_STDCALL GetResultText() override;
    bool ZEB_STDCALL NewUtf8Document() override;
    bool ZEB_STDCALL GetFirstDataEx(const ZChar* name, uint8_t* buffer, uint32_t* size) override;
    bool ZEB_STDCALL GetNextDataEx(const ZChar* name, uint8_t* buffer, uint32_t* size) override;
    bool ZEB_STDCALL SetFirstDataEx(const ZChar* name, const uint8_t* bytes, uint32_t count) override;
    bool ZEB_STDCALL SetNextDataEx(const ZChar* name, const uint8_t* bytes, uint32_t count) override;
    bool ZEB_STDCALL OpenBlobFile(const ZChar* path, bool forReading) override;
    void ZEB_STDCALL SetUserValue(uint64_t value) override;
    uint64_t ZEB_STDCALL GetUserValue() override;

    // The engine object behind the slots, for in-process tests.
    MarkupDocument& Document() { return *document_; }

  private:
    // The object itself as the host sees it: inner slot calls go through this face's slot table.
    IZEBXml* Self() { return this; }

    // Runs a slot body; anything it throws becomes the slot's failure value.
    template <typename Result, typename Body>
    Result Shielded(Result failure, Body&& body) noexcept {
        try {
            return body();
        } catch (...) {
            ++failures_;
            return failure;
        }
    }

    // Remembers which file `path` names as the document's own, after a load or a save of it.
    void NoteDocumentFile(const ZChar* path);

    // Slots 29 and 30: the text of the element slot 9 finds next, or a new element holding it.
    bool SetFoundOrAdd(const ZChar* name, const ZChar* text) noexcept;

    // For an edit slot that finds its element before it edits: when the edit fails by running out of
    // memory, the cursor goes back to where it was, as the edit leaves the text and the table.
    template <typename Body>
    bool EditAtCursor(Body&& body) noexcept {
        const Cursor before = document_->cursor;
        const uint32_t failures = failures_;
        const bool done = body();
        if (failures_ != failures) document_->cursor = before;
        return done;
    }

    // The returned-string rule: the result replaces ReturnedString (the empty text when the body finds
    // nothing or fails), and the host gets a pointer to its NUL-terminated content.
    template <typename Body>
    const ZChar* ReturnText(Body&& body) noexcept {
        try {
            returnedString_ = body();
        } catch (...) {
            ++failures_;
            returnedString_.clear();
        }
        return returnedString_.c_str();
    }

    // The same rule for a body that writes the result into ReturnedString itself, replacing what it
    // held, so that its storage serves the next result too. Storage far beyond a short result is let go.
    template <typename Body>
    const ZChar* FillText(Body&& body) noexcept {
        try {
            body(returnedString_);
            if (returnedString_.capacity() > kKeptReturnedUnits &&
                returnedString_.capacity() / 4 > returnedString_.size()) {
                ZString(returnedString_).swap(returnedString_);
            }
        } catch (...) {
            ++failures_;
            returnedString_.clear();
        }
        return returnedString_.c_str();
    }

    // Units of storage ReturnedString keeps whatever result it holds.
    static constexpr size_t kKeptReturnedUnits = 4096;

    std::unique_ptr<MarkupDocument> document_;
    std::unique_ptr<BlobFile> blobFile_;  // present only while a blob side file is open
    // The file the document was last loaded from or saved to, which no blob file may overwrite.
    std::optional<FileIdentity> documentFile_;
    ZString returnedString_;
    uint64_t userValue_ = 0;
    uint32_t failures_ = 0;  // slot bodies that threw, so that a caller can tell a failure from a "no"
};

}  // namespace zeb
