// The public interface of ZEBXml: one COM-style object, IZEBXml, handed out by CreateZEBXml.
//
// A host includes this header (and the platform COM header it pulls in) and nothing else. All text is
// UTF-16 (ZChar). Nothing throws across the interface: a failed call returns false, 0 or the empty text.
// One object must not be used by two threads at once; AddRef and Release may be called from any thread.
//
// Returned text (slots 18-24 and 35) points into a string owned by the object: do not free it. It stays
// valid, unchanged, until the next call of any text-returning slot on the same object, or until the
// object is destroyed; a slot that finds nothing returns the empty text, never null.
//
// A name argument is an element name, optionally followed by a predicate or further steps (item[2],
// a/b); only the first name takes part in the match. A null or empty name means any element.
#pragma once

#include <cstdint>

#include "platform/ComTypes.h"

// {34BC27DB-7488-4DB5-9AF1-49B9A7C08996}
inline constexpr IID IID_IZEBXml = {
    0x34BC27DB, 0x7488, 0x4DB5, {0x9A, 0xF1, 0x49, 0xB9, 0xA7, 0xC0, 0x89, 0x96}};

// The slot order is binding: slot N is entry N of the object's vtable, and several slots are defined
// by calls to other slots through that table.
struct IZEBXml : public IUnknown {
    // 3: loads a document file, detecting and converting its encoding; true when it parses well formed.
    virtual bool ZEB_STDCALL LoadFromFile(const ZChar* path) = 0;
    // 4: replaces the document with `text` (no copy when it is the string slot 7 returns) and parses
    // it; true when well formed. Carries a standard-library string: only for hosts built against the
    // same C++ runtime.
    virtual bool ZEB_STDCALL SetXmlString(const ZString& text) = 0;
    // 5: replaces the document with a copy of `text` (null: the empty document) and parses it; true
    // when well formed.
    virtual bool ZEB_STDCALL SetXmlText(const ZChar* text) = 0;
    // 6: saves the document in the encoding it was loaded with or declares, else UTF-8; false on failure.
    virtual bool ZEB_STDCALL SaveToFile(const ZChar* path) = 0;
    // 7: the document text itself, not a copy; valid for the object's life and shows every later
    // change. Same runtime caveat as slot 4.
    virtual const ZString& ZEB_STDCALL GetXmlString() = 0;

    // 8: forgets the current element of this level, then as slot 9.
    virtual bool ZEB_STDCALL LocateFirst(const ZChar* name) = 0;
    // 9: moves to the next element of this level with the name; false (cursor unchanged) when none.
    virtual bool ZEB_STDCALL LocateNext(const ZChar* name) = 0;
    // 10: moves to the n-th (from 0) element of this level with the name; n < 0 only forgets the
    // current element and returns true; false when there are not n + 1 of them.
    virtual bool ZEB_STDCALL LocateNth(const ZChar* name, int32_t n) = 0;
    // 11: makes the current element the level to search; false without a current element.
    virtual bool ZEB_STDCALL StepInto() = 0;
    // 12: returns to the enclosing level, its element current again; false at the top level.
    virtual bool ZEB_STDCALL StepOut() = 0;
    // 13: back to the top level, no element current.
    virtual void ZEB_STDCALL RewindAll() = 0;
    // 14: no element current on this level.
    virtual void ZEB_STDCALL RewindLevel() = 0;

    // 15, 16: inserts a markup fragment after (before) the current element, or at the end (start) of
    // the level; true when it held exactly one element and no error (a fragment with errors closed
    // inside it is inserted all the same). A fragment that ends inside markup, leaves an element open
    // or holds an end tag of an element around it is refused: false, nothing changed.
    virtual bool ZEB_STDCALL AddMarkupAfter(const ZChar* markup) = 0;
    virtual bool ZEB_STDCALL AddMarkupBefore(const ZChar* markup) = 0;
    // 17: removes the current element; its previous sibling becomes current. False without one.
    virtual bool ZEB_STDCALL DeleteCurrent() = 0;

