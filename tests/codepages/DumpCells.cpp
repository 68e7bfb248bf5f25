// Reading a code-page dump back into cells.
#include "tests/codepages/DumpCells.h"

#include <cstdio>
#include <sstream>
#include <vector>

namespace zeb {

namespace {

// Turns the compact text of a dump into one map entry per probe, and answers lookups on the
// result. ParseDump hands each line to ReadLine, which picks the page by the first word and the
// treatment by the second: rows go through ExpandRow, map lines through ExpandMap, and the rest
// are stored as they stand. While rows are expanded, the page's round trips are collected too.
// CellValue needs them to restore the map cells that the dump leaves out.
constexpr unsigned kFirstTrail = 0x40;  // rows of pairs start at this trail byte

std::string Hex(unsigned value, int digits) {
    char text[12];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// Accepts the text only if stoul consumed all of it, so "3F!" or "0041+0301" fails; eight digits
// at most keep the value within 32 bits.
bool ParseHex(const std::string& text, unsigned& value) {
    if (text.empty() || text.size() > 8) return false;
    size_t used = 0;
    try {
        value = static_cast<unsigned>(std::stoul(text, &used, 16));
    } catch (...) {
        return false;
    }
    return used == text.size();
}

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream stream(text);
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

// Expands a row of decoded cells ("X*n", "a:b", cells).
bool ExpandRow(const std::vector<std::string>& tokens, size_t from, std::vector<std::string>& cells) {
    for (size_t i = from; i < tokens.size(); ++i) {
        const std::string& token = tokens[i];
        const size_t star = token.rfind('*');
        const size_t colon = token.find(':');
        if (star != std::string::npos) {
            unsigned count = 0;
            try {
                count = static_cast<unsigned>(std::stoul(token.substr(star + 1)));
            } catch (...) {
                return false;
            }
            cells.insert(cells.end(), count, token.substr(0, star));
        } else if (colon != std::string::npos) {
            unsigned first = 0;
            unsigned last = 0;
            if (!ParseHex(token.substr(0, colon), first) || !ParseHex(token.substr(colon + 1), last) ||
                last < first) {
                return false;
            }
            // "0041:0043" becomes the three cells 0041, 0042 and 0043, in the four-digit form that
            // single cells have.
            for (unsigned unit = first; unit <= last; ++unit)
                cells.push_back(Hex(unit, 4));
        } else {
            cells.push_back(token);
        }
    }
    return true;
}

// Adds one count to the bytes of an encoded cell, keeping its width and loss mark.
std::string NextCell(const std::string& cell, unsigned step) {
    // The mark is taken off before the addition and put back after it: "82A0!" with step 2 gives
    // "82A2!". Padding to the old width keeps leading zeros, so "0E" with step 1 gives "0F".
    const bool loss = !cell.empty() && cell.back() == '!';
    const std::string digits = loss ? cell.substr(0, cell.size() - 1) : cell;
    unsigned value = 0;
    if (!ParseHex(digits, value)) return "(bad)";
    return Hex(value + step, static_cast<int>(digits.size())) + (loss ? "!" : "");
}

bool ExpandMap(const std::vector<std::string>& tokens, size_t from,
               std::map<std::string, std::string>& cells) {
    for (size_t i = from; i < tokens.size(); ++i) {
        const std::string& token = tokens[i];
        const size_t mark = token.find_first_of(">=");
        if (mark == std::string::npos) return false;
        const std::string range = token.substr(0, mark);
        const std::string cell = token.substr(mark + 1);
        const size_t colon = range.find(':');
        unsigned first = 0;
        unsigned last = 0;
        if (!ParseHex(range.substr(0, colon), first)) return false;
        last = first;
        if (colon != std::string::npos && (!ParseHex(range.substr(colon + 1), last) || last < first))
            return false;
        for (unsigned character = first; character <= last; ++character) {
            // After '>' the bytes count up with the character: "0410:0412>80" gives 80, 81, 82.
            // After '=' the step stays 0 and the run repeats one cell. Step 0 also copies the cell
            // untouched, so "_" or a "?" cell never has to parse as hex.
            const unsigned step = token[mark] == '>' ? character - first : 0;
            cells["map " + Hex(character, 4)] = step == 0 ? cell : NextCell(cell, step);
        }
    }
    return true;
}

bool ReadLine(const std::string& line, DumpPages& pages) {
    const std::vector<std::string> words = Split(line);
    if (words.size() < 2) return false;
    int32_t number = 0;
    try {
        number = std::stoi(words[0]);
    } catch (...) {
        return false;
    }
    // Creates the page on its first line, so a refused page is present in the map too, with no
    // cells.
    DumpPage& page = pages[number];
    const std::string& kind = words[1];
    if (kind == "refused") {
        page.refused = true;
        return words.size() == 2;
    }
    if (kind == "bytes" || kind == "lead") {
        unsigned lead = 0;
        if (kind == "lead" && (words.size() < 3 || !ParseHex(words[2], lead))) return false;
        std::vector<std::string> cells;
        if (!ExpandRow(words, kind == "lead" ? 3 : 2, cells)) return false;
        // A cell's position is its byte: in the row of lead 81, index 0 is pair 8140 and index 1
        // is 8141.
        for (unsigned i = 0; i < cells.size(); ++i) {
            const std::string bytes = kind == "lead" ? Hex(lead, 2) + Hex(kFirstTrail + i, 2) : Hex(i, 2);
            page.cells[(kind == "lead" ? "pair " : "byte ") + bytes] = cells[i];
            // Rows come in byte order, single bytes first: the first sequence seen is the lowest.
            unsigned unit = 0;
            // Four characters that parse as hex are exactly one unit; "_", joined units and "?3/0"
            // are passed over. emplace keeps the entry already there.
            if (cells[i].size() == 4 && ParseHex(cells[i], unit)) page.roundTrip.emplace(unit, bytes);
        }
        return true;
    }
    // The block's high byte in the third word is not needed, since each token spells out its whole
    // characters.
    if (kind == "map") return words.size() >= 3 && ExpandMap(words, 3, page.cells);
    if (kind == "string" || kind == "decode" || kind == "encode") {
        // The value is cut from the line rather than from the words because a string row may hold
        // spaces; it stays folded, as one value.
        const size_t equals = line.find(" = ");
        if (words.size() < 4 || words[3] != "=" || equals == std::string::npos) return false;
        page.cells[kind + " " + words[2]] = line.substr(equals + 3);
        return true;
    }
    return false;
}

}  // namespace

// Stops at the first unreadable line; pages read before it stay in `pages`, and `error` gets at
// most 120 characters of it.
bool ParseDump(const std::string& text, DumpPages& pages, std::string& error) {
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        if (line.empty() || line[0] == '#') continue;
        if (!ReadLine(line, pages)) {
            error = line.substr(0, 120);
            return false;
        }
    }
    return true;
}

// The listed cell must be tried first, as it overrides both defaults. With no listing for 00E9 and
// a round trip of E9, "map 00E9" gives "E9"; a character with neither gives "3F!".
std::string CellValue(const DumpPage& page, const std::string& input) {
    const auto cell = page.cells.find(input);
    if (cell != page.cells.end()) return cell->second;
    unsigned character = 0;
    if (input.rfind("map ", 0) != 0 || !ParseHex(input.substr(4), character)) return "(none)";
    const auto trip = page.roundTrip.find(character);
    return trip != page.roundTrip.end() ? trip->second : "3F!";
}

}  // namespace zeb
