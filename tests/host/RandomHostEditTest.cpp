// Seeded runs of random slot calls over small project documents, made through the loaded library as a
// host makes them. After every edit the tree the navigation and reading slots show (every element's
// name, attributes, content and own markup, in document order) must be the tree a fresh object shows
// for the same text, and the reads at the cursor must agree between the two. A twin object takes the
// same calls and must answer each the same way, but is walked only now and then: the walk reads every
// record, and corrections that edits leave pending are settled by reads, so the twin keeps them
// pending across runs of edits as a host that never reads the whole tree does.
//
// Every other sequence runs the checked object as a host that never takes the text string (slot 7),
// so that its text keeps the gap edits leave: its tree is held against a fresh parse of the twin's
// text, which the twin shows, and its saved file against the twin's now and then.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/HostFiles.h"
#include "tests/host/HostObject.h"
#include "tests/support/TestText.h"

namespace {

using host::Object;
using host::PathText;
using host::ReadBytes;
using zeb::test::Printable;
using zeb::test::Z;

// Sequences per shard, the shards, and the steps of one sequence.
constexpr uint32_t kSequencesPerShard = 500;
constexpr int kShards = 16;
constexpr int kSteps = 200;

ZString Text(const ZChar* text) {
    return text != nullptr ? ZString(text) : ZString();
}

const char* const kNames[] = {"project", "title", "tracks", "track", "clip", "meta", "fps", "a", "b"};
const char* const kAttributes[] = {"id", "k", "gain", "start", "lang", "in", "a"};

class Random {
  public:
    explicit Random(uint32_t seed) : engine_(seed) {}
    size_t Below(size_t n) { return engine_() % n; }
    bool Chance(int percent) { return Below(100) < static_cast<size_t>(percent); }
    template <typename T, size_t N>
    const T& Pick(const T (&items)[N]) {
        return items[Below(N)];
    }

  private:
    std::mt19937 engine_;
};

// Well-formed markup as a project file holds it: nested elements with attributes, escaped text with
// entities, CRLF line breaks and empty-element tags.
class MarkupMaker {
  public:
    explicit MarkupMaker(Random& random) : random_(random) {}

    ZString Document() {
        int budget = 5 + static_cast<int>(random_.Below(25));
        ZString out;
        if (random_.Chance(70)) out += Z("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
        out += Z("<project") + Attributes() + Z(">\r\n");
        while (budget > 0)
            out += Element(1, budget) + Z("\r\n");
        return out + Z("</project>\r\n");
    }

    // Mostly one element; now and then two, or text alone.
    ZString Fragment() {
        int budget = 1 + static_cast<int>(random_.Below(5));
        if (random_.Chance(5)) return ContentText();
        ZString out = Element(0, budget);
        if (random_.Chance(10)) out += Separator() + Element(0, budget);
        return out;
    }

    // An empty-element tag, with or without attributes.
    ZString EmptyElement() {
        ZString out = Z("<") + Z(random_.Pick(kNames));
        if (random_.Chance(60)) out += Z(" a=\"t\"");
        return out + Z(random_.Chance(70) ? "/>" : " />");
    }

    // Text with the units markup escapes, as a host passes it to the value slots.
    ZString RawText() {
        static const char* const kPieces[] = {"Demo", " ", "&", "<1>", "25", "x", "\"q\"", "\r\n", "'"};
        ZString out;
        for (size_t i = random_.Below(4); i > 0; --i)
            out += Z(random_.Pick(kPieces));
        return out;
    }

    ZString AttributeValue() {
        static const char* const kValues[] = {"1", "t",     "en &quot;GB&quot;", "&amp;", "-2", "61",
                                              "",  "a&lt;b"};
        return Z(random_.Pick(kValues));
    }

  private:
    ZString ContentText() {
        static const char* const kPieces[] = {"Demo",          " ",    "&amp;", "&lt;1&gt;", "25", "x",
                                              "&quot;q&quot;", "\r\n", "&#65;"};
        ZString out;
        for (size_t i = 1 + random_.Below(3); i > 0; --i)
            out += Z(random_.Pick(kPieces));
        return out;
    }

    ZString Separator() {
        static const char* const kSeparators[] = {"\r\n", "\r\n", "", "\r\n  ", " "};
        return Z(random_.Pick(kSeparators));
    }

    ZString Attributes() {
        ZString out;
        size_t used = 0;
        for (size_t i = random_.Below(3); i > 0; --i) {
            const size_t which = random_.Below(std::size(kAttributes));
            if ((used & (size_t{1} << which)) != 0) continue;
            used |= size_t{1} << which;
            out += Z(" ") + Z(kAttributes[which]) + Z("=\"") + AttributeValue() + Z("\"");
        }
        return out;
    }

    ZString Element(int depth, int& budget) {
        --budget;
        const ZString name = Z(random_.Pick(kNames));
        ZString out = Z("<") + name + Attributes();
        const size_t form = random_.Below(10);
        if (form < 3 || budget <= 0 || depth >= 4) return out + Z(random_.Chance(70) ? "/>" : " />");
        out += Z(">");
        if (form < 6) {
            out += ContentText();
        } else {
            for (size_t i = 1 + random_.Below(3); i > 0 && budget > 0; --i)
                out += Separator() + Element(depth + 1, budget);
            out += Separator();
        }
        return out + Z("</") + name + Z(">");
    }

    Random& random_;
};

// One slot call with its arguments.
struct Step {
    explicit Step(int slotNumber = 0) : slot(slotNumber) {}

