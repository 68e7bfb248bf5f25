// UTF-8 <-> UTF-16 for the tool's arguments and output: the library speaks UTF-16, the shell UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "component/IZEBXml.h"

namespace zebcli {

// Ill-formed UTF-8 bytes each become U+FFFD.
ZString ToUtf16(std::string_view utf8);
// A lone surrogate becomes U+FFFD.
std::string ToUtf8(ZStringView text);
inline std::string ToUtf8(const ZChar* text) {
    return text != nullptr ? ToUtf8(ZStringView(text)) : std::string();
}

}  // namespace zebcli