    // 18: as slot 19 from the start of the level.
    virtual const ZChar* ZEB_STDCALL GetFirstValue(const ZChar* name) = 0;
    // 19: moves to the next element with the name and returns its decoded text (empty when it has child
    // elements, or when none is found).
    virtual const ZChar* ZEB_STDCALL GetNextValue(const ZChar* name) = 0;
    // 20: the decoded value of the current element's attribute; empty when absent.
    virtual const ZChar* ZEB_STDCALL GetAttributeText(const ZChar* name) = 0;
    // 21: the raw markup between the current element's tags; 22: the element's own markup with the
    // line break after it; 23: its tag name; 24: the name of its attribute at `index` (from 0).
    virtual const ZChar* ZEB_STDCALL GetContentMarkup() = 0;
    virtual const ZChar* ZEB_STDCALL GetElementMarkup() = 0;
    virtual const ZChar* ZEB_STDCALL GetCurrentName() = 0;
    virtual const ZChar* ZEB_STDCALL GetAttributeNameAt(uint32_t index) = 0;

    // 25: the number of elements of this level with the name; the last one counted becomes current.
    virtual uint32_t ZEB_STDCALL CountNamed(const ZChar* name) = 0;
    // 26: the number of child elements of the current element (of the level's first element when none
    // is current).
    virtual uint32_t ZEB_STDCALL CountChildren() = 0;

    // 27-30: sets the text of the first (27, 28) or next (29, 30) element of this level with the name,
    // or adds such an element when there is none; false when the text cannot be set (the element has
    // child elements).
    virtual bool ZEB_STDCALL SetFirstValue(const ZChar* name, const ZChar* value) = 0;
    virtual bool ZEB_STDCALL SetFirstNumber(const ZChar* name, int32_t value) = 0;
    virtual bool ZEB_STDCALL SetNextValue(const ZChar* name, const ZChar* value) = 0;
    virtual bool ZEB_STDCALL SetNextNumber(const ZChar* name, int32_t value) = 0;
    // 31: replaces the content of the current element with a markup fragment; false without a current
    // element or for a fragment that 15 and 16 refuse (nothing changed), or when the fragment has other
    // errors (it is set all the same).
    virtual bool ZEB_STDCALL SetContentMarkup(const ZChar* markup) = 0;
    // 32, 33: sets an attribute of the current element; false without one.
    virtual bool ZEB_STDCALL SetAttributeText(const ZChar* name, const ZChar* value) = 0;
    virtual bool ZEB_STDCALL SetAttributeNumber(const ZChar* name, int32_t value) = 0;

    // 34: true when the document is well formed with exactly one top-level element.
    virtual bool ZEB_STDCALL HasSingleRoot() = 0;
    // 35: one line of readable text about the last parse or file operation; empty when all went well.
    virtual const ZChar* ZEB_STDCALL GetResultText() = 0;
    // 36: replaces the document with an XML declaration for UTF-8 and a line break, ready for elements
    // to be added; returns false (the text holds no element yet).
    virtual bool ZEB_STDCALL NewUtf8Document() = 0;

    // 37, 38: reads the binary payload of the first (next) element with the name into `buffer`; `size`
    // holds the capacity on entry and the payload length on return. False when none is found or it
    // does not fit.
    virtual bool ZEB_STDCALL GetFirstDataEx(const ZChar* name, uint8_t* buffer, uint32_t* size) = 0;
    virtual bool ZEB_STDCALL GetNextDataEx(const ZChar* name, uint8_t* buffer, uint32_t* size) = 0;
    // 39, 40: stores `count` bytes as the payload of the first (next) element with the name, adding
    // the element when there is none; compressed Base64 inline, or in the open blob file.
    virtual bool ZEB_STDCALL SetFirstDataEx(const ZChar* name, const uint8_t* bytes, uint32_t count) = 0;
    virtual bool ZEB_STDCALL SetNextDataEx(const ZChar* name, const uint8_t* bytes, uint32_t count) = 0;
    // 41: opens a blob side file for reading or writing payloads; false on failure.
    virtual bool ZEB_STDCALL OpenBlobFile(const ZChar* path, bool forReading) = 0;
    // 42, 43: a value the host stores and reads back; the library never interprets it.
    virtual void ZEB_STDCALL SetUserValue(uint64_t value) = 0;
    virtual uint64_t ZEB_STDCALL GetUserValue() = 0;
};

extern "C" {
// Creates an object with a reference count of 1 and stores it through `object`. Returns S_OK,
// E_POINTER when `object` is null, or E_OUTOFMEMORY.
HRESULT ZEB_STDCALL CreateZEBXml(IZEBXml** object);
typedef HRESULT(ZEB_STDCALL* CreateZEBXmlFunction)(IZEBXml** object);
}