    int slot;
    bool hasName = true;
    ZString name;
    bool hasValue = true;
    ZString value;  // a value, a fragment or a document
    int32_t number = 0;

    const ZChar* Name() const { return hasName ? name.c_str() : nullptr; }
    const ZChar* Value() const { return hasValue ? value.c_str() : nullptr; }

    bool IsEdit() const {
        switch (slot) {
            case 5:
            case 15:
            case 16:
            case 17:
            case 27:
            case 28:
            case 29:
            case 30:
            case 31:
            case 32:
            case 33:
            case 36:
            case 39:
            case 40:
                return true;
            default:
                return false;
        }
    }

    std::string Describe() const {
        static const char* const kSlotNames[] = {"",
                                                 "",
                                                 "",
                                                 "",
                                                 "",
                                                 "SetXmlText",
                                                 "",
                                                 "",
                                                 "LocateFirst",
                                                 "LocateNext",
                                                 "LocateNth",
                                                 "StepInto",
                                                 "StepOut",
                                                 "RewindAll",
                                                 "RewindLevel",
                                                 "AddMarkupAfter",
                                                 "AddMarkupBefore",
                                                 "DeleteCurrent",
                                                 "GetFirstValue",
                                                 "GetNextValue",
                                                 "GetAttributeText",
                                                 "GetContentMarkup",
                                                 "GetElementMarkup",
                                                 "GetCurrentName",
                                                 "GetAttributeNameAt",
                                                 "CountNamed",
                                                 "CountChildren",
                                                 "SetFirstValue",
                                                 "SetFirstNumber",
                                                 "SetNextValue",
                                                 "SetNextNumber",
                                                 "SetContentMarkup",
                                                 "SetAttributeText",
                                                 "SetAttributeNumber",
                                                 "",
                                                 "",
                                                 "NewUtf8Document",
                                                 "GetFirstDataEx",
                                                 "",
                                                 "SetFirstDataEx",
                                                 "SetNextDataEx"};
        std::ostringstream out;
        out << slot << " " << kSlotNames[slot] << "(";
        auto text = [&](bool present, const ZString& s) {
            if (present) {
                out << '"' << Printable(s) << '"';
            } else {
                out << "null";
            }
        };
        switch (slot) {
            case 8:
            case 9:
            case 18:
            case 19:
            case 20:
            case 25:
            case 37:
                text(hasName, name);
                break;
            case 10:
            case 28:
            case 30:
            case 33:
                text(hasName, name);
                out << ", " << number;
                break;
            case 24:
                out << number;
                break;
            case 5:
            case 15:
            case 16:
            case 31:
                text(hasValue, value);
                break;
            case 27:
            case 29:
            case 32:
            case 39:
            case 40:
                text(hasName, name);
                out << ", ";
                text(hasValue, value);
                break;
            default:
                break;
        }
        out << ")";
        return out.str();
    }
};

// The payload bytes of a data step: the low bytes of its value's units, never empty.
std::vector<uint8_t> PayloadOf(const Step& step) {
    std::vector<uint8_t> bytes{static_cast<uint8_t>(step.number)};
    for (ZChar unit : step.value)
        bytes.push_back(static_cast<uint8_t>(unit));
    return bytes;
}

// Calls the step's slot; the answer as text, returned text copied before the next call replaces it.
std::string Apply(IZEBXml* xml, const Step& step) {
    auto flag = [](bool value) { return std::string(value ? "true" : "false"); };
    auto text = [](const ZChar* value) { return "\"" + Printable(Text(value)) + "\""; };
    switch (step.slot) {
        case 5:
            return flag(xml->SetXmlText(step.Value()));
        case 8:
            return flag(xml->LocateFirst(step.Name()));
        case 9:
            return flag(xml->LocateNext(step.Name()));
        case 10:
            return flag(xml->LocateNth(step.Name(), step.number));
        case 11:
            return flag(xml->StepInto());
        case 12:
            return flag(xml->StepOut());
        case 13:
            xml->RewindAll();
            return "";
        case 14:
            xml->RewindLevel();
            return "";
        case 15:
            return flag(xml->AddMarkupAfter(step.Value()));
        case 16:
            return flag(xml->AddMarkupBefore(step.Value()));
        case 17:
            return flag(xml->DeleteCurrent());
        case 18:
            return text(xml->GetFirstValue(step.Name()));
        case 19:
            return text(xml->GetNextValue(step.Name()));
        case 20:
            return text(xml->GetAttributeText(step.Name()));
        case 21:
            return text(xml->GetContentMarkup());
        case 22:
            return text(xml->GetElementMarkup());
        case 23:
            return text(xml->GetCurrentName());
        case 24:
            return text(xml->GetAttributeNameAt(static_cast<uint32_t>(step.number)));
        case 25:
            return std::to_string(xml->CountNamed(step.Name()));
        case 26:
            return std::to_string(xml->CountChildren());
        case 27:
            return flag(xml->SetFirstValue(step.Name(), step.Value()));
        case 28:
            return flag(xml->SetFirstNumber(step.Name(), step.number));
        case 29:
            return flag(xml->SetNextValue(step.Name(), step.Value()));
        case 30:
            return flag(xml->SetNextNumber(step.Name(), step.number));
        case 31:
            return flag(xml->SetContentMarkup(step.Value()));
        case 32:
            return flag(xml->SetAttributeText(step.Name(), step.Value()));
        case 33:
            return flag(xml->SetAttributeNumber(step.Name(), step.number));
        case 36:
            return flag(xml->NewUtf8Document());
        case 37: {
            uint8_t buffer[512];
            uint32_t size = sizeof buffer;
            const bool ok = xml->GetFirstDataEx(step.Name(), buffer, &size);
            std::string out = flag(ok) + " " + std::to_string(size);
            if (ok) out += " " + std::string(buffer, buffer + std::min<uint32_t>(size, sizeof buffer));
            return out;
        }
        case 39: {
            const std::vector<uint8_t> bytes = PayloadOf(step);
            return flag(xml->SetFirstDataEx(step.Name(), bytes.data(), static_cast<uint32_t>(bytes.size())));
        }
        case 40: {
            const std::vector<uint8_t> bytes = PayloadOf(step);
            return flag(xml->SetNextDataEx(step.Name(), bytes.data(), static_cast<uint32_t>(bytes.size())));
        }
        default:
            return "no such step";
    }
}

// Where the cursor is, as positions among all elements of each level (-1: none): the parents from the
// top level down, the current element of the innermost level and its remembered child.
struct CursorPath {
    std::vector<int> parents;
    int main = -1;
    int child = -1;

