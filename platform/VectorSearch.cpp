// The unit searches that are not inlined: text lengths, the copy of a NUL-terminated text, and the
// search within a span.
#include "platform/VectorSearch.h"

#include <functional>
#include <string>

#include "platform/LargePages.h"

// The length searches read whole aligned blocks of texts that may have no padding (a host's): in-page,
// so they cannot fault, but the address sanitizer would report the units past the NUL they also read
// (masked off or never looked at).
#if defined(__GNUC__) || defined(__clang__)
#define ZEB_NO_ASAN __attribute__((no_sanitize_address))
#else
#define ZEB_NO_ASAN
#endif

namespace zeb {

namespace {

#ifdef ZEB_VECTOR_SSE2
// Byte mask of the units of the aligned block at `at` that equal a, b, c or NUL (two bits per unit).
ZEB_NO_ASAN inline unsigned MatchBlock(const char* at, __m128i a, __m128i b, __m128i c) {
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i hit =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, a), _mm_cmpeq_epi16(v, b)),
                     _mm_or_si128(_mm_cmpeq_epi16(v, c), _mm_cmpeq_epi16(v, _mm_setzero_si128())));
    return static_cast<unsigned>(_mm_movemask_epi8(hit));
}
#endif

// A text's NUL is searched a few blocks the SSE2 way first: most texts a host passes are names and
// short values, which end there. Longer ones go on with AVX2 where it runs.
constexpr int kShortBlocks = 4;

#ifdef ZEB_VECTOR_AVX2
// The first zero unit at or after the 16-byte aligned `block`, before `last` (null: no bound; the
// result is then never null); null when there is none before `last`. Reads aligned blocks only.
ZEB_TARGET_AVX2 ZEB_NO_ASAN const char* FindZeroUnitAvx2(const char* block, const char* last) {
    if ((reinterpret_cast<uintptr_t>(block) & 16) != 0) {
        if (last != nullptr && block >= last) return nullptr;
        const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
        const unsigned mask =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(v, _mm_setzero_si128())));
        if (mask != 0) return block + std::countr_zero(mask);
        block += 16;
    }
    const __m256i zero = _mm256_setzero_si256();
    for (;; block += 32) {
        if (last != nullptr && block >= last) return nullptr;
        const __m256i v = _mm256_load_si256(reinterpret_cast<const __m256i*>(block));
        const unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(v, zero)));
        if (mask != 0) return block + std::countr_zero(mask);
    }
}

// The first unit in [from, end) that is a, b or c, or the first of the last units fewer than sixteen.
ZEB_TARGET_AVX2 int32_t FindUnitWithinAvx2(const ZChar* text, int32_t from, int32_t end, ZChar a, ZChar b,
                                           ZChar c) {
    const __m256i va = _mm256_set1_epi16(static_cast<short>(a));
    const __m256i vb = _mm256_set1_epi16(static_cast<short>(b));
    const __m256i vc = _mm256_set1_epi16(static_cast<short>(c));
    for (; end - from >= 16; from += 16) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + from));
        const __m256i hit = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi16(v, va), _mm256_cmpeq_epi16(v, vb)), _mm256_cmpeq_epi16(v, vc));
        const unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(hit));
        if (mask != 0) return from + static_cast<int32_t>(std::countr_zero(mask) / 2);
    }
    return from;  // fewer than 16 units left
}
#endif

}  // namespace

#ifdef ZEB_VECTOR_AVX2
ZEB_TARGET_AVX2 size_t WidenAsciiAvx2(const uint8_t* bytes, size_t count, ZChar* units) {
    size_t done = 0;
    for (; count - done >= 32; done += 32) {
        const __m256i step = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + done));
        if (_mm256_movemask_epi8(step) != 0) break;
        const __m256i low = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(step));
        const __m256i high = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(step, 1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(units + done), low);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(units + done + 16), high);
    }
    return done;
}

ZEB_TARGET_AVX2 size_t NarrowAsciiAvx2(const ZChar* units, size_t count, uint8_t* bytes) {
    const __m256i nonAscii = _mm256_set1_epi16(static_cast<short>(0xFF80));
    size_t done = 0;
    for (; count - done >= 32; done += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(units + done));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(units + done + 16));
        if (!_mm256_testz_si256(_mm256_or_si256(a, b), nonAscii)) break;
        // The pack works within each 128-bit lane: the middle quarters trade places after it.
        if (bytes != nullptr)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes + done),
                                _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8));
    }
    return done;
}
#endif

bool UseAvx2() noexcept {
#ifdef ZEB_VECTOR_AVX2
    static const bool kAvx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return kAvx2;
#else
    return false;
#endif
}

