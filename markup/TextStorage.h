// Growing a text's storage for units the caller writes at once, without zeroing them first.
#pragma once

#include <cstddef>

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

}  // namespace zeb