    std::string Describe() const {
        std::ostringstream out;
        for (int parent : parents)
            out << parent << "/";
        out << main << " child " << child;
        return out.str();
    }
};

// The position of the current element among all elements of the level, -1 for none; the level's last
// element is current afterwards.
int PositionInLevel(IZEBXml* xml) {
    int following = 0;
    while (xml->LocateNext(nullptr) && following <= 100000)
        ++following;
    return static_cast<int>(xml->CountNamed(nullptr)) - 1 - following;
}

// Learns the cursor's place through the navigation slots; the cursor is left at the top level.
CursorPath ProbeCursor(IZEBXml* xml) {
    CursorPath path;
    if (xml->StepInto()) {
        path.child = PositionInLevel(xml);
        xml->StepOut();
    }
    path.main = PositionInLevel(xml);
    std::vector<int> up;
    while (xml->StepOut() && up.size() < 1000)
        up.push_back(PositionInLevel(xml));
    path.parents.assign(up.rbegin(), up.rend());
    xml->RewindAll();
    return path;
}

// Puts the cursor at `path` again; false when the path is not in the tree.
bool PlaceCursor(IZEBXml* xml, const CursorPath& path) {
    xml->RewindAll();
    for (int parent : path.parents) {
        if (!xml->LocateNth(nullptr, parent) || !xml->StepInto()) return false;
    }
    if (path.main < 0) return true;
    if (!xml->LocateNth(nullptr, path.main)) return false;
    if (path.child < 0) return true;
    return xml->StepInto() && xml->LocateNth(nullptr, path.child) && xml->StepOut();
}

// The reads of the current element that leave the cursor where it is.
ZString AtCursor(IZEBXml* xml) {
    ZString out = Text(xml->GetCurrentName());
    for (uint32_t i = 0; i < 64; ++i) {
        const ZString name = Text(xml->GetAttributeNameAt(i));
        if (name.empty()) break;
        out += Z(" ") + name + Z("=") + Text(xml->GetAttributeText(name.c_str()));
    }
    out += Z(" content[") + Text(xml->GetContentMarkup()) + Z("]");
    out += Z(" markup[") + Text(xml->GetElementMarkup()) + Z("]");
    return out;
}

constexpr size_t kMostElements = 5000;

void WalkLevel(IZEBXml* xml, int depth, std::vector<ZString>& tree) {
    while (tree.size() < kMostElements && xml->LocateNext(nullptr)) {
        ZString line = ZString(static_cast<size_t>(depth) * 2, ' ') + AtCursor(xml);
        line += Z(" children ") + Z(std::to_string(xml->CountChildren()));
        tree.push_back(line);
        if (!xml->StepInto()) {
            tree.push_back(Z("StepInto refused"));
            return;
        }
        WalkLevel(xml, depth + 1, tree);
        if (!xml->StepOut()) {
            tree.push_back(Z("StepOut refused"));
            return;
        }
    }
}

// Every element in document order as the slots read it; the cursor ends at the top level.
std::vector<ZString> Tree(IZEBXml* xml) {
    xml->RewindAll();
    std::vector<ZString> tree{Z(xml->HasSingleRoot() ? "single root" : "no single root")};
    WalkLevel(xml, 0, tree);
    xml->RewindAll();
    return tree;
}

class HostSequence {
  public:
    explicit HostSequence(uint32_t seed)
        : seed_(seed), gapOpen_(seed % 2 == 1), random_(seed), maker_(random_) {}
    ~HostSequence() {
        std::error_code ignored;
        for (int i = 0; i < 2; ++i)
            std::filesystem::remove(SavePath(i), ignored);
    }

