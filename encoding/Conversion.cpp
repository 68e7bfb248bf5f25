// Conversion requests: the path table, our own UTF-32 <-> UTF-16 codec, and the UTF-8 test.
#include "encoding/Conversion.h"

#include <cstring>
#include <vector>

#include "encoding/EncodingNames.h"
#include "platform/CodePage.h"
#include "platform/PiecewiseEncoding.h"

namespace zeb {

namespace {

int32_t ResolvedCodePage(const ZString& name) {
    const int32_t codePage = CodePageFromName(name.c_str());
    return codePage == -1 ? kCodePageAnsi : codePage;
}

// Each value below 0x10000 is one unit, any other a pair; nothing is rejected, so surrogate values pass
// through alone and values above 0x10FFFF lose their high bits in the pair.
int32_t EncodeUtf16(const uint32_t* source, int32_t count, ZChar* output, int32_t capacity) {
    int64_t units = 0;
    for (int32_t i = 0; i < count; ++i)
        units += source[i] < 0x10000 ? 1 : 2;
    if (units > INT32_MAX) return 0;
    if (output == nullptr || capacity == 0) return static_cast<int32_t>(units);
    if (units > capacity) return 0;
    ZChar* out = output;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t v = source[i];
        if (v < 0x10000) {
            *out++ = static_cast<ZChar>(v);
        } else {
            *out++ = static_cast<ZChar>(0xD800 | ((v - 0x10000) >> 10 & 0x3FF));
            *out++ = static_cast<ZChar>(0xDC00 | (v & 0x3FF));
        }
    }
    return static_cast<int32_t>(units);
}

// A high or a low surrogate alike joins the unit after it, unless that is missing or 0; a surrogate
// that cannot join becomes '?', and a 0 after it is kept as the next value. `replaced` is set for a
// '?' and for a join that is not a high surrogate with a low one.
int32_t DecodeUtf16(const ZChar* source, int32_t count, uint32_t* output, int32_t capacity,
                    bool* replaced = nullptr) {
    const bool write = output != nullptr && capacity != 0;
    int32_t values = 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t u = static_cast<uint16_t>(source[i]);
        uint32_t value = u;
        if ((u & 0xF800) == 0xD800) {
            const bool joins = i + 1 < count && source[i + 1] != 0;
            if (joins) {
                const uint32_t next = static_cast<uint16_t>(source[++i]);
                value = ((u & 0x3FF) << 10 | (next & 0x3FF)) + 0x10000;
                // Only a high surrogate with a low one is a character; any other join loses both units.
                if (replaced != nullptr && (u >= 0xDC00 || (next & 0xFC00) != 0xDC00)) *replaced = true;
            } else {
                value = '?';
                if (replaced != nullptr) *replaced = true;
            }
        }
        if (write) {
            if (values == capacity) return 0;
            output[values] = value;
        }
        ++values;
    }
    return values;
}

bool IsSurrogate(ZChar unit) {
    return (static_cast<uint16_t>(unit) & 0xF800) == 0xD800;
}

// Where a piece of at most `most` units that starts at `from` ends without cutting a join: a
// surrogate joins the unit after it, so in a run of surrogates every other one starts a join.
size_t JoinSafeEnd(const ZChar* text, size_t from, size_t count, size_t most) {
    if (count - from <= most) return count;
    const size_t end = from + most;
    if (!IsSurrogate(text[end - 1])) return end;
    size_t runStart = end - 1;
    while (runStart > from && IsSurrogate(text[runStart - 1]))
        --runStart;
    return (end - 1 - runStart) % 2 == 0 ? end - 1 : end;
}

