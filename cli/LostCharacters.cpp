// Finding the characters a save replaced, through scratch documents and the slots only.
#include "cli/LostCharacters.h"

#include <filesystem>
#include <random>
#include <set>
#include <vector>

#include "cli/TextPosition.h"
#include "cli/Utf8Text.h"
#include "cli/XmlName.h"

namespace zebcli {

namespace fs = std::filesystem;

namespace {

// Names the characters a save replaced by trying them out. The save's result text is searched for
// the loss note and the encoding's name; DescribeLoss then collects the distinct characters beyond
// ASCII, and NotHeld writes each into its own element of a scratch file in that encoding, loads
// the file back and keeps those that changed. A second pass over the text finds where the lost
// ones stand. Inside NotHeld the ascending order of the set is what matches an element read back
// to its candidate, so both loops must walk the same set.
constexpr size_t kShownPlaces = 8;
// Matched as a plain substring, so it has to repeat the library's wording to the letter.
constexpr std::string_view kLossNote = "(chars lost in conversion!)";

ZString SlotPath(const fs::path& path) {
    const std::u16string units = path.u16string();
    return ZString(units.begin(), units.end());
}

// The characters beyond ASCII, each once; a lone surrogate stands for itself.
std::set<char32_t> DistinctBeyondAscii(ZStringView text) {
    std::set<char32_t> found;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] >= 0x80) found.insert(CodePointAt(text, i));
    return found;
}

void AppendUnits(ZString& out, char32_t c) {
    // U+1F600 minus 0x10000 is 0xF600: its upper ten bits, 0x3D, give 0xD83D and its lower ten,
    // 0x200, give 0xDE00.
    if (c >= 0x10000) {
        out.push_back(static_cast<ZChar>(0xD800 + ((c - 0x10000) >> 10)));
        out.push_back(static_cast<ZChar>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
        out.push_back(static_cast<ZChar>(c));
    }
}

// Of `candidates`, those that do not survive a save in `encoding` and a load back. Empty when the scratch
// documents cannot be made or saved.
std::set<char32_t> NotHeld(const std::set<char32_t>& candidates, const std::string& encoding) {
    std::set<char32_t> lost;
    IZEBXml* writer = nullptr;
    IZEBXml* reader = nullptr;
    if (CreateZEBXml(&writer) != S_OK) return lost;
    if (CreateZEBXml(&reader) != S_OK) {
        writer->Release();
        return lost;
    }
    ZString text = ToUtf16("<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n<p>");
    for (const char32_t c : candidates) {
        text += ZEB_T("<c>");
        AppendUnits(text, c);
        text += ZEB_T("</c>\n");
    }
    text += ZEB_T("</p>\n");
    std::random_device seed;
    std::error_code error;
    const fs::path file = fs::temp_directory_path(error) / ("zebxml-loss-" + std::to_string(seed()) + ".xml");
    // What a character was replaced with may leave the scratch document not well formed: it is read all
    // the same.
    if (!error && writer->SetXmlText(text.c_str()) && writer->SaveToFile(SlotPath(file).c_str()) &&
        (reader->LoadFromFile(SlotPath(file).c_str()), reader->LocateFirst(ZEB_T("p"))) &&
        reader->StepInto()) {
        reader->RewindLevel();
        for (const char32_t c : candidates) {
            ZString expected;
            AppendUnits(expected, c);
            if (expected != reader->GetNextValue(ZEB_T("c"))) lost.insert(c);
        }
    }
    // Reached whether or not the round trip worked; the error_code overload reports a failure
    // without throwing.
    fs::remove(file, error);
    reader->Release();
    writer->Release();
    return lost;
}

}  // namespace

bool SaveLostCharacters(const std::string& resultText) {
    return resultText.find(kLossNote) != std::string::npos;
}

std::string SavedEncoding(const std::string& resultText) {
    // The last " length " belongs to the written side, and the word before it is the encoding:
    // "UTF-16 length 60 to ISO-8859-1 length 60" gives "ISO-8859-1". When no name stands there,
    // that word is "to", which counts as no name.
    const size_t length = resultText.rfind(" length ");
    if (length == std::string::npos) return "";
    const size_t start = resultText.rfind(' ', length - 1);
    const std::string name = resultText.substr(start == std::string::npos ? 0 : start + 1,
                                               length - (start == std::string::npos ? 0 : start + 1));
    return name == "to" || name.empty() ? "" : name;
}

std::string DescribeLoss(ZStringView text, const std::string& encoding) {
    const std::string shownEncoding = encoding.empty() ? "its encoding" : encoding;
    const std::set<char32_t> lost =
        encoding.empty() ? std::set<char32_t>() : NotHeld(DistinctBeyondAscii(text), encoding);
    // An unnamed encoding and a failed scratch round trip both end here, with a general sentence
    // instead of places.
    if (lost.empty()) return "characters " + shownEncoding + " cannot hold";
    std::string places;
    size_t count = 0;
    LineColumnCounter counter(text);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] < 0x80) continue;
        const size_t at = i;
        const char32_t c = CodePointAt(text, i);
        // Occurrences are counted, not distinct characters, and the count goes on after the eighth
        // although no more places are added. With 11 occurrences the text lists 8 and ends in ",
        // and 3 more".
        if (lost.count(c) == 0 || ++count > kShownPlaces) continue;
        const LineColumn position = counter.At(at);
        if (!places.empty()) places += ", ";
        places += ShownCharacter(c) + " at " + std::to_string(position.line) + ":" +
                  std::to_string(position.column);
    }
    if (count > kShownPlaces) places += ", and " + std::to_string(count - kShownPlaces) + " more";
    return std::to_string(count) + (count == 1 ? " character " : " characters ") + shownEncoding +
           " cannot hold: " + places;
}

}  // namespace zebcli