    // Runs the steps; false after the first failure, reported with the seed, step and every call.
    bool Run(int steps) {
        Step start{5};
        start.value = maker_.Document();
        if (!Do(start)) return Report();
        for (int step = 0; step < steps; ++step) {
            if (!Do(Next())) return Report();
        }
        if (!CheckObject(twin_.xml, "twin")) return Report();
        if (gapOpen_ && !SavesAlike()) return Report();
        return true;
    }

  private:
    // Applies a step to both objects, compares their answers, and after an edit checks the objects.
    bool Do(const Step& step) {
        log_.push_back(step.Describe());
        const std::string answer = Apply(edited_.xml, step);
        const std::string twinAnswer = Apply(twin_.xml, step);
        if (answer != twinAnswer)
            return Fail("the twin answers " + twinAnswer + ", the checked object " + answer);
        log_.back() += " -> " + answer;
        if (!step.IsEdit()) return true;
        if (!gapOpen_ && edited_->GetXmlString() != twin_->GetXmlString()) {
            return Fail("the texts differ: checked object " + Printable(edited_->GetXmlString()) +
                        "\n  twin " + Printable(twin_->GetXmlString()));
        }
        const std::string result = Printable(Text(edited_->GetResultText()));
        const std::string twinResult = Printable(Text(twin_->GetResultText()));
        if (result != twinResult) return Fail("result text " + result + ", the twin's " + twinResult);
        if (!CheckObject(edited_.xml, "checked object", gapOpen_ ? twin_.xml : edited_.xml)) return false;
        if (gapOpen_ && random_.Chance(10) && !SavesAlike()) return false;
        if (random_.Chance(20) && !CheckObject(twin_.xml, "twin")) return false;
        return true;
    }

