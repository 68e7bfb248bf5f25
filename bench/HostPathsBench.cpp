// The host-path workloads beside the peers: one case per workload runs every side's job in turn each
// iteration (the starting side rotates), times each on its own, and reports each side's milliseconds
// and the ratio pugixml's time / ours. Before timing, every side runs the job once with a full tally and
// all tallies must agree. This file also holds our side, through CreateZEBXml and the slots.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <utility>

#include "Corpus.h"
#include "HostPaths.h"
#include "component/IZEBXml.h"

namespace zebbench {

namespace {

// The XOR comes before the multiplication, so the same code points in another order give a
// different hash. The code point goes in whole, not byte by byte, which lets a UTF-8 and a UTF-16
// side reach the same value.
void Mix(HostTally& tally, uint32_t codePoint) {
    ++tally.codePoints;
    tally.hash = (tally.hash ^ codePoint) * 1099511628211ull;
}

}  // namespace

// A quick tally takes the first byte and leaves codePoints alone, so its hash suits only keeping
// the text in use, not SameJob.
void HostTally::Text(std::string_view s) {
    if (!full) {
        hash += s.empty() ? 0 : static_cast<unsigned char>(s[0]);
        return;
    }
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char lead = static_cast<unsigned char>(s[i]);
        // The lead byte gives the number of continuation bytes, and the mask strips its length
        // bits. For C3 A9, extra is 1, the mask is 1F and cp starts at 3; the next byte adds 29
        // hex, giving E9.
        const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        uint32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
        // The size test keeps a sequence cut off at the end from reading past the view; the step
        // below may then pass size(), which ends the outer loop.
        for (int k = 1; k <= extra && i + k < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        Mix(*this, cp);
        i += 1 + extra;
    }
}

void HostTally::Text(std::u16string_view s) {
    if (!full) {
        hash += s.empty() ? 0 : s[0];
        return;
    }
    for (std::size_t i = 0; i < s.size(); ++i) {
        uint32_t cp = s[i];
        // Joins a surrogate pair into one code point, as the UTF-8 side sees it: D83D DE00 gives
        // 10000 + F400 + 200 = 1F600 hex. The ++i consumes the low half; a lone surrogate is mixed
        // in as it stands.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
        Mix(*this, cp);
    }
}

std::string HostTally::Describe() const {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%zu elements, %zu code points, hash %016llx", elements, codePoints,
                  static_cast<unsigned long long>(hash));
    return buf;
}

namespace {

using Clock = std::chrono::steady_clock;
using SideList = std::vector<std::pair<std::string, HostJobFactory>>;

// A function-local static is built on first use, so sides in other source files can register
// during static initialization, whatever order those files are initialized in.
SideList& Sides() {
    static SideList sides;
    return sides;
}

}  // namespace

// The constant result lets a call initialize a namespace-scope variable, which is what makes
// registration happen before main.
bool RegisterHostSide(std::string name, HostJobFactory factory) {
    Sides().emplace_back(std::move(name), std::move(factory));
    return true;
}

