// Splitting a path into steps and walking the levels they lead to, through the navigation slots.
#include "cli/ElementPath.h"

#include "cli/Utf8Text.h"

namespace zebcli {

// Turns a typed path into steps and runs a callback at each level that holds the last step's
// elements. ParseElementPath cuts the text and refuses an empty step; ForEachLevel rewinds the
// document and hands the steps to WalkFrom, which recurses one step per level. The document's
// single cursor is shared by the whole walk, so each successful StepInto is matched by a StepOut
// before the next element is searched for.
std::optional<ElementPath> ParseElementPath(const std::string& utf8) {
    ZString text = ToUtf16(utf8);
    // A lone "/" leaves one empty step and fails below; "//a" keeps both slashes, so its first
    // step is empty and fails too.
    if (!text.empty() && text[0] == '/' && (text.size() == 1 || text[1] != '/')) text.erase(0, 1);
    ElementPath path;
    ZString step;
    int brackets = 0;
    ZChar quote = 0;
    for (const ZChar c : text) {
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            if (brackets > 0) quote = c;
        } else if (c == '[') {
            ++brackets;
        } else if (c == ']') {
            if (brackets > 0) --brackets;
        } else if (c == '/' && brackets == 0) {
            path.steps.push_back(step);
            step.clear();
            continue;
        }
        step.push_back(c);
    }
    path.steps.push_back(step);
    // "a/@id" gives the step a and the attribute id. A bare "@" stays a step, and "@id" alone
    // leaves no steps, which fails.
    if (path.steps.back().size() > 1 && path.steps.back()[0] == '@') {
        path.attribute = path.steps.back().substr(1);
        path.steps.pop_back();
    }
    if (path.steps.empty()) return std::nullopt;
    for (const ZString& s : path.steps)
        if (s.empty()) return std::nullopt;
    return path;
}

namespace {

uint32_t WalkFrom(IZEBXml* xml, const ElementPath& path, size_t depth,
                  const std::function<uint32_t(const ZString& step)>& atLevel) {
    const ZString& step = path.steps[depth];
    if (depth + 1 == path.steps.size()) {
        xml->RewindLevel();
        return atLevel(step);
    }
    uint32_t total = 0;
    for (bool found = xml->LocateFirst(step.c_str()); found; found = xml->LocateNext(step.c_str())) {
        if (!xml->StepInto()) continue;
        total += WalkFrom(xml, path, depth + 1, atLevel);
        xml->StepOut();  // the element stepped into is current again, so the walk goes on after it
    }
    return total;
}

}  // namespace

uint32_t ForEachLevel(IZEBXml* xml, const ElementPath& path,
                      const std::function<uint32_t(const ZString& step)>& atLevel) {
    xml->RewindAll();
    const uint32_t total = WalkFrom(xml, path, 0, atLevel);
    xml->RewindAll();
    return total;
}

}  // namespace zebcli