    // The object's tree and cursor against a fresh object given the text `textOf` shows (its own, or
    // the twin's for an object whose text string is never taken); the cursor is put back.
    bool CheckObject(IZEBXml* xml, const char* which, IZEBXml* textOf = nullptr) {
        const ZString atCursor = AtCursor(xml);
        const CursorPath path = ProbeCursor(xml);
        const std::vector<ZString> tree = Tree(xml);
        if (!PlaceCursor(xml, path))
            return Fail(std::string(which) + ": cursor path " + path.Describe() + " lost");
        if (AtCursor(xml) != atCursor) {
            return Fail(std::string(which) + ": cursor at " + path.Describe() + " reads " +
                        Printable(AtCursor(xml)) + " after the walk, before it " + Printable(atCursor));
        }
        const ZString text = (textOf != nullptr ? textOf : xml)->GetXmlString();
        fresh_->SetXmlText(text.c_str());
        const std::vector<ZString> freshTree = Tree(fresh_.xml);
        for (size_t i = 0; i < std::max(tree.size(), freshTree.size()); ++i) {
            const ZString none = Z("(none)");
            const ZString& mine = i < tree.size() ? tree[i] : none;
            const ZString& theirs = i < freshTree.size() ? freshTree[i] : none;
            if (mine != theirs) {
                return Fail(std::string(which) + ": element " + std::to_string(i) +
                            " of the walk reads\n    " + Printable(mine) + "\n  a fresh parse reads\n    " +
                            Printable(theirs) + "\n  text " + Printable(text));
            }
        }
        if (!PlaceCursor(fresh_.xml, path)) {
            return Fail(std::string(which) + ": cursor path " + path.Describe() + " is not in a fresh parse");
        }
        if (AtCursor(fresh_.xml) != atCursor) {
            return Fail(std::string(which) + ": at the cursor " + path.Describe() + " the object reads " +
                        Printable(atCursor) + ", a fresh parse " + Printable(AtCursor(fresh_.xml)));
        }
        elements_ = tree.size() - 1;
        textSize_ = text.size();
        return true;
    }

