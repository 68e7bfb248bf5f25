// The cells of a code-page dump: each probe's input with its value, rows and runs expanded, so that two
// dumps compare probe by probe.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace zeb {

struct DumpPage {
    bool refused = false;
    // Input ("byte 1A", "pair 8140", "string 00-FF", "decode C3A9", "encode D83D.0041", "map 00E9") to
    // value. Map cells that the dump leaves out are not here: see MapValue.
    std::map<std::string, std::string> cells;
    // Character to the lowest byte sequence (hex) that decodes to it alone.
    std::map<unsigned, std::string> roundTrip;
};

using DumpPages = std::map<int32_t, DumpPage>;

// Reads a dump. False, with the offending line in `error`, on a line it cannot read.
bool ParseDump(const std::string& text, DumpPages& pages, std::string& error);

// The value the dump gives `input` of `page`: a listed cell, or for a map cell left out the round
// trip or the default character with loss ("3F!"); "(none)" for an input the page has no cell for.
std::string CellValue(const DumpPage& page, const std::string& input);

}  // namespace zeb
