// The element table: one fixed-size record per element, in segments of 65,536 records, addressed by
// index. Records hold offsets into the document text and links to parent, first child and siblings.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>

#include "platform/Build.h"

namespace zeb {

enum ElementFlags : uint32_t {
    FirstChildFlag = 0x80000,  // first child of its parent; previousSibling names the last child
    UnendedFlag = 0x100000,    // start tag without end tag: length == startTagLength, no end tag
    IllFormedFlag = 0x800000,  // the parse that filled this record (record 0: the document) met an error
};

// Eight 32-bit fields; offsets count UTF-16 units from the start of the document text. Index 0 is the
// document itself and means "none" in every link. Read and write the tag lengths only through the
// table's accessors: lengths that do not fit the packed fields live in a side table.
struct ElementRecord {
    uint32_t start;           // the '<' of the start tag
    uint32_t length;          // start tag through end tag; the start tag alone when there is no end tag
    uint32_t tagLengths;      // bits 0-21 start tag length, bits 22-31 end tag length (packed)
    uint32_t flags;           // ElementFlags
    int32_t parent;           // 0 for a top-level element
    int32_t firstChild;       // 0 when none
    int32_t nextSibling;      // 0 for the last child
    int32_t previousSibling;  // the first child's names the last child
};
static_assert(sizeof(ElementRecord) == 32, "records are 32 bytes");

class ElementTable {
  public:
    static constexpr int32_t kSegmentShift = 16;
    static constexpr int32_t kSegmentRecords = 1 << kSegmentShift;
    static constexpr uint32_t kStartTagMask = 0x3FFFFF;  // 22 bits
    static constexpr uint32_t kEndTagMask = 0x3FF;       // 10 bits
    static constexpr int kEndTagShift = 22;

    ElementTable() = default;
    ElementTable(const ElementTable&) = delete;
    ElementTable& operator=(const ElementTable&) = delete;
    ~ElementTable();

    int32_t Count() const { return count_; }
    int32_t SegmentCapacity() const { return segmentCapacity_; }

    ElementRecord& At(int32_t index) {
        return segments_[index >> kSegmentShift][index & (kSegmentRecords - 1)];
    }
    const ElementRecord& At(int32_t index) const {
        return segments_[index >> kSegmentShift][index & (kSegmentRecords - 1)];
    }

    // A packed field holding its all-ones value means the true length is in the side table, so lengths
    // beyond the packed widths stay exact.
    uint32_t StartTagLength(int32_t index) const {
        uint32_t packed = At(index).tagLengths & kStartTagMask;
        return ZEB_LIKELY(packed != kStartTagMask) ? packed : longStartTags_.at(index);
    }
    uint32_t EndTagLength(int32_t index) const {
        uint32_t packed = At(index).tagLengths >> kEndTagShift;
        return ZEB_LIKELY(packed != kEndTagMask) ? packed : longEndTags_.at(index);
    }
    // Lengths past the packed fields go to the side table; once ReserveLongTags has made room for the
    // record's lengths, setting them allocates nothing.
    void SetStartTagLength(int32_t index, uint32_t length) {
        if (ZEB_UNLIKELY(length >= kStartTagMask)) {
            longStartTags_[index] = length;
            length = kStartTagMask;
        }
        ElementRecord& record = At(index);
        record.tagLengths = (record.tagLengths & ~kStartTagMask) | length;
    }
    void SetEndTagLength(int32_t index, uint32_t length) {
        if (ZEB_UNLIKELY(length >= kEndTagMask)) {
            longEndTags_[index] = length;
            length = kEndTagMask;
        }
        ElementRecord& record = At(index);
        record.tagLengths = (record.tagLengths & kStartTagMask) | (length << kEndTagShift);
    }
    void ReserveLongTags(int32_t index, uint32_t startTag, uint32_t endTag) {
        if (startTag >= kStartTagMask) longStartTags_.try_emplace(index, startTag);
        if (endTag >= kEndTagMask) longEndTags_.try_emplace(index, endTag);
    }
    void SetTagLengths(int32_t index, uint32_t startTag, uint32_t endTag) {
        if (ZEB_LIKELY(startTag < kStartTagMask && endTag < kEndTagMask)) {
            // Both fit: the packed word alone, as the two calls below would leave it.
            At(index).tagLengths = startTag | (endTag << kEndTagShift);
            return;
        }
        SetStartTagLength(index, startTag);
        SetEndTagLength(index, endTag);
    }

    void Swap(ElementTable& other) noexcept {
        std::swap(segments_, other.segments_);
        std::swap(count_, other.count_);
        std::swap(segmentCapacity_, other.segmentCapacity_);
        longStartTags_.swap(other.longStartTags_);
        longEndTags_.swap(other.longEndTags_);
    }

  private:
    friend void GrowElementTable(ElementTable& table, int32_t wanted);
    friend void ClearElementTable(ElementTable& table);

    ElementRecord** segments_ = nullptr;
    int32_t count_ = 0;
    int32_t segmentCapacity_ = 0;
    std::unordered_map<int32_t, uint32_t> longStartTags_;
    std::unordered_map<int32_t, uint32_t> longEndTags_;
};

inline ElementRecord& RecordAt(ElementTable& table, int32_t index) {
    return table.At(index);
}

// Raises the count toward `wanted`; one call crosses at most one segment boundary, so a large request
// ends at the end of the next segment. Never shrinks; records keep their contents and indices.
// Throws std::bad_alloc when memory runs out, leaving the table as it was.
void GrowElementTable(ElementTable& table, int32_t wanted);

// Frees every segment and the pointer array.
void ClearElementTable(ElementTable& table);

}  // namespace zeb
