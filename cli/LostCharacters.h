// Saves that lose characters: the library saves in the file's encoding and notes in its result text
// when it had to replace characters that encoding cannot hold. This names them and where they stand.
#pragma once

#include <string>

#include "component/IZEBXml.h"

namespace zebcli {

// Whether the result text of a save says that characters were replaced.
bool SaveLostCharacters(const std::string& resultText);

// The encoding a save wrote, read from its result text ("UTF-16 length 60 to ISO-8859-1 length 60");
// empty when the text names none.
std::string SavedEncoding(const std::string& resultText);

// "3 characters ISO-8859-1 cannot hold: '夏' (U+590F) at 3:6, ..." for the document text `text`: each
// distinct character beyond ASCII is saved in a scratch document that declares `encoding` and read
// back, and those that do not come back are shown where they stand (1-based line:column, the columns
// in characters; the first few of them).
std::string DescribeLoss(ZStringView text, const std::string& encoding);

}  // namespace zebcli