namespace {

// OrderedSides ranks this name first, and RunWorkload relies on that when it takes index 0 as our
// time.
constexpr const char* kOurs = "zebxml";

// ---- our side ----

const ZChar* Z(const std::u16string& s) {
    // The pointer refers to the string's own buffer, so the string must outlive its use and stay
    // unchanged meanwhile.
    return reinterpret_cast<const ZChar*>(s.c_str());  // ZChar is a 16-bit unit on every platform
}

// The quick path reads just the first unit instead of building a view, which would scan for the
// terminator inside the timed region. An empty text adds its terminator, 0.
void TallyText(HostTally& tally, const ZChar* text) {
    if (!tally.full) {
        tally.hash += text == nullptr ? 0 : static_cast<uint16_t>(*text);
        return;
    }
    tally.Text(reinterpret_cast<const char16_t*>(text));
}

// Owns one reference to the object and releases it on destruction; copying is disabled because two
// owners would release the same reference twice.
struct Object {
    IZEBXml* xml = nullptr;
    Object() { CreateZEBXml(&xml); }
    ~Object() {
        if (xml != nullptr) xml->Release();
    }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
};

// Every element of the current level and below in document order: its name, then its text when it has
// no child elements.
void Walk(IZEBXml* xml, HostTally& tally) {
    // The null name stands for elements of any name. The count is taken first and the level
    // rewound, so the loop starts at the first sibling wherever the cursor was.
    const uint32_t n = xml->CountNamed(nullptr);
    xml->RewindLevel();
    for (uint32_t i = 0; i < n; ++i) {
        // Held as a string of its own because further calls are made on the object before the text
        // is tallied.
        const ZString text = xml->GetNextValue(nullptr);
        tally.Element();
        TallyText(tally, xml->GetCurrentName());
        // Text is tallied for leaves alone, so whitespace between child elements does not enter
        // the comparison. Peers must tally in the same order, name before text or children, since
        // the hash depends on it.
        if (xml->CountChildren() == 0) {
            TallyText(tally, text.c_str());
        } else if (xml->StepInto()) {
            Walk(xml, tally);
            // Returns to the parent's level so that the next GetNextValue goes on with the
            // following sibling.
            xml->StepOut();
        }
    }
}

// Replaces the document and leaves the cursor inside the root, behind the last clip added. Reading
// the clips back therefore needs EnterClips first.
void AppendClips(IZEBXml* xml, const HostInput& in) {
    xml->SetXmlText(ZEB_T("<project>\r\n</project>"));
    xml->LocateFirst(ZEB_T("project"));
    xml->StepInto();
    for (std::size_t i = 0; i < in.count; ++i)
        xml->SetNextValue(ZEB_T("clip"), Z(in.values16[i]));
}

void EnterClips(IZEBXml* xml) {
    xml->RewindAll();
    xml->LocateFirst(ZEB_T("project"));
    xml->StepInto();
}

// Holds the input by reference, as the other jobs here do, so the HostInput must outlive the job.
// No Prepare is needed because SetXmlText replaces the document in each Run.
class OurSet : public HostJob {
  public:
    explicit OurSet(const HostInput& in) : in_(in) {}
    void Run(std::size_t, HostTally& tally) override {
        object_.xml->SetXmlText(Z(in_.utf16));
        // Asking for the text is part of the timed job; only its size is kept.
        tally.outputUnits = object_.xml->GetXmlString().size();
    }
    void Inspect(HostTally& tally) override {
        object_.xml->RewindAll();
        Walk(object_.xml, tally);
    }

  private:
    const HostInput& in_;
    Object object_;
};

class OurBuild : public HostJob {
  public:
    explicit OurBuild(const HostInput& in) : in_(in) {}
    // Frees the previous document outside the timed region. Creating the new object is timed, in
    // Run, and Inspect depends on that object being there.
    void Prepare(std::size_t) override { object_.reset(); }
    void Run(std::size_t, HostTally& tally) override {
        object_ = std::make_unique<Object>();
        AppendClips(object_->xml, in_);
        tally.outputUnits = object_->xml->GetXmlString().size();
    }
    void Inspect(HostTally& tally) override {
        object_->xml->RewindAll();
        Walk(object_->xml, tally);
    }

  private:
    const HostInput& in_;
    std::unique_ptr<Object> object_;
};

// The clips are built once in the constructor, so Run times the reading and moves nothing but the
// cursor. Run tallies the texts itself, hence no Inspect.
class OurRead : public HostJob {
  public:
    explicit OurRead(const HostInput& in) : in_(in) { AppendClips(object_.xml, in_); }
    void Run(std::size_t, HostTally& tally) override {
        IZEBXml* xml = object_.xml;
        EnterClips(xml);
        for (std::size_t i = 0; i < in_.count; ++i) {
            const ZChar* text = xml->GetNextValue(ZEB_T("clip"));
            tally.Element();
            TallyText(tally, text);
        }
    }

