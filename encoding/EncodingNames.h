// Encoding names to code pages: the constant alias table and its case-insensitive lookup, and the code
// pages whose wide-to-multibyte conversion must not be asked about default characters.
#pragma once

#include <cstdint>

#include "platform/ComTypes.h"

namespace zeb {

inline constexpr uint32_t kEncodingAliasBucketCount = 155;
// Names this long or longer are refused before the lookup: its folded copy lives in a fixed buffer.
inline constexpr uint32_t kEncodingNameLimit = 100;

// Each bucket is a NUL-terminated run of entries without separator: two decimal digits (name length),
// five decimal digits (code page), then the lower-case name. An entry's bucket is the sum of its name's
// code units modulo the bucket count. No name starts with a digit, so the code page ends where it begins.
extern const ZChar* const kEncodingAliasTable[kEncodingAliasBucketCount];

// The code page of an encoding name, matched without regard to ASCII letter case and otherwise exactly
// (no trimming, no prefix matching, hyphen and underscore distinct). Returns:
//    0      for an empty name, and for a null pointer, which counts as empty;
//    65005  for a name whose first six units are "UTF-32" written in upper case (our native UTF-32
//           units; "utf-32" goes through the table and gives 12000);
//   -1      for a name of kEncodingNameLimit units or more, or one that is not in the table;
//   otherwise the platform code page of the table (1200 native UTF-16, 65001 UTF-8, 1252, ...).
// Allocates nothing.
int32_t CodePageFromName(const ZChar* name);

// True for the code pages the platform's wide-to-multibyte conversion refuses to report a default
// character for: 50220, 50221, 50222, 50225, 50227, 50229, 52936, 54936, 57002 to 57011, 65000, 65001.
bool RequiresNullDefaultChar(int32_t codePage);

}  // namespace zeb