ZEB_NO_ASAN size_t TextLength(const ZChar* text) {
#ifdef ZEB_VECTOR_SSE2
    const uintptr_t address = reinterpret_cast<uintptr_t>(text);
    const char* block = reinterpret_cast<const char*>(address & ~uintptr_t{15});
    const __m128i zero = _mm_setzero_si128();
    unsigned mask = MatchBlock(block, zero, zero, zero) & (0xFFFFu << (address & 15));
    for (int blocks = 1; mask == 0; ++blocks) {
        block += 16;
#ifdef ZEB_VECTOR_AVX2
        if (blocks == kShortBlocks && UseAvx2())
            return static_cast<size_t>(FindZeroUnitAvx2(block, nullptr) -
                                       reinterpret_cast<const char*>(text)) /
                   2;
#endif
        mask = MatchBlock(block, zero, zero, zero);
    }
    return static_cast<size_t>(block + std::countr_zero(mask) - reinterpret_cast<const char*>(text)) / 2;
#else
    return std::char_traits<ZChar>::length(text);
#endif
}

ZEB_NO_ASAN size_t TextLengthWithin(const ZChar* text, size_t limit) {
#ifdef ZEB_VECTOR_SSE2
    // As TextLength, with the blocks past `limit` units left unread.
    const uintptr_t address = reinterpret_cast<uintptr_t>(text);
    const char* block = reinterpret_cast<const char*>(address & ~uintptr_t{15});
    const char* const last = reinterpret_cast<const char*>(text) + 2 * limit;
    const __m128i zero = _mm_setzero_si128();
    unsigned mask = MatchBlock(block, zero, zero, zero) & (0xFFFFu << (address & 15));
    for (int blocks = 1; mask == 0; ++blocks) {
        block += 16;
        if (block >= last) return limit;
#ifdef ZEB_VECTOR_AVX2
        if (blocks == kShortBlocks && UseAvx2()) {
            const char* const zero16 = FindZeroUnitAvx2(block, last);
            if (zero16 == nullptr) return limit;
            const size_t length = static_cast<size_t>(zero16 - reinterpret_cast<const char*>(text)) / 2;
            return length < limit ? length : limit;
        }
#endif
        mask = MatchBlock(block, zero, zero, zero);
    }
    const size_t length =
        static_cast<size_t>(block + std::countr_zero(mask) - reinterpret_cast<const char*>(text)) / 2;
    return length < limit ? length : limit;
#else
    size_t length = 0;
    while (length < limit && text[length] != 0)
        ++length;
    return length;
#endif
}

bool AssignText(ZString& out, const ZChar* text, size_t limit) {
    const std::less<const ZChar*> before;
    if (!before(text, out.data()) && before(text, out.data() + out.size() + 1)) {
        // The text is the string's own: measured first, as the copy overwrites it.
        const size_t length = TextLength(text);
        if (length > limit) return false;
        out.assign(text, length);
        return true;
    }
    // Each block is searched for the NUL and then copied while it is still in the cache, so the text
    // is read from memory once; only a string that must grow has the rest measured first.
    constexpr size_t kBlockUnits = 2048;
    out.clear();
    for (;;) {
        const size_t done = out.size();
        const size_t length = TextLengthWithin(text + done, kBlockUnits);
        if (length > limit - done) return false;
        if (length < kBlockUnits) {
            out.append(text + done, length);
            return true;
        }
        if (out.capacity() - done < kBlockUnits) {
            const size_t rest = TextLength(text + done);
            if (rest > limit - done) return false;
            ReserveText(out, done + rest + kTextPadding);  // filled at once, just below
            out.append(text + done, rest);
            return true;
        }
        out.append(text + done, kBlockUnits);
    }
}

int32_t FindUnitWithin(const ZChar* text, int32_t from, int32_t end, ZChar a, ZChar b, ZChar c) {
#ifdef ZEB_VECTOR_AVX2
    // Long spans (a file's units searched for zeros) sixteen units a step; the loops below then start
    // at the unit found, or take the last few.
    if (end - from >= 64 && UseAvx2()) from = FindUnitWithinAvx2(text, from, end, a, b, c);
#endif
#ifdef ZEB_VECTOR_SSE2
    const __m128i va = _mm_set1_epi16(static_cast<short>(a));
    const __m128i vb = _mm_set1_epi16(static_cast<short>(b));
    const __m128i vc = _mm_set1_epi16(static_cast<short>(c));
    for (; end - from >= 8; from += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + from));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, va), _mm_cmpeq_epi16(v, vb)),
                                         _mm_cmpeq_epi16(v, vc));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        if (mask != 0) return from + static_cast<int32_t>(std::countr_zero(mask) / 2);
    }
#endif
    for (; from < end; ++from) {
        const ZChar unit = text[from];
        if (unit == a || unit == b || unit == c) return from;
    }
    return end;
}

}  // namespace zeb