// UTF-16 to native UTF-32 units, a chunk at a time.
int64_t EncodeUtf32(const ZChar* source, size_t count, ByteSink* sink, bool& replaced) {
    constexpr size_t kMost = kEncodingChunkBytes / sizeof(uint32_t);
    std::vector<uint32_t> chunk(sink != nullptr ? kMost : 0);
    int64_t total = 0;
    for (size_t from = 0; from < count;) {
        const size_t end = JoinSafeEnd(source, from, count, kMost);
        const int32_t length = static_cast<int32_t>(end - from);
        const int32_t values = DecodeUtf16(source + from, length, sink != nullptr ? chunk.data() : nullptr,
                                           sink != nullptr ? static_cast<int32_t>(kMost) : 0, &replaced);
        if (values <= 0) return -1;
        const size_t bytes = static_cast<size_t>(values) * sizeof(uint32_t);
        if (sink != nullptr && !sink->Take(reinterpret_cast<const uint8_t*>(chunk.data()), bytes)) return -1;
        total += static_cast<int64_t>(bytes);
        from = end;
    }
    return total;
}

}  // namespace

int64_t EncodeText(const ZString& targetName, const ZChar* text, size_t count, ByteSink* sink,
                   bool& replaced) {
    replaced = false;
    const int32_t target = ResolvedCodePage(targetName);
    if (target == kCodePageUtf32) return EncodeUtf32(text, count, sink, replaced);
    return EncodeWideText(target, text, count, sink, replaced);
}

ConversionRequest::ConversionRequest(const ZChar* name, const void* data, int32_t count)
    : sourceName(name != nullptr ? name : ZEB_T("")), source(data), sourceCount(count) {}

int32_t ConvertText(ConversionRequest& request, void* output, const ZChar* targetName) {
    if (targetName != nullptr) request.targetName = targetName;
    const int32_t target = ResolvedCodePage(request.targetName);
    const int32_t source = ResolvedCodePage(request.sourceName);
    request.loss = 0;
    const int32_t capacity = output != nullptr ? request.outputCount : 0;
    int32_t count = 0;
    if (request.sourceCount <= 0 || request.source == nullptr) {
        count = 0;
    } else if (source == kCodePageUtf32 && target == kCodePageUtf16) {
        count = EncodeUtf16(static_cast<const uint32_t*>(request.source), request.sourceCount,
                            static_cast<ZChar*>(output), capacity);
    } else if (source == kCodePageUtf16 && target == kCodePageUtf32) {
        count = DecodeUtf16(static_cast<const ZChar*>(request.source), request.sourceCount,
                            static_cast<uint32_t*>(output), capacity);
    } else if (source == kCodePageUtf16) {
        // The pages that refuse the question are not asked whether a default character was used.
        int32_t* usedDefault = RequiresNullDefaultChar(target) ? nullptr : &request.loss;
        count = WideToMultiByte(target, static_cast<const ZChar*>(request.source), request.sourceCount,
                                static_cast<uint8_t*>(output), capacity, usedDefault);
    } else if (target == kCodePageUtf16 && source != kCodePageUtf32) {
        count = MultiByteToWide(source, static_cast<const uint8_t*>(request.source), request.sourceCount,
                                static_cast<ZChar*>(output), capacity);
    }
    request.outputCount = count;
    return count;
}

bool IsUtf8Text(const uint8_t* bytes, int32_t length) {
    int32_t i = 0;
    while (i < length) {
        // Runs of ASCII without a 0 byte pass eight at a time.
        while (length - i >= 8) {
            uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            const uint64_t zeroBytes = (word - 0x0101010101010101u) & ~word & 0x8080808080808080u;
            if (((word & 0x8080808080808080u) | zeroBytes) != 0) break;
            i += 8;
        }
        if (i >= length) break;
        const uint8_t lead = bytes[i];
        if (lead == 0) return true;
        ++i;
        if (lead < 0x80) continue;
        int continuations;
        if ((lead & 0x20) == 0) {
            continuations = 1;
        } else if ((lead & 0x10) == 0) {
            continuations = 2;
        } else if ((lead & 0x08) == 0) {
            continuations = 3;
        } else {
            return false;
        }
        for (; continuations > 0; --continuations, ++i) {
            if (i >= length || bytes[i] < 0x80) return false;
        }
    }
    return true;
}

}  // namespace zeb
