// Splitting a path into steps, reading their predicates, and walking the levels they lead to through the
// navigation slots. The library's element search sees only the names: the tool chooses among the
// elements it finds.
#include "cli/ElementPath.h"

#include <limits>

#include "cli/Utf8Text.h"
#include "cli/XmlName.h"

namespace zebcli {

namespace {

bool IsSpace(ZChar c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Only narrows the view: the result still points into the caller's text, so that text must outlive
// it. Text that is all spaces comes back empty.
ZStringView Trimmed(ZStringView text) {
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string Refused(ZStringView bracket) {
    return "cannot read the predicate [" + ToUtf8(bracket) +
           "]: a step takes [N] (from 1), [@name], [@name=\"value\"] or [@name='value']";
}

// The text between one pair of brackets.
std::optional<StepPredicate> ParsePredicate(ZStringView bracket, std::string& error) {
    // Spaces just inside the brackets are allowed, so [ 2 ] reads as [2]; the messages quote the
    // bracket untrimmed, as it was typed.
    const ZStringView inside = Trimmed(bracket);
    StepPredicate predicate;
    if (!inside.empty() && inside[0] >= '0' && inside[0] <= '9') {
        uint64_t number = 0;
        for (const ZChar c : inside) {
            // The size test runs before each multiplication, so the 64-bit number cannot overflow:
            // it is at most 4294967295 when it is multiplied by 10. The loop also refuses a digit
            // followed by anything else, such as [2nd] or [1 2].
            if (c < '0' || c > '9' || number > std::numeric_limits<uint32_t>::max()) {
                error = Refused(bracket);
                return std::nullopt;
            }
            number = number * 10 + (c - '0');
        }
        // The last digit is added after the loop's own size test, so the limit is tested once more
        // before the cast to 32 bits.
        if (number == 0 || number > std::numeric_limits<uint32_t>::max()) {
            error = "cannot read the predicate [" + ToUtf8(bracket) + "]: positions count from 1";
            return std::nullopt;
        }
        // The kind needs no setting here, since a new predicate starts as Position.
        predicate.position = static_cast<uint32_t>(number);
        return predicate;
    }
    if (inside.empty() || inside[0] != '@') {
        error = Refused(bracket);
        return std::nullopt;
    }
    // Starts after the '@'. The name ends at a space or '=', so both [@a="v"] and [@a = "v"] give
    // the name a.
    size_t end = 1;
    while (end < inside.size() && !IsSpace(inside[end]) && inside[end] != '=')
        ++end;
    predicate.attribute = ZString(inside.substr(1, end - 1));
    if (BadNameReason(predicate.attribute)) {
        error = Refused(bracket);
        return std::nullopt;
    }
    const ZStringView rest = Trimmed(inside.substr(end));
    if (rest.empty()) {
        predicate.kind = StepPredicate::HasAttribute;
        return predicate;
    }
    // Taken before the '=' is checked; that is fine because rest is known to hold at least one
    // character.
    const ZStringView quoted = Trimmed(rest.substr(1));
    // The size test must come before the quotes are compared: a lone quote is both first and last,
    // and would pass as a closed value. The same quote may not occur inside the value, but the
    // other kind may, as in [@a="it's"].
    if (rest[0] != '=' || quoted.size() < 2 || (quoted[0] != '"' && quoted[0] != '\'') ||
        quoted.back() != quoted[0] ||
        quoted.substr(1, quoted.size() - 2).find(quoted[0]) != ZStringView::npos) {
        error = Refused(bracket);
        return std::nullopt;
    }
    predicate.kind = StepPredicate::AttributeIs;
    predicate.value = ZString(quoted.substr(1, quoted.size() - 2));
    return predicate;
}

std::optional<PathStep> ParseStep(ZStringView text, std::string& error) {
    PathStep step;
    const size_t open = text.find('[');
    // With no bracket, open is npos and the whole text becomes the name.
    step.name = ZString(text.substr(0, open));
    if (step.name.find(']') != ZString::npos) {
        error = "a ']' without its '[' in the step " + ToUtf8(text);
        return std::nullopt;
    }
    if (step.name.empty()) {
        error = "the step " + ToUtf8(text) + " has no element name before its bracket";
        return std::nullopt;
    }
    // Each round reads one bracket and leaves at just after its ']', where only another '[' or the
    // end of the text may follow. For a[1][@b], at goes 1, 4 and then 8, the end.
    for (size_t at = open; at != ZStringView::npos && at < text.size();) {
        if (text[at] != '[') {
            error = "the step " + ToUtf8(text) + " goes on after a bracket: " + ToUtf8(text.substr(at));
            return std::nullopt;
        }
        // The closing bracket is the first one outside quotes.
        size_t close = at + 1;
        ZChar quote = 0;
        // Brackets within quotes are part of the value, so [@a="x]y"] closes at the last ']'. A
        // quote left open runs the scan to the end and is reported as not closed.
        for (; close < text.size(); ++close) {
            const ZChar c = text[close];
            if (quote != 0) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == ']' || c == '[') {
                break;
            }
        }
        if (close >= text.size() || text[close] != ']') {
            error = "the bracket [" + ToUtf8(text.substr(at + 1)) + " in the step " + ToUtf8(text) +
                    " is not closed, or holds a '['";
            return std::nullopt;
        }
        const auto predicate = ParsePredicate(text.substr(at + 1, close - at - 1), error);
        if (!predicate) return std::nullopt;
        step.predicates.push_back(*predicate);
        at = close + 1;
    }
    return step;
}

// Goes through the names by index until a null or empty one marks the end.
bool HasAttributeNamed(IZEBXml* xml, const ZString& attribute) {
    for (uint32_t i = 0;; ++i) {
        const ZChar* name = xml->GetAttributeNameAt(i);
        if (name == nullptr || *name == 0) return false;
        if (attribute == name) return true;
    }
}

bool Holds(IZEBXml* xml, const StepPredicate& predicate) {
    // Presence is tested by name first, so [@a=""] holds only for an element that has the
    // attribute, whatever the text call gives for a missing one.
    if (!HasAttributeNamed(xml, predicate.attribute)) return false;
    return predicate.kind == StepPredicate::HasAttribute ||
           predicate.value == xml->GetAttributeText(predicate.attribute.c_str());
}

// Expects the cursor on the level of step depth. It calls itself for each chosen element until the
// last step, where atLevel runs. atLevel must end on the level it was given, because StepOut then
// rises from there.
uint32_t WalkFrom(
    IZEBXml* xml, const ElementPath& path, size_t depth,
    const std::function<uint32_t(const PathStep& step, const std::vector<uint32_t>& chosen)>& atLevel) {
    const PathStep& step = path.steps[depth];
    const std::vector<uint32_t> chosen = ChooseOnLevel(xml, step);
    if (chosen.empty()) return 0;
    if (depth + 1 == path.steps.size()) return atLevel(step, chosen);
    uint32_t total = 0, next = 0;
    for (const uint32_t ordinal : chosen) {
        // next counts the elements already passed on this level, starting at 0 because
        // ChooseOnLevel left no element current. For chosen ordinals 1 and 3, two moves reach
        // ordinal 1 and two more reach 3.
        while (next <= ordinal && xml->LocateNext(step.name.c_str()))
            ++next;
        if (next != ordinal + 1) break;  // the level holds fewer than it did
        if (!xml->StepInto()) continue;
        total += WalkFrom(xml, path, depth + 1, atLevel);
        xml->StepOut();  // the element stepped into is current again, so the walk goes on after it
    }
    return total;
}

}  // namespace

std::optional<ElementPath> ParseElementPath(const std::string& utf8, std::string& error) {
    ZString text = ToUtf16(utf8);
    // For "//a" both slashes stay, so it is refused for its empty step instead of being read as
    // "/a".
    if (!text.empty() && text[0] == '/' && (text.size() == 1 || text[1] != '/')) text.erase(0, 1);
    std::vector<ZString> parts;
    ZString part;
    int brackets = 0;
    ZChar quote = 0;
    for (const ZChar c : text) {
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            // Quotes count only inside brackets, as in ParseStep. So a[@p="x/y"]/b splits into two
            // parts, not three.
            if (brackets > 0) quote = c;
        } else if (c == '[') {
            ++brackets;
        } else if (c == ']') {
            // A stray ']' does not take the count below zero; it stays in the part for ParseStep
            // to report.
            if (brackets > 0) --brackets;
        } else if (c == '/' && brackets == 0) {
            parts.push_back(part);
            part.clear();
            continue;
        }
        part.push_back(c);
    }
    parts.push_back(part);
    ElementPath path;
    // A lone "@" is not taken as an attribute and stays a step.
    if (parts.back().size() > 1 && parts.back()[0] == '@') {
        path.attribute = parts.back().substr(1);
        parts.pop_back();
    }
    for (const ZString& p : parts) {
        if (p.empty()) {
            error = "not an element path: " + utf8 + " (it has an empty step)";
            return std::nullopt;
        }
    }
    // Reached when the path was only an attribute, such as "@id", which leaves no step to find its
    // element.
    if (parts.empty()) {
        error = "not an element path: " + utf8;
        return std::nullopt;
    }
    for (const ZString& p : parts) {
        auto step = ParseStep(p, error);
        if (!step) return std::nullopt;
        path.steps.push_back(std::move(*step));
    }
    return path;
}

std::vector<uint32_t> ChooseOnLevel(IZEBXml* xml, const PathStep& step) {
    const ZChar* name = step.name.c_str();
    bool readsAttributes = false;
    for (const StepPredicate& predicate : step.predicates)
        readsAttributes = readsAttributes || predicate.kind != StepPredicate::Position;
    // Each element's answers to the attribute predicates, read in one pass over the level.
    std::vector<std::vector<bool>> holds;
    uint32_t count = 0;
    if (readsAttributes) {
        // The attributes are read from the current element, so the cursor has to visit each one;
        // without attribute predicates a count is enough.
        for (bool at = xml->LocateFirst(name); at; at = xml->LocateNext(name), ++count) {
            // One row per element, one answer per predicate. Position predicates keep the unused
            // default, so that p indexes both lists.
            std::vector<bool>& answers = holds.emplace_back(step.predicates.size(), true);
            for (size_t p = 0; p < step.predicates.size(); ++p)
                if (step.predicates[p].kind != StepPredicate::Position)
                    answers[p] = Holds(xml, step.predicates[p]);
        }
    } else {
        count = xml->CountNamed(name);
    }
    xml->RewindLevel();
    std::vector<uint32_t> chosen(count);
    for (uint32_t i = 0; i < count; ++i)
        chosen[i] = i;
    // Order matters. If ordinals 0, 2 and 3 have x, then [@x][2] chooses ordinal 2, while [2][@x]
    // takes ordinal 1 first and ends with none.
    for (size_t p = 0; p < step.predicates.size() && !chosen.empty(); ++p) {
        const StepPredicate& predicate = step.predicates[p];
        if (predicate.kind == StepPredicate::Position) {
            // The position counts within what is left, not within the level, and the ordinal is
            // read before the list is cleared.
            const uint32_t kept = predicate.position <= chosen.size() ? chosen[predicate.position - 1] : 0;
            const bool found = predicate.position <= chosen.size();
            chosen.clear();
            if (found) chosen.push_back(kept);
            continue;
        }
        std::vector<uint32_t> kept;
        for (const uint32_t ordinal : chosen)
            if (holds[ordinal][p]) kept.push_back(ordinal);
        chosen.swap(kept);
    }
    return chosen;
}

uint32_t ForEachLevel(
    IZEBXml* xml, const ElementPath& path,
    const std::function<uint32_t(const PathStep& step, const std::vector<uint32_t>& chosen)>& atLevel) {
    // WalkFrom starts at the first step's level, so the cursor must be at the top wherever the
    // caller left it.
    xml->RewindAll();
    const uint32_t total = WalkFrom(xml, path, 0, atLevel);
    xml->RewindAll();
    return total;
}

// Tries no second choice: if the first chosen parent has no match for the next step, the result is
// false even when a later one has. On failure the cursor stays on the level it reached. A path of
// one step has no parent to enter and gives true at the top level.
bool EnterFirstParent(IZEBXml* xml, const ElementPath& path) {
    xml->RewindAll();
    for (size_t i = 0; i + 1 < path.steps.size(); ++i) {
        const std::vector<uint32_t> chosen = ChooseOnLevel(xml, path.steps[i]);
        if (chosen.empty() || !xml->LocateNth(path.steps[i].name.c_str(), static_cast<int32_t>(chosen[0])) ||
            !xml->StepInto())
            return false;
    }
    return true;
}

void StandBefore(IZEBXml* xml, const ZString& name, uint32_t ordinal) {
    // The first element has none of its name before it, so the cursor goes to the level's start;
    // otherwise it stands on the element just before. The result of LocateNth is not checked, so
    // the ordinal should be one that the level holds.
    if (ordinal == 0) {
        xml->RewindLevel();
    } else {
        xml->LocateNth(name.c_str(), static_cast<int32_t>(ordinal - 1));
    }
}

}  // namespace zebcli
