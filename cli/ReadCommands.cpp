// The subcommands that only read the document: tree and get (check has a file of its own).
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/ElementPath.h"
#include "cli/HostDocument.h"
#include "cli/Output.h"
#include "cli/Utf8Text.h"

namespace zebcli {

namespace {

constexpr size_t kPreviewLength = 40;

// Attribute names of the current element, in document order.
std::vector<ZString> AttributeNames(IZEBXml* xml) {
    std::vector<ZString> names;
    for (uint32_t i = 0;; ++i) {
        ZString name = xml->GetAttributeNameAt(i);
        if (name.empty()) return names;
        names.push_back(std::move(name));
    }
}

bool HasAttribute(IZEBXml* xml, const ZString& attribute) {
    for (const ZString& name : AttributeNames(xml))
        if (name == attribute) return true;
    return false;
}

// White space runs become one space; long texts are cut with "...".
std::string Preview(const ZString& text) {
    ZString squeezed;
    for (const ZChar c : text) {
        const bool space = c == ' ' || c == '\t' || c == '\r' || c == '\n';
        if (space && (squeezed.empty() || squeezed.back() == ' ')) continue;
        squeezed.push_back(space ? ZChar(' ') : c);
    }
    while (!squeezed.empty() && squeezed.back() == ' ')
        squeezed.pop_back();
    if (squeezed.size() > kPreviewLength) {
        size_t cut = kPreviewLength;
        if (squeezed[cut - 1] >= 0xD800 && squeezed[cut - 1] <= 0xDBFF) --cut;  // keep pairs whole
        return ToUtf8(squeezed.substr(0, cut)) + "...";
    }
    return ToUtf8(squeezed);
}

// The element's markup comes with the white space after it, up to the next tag.
std::string StripTrailingSpace(std::string text) {
    while (!text.empty() &&
           (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    return text;
}

}  // namespace

int RunTree(const Arguments& arguments) {
    const auto& words = arguments.positionals();
    if (words.size() != 1) return UsageError("tree", words.empty() ? "no file given" : "too many arguments");
    size_t maxDepth = SIZE_MAX;
    if (const auto depth = arguments.Value("--depth")) {
        char* end = nullptr;
        const long value = std::strtol(depth->c_str(), &end, 10);
        if (depth->empty() || *end != 0 || value < 1)
            return UsageError("tree", "--depth needs a number from 1");
        maxDepth = static_cast<size_t>(value);
    }
    HostDocument document(arguments.Has("--time"));
    if (!document.created() || !document.LoadWellFormed(words[0])) return kExitNo;
    IZEBXml* xml = document.get();

    // Depth first without recursion: each level keeps how many of its elements are still to come, and
    // the cursor's own levels (StepInto, StepOut) hold the positions.
    struct Level {
        uint32_t remaining;
    };
    xml->RewindAll();
    std::vector<Level> levels{{xml->CountNamed(nullptr)}};
    xml->RewindLevel();
    while (!levels.empty()) {
        if (levels.back().remaining == 0) {
            levels.pop_back();
            if (!levels.empty()) xml->StepOut();
            continue;
        }
        --levels.back().remaining;
        const ZString text = xml->GetNextValue(nullptr);  // moves to the next element of the level
        std::string line(2 * (levels.size() - 1), ' ');
        line += ToUtf8(xml->GetCurrentName());
        for (const ZString& name : AttributeNames(xml)) {
            const std::string value = ToUtf8(xml->GetAttributeText(name.c_str()));
            line += " " + ToUtf8(name) + "=\"" + value + "\"";
        }
        if (!text.empty()) line += "  \"" + Preview(text) + "\"";
        const uint32_t children = xml->CountChildren();
        if (children > 0 && levels.size() >= maxDepth) {
            line += "  (" + std::to_string(children) + (children == 1 ? " child)" : " children)");
        }
        PrintLine(line);
        if (children > 0 && levels.size() < maxDepth && xml->StepInto()) {
            levels.push_back({xml->CountNamed(nullptr)});
            xml->RewindLevel();
        }
    }
    return kExitOk;
}

int RunGet(const Arguments& arguments) {
    const auto& words = arguments.positionals();
    if (words.size() != 2)
        return UsageError("get", words.size() < 2 ? "FILE and PATH are needed" : "too many arguments");
    auto path = ParseElementPath(words[1]);
    if (!path) return UsageError("get", "not an element path: " + words[1]);
    if (const auto attribute = arguments.Value("--attr")) {
        if (!path->attribute.empty()) return UsageError("get", "the path names an attribute already");
        path->attribute = ToUtf16(*attribute);
        if (path->attribute.empty()) return UsageError("get", "--attr needs a name");
    }
    const bool markup = arguments.Has("--markup");
    if (markup && !path->attribute.empty())
        return UsageError("get", "--markup is for elements, not attributes");
    HostDocument document(arguments.Has("--time"));
    if (!document.created() || !document.LoadWellFormed(words[0])) return kExitNo;
    IZEBXml* xml = document.get();

    const uint32_t found = ForEachLevel(xml, *path, [&](const ZString& step) -> uint32_t {
        uint32_t count = 0;
        if (!path->attribute.empty() || markup) {
            for (bool at = xml->LocateFirst(step.c_str()); at; at = xml->LocateNext(step.c_str())) {
                if (markup) {
                    PrintLine(StripTrailingSpace(ToUtf8(xml->GetElementMarkup())));
                } else if (HasAttribute(xml, path->attribute)) {
                    PrintLine(ToUtf8(xml->GetAttributeText(path->attribute.c_str())));
                } else {
                    continue;
                }
                ++count;
            }
            return count;
        }
        // Slot 19 both moves to the next element and reads its text; counting first tells the end.
        count = xml->CountNamed(step.c_str());
        xml->RewindLevel();
        for (uint32_t i = 0; i < count; ++i)
            PrintLine(ToUtf8(xml->GetNextValue(step.c_str())));
        return count;
    });
    if (found == 0) {
        PrintMessage(words[1] + ": finds nothing in " + ShownName(words[0]));
        return kExitNo;
    }
    return kExitOk;
}

}  // namespace zebcli
