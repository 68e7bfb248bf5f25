// The subcommands that edit and save: set, set-attr, add and delete. Nothing is saved unless every
// edit held and the document still has one root element.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/ElementPath.h"
#include "cli/HostDocument.h"
#include "cli/Output.h"
#include "cli/Progress.h"
#include "cli/TextPosition.h"
#include "cli/Utf8Text.h"
#include "cli/XmlName.h"

namespace zebcli {

namespace {

// Passed by reference through the edit callbacks, which fill in held and failure; RunEdit sets
// found from the walk's result. One failed edit clears held for the whole command, and a later
// failure replaces the text of an earlier one.
struct EditOutcome {
    uint32_t found = 0;
    bool held = true;
    std::string failure;  // why an edit did not hold
};

// Loads FILE, runs `edit` at each level the path leads to, and saves to FILE or -o OUT (standard output
// for "-", and for a FILE read from a stream when there is no -o).
int RunEdit(const Arguments& arguments, const std::string& command, size_t positionals, const char* usage,
            const std::string& verb, const std::function<bool(const ElementPath&)>& checkPath,
            const std::function<uint32_t(IZEBXml*, const PathStep& step, const std::vector<uint32_t>& chosen,
                                         EditOutcome&)>& edit) {
    const auto& words = arguments.positionals();
    if (words.size() != positionals)
        return UsageError(command, words.size() < positionals ? std::string(usage) + " are needed"
                                                              : std::string("too many arguments"));
    std::string pathError;
    const auto path = ParseElementPath(words[1], pathError);
    if (!path) return UsageError(command, pathError);
    if (!checkPath(*path)) return UsageError(command, "not an element path here: " + words[1]);
    const auto output = arguments.Value("-o");
    if (output && output->empty()) return UsageError(command, "-o needs a file name");

    HostDocument document(arguments.Has("--time"));
    document.AllowLoss(arguments.Has("--allow-loss"));
    if (!document.created() || !document.LoadWellFormed(words[0])) return kExitNo;
    // A document read from a stream has no file to be saved in: it goes to standard output.
    const std::string target = output.value_or(document.fromStream() ? "-" : words[0]);
    IZEBXml* xml = document.get();
    EditOutcome outcome;
    Stopwatch watch;
    {
        ProgressStep progress(command, "elements");
        outcome.found =
            ForEachLevel(xml, *path, [&](const PathStep& step, const std::vector<uint32_t>& chosen) {
                const uint32_t edited = edit(xml, step, chosen, outcome);
                Progress::Line().Add(edited);
                return edited;
            });
    }
    document.EditDone(command, watch.Seconds());
    if (outcome.found == 0) {
        PrintMessage(words[1] + ": finds nothing in " + words[0] + "; nothing saved");
        return kExitNo;
    }
    if (!outcome.held) {
        PrintMessage(outcome.failure + "; nothing saved");
        return kExitNo;
    }
    if (!xml->HasSingleRoot()) {
        PrintMessage("the edit leaves no single root element; nothing saved");
        return kExitNo;
    }
    if (!document.Save(target)) return kExitNo;
    if (target == "-") return kExitOk;  // standard output holds the document
    PrintLine(verb + " " + std::to_string(outcome.found) + (outcome.found == 1 ? " element" : " elements") +
              "; saved " + target);
    return kExitOk;
}

// The path check for set-attr, add and delete, which work on whole elements; set also takes a path
// that ends in an attribute.
bool ElementsOnly(const ElementPath& path) {
    return path.attribute.empty();
}

uint32_t SetAttributeOfEach(IZEBXml* xml, const PathStep& step, const std::vector<uint32_t>& chosen,
                            const ZString& name, const ZString& value, EditOutcome& outcome) {
    uint32_t count = 0;
    LevelWalk walk(xml, step.name);
    for (const uint32_t ordinal : chosen) {
        if (!walk.On(ordinal)) break;
        ++count;
        if (!xml->SetAttributeText(name.c_str(), value.c_str())) {
            outcome.held = false;
            outcome.failure = "cannot set attribute " + ToUtf8(name) + ": " + ToUtf8(xml->GetResultText());
        }
    }
    return count;
}

}  // namespace

int RunSet(const Arguments& arguments) {
    const auto& words = arguments.positionals();
    const ZString value = words.size() > 2 ? ToUtf16(words[2]) : ZString();
    // The element steps only find elements; an attribute at the end may be added, so its name is checked.
    std::string pathError;
    const auto parsed = words.size() > 1 ? ParseElementPath(words[1], pathError) : std::nullopt;
    if (words.size() == 3 && parsed && !parsed->attribute.empty())
        if (const auto reason = BadNameReason(parsed->attribute)) return UsageError("set", *reason);
    return RunEdit(
        arguments, "set", 3, "FILE, PATH and VALUE", "set", [](const ElementPath&) { return true; },
        [&](IZEBXml* xml, const PathStep& step, const std::vector<uint32_t>& chosen,
            EditOutcome& outcome) -> uint32_t {
            if (!parsed->attribute.empty())
                return SetAttributeOfEach(xml, step, chosen, parsed->attribute, value, outcome);
            // Slot 29 goes on to the next element of the name and sets its text; the walk stands just
            // before each chosen one, which is there, so the slot never adds an element instead.
            uint32_t count = 0;
            LevelWalk walk(xml, step.name);
            for (const uint32_t ordinal : chosen) {
                if (!walk.Before(ordinal)) break;
                ++count;
                if (!xml->SetNextValue(step.name.c_str(), value.c_str())) {
                    outcome.held = false;
                    outcome.failure =
                        "cannot set the text of <" + ToUtf8(step.name) + ">: it has child elements";
                    break;
                }
                walk.Moved();
            }
            return count;
        });
}

int RunSetAttribute(const Arguments& arguments) {
    const auto& words = arguments.positionals();
    const ZString name = words.size() > 2 ? ToUtf16(words[2]) : ZString();
    const ZString value = words.size() > 3 ? ToUtf16(words[3]) : ZString();
    if (words.size() == 4)
        if (const auto reason = BadNameReason(name)) return UsageError("set-attr", *reason);
    return RunEdit(
        arguments, "set-attr", 4, "FILE, PATH, NAME and VALUE", "set an attribute of", ElementsOnly,
        [&](IZEBXml* xml, const PathStep& step, const std::vector<uint32_t>& chosen, EditOutcome& outcome) {
            return SetAttributeOfEach(xml, step, chosen, name, value, outcome);
        });
}

int RunAdd(const Arguments& arguments) {
    const auto& words = arguments.positionals();
    const ZString markup = words.size() > 2 ? ToUtf16(words[2]) : ZString();
    const bool before = arguments.Has("--before");
    if (words.size() == 3) {
        // The fragment is tried on its own first, so that a broken one never reaches the document.
        HostDocument scratch(false);
        if (!scratch.created()) return kExitNo;
        if (!scratch->SetXmlText(markup.c_str()))
            return UsageError("add", "MARKUP is not one well-formed element: " +
                                         WithLineColumns(scratch.ResultText(), markup, "MARKUP"));
    }
    return RunEdit(
        arguments, "add", 3, "FILE, PATH and MARKUP", before ? "added before" : "added after", ElementsOnly,
        [&](IZEBXml* xml, const PathStep& step, const std::vector<uint32_t>& chosen,
            EditOutcome& outcome) -> uint32_t {
            // From the last chosen back, so the new elements never shift an ordinal to come.
            for (size_t i = chosen.size(); i-- > 0;) {
                const bool added =
                    xml->LocateNth(step.name.c_str(), static_cast<int32_t>(chosen[i])) &&
                    (before ? xml->AddMarkupBefore(markup.c_str()) : xml->AddMarkupAfter(markup.c_str()));
                if (!added) {
                    outcome.held = false;
                    outcome.failure = "cannot add the markup: " + ToUtf8(xml->GetResultText());
                }
            }
            return static_cast<uint32_t>(chosen.size());
        });
}

int RunDelete(const Arguments& arguments) {
    return RunEdit(arguments, "delete", 2, "FILE and PATH", "deleted", ElementsOnly,
                   [](IZEBXml* xml, const PathStep& step, const std::vector<uint32_t>& chosen,
                      EditOutcome& outcome) -> uint32_t {
                       uint32_t count = 0;
                       // Slot 17 leaves the previous sibling current, so slot 9 goes on after the gap and
                       // the walk's ordinals stay those of the level as it was.
                       LevelWalk walk(xml, step.name);
                       for (const uint32_t ordinal : chosen) {
                           if (!walk.On(ordinal)) break;
                           if (!xml->DeleteCurrent()) {
                               outcome.held = false;
                               outcome.failure = "cannot delete <" + ToUtf8(step.name) + ">";
                               break;
                           }
                           ++count;
                       }
                       return count;
                   });
}

}  // namespace zebcli