  private:
    const HostInput& in_;
    Object object_;
};

class OurAttrs : public HostJob {
  public:
    explicit OurAttrs(const HostInput& in) : in_(in) {}
    // Loads the document afresh each time; otherwise a second Run would overwrite existing
    // attributes, or append to the clips of the run before, instead of repeating the same job.
    void Prepare(std::size_t) override {
        if (in_.work == HostWork::AttrsParsed) {
            object_.xml->SetXmlText(Z(in_.utf16));
        } else {
            object_.xml->SetXmlText(ZEB_T("<project>\r\n</project>"));
        }
        EnterClips(object_.xml);
    }
    // Appended: each clip is added (slot 29, it becomes current) and then given its attributes.
    void Run(std::size_t, HostTally& tally) override {
        IZEBXml* xml = object_.xml;
        const bool append = in_.work == HostWork::AttrsAppended;
        for (std::size_t i = 0; i < in_.count; ++i) {
            // Either branch makes clip i the current element, which the attribute calls below act
            // on. LocateNext depends on Prepare having left the cursor before the first clip.
            if (append)
                xml->SetNextValue(ZEB_T("clip"), Z(in_.values16[i]));
            else
                xml->LocateNext(ZEB_T("clip"));
            tally.Element();
            xml->SetAttributeNumber(ZEB_T("id"), static_cast<int32_t>(i));
            xml->SetAttributeText(ZEB_T("name"), Z(in_.values16[i]));
            xml->SetAttributeNumber(ZEB_T("start"), HostStartValue(i));
            // Numbers are read back as text, so the tally compares their decimal form with the
            // peers'. Walk does not look at attributes, so this is where they are checked.
            TallyText(tally, xml->GetAttributeText(ZEB_T("id")));
            TallyText(tally, xml->GetAttributeText(ZEB_T("name")));
            TallyText(tally, xml->GetAttributeText(ZEB_T("start")));
        }
    }
    void Inspect(HostTally& tally) override {
        object_.xml->RewindAll();
        Walk(object_.xml, tally);
    }

  private:
    const HostInput& in_;
    Object object_;
};

class OurEdit : public HostJob {
  public:
    // The name is widened char by char, which is right for ASCII names. The document is parsed
    // once here and then carries its edits from run to run.
    explicit OurEdit(const HostInput& in) : in_(in), leafName_(in.leafName.begin(), in.leafName.end()) {
        object_.xml->SetXmlText(Z(in_.utf16));
    }
    // To the level of the leaf; slot 27 then sets the first element of that name there.
    void Prepare(std::size_t) override {
        IZEBXml* xml = object_.xml;
        xml->RewindAll();
        // Stops one short of the path's end, because the last index is the leaf itself, which Run
        // finds by name. For a path 0, 3, 2 it enters element 0, then its child 3.
        for (std::size_t k = 0; k + 1 < in_.leafPath.size(); ++k) {
            xml->LocateNth(nullptr, static_cast<int32_t>(in_.leafPath[k]));
            xml->StepInto();
        }
    }
    void Run(std::size_t iteration, HostTally& tally) override {
        // Alternating between two texts of different length means consecutive iterations really
        // change the document instead of setting the value it already has.
        const std::u16string& value = in_.edits16[iteration % 2];
        object_.xml->SetFirstValue(leafName_.c_str(), Z(value));
        tally.Element();
        // Tallies the value handed in, not one read back; the walk in Inspect shows whether it
        // reached the document.
        tally.Text(value);
        tally.outputUnits = object_.xml->GetXmlString().size();
    }
    void Inspect(HostTally& tally) override {
        object_.xml->RewindAll();
        Walk(object_.xml, tally);
    }

