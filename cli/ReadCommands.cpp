// The subcommands that only read the document: tree and get (check has a file of its own).
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/ElementPath.h"
#include "cli/HostDocument.h"
#include "cli/Json.h"
#include "cli/Output.h"
#include "cli/Progress.h"
#include "cli/Utf8Text.h"

namespace zebcli {

namespace {

// Prints what a loaded document holds, as text or as JSON. Both commands check their arguments
// before loading, so a usage error costs no load, and both move the one cursor inside the IZEBXml
// object: what is wanted from an element has to be read before the cursor moves on. RunTree keeps
// a stack of levels in step with that cursor and writes one entry per element; RunGet lets
// ForEachLevel pick the elements of the path and hands their values to a ValueSink, which takes
// care of the output form.
constexpr size_t kPreviewLength = 40;
// tree shows this many levels unless --depth says otherwise, and indents at most this many.
constexpr size_t kDefaultDepth = 8;
constexpr size_t kWidestIndent = 40;

// Attribute names of the current element, in document order.
std::vector<ZString> AttributeNames(IZEBXml* xml) {
    std::vector<ZString> names;
    for (uint32_t i = 0;; ++i) {
        ZString name = xml->GetAttributeNameAt(i);
        if (name.empty()) return names;
        names.push_back(std::move(name));
    }
}

// Tells an absent attribute from one that is present with an empty value, which the text alone may
// not show.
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
        // A space is dropped at the start and after another one, and the loop below takes off the
        // one left at the end: "  a \n b " becomes "a b".
        if (space && (squeezed.empty() || squeezed.back() == ' ')) continue;
        squeezed.push_back(space ? ZChar(' ') : c);
    }
    while (!squeezed.empty() && squeezed.back() == ' ')
        squeezed.pop_back();
    if (squeezed.size() > kPreviewLength) {
        // Counted in UTF-16 units. If unit 40 is the first half of a surrogate pair, 39 units are
        // kept, since half a pair has no UTF-8 form.
        size_t cut = kPreviewLength;
        if (squeezed[cut - 1] >= 0xD800 && squeezed[cut - 1] <= 0xDBFF) --cut;  // keep pairs whole
        return ToUtf8(squeezed.substr(0, cut)) + "...";
    }
    return ToUtf8(squeezed);
}

