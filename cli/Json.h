// JSON text for scripts: strings escaped as RFC 8259 asks, the rest of the text kept as UTF-8.
#pragma once

#include <string>

#include "component/IZEBXml.h"

namespace zebcli {

// Appends `text` as a JSON string with its quotes: '"', '\' and the controls below U+0020 escaped
// (\n, \t and the like by name, the others as \u00XX), a lone surrogate as U+FFFD.
void AppendJsonString(std::string& out, ZStringView text);

}  // namespace zebcli