  private:
    const HostInput& in_;
    ZString leafName_;
    Object object_;
};

std::unique_ptr<HostJob> OurJob(const HostInput& in, std::string&) {
    switch (in.work) {
        case HostWork::Set:
            return std::make_unique<OurSet>(in);
        case HostWork::Build:
            return std::make_unique<OurBuild>(in);
        case HostWork::Read:
            return std::make_unique<OurRead>(in);
        case HostWork::AttrsAppended:
        case HostWork::AttrsParsed:
            return std::make_unique<OurAttrs>(in);
        case HostWork::Edit:
            return std::make_unique<OurEdit>(in);
    }
    return nullptr;
}

[[maybe_unused]] const bool kRegistered = RegisterHostSide(kOurs, OurJob);

// ---- the inputs ----

const CorpusDoc* FindDoc(const char* prefix) {
    for (const std::string& name : CorpusNames())
        if (name.rfind(prefix, 0) == 0) return &Corpus(name);
    return nullptr;
}

// Treats i as a frame number at 25 per second. For i = 1537 the fields are 0, 1 and 61 % 60 = 1,
// with 1537 % 25 = 12: "00:00:01:01 & take 12". Texts repeat only after 5,400,000 clips.
std::string ClipText(std::size_t i) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "00:%02zu:%02zu:%02zu & take %zu", i / 90000 % 60, i / 1500 % 60,
                  i / 25 % 60, i % 25);
    return buf;
}

std::string ClipName(std::size_t i) {
    return "clip <" + std::to_string(i) + "> & co";
}

