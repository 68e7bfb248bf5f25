// A text's storage: growing it for units the caller writes at once, without zeroing them first, and
// moving units within it.
#pragma once

#include <cstddef>
#include <cstring>

#include "platform/ComTypes.h"

namespace zeb {

// Gives `text` a length of `units` units and lets `fill` write at the storage: the units the text held
// below that length stay as they were, the others hold nothing until `fill` writes them. Without
// zeroing them first where the library can (std::string::resize_and_overwrite, a C++23 member: the
// translation units that use this are built as C++23, the others stay C++20). `fill` must not throw.
template <typename Fill>
void OverwriteText(ZString& text, size_t units, Fill fill) {
#if defined(__cpp_lib_string_resize_and_overwrite)
    text.resize_and_overwrite(units, [&](ZChar* storage, size_t count) noexcept {
        fill(storage);
        return count;
    });
#else
    text.resize(units);
    fill(text.data());
#endif
}

// Appends at most `most` units to `text`, without zeroing them first where the library can: `fill`
// writes them at the storage behind the text's old end and returns how many it wrote. `fill` must not
// throw.
template <typename Fill>
void AppendOverwritten(ZString& text, size_t most, Fill fill) {
    const size_t base = text.size();
#if defined(__cpp_lib_string_resize_and_overwrite)
    text.resize_and_overwrite(base + most,
                              [&](ZChar* storage, size_t) noexcept { return base + fill(storage + base); });
#else
    text.resize(base + most);
    text.resize(base + fill(text.data() + base));
#endif
}

#if defined(__GNUC__)
#define ZEB_COPY_INLINE inline __attribute__((always_inline))
#else
#define ZEB_COPY_INLINE inline
#endif

// Copies `count` units and returns the end of the copy. The short runs of markup and text (names,
// the text between references) are copied as two fixed-size pieces that may overlap, without a call.
ZEB_COPY_INLINE ZChar* CopyUnits(ZChar* to, const ZChar* from, size_t count) {
    const auto piece = [&](size_t units) {
        const size_t bytes = units * sizeof(ZChar);
        char head[16];
        char tail[16];
        std::memcpy(head, from, bytes);
        std::memcpy(tail, from + count - units, bytes);
        std::memcpy(to, head, bytes);
        std::memcpy(to + count - units, tail, bytes);
    };
    if (count >= 8 && count <= 16) {
        piece(8);
    } else if (count >= 4 && count < 8) {
        piece(4);
    } else if (count >= 2 && count < 4) {
        piece(2);
    } else if (count == 1) {
        *to = *from;
    } else if (count > 16) {
        std::memcpy(to, from, count * sizeof(ZChar));
    }
    return to + count;
}

// Moves from here on go as streams (MoveUnitsInStreams): 64 MB, past the caches of most machines.
inline constexpr size_t kStreamedUnits = size_t{32} << 20;

// MoveUnits for any count: the units go as eight interleaved streams, which the memory system serves
// faster than one once they no longer fit in the caches (a move of 100 MB by a unit: a quarter less
// time than memmove). A short move, or one by more than 2,048 units, is a memmove.
void MoveUnitsInStreams(ZChar* to, const ZChar* from, size_t count) noexcept;

// memmove for `count` units within a text's storage (the ranges may overlap).
inline void MoveUnits(ZChar* to, const ZChar* from, size_t count) noexcept {
    if (count < kStreamedUnits) {
        std::memmove(to, from, count * sizeof(ZChar));
    } else {
        MoveUnitsInStreams(to, from, count);
    }
}

}  // namespace zeb
