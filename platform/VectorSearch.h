// The unit searches every scan of the library goes through, and the one switch for its vector loops:
// SSE2, which every x86-64 machine has, unless ZEB_SCAN_SCALAR asks for the unit-by-unit loops
// everywhere (the tests run both). The codecs and the escaping loops keep their own kernels but take the
// switch from here: ZEB_VECTOR_SSE2 is defined where they may use SSE2.
//
// The loops over long spans (text lengths, the zero scan of a load, the codecs' ASCII runs, the
// searches of escaping and decoding) also have AVX2 forms, sixteen units a compare, built with the
// target attribute and chosen at run time where UseAvx2() says the machine has it: the baseline stays
// SSE2, so the library runs on every x86-64 machine. ZEB_VECTOR_NO_AVX2 leaves them out (the tests run
// that build too). The scanner's own searches stay SSE2: they are inlined into the tokenizer, and most
// end within a few units.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "platform/Build.h"
#include "platform/ComTypes.h"

#if (defined(__SSE2__) || defined(_M_X64)) && !defined(ZEB_SCAN_SCALAR)
#include <emmintrin.h>
#define ZEB_VECTOR_SSE2 1
#if !defined(ZEB_VECTOR_NO_AVX2) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ZEB_VECTOR_AVX2 1
#define ZEB_TARGET_AVX2 __attribute__((target("avx2")))
#endif
#endif

// The searches are inlined into every caller so that the searched units are constants there; not under
// the address sanitizer, which refuses to inline an unchecked function into a checked one.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEB_SCAN_UNDER_ASAN 1
#endif
#endif
#if defined(__GNUC__) && !defined(__SANITIZE_ADDRESS__) && !defined(ZEB_SCAN_UNDER_ASAN)
#define ZEB_SCAN_INLINE inline __attribute__((always_inline))
#else
#define ZEB_SCAN_INLINE inline
#endif

namespace zeb {

// Units past a text's terminating NUL that its storage keeps readable. FindFirst and UnitWindow, and
// so every search built on them, read 16-byte blocks and may read up to seven units past the NUL: the
// texts the scanner reads (the document's, a fragment's copy, a conversion's output) are stored with
// this much room behind them, so that those reads stay in memory of their own.
inline constexpr size_t kTextPadding = 16;

// The storage a padded text may fill: its capacity less the padding.
inline size_t PaddedRoom(const ZString& text) {
    return text.capacity() > kTextPadding ? text.capacity() - kTextPadding : 0;
}

// A copy of `text` with the padding behind it, for a text the scanner reads that has none of its own.
inline ZString PaddedCopy(ZStringView text) {
    ZString copy;
    copy.reserve(text.size() + kTextPadding);
    copy.assign(text);
    return copy;
}

#ifdef ZEB_VECTOR_SSE2
// Offset of the first unit at or after `from` whose lane `match` sets; some unit at or after `from`
// must match (a NUL always does for the callers), and kTextPadding units after it must be readable.
template <typename Match>
ZEB_SCAN_INLINE int32_t FindFirst(const ZChar* text, int32_t from, Match match) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(text + from);
    const char* block = reinterpret_cast<const char*>(address & ~uintptr_t{15});
    unsigned mask;
    if ((address & 4095) <= 4096 - 16) {
        // Most searches end within a few units: the 16 bytes at `from` first, when they lie in its page.
        mask = static_cast<unsigned>(
            _mm_movemask_epi8(match(_mm_loadu_si128(reinterpret_cast<const __m128i*>(address)))));
        if (mask != 0) return from + static_cast<int32_t>(std::countr_zero(mask) / 2);
        // The next aligned block follows; it may overlap the 16 bytes just read.
        block += 16;
        mask = static_cast<unsigned>(
            _mm_movemask_epi8(match(_mm_load_si128(reinterpret_cast<const __m128i*>(block)))));
    } else {
        // Bytes of the first block that lie before `from` are masked off.
        mask = static_cast<unsigned>(
                   _mm_movemask_epi8(match(_mm_load_si128(reinterpret_cast<const __m128i*>(block))))) &
               (0xFFFFu << (address & 15));
    }
    while (mask == 0) {
        block += 16;
        mask = static_cast<unsigned>(
            _mm_movemask_epi8(match(_mm_load_si128(reinterpret_cast<const __m128i*>(block)))));
    }
    return static_cast<int32_t>((block + std::countr_zero(mask) - reinterpret_cast<const char*>(text)) / 2);
}
#endif