// Valid for ASCII only: each char becomes one UTF-16 unit without any decoding.
std::u16string Widen(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// Counts the current level and below, moving the cursor as it goes, so callers rewind before and
// after. StepOut must restore the parent's level for LocateNext to continue there.
std::size_t CountAll(IZEBXml* xml) {
    std::size_t n = 0;
    for (bool found = xml->LocateFirst(nullptr); found; found = xml->LocateNext(nullptr)) {
        ++n;
        if (xml->StepInto()) {
            n += CountAll(xml);
            xml->StepOut();
        }
    }
    return n;
}

// The first element at or after the middle (in document order) that has no child elements, a text, and
// no earlier sibling of the same name; its path of sibling indices is left in `path`.
bool FindMiddleLeaf(IZEBXml* xml, std::size_t middle, std::size_t& seen, std::vector<std::size_t>& path,
                    std::string& name) {
    const uint32_t n = xml->CountNamed(nullptr);
    xml->RewindLevel();
    // One set per level, since names need to be unique among siblings only.
    std::set<ZString> names;
    for (uint32_t i = 0; i < n; ++i) {
        const ZString text = xml->GetNextValue(nullptr);
        const ZString current = xml->GetCurrentName();
        // Shared by all levels of the recursion and raised before descending, so it is the
        // element's 1-based position in document order.
        ++seen;
        path.push_back(i);
        const uint32_t children = xml->CountChildren();
        // The name test matters because OurEdit sets the first element of that name, while a peer
        // may follow the indices; with no earlier namesake both reach the same element.
        if (children == 0 && seen >= middle && !text.empty() && names.count(current) == 0) {
            name.assign(current.begin(), current.end());
            return true;
        }
        names.insert(current);
        if (children > 0 && xml->StepInto()) {
            // Returns without popping, so path keeps the indices from the top level down to the
            // leaf.
            if (FindMiddleLeaf(xml, middle, seen, path, name)) return true;
            xml->StepOut();
        }
        path.pop_back();
    }
    return false;
}

// Fills the input for in.work, using the work and count the caller has set, and returns an error
// text, empty on success.
std::string MakeInput(HostInput& in) {
    switch (in.work) {
        case HostWork::Set: {
            const CorpusDoc* doc = FindDoc("freedesktop");
            if (doc == nullptr) return "no freedesktop.org document in the corpus";
            in.utf8 = doc->Utf8();
            in.utf16 = doc->Utf16();
            return {};
        }
        case HostWork::Build:
        case HostWork::Read:
        case HostWork::AttrsAppended:
        case HostWork::AttrsParsed: {
            const bool attrs = in.work == HostWork::AttrsAppended || in.work == HostWork::AttrsParsed;
            in.values8.reserve(in.count);
            in.values16.reserve(in.count);
            for (std::size_t i = 0; i < in.count; ++i) {
                in.values8.push_back(attrs ? ClipName(i) : ClipText(i));
                in.values16.push_back(Widen(in.values8.back()));
            }
            if (in.work == HostWork::AttrsParsed) {
                in.utf8 = "<project>\r\n";
                for (std::size_t i = 0; i < in.count; ++i)
                    in.utf8 += "<clip/>\r\n";
                in.utf8 += "</project>";
                in.utf16 = Widen(in.utf8);
            }
            return {};
        }
        case HostWork::Edit: {
            const CorpusDoc* doc = FindDoc("project");
            if (doc == nullptr) return "no project document in the corpus";
            in.utf8 = doc->Utf8();
            in.utf16 = doc->Utf16();
            // A scratch object for the search; it is released on leaving this case, and what
            // remains is the path and name.
            Object object;
            if (!object.xml->SetXmlText(Z(in.utf16))) return "the project document is not well formed";
            object.xml->RewindAll();
            const std::size_t total = CountAll(object.xml);
            object.xml->RewindAll();
            std::size_t seen = 0;
            if (!FindMiddleLeaf(object.xml, total / 2, seen, in.leafPath, in.leafName))
                return "no leaf with a text in the second half";
            in.edits8[0] = "edited & 1";
            in.edits8[1] = "edited & 12";
            in.edits16[0] = Widen(in.edits8[0]);
            in.edits16[1] = Widen(in.edits8[1]);
            return {};
        }
    }
    return "unknown workload";
}

// ---- the cases ----

struct Workload {
    const char* name;
    HostWork work;
    std::size_t count;
};

// The workload whose input and jobs are alive; they are kept across the calls the library makes for one
// case and freed when the next workload starts.
struct Active {
    std::string name;
    std::string error;
    std::unique_ptr<HostInput> input;
    std::vector<std::pair<std::string, std::unique_ptr<HostJob>>> jobs;
    std::size_t iteration = 0;
    std::size_t checkedElements = 0;
};

// Sorts a copy: ours, then pugixml, then the rest by name. The order of registration depends on
// static initialization across files, so it cannot be relied on.
std::vector<std::pair<std::string, HostJobFactory>> OrderedSides() {
    SideList sides = Sides();
    auto rank = [](const std::string& n) { return n == kOurs ? 0 : n == "pugixml" ? 1 : 2; };
    std::stable_sort(sides.begin(), sides.end(), [&](const auto& a, const auto& b) {
        return rank(a.first) != rank(b.first) ? rank(a.first) < rank(b.first) : a.first < b.first;
    });
    return sides;
}

Active& Activate(const Workload& w) {
    static Active active;
    // A failed workload also returns here, with its error still set, so it is not set up again on
    // later calls.
    if (active.name == w.name) return active;
    // Jobs go before the input because they hold references to it.
    active.jobs.clear();
    active.input.reset();
    active.name = w.name;
    active.error.clear();
    active.iteration = 0;
    active.input = std::make_unique<HostInput>();
    active.input->work = w.work;
    active.input->count = w.count;
    active.error = MakeInput(*active.input);
    if (!active.error.empty()) return active;
    for (const auto& [name, factory] : OrderedSides()) {
        std::string error;
        std::unique_ptr<HostJob> job = factory(*active.input, error);
        if (!error.empty()) {
            active.error = name + ": " + error;
            return active;
        }
        // A side that returns null is left out, so indices into jobs may differ from those into
        // OrderedSides.
        if (job) active.jobs.emplace_back(name, std::move(job));
    }
    // One full run each, untimed: the sides must have done the same job.
    std::vector<HostTally> tallies;
    for (auto& [name, job] : active.jobs) {
        job->Prepare(0);
        HostTally tally;
        job->Run(0, tally);
        job->Inspect(tally);
        tallies.push_back(tally);
    }
    for (std::size_t k = 1; k < tallies.size(); ++k) {
        // Comparing with the first tally is enough, since equality carries over between the
        // others.
        if (tallies[k].SameJob(tallies[0])) continue;
        active.error = "the sides did different jobs:";
        for (std::size_t j = 0; j < tallies.size(); ++j)
            active.error += " " + active.jobs[j].first + " " + tallies[j].Describe() + ";";
        return active;
    }
    active.checkedElements = tallies.empty() ? 0 : tallies[0].elements;
    // Iteration 0 was the check run. Starting at 1 makes the first timed edit use the other text.
    active.iteration = 1;
    return active;
}

void RunWorkload(benchmark::State& state, const Workload& w) {
    Active& active = Activate(w);
    if (!active.error.empty()) return state.SkipWithError(active.error.c_str());
    const std::size_t sides = active.jobs.size();
    std::vector<double> seconds(sides, 0.0);
    std::vector<std::size_t> output(sides, 0);
    for (auto _ : state) {
        const std::size_t iteration = active.iteration++;
        double ours = 0;
        for (std::size_t k = 0; k < sides; ++k) {
            // Rotates the starting side. With 3 sides and iteration 4 the order is 1, 2, 0, so no
            // side always runs right after the same point in the loop.
            const std::size_t s = (k + iteration) % sides;
            HostJob& job = *active.jobs[s].second;
            job.Prepare(iteration);
            HostTally tally;
            tally.full = false;
            const Clock::time_point t0 = Clock::now();
            job.Run(iteration, tally);
            const Clock::time_point t1 = Clock::now();
            benchmark::DoNotOptimize(tally.hash);
            const double t = std::chrono::duration<double>(t1 - t0).count();
            seconds[s] += t;
            output[s] = tally.outputUnits;
            if (s == 0) ours = t;
        }
        // Only our time goes to the library, so our side alone decides how many iterations it
        // runs; the peers appear through the counters.
        state.SetIterationTime(ours);
    }
    const double n = static_cast<double>(state.iterations());
    for (std::size_t s = 0; s < sides; ++s)
        state.counters[active.jobs[s].first + "_ms"] = seconds[s] / n * 1e3;
    // Both sums cover the same iterations, so their ratio is that of the means: 30 ms against 10
    // ms gives 3, and above 1 ours is faster.
    for (std::size_t s = 1; s < sides; ++s)
        if (active.jobs[s].first == "pugixml" && seconds[0] > 0)
            state.counters["pugixml/ours"] = seconds[s] / seconds[0];
    state.counters["elements"] = static_cast<double>(active.checkedElements);
    std::string label;
    for (std::size_t s = 0; s < sides; ++s)
        if (output[s] != 0)
            label += (label.empty() ? "out " : " ") + active.jobs[s].first + "=" + std::to_string(output[s]);
    state.SetLabel(label);
}

// The names double as the key in Activate and must stay unique. The array must also live as long
// as the registered lambdas, which capture its elements by reference.
const Workload kWorkloads[] = {
    {"HostPaths/set/freedesktop.org", HostWork::Set, 0},
    {"HostPaths/build/100000", HostWork::Build, 100000},
    {"HostPaths/build/1000000", HostWork::Build, 1000000},
    {"HostPaths/read/100000", HostWork::Read, 100000},
    {"HostPaths/read/1000000", HostWork::Read, 1000000},
    {"HostPaths/attrs-appended/100000", HostWork::AttrsAppended, 100000},
    {"HostPaths/attrs-parsed/10000", HostWork::AttrsParsed, 10000},
    {"HostPaths/attrs-parsed/100000", HostWork::AttrsParsed, 100000},
    {"HostPaths/edit/project", HostWork::Edit, 0},
};

[[maybe_unused]] const bool kCases = [] {
    for (const Workload& w : kWorkloads)
        benchmark::RegisterBenchmark(w.name, [&w](benchmark::State& state) { RunWorkload(state, w); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace

}  // namespace zebbench
