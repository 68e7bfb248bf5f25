// The subcommands that edit and save: set, set-attr, add and delete. Nothing is saved unless every
// edit held and the document still has one root element.
#include <functional>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/ElementPath.h"
#include "cli/HostDocument.h"
#include "cli/Output.h"
#include "cli/Utf8Text.h"
#include "cli/XmlName.h"

namespace zebcli {

namespace {

struct EditOutcome {
    uint32_t found = 0;
    bool held = true;
    std::string failure;  // why an edit did not hold
};

// Loads FILE, runs `edit` at each level the path leads to, and saves to FILE or -o OUT.
int RunEdit(const Arguments& arguments, const std::string& command, size_t positionals, const char* usage,
            const std::string& verb, const std::function<bool(const ElementPath&)>& checkPath,
            const std::function<uint32_t(IZEBXml*, const ZString& step, EditOutcome&)>& edit) {
    const auto& words = arguments.positionals();
    if (words.size() != positionals)
        return UsageError(command, words.size() < positionals ? std::string(usage) + " are needed"
                                                              : std::string("too many arguments"));
    if (words[0] == "-") return UsageError(command, "an edit needs a file, not standard input");
    const auto path = ParseElementPath(words[1]);
    if (!path || !checkPath(*path)) return UsageError(command, "not an element path here: " + words[1]);
    const std::string target = arguments.Value("-o").value_or(words[0]);
    if (target.empty()) return UsageError(command, "-o needs a file name");

    HostDocument document(arguments.Has("--time"));
    if (!document.created() || !document.LoadWellFormed(words[0])) return kExitNo;
    IZEBXml* xml = document.get();
    EditOutcome outcome;
    Stopwatch watch;
    outcome.found = ForEachLevel(xml, *path, [&](const ZString& step) { return edit(xml, step, outcome); });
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
    PrintLine(verb + " " + std::to_string(outcome.found) + (outcome.found == 1 ? " element" : " elements") +
              "; saved " + target);
    return kExitOk;
}

bool ElementsOnly(const ElementPath& path) {
    return path.attribute.empty();
}

uint32_t SetAttributeOfEach(IZEBXml* xml, const ZString& step, const ZString& name, const ZString& value,
                            EditOutcome& outcome) {
    uint32_t count = 0;
    for (bool at = xml->LocateFirst(step.c_str()); at; at = xml->LocateNext(step.c_str()), ++count) {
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
    if (words.size() == 3) {
        const auto path = ParseElementPath(words[1]);
        if (path && !path->attribute.empty())
            if (const auto reason = BadNameReason(path->attribute)) return UsageError("set", *reason);
    }
    return RunEdit(
        arguments, "set", 3, "FILE, PATH and VALUE", "set", [](const ElementPath&) { return true; },
        [&](IZEBXml* xml, const ZString& step, EditOutcome& outcome) -> uint32_t {
            const auto path = ParseElementPath(words[1]);
            if (!path->attribute.empty())
                return SetAttributeOfEach(xml, step, path->attribute, value, outcome);
            // Slots 27 and 29 find the next element of the name and set its text; counted first, so
            // that they never reach the end and add an element instead.
            const uint32_t count = xml->CountNamed(step.c_str());
            for (uint32_t i = 0; i < count; ++i) {
                const bool set = i == 0 ? xml->SetFirstValue(step.c_str(), value.c_str())
                                        : xml->SetNextValue(step.c_str(), value.c_str());
                if (!set) {
                    outcome.held = false;
                    outcome.failure = "cannot set the text of <" + ToUtf8(xml->GetCurrentName()) +
                                      ">: it has child elements";
                }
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
    return RunEdit(arguments, "set-attr", 4, "FILE, PATH, NAME and VALUE", "set an attribute of",
                   ElementsOnly, [&](IZEBXml* xml, const ZString& step, EditOutcome& outcome) {
                       return SetAttributeOfEach(xml, step, name, value, outcome);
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
            return UsageError("add", "MARKUP is not one well-formed element: " + scratch.ResultText());
    }
    return RunEdit(arguments, "add", 3, "FILE, PATH and MARKUP", before ? "added before" : "added after",
                   ElementsOnly, [&](IZEBXml* xml, const ZString& step, EditOutcome& outcome) -> uint32_t {
                       // From the last match back, so the new elements never come up as matches.
                       const uint32_t count = xml->CountNamed(step.c_str());
                       for (uint32_t i = count; i-- > 0;) {
                           const bool added = xml->LocateNth(step.c_str(), static_cast<int32_t>(i)) &&
                                              (before ? xml->AddMarkupBefore(markup.c_str())
                                                      : xml->AddMarkupAfter(markup.c_str()));
                           if (!added) {
                               outcome.held = false;
                               outcome.failure = "cannot add the markup: " + ToUtf8(xml->GetResultText());
                           }
                       }
                       return count;
                   });
}

int RunDelete(const Arguments& arguments) {
    return RunEdit(arguments, "delete", 2, "FILE and PATH", "deleted", ElementsOnly,
                   [](IZEBXml* xml, const ZString& step, EditOutcome& outcome) -> uint32_t {
                       uint32_t count = 0;
                       // Slot 17 leaves the previous sibling current, so slot 9 goes on after the gap.
                       for (bool at = xml->LocateFirst(step.c_str()); at;
                            at = xml->LocateNext(step.c_str())) {
                           if (!xml->DeleteCurrent()) {
                               outcome.held = false;
                               outcome.failure = "cannot delete <" + ToUtf8(step) + ">";
                               break;
                           }
                           ++count;
                       }
                       return count;
                   });
}

}  // namespace zebcli