// Offset of the first unit at or after `from` that is a, b, c or NUL. The text must hold a NUL at or
// after `from`, padded (kTextPadding). The first ScalarUnits units are tested one by one: there the next
// position does not wait for a vector compare, which makes short searches faster.
template <int32_t ScalarUnits = 0>
ZEB_SCAN_INLINE int32_t FindUnit(const ZChar* text, int32_t from, ZChar a, ZChar b, ZChar c) {
#ifdef ZEB_VECTOR_SSE2
    for (int32_t n = 0; n < ScalarUnits; ++n, ++from) {
        const ZChar unit = text[from];
        if (unit == a || unit == b || unit == c || unit == 0) return from;
    }
    const __m128i va = _mm_set1_epi16(static_cast<short>(a));
    const __m128i vb = _mm_set1_epi16(static_cast<short>(b));
    const __m128i vc = _mm_set1_epi16(static_cast<short>(c));
    return FindFirst(text, from, [=](__m128i v) {
        return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, va), _mm_cmpeq_epi16(v, vb)),
                            _mm_or_si128(_mm_cmpeq_epi16(v, vc), _mm_cmpeq_epi16(v, _mm_setzero_si128())));
    });
#else
    for (;; ++from) {
        const ZChar unit = text[from];
        if (unit == a || unit == b || unit == c || unit == 0) return from;
    }
#endif
}

// Offset of the first unit at or after `from` for which `isStop` holds. The stops must lie among NUL,
// the units up to space, and a, b, c; the NUL must be one. ScalarUnits as for FindUnit.
template <int32_t ScalarUnits, typename IsStop>
ZEB_SCAN_INLINE int32_t FindStopAmong(const ZChar* text, int32_t from, ZChar a, ZChar b, ZChar c,
                                      IsStop isStop) {
#ifdef ZEB_VECTOR_SSE2
    for (int32_t n = 0; n < ScalarUnits; ++n, ++from) {
        if (isStop(text[from])) return from;
    }
    const __m128i va = _mm_set1_epi16(static_cast<short>(a));
    const __m128i vb = _mm_set1_epi16(static_cast<short>(b));
    const __m128i vc = _mm_set1_epi16(static_cast<short>(c));
    const __m128i space = _mm_set1_epi16(0x20);
    for (;;) {
        // Candidates: every unit up to space, and a, b, c; `isStop` then tells the stops.
        from = FindFirst(text, from, [=](__m128i v) {
            const __m128i low = _mm_cmpeq_epi16(_mm_subs_epu16(v, space), _mm_setzero_si128());
            return _mm_or_si128(_mm_or_si128(low, _mm_cmpeq_epi16(v, va)),
                                _mm_or_si128(_mm_cmpeq_epi16(v, vb), _mm_cmpeq_epi16(v, vc)));
        });
        if (isStop(text[from])) return from;
        ++from;
    }
#else
    (void)a;
    (void)b;
    (void)c;
    while (!isStop(text[from]))
        ++from;
    return from;
#endif
}

// Searches that follow one another through a text, each for the first of the same units (a, b, c, d
// or NUL): eight units are compared at once, and a search that starts inside the window the last one
// compared takes its answer from that compare. The text padded as for FindUnit.
class UnitWindow {
  public:
    UnitWindow(ZChar a, ZChar b, ZChar c, ZChar d) {
#ifdef ZEB_VECTOR_SSE2
        a_ = _mm_set1_epi16(static_cast<short>(a));
        b_ = _mm_set1_epi16(static_cast<short>(b));
        c_ = _mm_set1_epi16(static_cast<short>(c));
        d_ = _mm_set1_epi16(static_cast<short>(d));
#else
        units_[0] = a;
        units_[1] = b;
        units_[2] = c;
        units_[3] = d;
#endif
    }

