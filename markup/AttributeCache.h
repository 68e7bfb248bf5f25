// The attributes of the start tag read last, kept until the document changes, so that a host's run of
// gets and sets on one element scans its tag once. Only a tag written the plain way is kept: its name,
// then each attribute after white space as name="value" or name='value', then white space and ">" or
// "/>", up to the end the element's record gives its start tag. For such a tag the spans say exactly
// what the scanner's attribute search would find; any other tag is searched by the scanner every time.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ComTypes.h"

namespace zeb {

class MarkupDocument;

struct AttributeSpan {
    uint32_t name;  // offsets into the document text
    uint32_t nameLength;
    uint32_t value;  // the first unit after the opening quote
    uint32_t valueLength;
};

class AttributeCache {
  public:
    // Whether `element`'s start tag is plain, scanned unless kept for it since the last change of the
    // document. May throw std::bad_alloc, leaving nothing kept.
    // Inline (in MarkupDocument.h): the kept answer comes without a call.
    bool Read(const MarkupDocument& document, int32_t element);
    // After a Read that found the tag plain: the first attribute named `name`, compared as the scanner's
    // attribute search compares it (a name-end unit may follow in `name`), or null.
    const AttributeSpan* Find(const MarkupDocument& document, const ZChar* name) const;
    // After such a Read: where the scanner's search stops when the name is not there, right after the
    // last attribute's closing quote or after the tag name.
    uint32_t End() const { return end_; }
    // Room for one more attribute, so that Appended allocates nothing. May throw std::bad_alloc.
    void Reserve() { spans_.reserve(spans_.size() + 1); }

    // An edit of the kept tag, just committed: `span`'s value now holds `length` units, and what
    // follows it moved by `delta`.
    void ValueReplaced(const MarkupDocument& document, const AttributeSpan* span, uint32_t length,
                       int32_t delta) noexcept;
    // An edit of the kept tag, just committed: an attribute read as `span` went in at End().
    void Appended(const MarkupDocument& document, const AttributeSpan& span) noexcept;
    void Forget() noexcept { element_ = 0; }
    // From now on no tag is kept: every read and set searches with the scanner, as a twin that checks
    // the kept spans does.
    void KeepNone() noexcept {
        keepNone_ = true;
        element_ = 0;
    }

  private:
    // Read when nothing is kept for the element: scans its start tag.
    bool Scan(const MarkupDocument& document, int32_t element);

    bool keepNone_ = false;
    int32_t element_ = 0;  // 0: nothing kept
    uint64_t changes_ = 0;
    bool plain_ = false;
    uint32_t end_ = 0;
    std::vector<AttributeSpan> spans_;
};

}  // namespace zeb
