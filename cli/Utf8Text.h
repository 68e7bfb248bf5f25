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

// The code point at unit `i` of the text, a surrogate pair joined (`i` then names its low half); a lone
// surrogate is returned as it stands.
char32_t CodePointAt(ZStringView text, size_t& i);
// One code point as UTF-8 (a surrogate as its three bytes: callers replace it first where they must).
void AppendUtf8(std::string& out, char32_t c);

}  // namespace zebcli
