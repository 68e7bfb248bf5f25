// The code-page dump: the probes, their order and their compact text form.
#include "tests/codepages/CodePageDump.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CodePage.h"

namespace zeb {

namespace {

enum class Shape {
    SingleByte,  // every byte is a character: the row of bytes and the encode map cover the page
    DoubleByte,  // lead and trail bytes: rows of pairs, the encode map and the strings
    Other,       // multi-byte, stateful or computed: the row of bytes and the strings
};

struct Page {
    int32_t number;
    Shape shape;
};

constexpr Shape S = Shape::SingleByte;
constexpr Shape D = Shape::DoubleByte;
constexpr Shape O = Shape::Other;

// Every code page the encoding names give, in ascending order.
constexpr Page kPages[] = {
    {154, S},   {437, S},   {708, S},   {720, S},   {737, S},   {775, S},   {850, S},   {852, S},
    {853, S},   {855, S},   {857, S},   {858, S},   {860, S},   {861, S},   {862, S},   {863, S},
    {864, S},   {865, S},   {866, S},   {869, S},   {874, S},   {932, D},   {936, D},   {949, D},
    {950, D},   {1125, S},  {1133, S},  {1200, O},  {1201, O},  {1250, S},  {1251, S},  {1252, S},
    {1253, S},  {1254, S},  {1255, S},  {1256, S},  {1257, S},  {1258, S},  {1361, O},  {10000, S},
    {10001, O}, {10002, O}, {10003, O}, {10004, S}, {10005, S}, {10006, S}, {10007, S}, {10008, O},
    {10010, S}, {10017, S}, {10021, S}, {10029, S}, {10079, S}, {10081, S}, {10082, S}, {12000, O},
    {12001, O}, {20000, O}, {20001, O}, {20002, O}, {20003, O}, {20004, O}, {20005, O}, {20105, S},
    {20106, S}, {20107, S}, {20108, S}, {20127, S}, {20261, O}, {20269, O}, {20866, S}, {20932, O},
    {20936, O}, {20949, D}, {21866, S}, {28591, S}, {28592, S}, {28593, S}, {28594, S}, {28595, S},
    {28596, S}, {28597, S}, {28598, S}, {28599, S}, {28603, S}, {28605, S}, {29001, S}, {38598, S},
    {50220, O}, {50221, O}, {50222, O}, {50225, O}, {50227, O}, {51932, O}, {51936, O}, {51949, O},
    {52936, O}, {54936, O}, {57002, O}, {57003, O}, {57004, O}, {57005, O}, {57006, O}, {57007, O},
    {57008, O}, {57009, O}, {57010, O}, {57011, O}, {65000, O}, {65001, O},
};

// Lead bytes 81-FE with trails 40-FE hold every pair of the double-byte pages, EUC-KR's included.
constexpr int kFirstLead = 0x81;
constexpr int kLastLead = 0xFE;
constexpr int kFirstTrail = 0x40;
constexpr int kLastTrail = 0xFE;

// Byte strings decoded on the pages that are not single-byte, in groups of hex strings separated by
// spaces: valid and broken forms of the multi-byte and stateful encodings, each read by every such page.
constexpr std::string_view kDecodeStrings[] = {
    // plain text, and a NUL inside it
    "414243 410042",
    // UTF-8: valid forms, truncations, surrogates, overlongs, bytes that never start a character
    "C3A9 E4B8AD F09F9880 EFBBBF41 C3 C341 E4B8 E4B841 F09F98 EDA080 EDB080 F4908080 C0AF E080AF 80BF "
    "F888808080 FEFF41",
    // double-byte: pairs, a lead at the end, leads before control bytes, bytes outside every range
    "8140 82A041 817F 8120 810A41 81 A1A1A1 81FF FF40 8041 A041 FDFE B1DE",
    // EUC: two bytes, halfwidth katakana after SS2, JIS X 0212 after SS3, broken forms
    "A4A2 8EB1 8FB0A1 8FA2AF A4 8E B0A1B0",
    // GB18030: four-byte forms, the cells that moved between editions, broken forms
    "81308130 8431A439 90308130 E3329A35 8431A530 A8BC FE51 8130 813081 8130FF30",
    // ISO-2022-JP: JIS X 0208, halfwidth katakana by escape and by shift, JIS X 0212, broken forms
    "1B244230211B284241 1B24423021 1B2849311B2842 0E310F 1B24403021 1B284A5C7E 1B242844302141 1B244230 1B24 "
    "1B2842",
    // ISO-2022-KR and ISO-2022-CN
    "1B2429430E30210F41 0E30210F 1B2429410E30210F",
    // HZ
    "7E7B30217E7D41 7E7E 7E0A41 7E7B3021 7E41",
    // UTF-7: a base64 run with and without its end, "+-", a pair, broken runs
    "2B4147452D 2B2D 2B5A66382D 2B3244336541412D 2B414745 2B41 2B21 417E5C",
    // ISCII: letters, an attribute code, the double virama
    "A4B3DA EF42A4 E8E8",
    // T.61 and ISO 6937: a non-spacing accent before its letter, and alone
    "C141 C1 C265",
};

// UTF-16 strings encoded on every page, written as the dump writes them (units in hex, joined by '.'),
// in groups separated by spaces.
constexpr std::string_view kEncodeStrings[] = {
    // letters of many scripts, and characters that few pages hold, so that best fit and the default
    // character show
    "0041 00E9 00FC 00FF 0141 0131 20AC 221E 2019 00A0 00A5 005C 007E 203E FF21 FF5E 301C 2225 4E2D 3042 "
    "30A2 FF71 AC00 0410 05D0 0627 0E01 0905 1E3F E7C7 FFFD 0000",
    // halfwidth katakana with a sound mark, a combining nukta, paired and lone surrogates
    "FF71.FF9E FF76.FF9E 0905.093C D83D.DE00 D83D DE00 D83D.0041 0041.D83D",
    // runs that switch a stateful encoder's state, and a combining accent
    "0041.00E9.4E2D.0042 4E2D.0041.4E2D 3042.FF71.0041 0E01.0E48 0065.0301",
};

std::string Hex2(unsigned value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

std::string Hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
    return text;
}

std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find(' ', start), text.size());
        if (end > start) words.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

std::vector<ZChar> UnitsOf(const std::string& dotted) {
    std::vector<ZChar> units;
    for (size_t i = 0; i < dotted.size(); i += 5) {
        units.push_back(static_cast<ZChar>(std::stoi(dotted.substr(i, 4), nullptr, 16)));
    }
    return units;
}

std::vector<uint8_t> BytesOf(std::string_view hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

// The units of a decoded cell, or none when the cell is not a plain conversion.
struct Decoded {
    std::string cell;
    std::vector<ZChar> units;
};

std::string UnitsCell(const std::vector<ZChar>& units) {
    if (units.empty()) return "_";
    std::string cell;
    for (ZChar unit : units) {
        if (!cell.empty()) cell += '+';
        cell += Hex4(static_cast<unsigned>(unit));
    }
    return cell;
}

// Decodes once into a buffer big enough for anything a short probe gives: rows are many and short.
Decoded DecodeShort(int32_t codePage, const uint8_t* bytes, int32_t count) {
    ZChar buffer[16];
    const int32_t produced = MultiByteToWide(codePage, bytes, count, buffer, 16);
    Decoded decoded;
    decoded.units.assign(buffer, buffer + (produced > 0 ? produced : 0));
    decoded.cell = UnitsCell(decoded.units);
    return decoded;
}

// Measures, then converts into exactly the measured room.
Decoded DecodeMeasured(int32_t codePage, const std::vector<uint8_t>& bytes) {
    const int32_t count = static_cast<int32_t>(bytes.size());
    const int32_t measured = MultiByteToWide(codePage, bytes.data(), count, nullptr, 0);
    Decoded decoded;
    if (measured <= 0) {
        decoded.cell = "_";
        return decoded;
    }
    decoded.units.resize(static_cast<size_t>(measured));
    const int32_t produced = MultiByteToWide(codePage, bytes.data(), count, decoded.units.data(), measured);
    if (produced != measured) {
        decoded.units.clear();
        decoded.cell = "?" + std::to_string(measured) + "/" + std::to_string(produced);
        return decoded;
    }
    decoded.cell = UnitsCell(decoded.units);
    return decoded;
}

std::string BytesCell(const uint8_t* bytes, int32_t count, bool loss) {
    if (count <= 0) return "_";
    std::string cell;
    for (int32_t i = 0; i < count; ++i)
        cell += Hex2(bytes[i]);
    if (loss) cell += '!';
    return cell;
}

std::string EncodeShort(int32_t codePage, const ZChar* units, int32_t count, bool askLoss) {
    uint8_t buffer[32];
    int32_t loss = 0;
    const int32_t produced = WideToMultiByte(codePage, units, count, buffer, 32, askLoss ? &loss : nullptr);
    return BytesCell(buffer, produced, loss != 0);
}

std::string EncodeMeasured(int32_t codePage, const std::vector<ZChar>& units, bool askLoss) {
    const int32_t count = static_cast<int32_t>(units.size());
    int32_t loss = 0;
    const int32_t measured =
        WideToMultiByte(codePage, units.data(), count, nullptr, 0, askLoss ? &loss : nullptr);
    if (measured <= 0) return "_";
    std::vector<uint8_t> bytes(static_cast<size_t>(measured));
    loss = 0;
    const int32_t produced =
        WideToMultiByte(codePage, units.data(), count, bytes.data(), measured, askLoss ? &loss : nullptr);
    if (produced != measured) return "?" + std::to_string(measured) + "/" + std::to_string(produced);
    return BytesCell(bytes.data(), produced, loss != 0);
}

// The pages that refuse the loss question of the system's wide-to-multibyte call (the conversion layer
// keeps the same list); 57002-57011 too.
constexpr int32_t kNoLossQuestion[] = {50220, 50221, 50222, 50225, 50227, 50229, 52936, 54936, 65000, 65001};

bool AsksLoss(int32_t codePage) {
    if (codePage >= 57002 && codePage <= 57011) return false;
    return std::find(std::begin(kNoLossQuestion), std::end(kNoLossQuestion), codePage) ==
           std::end(kNoLossQuestion);
}

// A row of cells with runs of equal cells and of counting single units folded.
std::string RowTokens(const std::vector<Decoded>& cells) {
    std::string line;
    size_t i = 0;
    while (i < cells.size()) {
        if (!line.empty()) line += ' ';
        size_t j = i + 1;
        while (j < cells.size() && cells[j].cell == cells[i].cell)
            ++j;
        if (j - i >= 2) {
            line += cells[i].cell + "*" + std::to_string(j - i);
            i = j;
            continue;
        }
        if (cells[i].units.size() == 1) {
            const unsigned first = static_cast<unsigned>(cells[i].units[0]);
            j = i + 1;
            while (j < cells.size() && cells[j].units.size() == 1 &&
                   static_cast<unsigned>(cells[j].units[0]) == first + (j - i)) {
                ++j;
            }
            if (j - i >= 2) {
                line += Hex4(first) + ":" + Hex4(first + static_cast<unsigned>(j - i - 1));
                i = j;
                continue;
            }
        }
        line += cells[i].cell;
        ++i;
    }
    return line;
}

// The byte sequences of an encoded cell as one number, for runs that count up; -1 for no bytes or a
// sequence too long to count in.
int64_t CellNumber(const std::string& cell) {
    if (cell.empty() || cell == "_" || cell[0] == '?') return -1;
    const size_t digits = cell.back() == '!' ? cell.size() - 1 : cell.size();
    if (digits > 8) return -1;
    return std::stoll(cell.substr(0, digits), nullptr, 16);
}

std::string CellWithNumber(const std::string& cell, int64_t number) {
    const bool loss = cell.back() == '!';
    const size_t digits = loss ? cell.size() - 1 : cell.size();
    char text[20];
    std::snprintf(text, sizeof text, "%0*llX", static_cast<int>(digits),
                  static_cast<unsigned long long>(number));
    std::string result = text;
    if (result.size() != digits) return {};
    return loss ? result + '!' : result;
}

class Dumper {
  public:
    explicit Dumper(const Page& page)
        : page_(page), askLoss_(AsksLoss(page.number)), prefix_(std::to_string(page.number) + ' ') {}

    // The page's lines, or its refusal. A page that converts "A" neither way is taken as refused
    // without further probes: asking a page the system lacks costs it a search for the table each time.
    std::string Lines() {
        const uint8_t letter = 'A';
        const ZChar unit = 'A';
        if (DecodeShort(page_.number, &letter, 1).cell == "_" &&
            EncodeShort(page_.number, &unit, 1, askLoss_) == "_") {
            return prefix_ + "refused\n";
        }
        DumpBytes();
        if (page_.shape == Shape::DoubleByte) DumpPairs();
        if (page_.shape == Shape::SingleByte) {
            DumpWholeString();
        } else {
            for (std::string_view group : kDecodeStrings) {
                for (const std::string& hex : Words(group)) {
                    Line("decode " + hex + " = " + DecodeMeasured(page_.number, BytesOf(hex)).cell);
                }
            }
        }
        for (std::string_view group : kEncodeStrings) {
            for (const std::string& input : Words(group)) {
                const std::vector<ZChar> units = UnitsOf(input);
                // The encode map covers single characters of the pages that have one.
                const bool inMap = units.size() == 1 && (units[0] < 0xD800 || units[0] > 0xDFFF);
                if (inMap && page_.shape != Shape::Other) continue;
                Line("encode " + input + " = " + EncodeMeasured(page_.number, units, askLoss_));
            }
        }
        if (page_.shape != Shape::Other) DumpEncodeMap();
        return lines_;
    }

  private:
    void Line(const std::string& text) { lines_ += prefix_ + text + '\n'; }
    // The lowest byte sequence seen that decodes to `decoded` alone.
    void Remember(const Decoded& decoded, std::string bytes) {
        if (decoded.units.size() != 1) return;
        roundTrip_.emplace(static_cast<unsigned>(decoded.units[0]), std::move(bytes));
    }

    void DumpBytes() {
        std::vector<Decoded> cells;
        for (unsigned byte = 0; byte <= 0xFF; ++byte) {
            const uint8_t source = static_cast<uint8_t>(byte);
            cells.push_back(DecodeShort(page_.number, &source, 1));
            Remember(cells.back(), Hex2(byte));
        }
        Line("bytes " + RowTokens(cells));
        byteCells_ = cells;
    }

    void DumpPairs() {
        for (int lead = kFirstLead; lead <= kLastLead; ++lead) {
            std::vector<Decoded> cells;
            for (int trail = kFirstTrail; trail <= kLastTrail; ++trail) {
                const uint8_t source[2] = {static_cast<uint8_t>(lead), static_cast<uint8_t>(trail)};
                cells.push_back(DecodeShort(page_.number, source, 2));
                Remember(cells.back(), Hex2(lead) + Hex2(trail));
            }
            Line("lead " + Hex2(lead) + " " + RowTokens(cells));
        }
    }

    void DumpWholeString() {
        std::vector<uint8_t> all;
        for (unsigned byte = 0; byte <= 0xFF; ++byte)
            all.push_back(static_cast<uint8_t>(byte));
        const Decoded whole = DecodeMeasured(page_.number, all);
        std::vector<ZChar> joined;
        for (const Decoded& cell : byteCells_)
            joined.insert(joined.end(), cell.units.begin(), cell.units.end());
        if (whole.units == joined && whole.cell[0] != '?') {
            Line("string 00-FF = same");
            return;
        }
        if (whole.units.empty()) {
            Line("string 00-FF = " + whole.cell);
            return;
        }
        std::vector<Decoded> cells;
        for (ZChar unit : whole.units)
            cells.push_back(Decoded{Hex4(static_cast<unsigned>(unit)), {unit}});
        Line("string 00-FF = " + RowTokens(cells));
    }

    void DumpEncodeMap() {
        for (unsigned high = 0; high <= 0xFF; ++high) {
            if (high >= 0xD8 && high <= 0xDF) continue;
            std::vector<std::pair<unsigned, std::string>> listed;
            for (unsigned low = 0; low <= 0xFF; ++low) {
                const unsigned character = high << 8 | low;
                const ZChar unit = static_cast<ZChar>(character);
                const std::string cell = EncodeShort(page_.number, &unit, 1, askLoss_);
                const auto trip = roundTrip_.find(character);
                if (cell == "3F!" || (trip != roundTrip_.end() && cell == trip->second)) continue;
                listed.emplace_back(character, cell);
            }
            if (!listed.empty()) Line("map " + Hex2(high) + " " + MapTokens(listed));
        }
    }

    static std::string MapTokens(const std::vector<std::pair<unsigned, std::string>>& listed) {
        std::string line;
        size_t i = 0;
        while (i < listed.size()) {
            if (!line.empty()) line += ' ';
            const auto& [first, cell] = listed[i];
            size_t j = i + 1;
            while (j < listed.size() && listed[j].first == first + (j - i) && listed[j].second == cell)
                ++j;
            if (j - i >= 2) {
                line += Hex4(first) + ":" + Hex4(listed[j - 1].first) + "=" + cell;
                i = j;
                continue;
            }
            const int64_t number = CellNumber(cell);
            j = i + 1;
            while (number >= 0 && j < listed.size() && listed[j].first == first + (j - i) &&
                   listed[j].second == CellWithNumber(cell, number + static_cast<int64_t>(j - i))) {
                ++j;
            }
            if (j - i >= 2) {
                line += Hex4(first) + ":" + Hex4(listed[j - 1].first) + ">" + cell;
                i = j;
                continue;
            }
            line += Hex4(first) + ">" + cell;
            ++i;
        }
        return line;
    }

    const Page& page_;
    const bool askLoss_;
    const std::string prefix_;
    std::string lines_;
    std::vector<Decoded> byteCells_;
    std::map<unsigned, std::string> roundTrip_;
};

}  // namespace

std::string DumpCodePages() {
    std::string dump =
        "# Code-page conversions through CodePage.h, one probe a line; the format is described in\n"
        "# tests/codepages/CodePageDump.h.\n";
    for (const Page& page : kPages)
        dump += Dumper(page).Lines();
    return dump;
}

}  // namespace zeb