// The element's markup comes with the white space after it, up to the next tag.
ZStringView StripTrailingSpace(ZStringView text) {
    while (!text.empty() &&
           (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The values get prints: one a line, each followed by a NUL (-0), or one JSON array of strings (--json).
class ValueSink {
  public:
    enum Form { Lines, Nul, Json };
    explicit ValueSink(Form form) : form_(form) {}
    void Add(ZStringView value) {
        if (form_ == Json) {
            // The first value opens the array and each later one brings its own comma, so values
            // can be written as they are found without knowing which is the last.
            std::string item = count_ == 0 ? "[" : ",";
            AppendJsonString(item, value);
            PrintText(item);
        } else {
            std::string item = ToUtf8(value);
            item.push_back(form_ == Nul ? '\0' : '\n');
            PrintText(item);
        }
        ++count_;
        Progress::Line().Add();
    }
    // Closes the array; an empty one when there were no values.
    void End() {
        if (form_ == Json) PrintText(count_ == 0 ? "[]\n" : "]\n");
    }

  private:
    Form form_;
    size_t count_ = 0;
};

}  // namespace

int RunTree(const Arguments& arguments) {
    const auto& words = arguments.positionals();
    if (words.size() != 1) return UsageError("tree", words.empty() ? "no file given" : "too many arguments");
    size_t maxDepth = kDefaultDepth;
    const auto depth = arguments.Value("--depth");
    if (depth && *depth == "all") {
        maxDepth = SIZE_MAX;
    } else if (depth) {
        char* end = nullptr;
        const unsigned long long value = std::strtoull(depth->c_str(), &end, 10);
        // strtoull would accept leading spaces and a sign, turning "-1" into a huge number, so the
        // first character must be a digit. The test of *end refuses "3x", and value < 1 refuses
        // "0".
        if (depth->empty() || (*depth)[0] < '0' || (*depth)[0] > '9' || *end != 0 || value < 1)
            return UsageError("tree", "--depth needs a number from 1, or all");
        maxDepth = value > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(value);
    }
    HostDocument document(arguments.Has("--time"));
    if (!document.created() || !document.LoadWellFormed(words[0])) return kExitNo;
    IZEBXml* xml = document.get();

    // Depth first without recursion: each level keeps how many of its elements are still to come, and
    // the cursor's own levels (StepInto, StepOut) hold the positions.
    struct Level {
        uint32_t remaining;
    };
    ProgressStep step("tree", "elements");
    const bool json = arguments.Has("--json");
    bool first = true, cutByDefault = false;
    if (json) PrintText("[");
    xml->RewindAll();
    std::vector<Level> levels{{xml->CountNamed(nullptr)}};
    xml->RewindLevel();
    while (!levels.empty()) {
        if (levels.back().remaining == 0) {
            levels.pop_back();
            // The top level was not entered with StepInto, so leaving it needs no StepOut.
            // Elsewhere StepOut brings the cursor back to the parent, and the next GetNextValue
            // goes on with the parent's siblings.
            if (!levels.empty()) xml->StepOut();
            continue;
        }
        --levels.back().remaining;
        Progress::Line().Add();
        const ZString text = xml->GetNextValue(nullptr);  // moves to the next element of the level
        const uint32_t children = xml->CountChildren();
        if (json) {
            std::string object = first ? "\n{\"name\":" : ",\n{\"name\":";
            AppendJsonString(object, xml->GetCurrentName());
            object += ",\"depth\":" + std::to_string(levels.size()) + ",\"attributes\":{";
            bool firstAttribute = true;
            for (const ZString& name : AttributeNames(xml)) {
                if (!firstAttribute) object.push_back(',');
                firstAttribute = false;
                AppendJsonString(object, name);
                object.push_back(':');
                AppendJsonString(object, xml->GetAttributeText(name.c_str()));
            }
            object += "},\"text\":";
            AppendJsonString(object, text);
            object += ",\"children\":" + std::to_string(children) + "}";
            PrintText(object);
        } else {
            // The indentation stops growing at kWidestIndent levels; deeper lines show their depth.
            const size_t level = levels.size();
            // Level 3 gets 4 spaces; level 41 gets 78, the same as level 40, and then the mark
            // "[41] ".
            std::string line(2 * (std::min(level, kWidestIndent) - 1), ' ');
            if (level > kWidestIndent) line += "[" + std::to_string(level) + "] ";
            line += ToUtf8(xml->GetCurrentName());
            for (const ZString& name : AttributeNames(xml)) {
                const std::string value = ToUtf8(xml->GetAttributeText(name.c_str()));
                line += " " + ToUtf8(name) + "=\"" + value + "\"";
            }
            if (!text.empty()) line += "  \"" + Preview(text) + "\"";
            if (children > 0 && levels.size() >= maxDepth) {
                line += "  (" + std::to_string(children) + (children == 1 ? " child)" : " children)");
                // Set only when the cut came from the default, since a caller who passed --depth
                // chose the limit. JSON output leaves it false; there the children count shows
                // what was not entered.
                cutByDefault = cutByDefault || !depth;
            }
            PrintLine(line);
        }
        first = false;
        // StepInto stands last so that the cursor goes down only when the children are wanted. A
        // level is pushed exactly when it succeeds, which keeps the stack and the cursor at the
        // same depth for StepOut.
        if (children > 0 && levels.size() < maxDepth && xml->StepInto()) {
            levels.push_back({xml->CountNamed(nullptr)});
            xml->RewindLevel();
        }
    }
    if (json) PrintText("\n]\n");
    if (cutByDefault)
        PrintMessage("elements below depth " + std::to_string(kDefaultDepth) +
                     " are not shown; --depth N or --depth all shows them");
    return kExitOk;
}

int RunGet(const Arguments& arguments) {
    const auto& words = arguments.positionals();
    if (words.size() != 2)
        return UsageError("get", words.size() < 2 ? "FILE and PATH are needed" : "too many arguments");
    std::string pathError;
    auto path = ParseElementPath(words[1], pathError);
    if (!path) return UsageError("get", pathError);
    if (const auto attribute = arguments.Value("--attr")) {
        if (!path->attribute.empty()) return UsageError("get", "the path names an attribute already");
        path->attribute = ToUtf16(*attribute);
        if (path->attribute.empty()) return UsageError("get", "--attr needs a name");
    }
    const bool markup = arguments.Has("--markup");
    if (markup && !path->attribute.empty())
        return UsageError("get", "--markup is for elements, not attributes");
    if (arguments.Has("--json") && arguments.Has("-0"))
        return UsageError("get", "--json and -0 do not go together");
    ValueSink sink(arguments.Has("--json") ? ValueSink::Json
                   : arguments.Has("-0")   ? ValueSink::Nul
                                           : ValueSink::Lines);
    HostDocument document(arguments.Has("--time"));
    if (!document.created() || !document.LoadWellFormed(words[0])) return kExitNo;
    IZEBXml* xml = document.get();

    ProgressStep step("get", "values");
    // The callback prints the chosen elements of a level and returns how many values it gave;
    // inside it, `step` is the path step, not the progress step above.
    const uint32_t found =
        ForEachLevel(xml, *path, [&](const PathStep& step, const std::vector<uint32_t>& chosen) -> uint32_t {
            uint32_t count = 0;
            LevelWalk walk(xml, step.name);
            for (const uint32_t ordinal : chosen) {
                if (!path->attribute.empty() || markup) {
                    if (!walk.On(ordinal)) break;
                    if (markup) {
                        sink.Add(StripTrailingSpace(xml->GetElementMarkup()));
                    } else if (HasAttribute(xml, path->attribute)) {
                        sink.Add(xml->GetAttributeText(path->attribute.c_str()));
                    } else {
                        // An element without the attribute prints nothing and is not counted, so a
                        // path that finds elements but no such attribute ends as finding nothing.
                        continue;
                    }
                } else {
                    // Slot 19 both goes on to the next element and reads its text.
                    if (!walk.Before(ordinal)) break;
                    sink.Add(xml->GetNextValue(step.name.c_str()));
                    // GetNextValue moved the cursor without the walk's help; the walk has to be
                    // told, or it would look for the next ordinal from an outdated position.
                    walk.Moved();
                }
                ++count;
            }
            return count;
        });
    // Closed before the count is looked at, so --json prints a valid empty array, [], even when
    // the exit code is 1.
    sink.End();
    if (found == 0) {
        PrintMessage(words[1] + ": finds nothing in " + ShownName(words[0]));
        return kExitNo;
    }
    return kExitOk;
}

}  // namespace zebcli