    // Where the checked object and the twin save: in memory where the system has a folder there, so
    // that the syncs of the saves cost nothing. The names carry a token of this process, so that two
    // test runs on one machine never share a file.
    std::filesystem::path SavePath(int which) const {
        static const std::string process = std::to_string(std::random_device{}());
        std::error_code error;
        const std::filesystem::path memory = "/dev/shm";
        const std::filesystem::path folder =
            std::filesystem::is_directory(memory, error) ? memory : std::filesystem::temp_directory_path();
        return folder / ("zebxml-gap-" + process + "-" + std::to_string(seed_) +
                         (which == 0 ? "-checked.xml" : "-twin.xml"));
    }

    // The checked object, whose text string is never taken, saves the bytes the twin saves.
    bool SavesAlike() {
        const std::filesystem::path checked = SavePath(0), twin = SavePath(1);
        const bool saved = edited_->SaveToFile(PathText(checked).c_str());
        if (saved != twin_->SaveToFile(PathText(twin).c_str())) return Fail("one of the saves failed");
        if (saved && ReadBytes(checked) != ReadBytes(twin)) {
            return Fail("the saved files differ: checked object " + ReadBytes(checked) + "\n  twin " +
                        ReadBytes(twin));
        }
        return true;
    }

    bool Fail(const std::string& problem) {
        failure_ = problem;
        return false;
    }

    bool Report() {
        std::ostringstream out;
        out << "seed " << seed_ << ", step " << log_.size() - 1 << ": " << failure_
            << "\n  rerun alone with ZEB_HOST_EDIT_SEED=" << seed_ << "\n  calls:";
        for (size_t i = 0; i < log_.size(); ++i)
            out << "\n  " << i << ": " << log_[i];
        ADD_FAILURE() << out.str();
        return false;
    }

    ZString ElementName() { return Z(random_.Pick(kNames)); }

    // A name argument for the finds: mostly a name, sometimes any element or a name with a predicate.
    void FindName(Step& step) {
        const size_t form = random_.Below(20);
        if (form == 0) {
            step.hasName = false;
        } else if (form == 1) {
            step.name.clear();
        } else if (form == 2) {
            step.name = ElementName() + Z("[2]");
        } else {
            step.name = ElementName();
        }
    }

    // The edit that once left records behind the text: an element added as an empty-element tag, two
    // attributes set on it, and a fragment or value put into it, which opens the tag.
    void QueueEmptyElementEdits() {
        Step insert{random_.Chance(70) ? 15 : 16};
        insert.value = maker_.EmptyElement();
        pending_.push_back(insert);
        for (int i = 0; i < 2; ++i) {
            Step attribute{random_.Chance(75) ? 32 : 33};
            attribute.name = Z(random_.Pick(kAttributes));
            attribute.value = maker_.AttributeValue();
            attribute.number = static_cast<int32_t>(random_.Below(100));
            pending_.push_back(attribute);
        }
        if (random_.Chance(30)) pending_.push_back(Step{22});
        const size_t form = random_.Below(10);
        if (form < 2) {
            Step content{31};
            content.value = maker_.Fragment();
            pending_.push_back(content);
            return;
        }
        pending_.push_back(Step{11});
        Step fill{form < 5 ? 15 : form < 7 ? 16 : 29};
        if (fill.slot == 29) {
            fill.name = ElementName();
            fill.value = maker_.RawText();
        } else {
            fill.value = maker_.Fragment();
        }
        pending_.push_back(fill);
        if (random_.Chance(50)) {
            pending_.push_back(Step{12});
            Step again{32};
            again.name = Z(random_.Pick(kAttributes));
            again.value = maker_.AttributeValue();
            pending_.push_back(again);
        }
    }

