// The ICU-backed conversions against the dump taken with the system's conversions on Windows (under
// wine), probe by probe, up to the differences listed in tests/data/codepages-differences.txt. This is
// the one check of the ICU mapping that does not come from ICU.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/codepages/CodePageDump.h"
#include "tests/codepages/DumpCells.h"

namespace zeb {
namespace {

constexpr const char* kWindowsDump = ZEB_TEST_DATA_DIR "/codepages-windows.txt";
constexpr const char* kDifferences = ZEB_TEST_DATA_DIR "/codepages-differences.txt";

std::string ReadFile(const char* path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

struct Difference {
    int32_t page;
    std::string kind;   // "byte", "pair", "map", "decode", "encode", "string", "refused", "page"
    std::string which;  // the input within its kind: "8140", "C3A9", ...; empty for a refusal
    std::string windows;
    std::string ours;
    // The tokens of the list each value stands for, worked out from that side's own dump.
    std::set<std::string> windowsTokens;
    std::set<std::string> oursTokens;
};

// One line of the differences file: "pages | input | Windows' value | ours | side right | why". Pages are
// numbers and ranges ("437,850,57002-57011"); the input is exact, "<kind> *" for every input of a kind,
// or "<kind> <first>-<last>" for a range of hex inputs of the same width. A value may be a token:
//   best-fit     a map cell that writes the character as another one without loss (not a control byte)
//   control      a map cell that writes the character without loss as one byte that reads as a control
//   private-use  one private-use character
//   FFFD+trail   a pair read as U+FFFD followed by what the side reads for the second byte alone
//   *            any value
struct KnownDifference {
    int line = 0;
    std::vector<std::pair<int32_t, int32_t>> pages;
    std::string kind;
    std::string first;  // empty for every input of the kind
    std::string last;
    std::string windows;
    std::string ours;
    int matches = 0;

    bool Matches(const Difference& d) const {
        bool onPage = false;
        for (const auto& [low, high] : pages)
            onPage = onPage || (d.page >= low && d.page <= high);
        if (!onPage || !ValueMatches(windows, d.windows, d.windowsTokens) ||
            !ValueMatches(ours, d.ours, d.oursTokens)) {
            return false;
        }
        if (first.empty()) return true;
        // Hex inputs of one width order as text.
        return d.which.size() == first.size() && d.which >= first && d.which <= last;
    }

    static bool ValueMatches(const std::string& listed, const std::string& value,
                             const std::set<std::string>& tokens) {
        return listed == "*" || listed == value || tokens.count(listed) != 0;
    }
};

// Reasons given once and cited by name: "[name] text" defines one, "[name]" as the why cites it.
using Notes = std::map<std::string, std::string>;

bool ParseNote(const std::string& line, Notes& notes) {
    const size_t close = line.find(']');
    if (line[0] != '[' || close == std::string::npos || Trim(line.substr(close + 1)).empty()) return false;
    notes[line.substr(0, close + 1)] = Trim(line.substr(close + 1));
    return true;
}

bool ParseKnown(const std::string& line, int number, const Notes& notes, KnownDifference& known,
                std::string& error) {
    std::vector<std::string> fields;
    std::istringstream stream(line);
    for (std::string field; std::getline(stream, field, '|');)
        fields.push_back(Trim(field));
    if (fields.size() != 6) {
        error = "six fields separated by '|' expected";
        return false;
    }
    known.line = number;
    std::istringstream pages(fields[0]);
    for (std::string range; std::getline(pages, range, ',');) {
        const size_t dash = range.find('-');
        try {
            const int32_t low = std::stoi(range.substr(0, dash));
            const int32_t high = dash == std::string::npos ? low : std::stoi(range.substr(dash + 1));
            known.pages.emplace_back(low, high);
        } catch (...) {
            error = "bad page list";
            return false;
        }
    }
    const std::string& input = fields[1];
    const size_t space = input.find(' ');
    known.kind = input.substr(0, space);
    const std::string which = space == std::string::npos ? std::string() : input.substr(space + 1);
    const size_t dash = which.find('-');
    if (which == "*") {
        known.first.clear();
    } else if (dash != std::string::npos && known.kind != "string") {
        known.first = which.substr(0, dash);
        known.last = which.substr(dash + 1);
    } else {
        known.first = known.last = which;
    }
    known.windows = fields[2];
    known.ours = fields[3];
    if (fields[4] != "windows" && fields[4] != "ours" && fields[4] != "unknown") {
        error = "the side believed right is windows, ours or unknown";
        return false;
    }
    if (fields[5].empty()) {
        error = "every difference says why";
        return false;
    }
    if (fields[5][0] == '[' && notes.count(fields[5]) == 0) {
        error = "no note " + fields[5] + " above this line";
        return false;
    }
    return true;
}

// A pair that both sides read as its two bytes alone differs only where those bytes do, and those
// differences are listed with the bytes.
bool BothReadAsTwoBytes(const DumpPage& windows, const DumpPage& ours, const std::string& pair) {
    const std::string lead = "byte " + pair.substr(0, 2);
    const std::string trail = "byte " + pair.substr(2, 2);
    return CellValue(windows, "pair " + pair) == CellValue(windows, lead) + "+" + CellValue(windows, trail) &&
           CellValue(ours, "pair " + pair) == CellValue(ours, lead) + "+" + CellValue(ours, trail);
}

std::set<std::string> TokensOf(const DumpPage& page, const std::string& kind, const std::string& which,
                               const std::string& value) {
    std::set<std::string> tokens;
    if (value.size() == 4 && value >= "E000" && value <= "F8FF") tokens.insert("private-use");
    if (kind == "pair" && value == "FFFD+" + CellValue(page, "byte " + which.substr(2, 2))) {
        tokens.insert("FFFD+trail");
    }
    // A map cell the dump lists is neither the round trip nor the default character.
    if (kind == "map" && page.cells.count("map " + which) != 0 && value != "_" && value[0] != '?' &&
        value.back() != '!') {
        // A byte that the side reads back as a C0 or C1 control.
        const std::string back = value.size() == 2 ? CellValue(page, "byte " + value) : std::string();
        const bool control = back.size() == 4 && (back < "0020" || (back >= "007F" && back <= "009F"));
        tokens.insert(control ? "control" : "best-fit");
    }
    return tokens;
}

std::vector<Difference> CompareDumps(const DumpPages& windows, const DumpPages& ours) {
    std::vector<Difference> found;
    for (const auto& [number, theirs] : windows) {
        const auto mine = ours.find(number);
        if (mine == ours.end()) {
            found.push_back({number, "page", "", "present", "absent", {}, {}});
            continue;
        }
        if (theirs.refused != mine->second.refused) {
            found.push_back({number,
                             "refused",
                             "",
                             theirs.refused ? "yes" : "no",
                             mine->second.refused ? "yes" : "no",
                             {},
                             {}});
            continue;
        }
        std::set<std::string> inputs;
        for (const auto& cell : theirs.cells)
            inputs.insert(cell.first);
        for (const auto& cell : mine->second.cells)
            inputs.insert(cell.first);
        for (const std::string& input : inputs) {
            const std::string w = CellValue(theirs, input);
            const std::string o = CellValue(mine->second, input);
            if (w == o) continue;
            const size_t space = input.find(' ');
            const std::string kind = input.substr(0, space);
            const std::string which = input.substr(space + 1);
            if (kind == "pair" && BothReadAsTwoBytes(theirs, mine->second, which)) continue;
            found.push_back({number, kind, which, w, o, TokensOf(theirs, kind, which, w),
                             TokensOf(mine->second, kind, which, o)});
        }
    }
    for (const auto& page : ours) {
        if (windows.count(page.first) == 0)
            found.push_back({page.first, "page", "", "absent", "present", {}, {}});
    }
    return found;
}

// Cells whose Windows values are known independently, read back through the dump's runs and rows: a
// fault shared by the dump's writer and its reader would otherwise cancel out in the comparison.
TEST(WindowsDump, ReadsBackKnownCells) {
    DumpPages windows;
    std::string error;
    ASSERT_TRUE(ParseDump(ReadFile(kWindowsDump), windows, error)) << error;
    const struct {
        int32_t page;
        const char* input;
        const char* value;
    } cases[] = {
        {1252, "byte 41", "0041"},
        {1252, "byte 80", "20AC"},
        {1252, "byte FF", "00FF"},
        {1252, "map 0141", "4C"},
        {1252, "map 4E2D", "3F!"},
        {1252, "map 00E9", "E9"},
        {932, "pair 82A0", "3042"},
        {932, "pair 889F", "4E9C"},
        {932, "map 00A5", "5C"},
        {932, "map 4E2D", "9286"},
        {936, "pair D6D0", "4E2D"},
        {949, "pair B0A1", "AC00"},
        {950, "pair A440", "4E00"},
        {950, "pair A4A4", "4E2D"},
        {65001, "decode F09F9880", "D83D+DE00"},
        {65000, "encode 0041.00E9.4E2D.0042", "412B414F6C4F4C512D42"},
        {866, "byte 80", "0410"},
        {28595, "byte B0", "0410"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.page) + " " + c.input);
        ASSERT_EQ(windows.count(c.page), 1u);
        EXPECT_EQ(CellValue(windows.at(c.page), c.input), c.value);
    }
    EXPECT_TRUE(windows.at(50220).refused);
    EXPECT_FALSE(windows.at(932).refused);
    // Every provided page has its 256 bytes; every double-byte page its 126 rows of 191 pairs.
    for (const auto& [number, page] : windows) {
        if (page.refused) continue;
        size_t bytes = 0;
        size_t pairs = 0;
        for (const auto& cell : page.cells) {
            bytes += cell.first.rfind("byte ", 0) == 0;
            pairs += cell.first.rfind("pair ", 0) == 0;
        }
        EXPECT_EQ(bytes, 256u) << number;
        EXPECT_TRUE(pairs == 0 || pairs == 126u * 191u) << number << ": " << pairs;
    }
}

TEST(WindowsDump, OursDiffersOnlyAsListed) {
    DumpPages windows;
    DumpPages ours;
    std::string error;
    const std::string committed = ReadFile(kWindowsDump);
    ASSERT_FALSE(committed.empty()) << "cannot read " << kWindowsDump;
    ASSERT_TRUE(ParseDump(committed, windows, error)) << kWindowsDump << ": " << error;
    ASSERT_TRUE(ParseDump(DumpCodePages(), ours, error)) << "our dump: " << error;

    std::vector<KnownDifference> known;
    Notes notes;
    std::istringstream list(ReadFile(kDifferences));
    int number = 0;
    for (std::string line; std::getline(list, line);) {
        ++number;
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            ASSERT_TRUE(ParseNote(line, notes))
                << kDifferences << ":" << number << ": a note is \"[name] text\"";
            continue;
        }
        KnownDifference entry;
        ASSERT_TRUE(ParseKnown(line, number, notes, entry, error))
            << kDifferences << ":" << number << ": " << error;
        known.push_back(entry);
    }

    // The first entry that matches takes a difference, so narrow entries go before broad ones.
    std::map<std::string, std::vector<KnownDifference*>> byKind;
    for (KnownDifference& entry : known)
        byKind[entry.kind].push_back(&entry);
    std::ostringstream unlisted;
    int unlistedCount = 0;
    for (const Difference& d : CompareDumps(windows, ours)) {
        bool listed = false;
        for (KnownDifference* entry : byKind[d.kind]) {
            if (entry->Matches(d)) {
                ++entry->matches;
                listed = true;
                break;
            }
        }
        if (listed) continue;
        if (++unlistedCount <= 300) {
            unlisted << d.page << " | " << d.kind << (d.which.empty() ? "" : " ") << d.which << " | "
                     << d.windows << " | " << d.ours << " | ? | ?\n";
        }
    }
    EXPECT_EQ(unlistedCount, 0) << "differences from Windows not listed in " << kDifferences
                                << " (page | input | Windows | ours):\n"
                                << unlisted.str();
    for (const KnownDifference& entry : known) {
        EXPECT_GT(entry.matches, 0) << kDifferences << ":" << entry.line
                                    << ": this difference no longer occurs; remove it from the list";
    }
}

}  // namespace
}  // namespace zeb
