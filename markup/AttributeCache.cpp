// The plain start tag's attributes: the scan that tells a plain tag, the lookup, and the updates of
// the edits that keep a tag plain.
#include "markup/AttributeCache.h"

#include "markup/CharClass.h"
#include "markup/MarkupDocument.h"
#include "markup/TokenScanner.h"

namespace zeb {

bool AttributeCache::Scan(const MarkupDocument& document, int32_t element) {
    element_ = 0;
    spans_.clear();
    const uint32_t start = document.Start(element);
    const uint32_t tagEnd = start + document.StartTagLength(element);
    const ZChar* text = document.TextFrom(start);
    // The tag name as the attribute search reads its first token: up to an attribute-name end. A quote
    // first would make that token a quoted one.
    const int32_t nameBegin = static_cast<int32_t>(start) + 1;
    int32_t at = nameBegin;
    while (!InCharClass(text[at], CharAttributeNameEnd | CharNul))
        ++at;
    const ZChar first = text[nameBegin];
    bool plain = at > nameBegin && first != '"' && first != '\'' &&
                 (IsMarkupWhitespace(text[at]) || text[at] == '/' || text[at] == '>');
    PlainAttributeSpan attribute;
    while (plain && ReadPlainAttributeAt(text, at, attribute)) {
        const uint32_t name = static_cast<uint32_t>(attribute.name);
        const uint32_t value = static_cast<uint32_t>(attribute.value);
        spans_.push_back({name, value - 2 - name, value, static_cast<uint32_t>(attribute.close) - value});
        at = attribute.close + 1;
    }
    const int32_t end = at;
    if (plain) {
        while (IsMarkupWhitespace(text[at]))
            ++at;
        if (text[at] == '/') ++at;
        plain = text[at] == '>' && static_cast<uint32_t>(at) + 1 == tagEnd;
    }
    element_ = element;
    changes_ = document.Changes();
    plain_ = plain;
    end_ = static_cast<uint32_t>(end);
    return plain;
}

const AttributeSpan* AttributeCache::Find(const MarkupDocument& document, const ZChar* name) const {
    if (spans_.empty()) return nullptr;
    const AttributeSpan& last = spans_.back();
    const ZChar* text =
        document.TextSpan(spans_.front().name, last.name + last.nameLength - spans_.front().name);
    const bool ignoreCase = (document.docFlags & IgnoreCase) != 0;
    for (const AttributeSpan& span : spans_) {
        if (NameIs(text + span.name, static_cast<int32_t>(span.nameLength), name, ignoreCase)) return &span;
    }
    return nullptr;
}

void AttributeCache::ValueReplaced(const MarkupDocument& document, const AttributeSpan* span, uint32_t length,
                                   int32_t delta) noexcept {
    AttributeSpan* const changed = spans_.data() + (span - spans_.data());
    changed->valueLength = length;
    for (AttributeSpan* later = changed + 1; later != spans_.data() + spans_.size(); ++later) {
        later->name += static_cast<uint32_t>(delta);
        later->value += static_cast<uint32_t>(delta);
    }
    end_ += static_cast<uint32_t>(delta);
    changes_ = document.Changes();
}

void AttributeCache::Appended(const MarkupDocument& document, const AttributeSpan& span) noexcept {
    if (spans_.size() == spans_.capacity()) {
        element_ = 0;  // no room was reserved: read again next time
        return;
    }
    spans_.push_back(span);
    end_ = span.value + span.valueLength + 1;
    changes_ = document.Changes();
}

}  // namespace zeb