    Step Next() {
        if (!pending_.empty()) {
            const Step step = pending_.front();
            pending_.pop_front();
            return step;
        }
        // A document that has grown large is cut down; one that has lost its elements starts again.
        if (elements_ < 2 && random_.Chance(30)) {
            Step restart{5};
            restart.value = maker_.Document();
            return restart;
        }
        if ((textSize_ > 2500 || elements_ > 60) && random_.Chance(40)) {
            Step find{10};
            find.hasName = false;
            find.number = static_cast<int32_t>(random_.Below(3));
            pending_.push_back(Step{17});
            return find;
        }
        if (random_.Chance(6)) {
            QueueEmptyElementEdits();
            return Next();
        }
        Step step;
        const size_t choice = random_.Below(100);
        if (choice < 6) {
            step.slot = 8;
            FindName(step);
        } else if (choice < 14) {
            step.slot = 9;
            FindName(step);
        } else if (choice < 18) {
            step.slot = 10;
            FindName(step);
            step.number = static_cast<int32_t>(random_.Below(5)) - 1;
        } else if (choice < 27) {
            step.slot = 11;
        } else if (choice < 32) {
            step.slot = 12;
        } else if (choice < 33) {
            step.slot = 13;
        } else if (choice < 35) {
            step.slot = 14;
        } else if (choice < 37) {
            step.slot = random_.Chance(50) ? 18 : 19;
            FindName(step);
        } else if (choice < 39) {
            step.slot = random_.Chance(50) ? 25 : 26;
            FindName(step);
        } else if (choice < 42) {
            step.slot = 20 + static_cast<int>(random_.Below(5));
            step.name = Z(random_.Pick(kAttributes));
            step.number = static_cast<int32_t>(random_.Below(3));
        } else if (choice < 51) {
            step.slot = 15;
            step.value = maker_.Fragment();
        } else if (choice < 56) {
            step.slot = 16;
            step.value = maker_.Fragment();
        } else if (choice < 62) {
            step.slot = 17;
        } else if (choice < 71) {
            step.slot = 27 + static_cast<int>(random_.Below(4));
            step.name = ElementName();
            step.value = maker_.RawText();
            step.hasValue = !random_.Chance(10);
            step.number = static_cast<int32_t>(random_.Below(2000)) - 1000;
        } else if (choice < 77) {
            step.slot = 31;
            step.value = random_.Chance(10) ? ZString() : maker_.Fragment();
        } else if (choice < 90) {
            step.slot = random_.Chance(65) ? 32 : 33;
            step.name = Z(random_.Pick(kAttributes));
            step.value = maker_.AttributeValue();
            step.number = static_cast<int32_t>(random_.Below(200)) - 100;
        } else if (choice < 94) {
            static const int kDataSlots[] = {37, 39, 40};
            step.slot = random_.Pick(kDataSlots);
            step.name = ElementName();
            step.value = maker_.RawText();
            step.number = static_cast<int32_t>(random_.Below(256));
        } else if (choice < 95) {
            step.slot = random_.Chance(20) ? 36 : 5;
            step.value = maker_.Document();
        } else {
            step.slot = 11;
        }
        return step;
    }

    uint32_t seed_;
    bool gapOpen_;  // the checked object never takes slot 7's string
    Random random_;
    MarkupMaker maker_;
    Object edited_, twin_, fresh_;
    std::deque<Step> pending_;
    std::vector<std::string> log_;
    std::string failure_;
    size_t elements_ = 0;
    size_t textSize_ = 0;
};

class RandomHostEdit : public ::testing::TestWithParam<int> {};

TEST_P(RandomHostEdit, TreeMatchesAFreshObjectAfterEveryEdit) {
    ASSERT_NE(host::Factory(), nullptr) << host::LibraryPath() << ": " << host::loader::LastError();
    // One seed alone, to reproduce a failure.
    if (const char* only = std::getenv("ZEB_HOST_EDIT_SEED"); only != nullptr && *only != 0) {
        if (GetParam() == 0) HostSequence(static_cast<uint32_t>(std::strtoul(only, nullptr, 10))).Run(kSteps);
        return;
    }
    int failed = 0;
    const uint32_t first = static_cast<uint32_t>(GetParam()) * kSequencesPerShard;
    for (uint32_t seed = first; seed < first + kSequencesPerShard && failed < 3; ++seed) {
        if (!HostSequence(seed).Run(kSteps)) ++failed;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomHostEdit, ::testing::Range(0, kShards));

}  // namespace
