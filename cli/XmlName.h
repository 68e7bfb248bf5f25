// The check of every name the tool writes into a document: an XML 1.0 Name, since the library's setters
// write any name as it is given.
#pragma once

#include <optional>
#include <string>

#include "component/IZEBXml.h"

namespace zebcli {

// Nullopt when `name` is a Name of XML 1.0 (fifth edition, section 2.3), over its code points; else why
// not, as a message that shows the name and its first bad character.
std::optional<std::string> BadNameReason(ZStringView name);

// A character as a message shows it: '/' for a printable ASCII character, ' ' (U+0020) or '×' (U+00D7)
// for others, U+200B alone for one that prints as nothing (a lone surrogate among them).
std::string ShownCharacter(char32_t c);

}  // namespace zebcli