    ZEB_SCAN_INLINE int32_t Next(const ZChar* text, int32_t from) {
#ifdef ZEB_VECTOR_SSE2
        const uint32_t inWindow = static_cast<uint32_t>(from) - static_cast<uint32_t>(base_);
        if (inWindow < kUnits) {
            const uint32_t mask = mask_ & (~0u << (2 * inWindow));
            if (mask != 0) return base_ + static_cast<int32_t>(std::countr_zero(mask) / 2);
            from = base_ + static_cast<int32_t>(kUnits);
        }
        for (;;) {
            // The eight units at `from` when they lie in its page, else the aligned block that holds
            // `from`, its units before `from` passed over: no read touches the page after the NUL's.
            const uintptr_t address = reinterpret_cast<uintptr_t>(text + from);
            if (ZEB_LIKELY((address & 4095) <= 4096 - 16)) {
                const uint32_t window = Match(text + from);
                if (window != 0) return Found(from, window, window);
                from += static_cast<int32_t>(kUnits);
                continue;
            }
            const int32_t base = from - static_cast<int32_t>((address & 15) / 2);
            const uint32_t window = Match(text + base);
            if (const uint32_t mask = window & (~0u << (address & 15)); mask != 0)
                return Found(base, window, mask);
            from = base + static_cast<int32_t>(kUnits);
        }
#else
        for (;; ++from) {
            const ZChar unit = text[from];
            if (unit == units_[0] || unit == units_[1] || unit == units_[2] || unit == units_[3] || unit == 0)
                return from;
        }
#endif
    }

  private:
#ifdef ZEB_VECTOR_SSE2
    static constexpr uint32_t kUnits = 8;
    // The window is kept whole, also its units before the search's start, for a later search that
    // starts among them.
    ZEB_SCAN_INLINE int32_t Found(int32_t base, uint32_t window, uint32_t mask) {
        base_ = base;
        mask_ = window;
        return base + static_cast<int32_t>(std::countr_zero(mask) / 2);
    }
    ZEB_SCAN_INLINE uint32_t Match(const ZChar* at) const {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i hit =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, a_), _mm_cmpeq_epi16(v, b_)),
                         _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, c_), _mm_cmpeq_epi16(v, d_)),
                                      _mm_cmpeq_epi16(v, _mm_setzero_si128())));
        return static_cast<uint32_t>(_mm_movemask_epi8(hit));
    }
    __m128i a_, b_, c_, d_;
    int32_t base_ = INT32_MIN;  // no window yet: every offset lies outside it
    uint32_t mask_ = 0;         // the window's searched units from base_ on, two bits a unit
#else
    ZChar units_[4];
#endif
};

// Whether the AVX2 loops run: built in, and the machine has AVX2 (asked once).
bool UseAvx2() noexcept;

#ifdef ZEB_VECTOR_AVX2
// The codecs' ASCII runs, 32 a step, where UseAvx2() says so. Bytes widened to units while each step
// of `count` bytes is ASCII; returns the bytes taken, 0 when the first step is not all ASCII. In place
// (the units below the bytes, as a load converts) each step reads its bytes before it writes.
ZEB_TARGET_AVX2 size_t WidenAsciiAvx2(const uint8_t* bytes, size_t count, ZChar* units);
// Units narrowed to bytes (`bytes` null: only tested) while each step of `count` units is ASCII;
// returns the units taken.
ZEB_TARGET_AVX2 size_t NarrowAsciiAvx2(const ZChar* units, size_t count, uint8_t* bytes);
#endif

// The number of units before the NUL. Any text will do, also one a host owns that has no padding: the
// search reads aligned 16-byte blocks, each in the page of a unit of the text, so nothing can fault.
size_t TextLength(const ZChar* text);

// TextLength, or `limit` when the text is longer; no unit past the limit's block is read.
size_t TextLengthWithin(const ZChar* text, size_t limit);

// Replaces `out` with the NUL-terminated `text` (which may lie in `out`), reading the text once when
// `out` has the capacity for it. False, with `out` holding an unspecified part of it, when the text is
// longer than `limit` units. A string it has to grow gets the padding.
bool AssignText(ZString& out, const ZChar* text, size_t limit);

// Offset of the first unit in [from, end) that is a, b or c, or `end`; eight units at a time, and
// nothing outside the span is read.
int32_t FindUnitWithin(const ZChar* text, int32_t from, int32_t end, ZChar a, ZChar b, ZChar c);

}  // namespace zeb
