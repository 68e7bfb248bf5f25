// The registry of file sides, and the load and save case bodies every side is timed with.
#include "FileCase.h"

#include <sys/resource.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include "HeapMeter.h"
#include "ParseCase.h"

namespace zebbench {

namespace {

std::vector<FileSide>& Sides() {
    static std::vector<FileSide> sides;
    return sides;
}

// What the untimed first load or save of a case found out.
struct FileCheck {
    std::string error;         // empty when the load (and save) succeeded
    std::size_t elements = 0;  // of the loaded document
    double keptBytes = 0;      // heap held by the loaded document
    double peakBytes = 0;      // most heap held during the load
    double outputBytes = 0;    // size of the file a save wrote
    std::string label;
};

// In the "fresh" memory mode each iteration starts with the heap's free pages given back (untimed):
// glibc cannot shrink a heap while a small live block sits at its top (libxml2 leaves some), and
// later iterations and cases would then take their memory from it, already mapped.
bool FreshMemory() {
    static const bool fresh = [] {
        const char* mode = std::getenv("ZEBXML_BENCH_MEMORY");
        return mode != nullptr && std::strcmp(mode, "fresh") == 0;
    }();
    return fresh;
}

void ReturnFreePages(benchmark::State& state) {
#if defined(__GLIBC__)
    if (!FreshMemory()) return;
    state.PauseTiming();
    malloc_trim(0);
    state.ResumeTiming();
#else
    (void)state;
#endif
}

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

FileCheck CheckLoad(const FileSide& side, const FileDoc& doc) {
    FileCheck check;
    std::string error;
    std::unique_ptr<LoadedFile> loaded;
    {
        HeapMeter meter;
        loaded = side.load(doc, LoadPurpose::Load, error);
        check.keptBytes = static_cast<double>(meter.Live());
        check.peakBytes = static_cast<double>(meter.Peak());
    }
    if (!loaded) {
        check.error = side.name + ": " + (error.empty() ? "load failed" : error);
        return check;
    }
    check.elements = loaded->Elements();
    check.label = loaded->Label();
    if (const std::string problem = loaded->Verify(doc); !problem.empty())
        check.error = side.name + ": " + problem;
    return check;
}

// One registered case and what its first run found out; every entry is made at registration.
struct CaseEntry {
    bool checked = false;
    FileCheck check;
    std::string savePath;
};

std::map<std::string, CaseEntry>& Cases() {
    static std::map<std::string, CaseEntry> cases;
    return cases;
}

FileCheck CheckSave(const FileSide& side, const FileDoc& doc, LoadedFile& loaded, const std::string& path) {
    FileCheck check;
    check.elements = loaded.Elements();
    if (!loaded.Save(path)) {
        check.error = side.name + ": save failed";
        return check;
    }
    std::error_code ec;
    check.outputBytes = static_cast<double>(std::filesystem::file_size(path, ec));
    if (ec || check.outputBytes == 0) {
        check.error = side.name + ": the save wrote nothing";
        return check;
    }
    // The output must load back, by the same side, with every element.
    const FileDoc written(doc.Name() + "-saved", doc.Form(), doc.Source(), path);
    std::string error;
    std::unique_ptr<LoadedFile> back = side.load(written, LoadPurpose::Load, error);
    if (!back) {
        check.error = side.name + ": the saved file does not load: " + error;
        return check;
    }
    if (const std::size_t n = back->Elements(); n != check.elements) {
        check.error = side.name + ": the saved file has " + std::to_string(n) + " elements, not " +
                      std::to_string(check.elements);
        return check;
    }
    if (const std::string problem = back->Verify(doc); !problem.empty()) {
        check.error = side.name + ": the saved file: " + problem;
        return check;
    }
    check.label = loaded.CompareSaved(doc, path);
    return check;
}

void LoadCase(benchmark::State& state, const FileSide& side, const FileDoc& doc, CaseEntry& entry) {
    if (!entry.checked) {
        entry.check = CheckLoad(side, doc);
        entry.checked = true;
    }
    const FileCheck& check = entry.check;
    if (!check.error.empty()) return state.SkipWithError(check.error.c_str());
    const long faults = MinorFaults();
    for (auto _ : state) {
        ReturnFreePages(state);
        std::string error;
        std::unique_ptr<LoadedFile> loaded = side.load(doc, LoadPurpose::Load, error);
        benchmark::DoNotOptimize(loaded.get());
    }
    const double iterations = static_cast<double>(state.iterations());
    const double bytes = static_cast<double>(doc.Bytes());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.Bytes()));
    state.counters["elements"] = static_cast<double>(check.elements);
    state.counters["fileBytes"] = bytes;
    state.counters["faults"] = static_cast<double>(MinorFaults() - faults) / iterations;
    if (HeapMeter::Available()) {
        state.counters["keptPerByte"] = check.keptBytes / bytes;
        state.counters["peakPerByte"] = check.peakBytes / bytes;
    }
    if (!check.label.empty()) state.SetLabel(check.label);
}

// The document is loaded for saving, untimed, at each run of the body, and gone before it returns.
void SaveCase(benchmark::State& state, const FileSide& side, const FileDoc& doc, CaseEntry& entry) {
    if (entry.checked && !entry.check.error.empty()) return state.SkipWithError(entry.check.error.c_str());
    std::string error;
    std::unique_ptr<LoadedFile> loaded = side.load(doc, LoadPurpose::Save, error);
    if (!loaded) {
        const std::string message = side.name + ": load for saving failed: " + error;
        return state.SkipWithError(message.c_str());
    }
    if (!entry.checked) {
        entry.check = CheckSave(side, doc, *loaded, entry.savePath);
        entry.checked = true;
    }
    const FileCheck& check = entry.check;
    if (!check.error.empty()) {
        loaded.reset();
        return state.SkipWithError(check.error.c_str());
    }
    const long faults = MinorFaults();
    for (auto _ : state) {
        ReturnFreePages(state);
        const bool saved = loaded->Save(entry.savePath);
        benchmark::DoNotOptimize(saved);
    }
    const long faulted = MinorFaults() - faults;
    loaded.reset();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(check.outputBytes));
    state.counters["elements"] = static_cast<double>(check.elements);
    state.counters["outputBytes"] = check.outputBytes;
    state.counters["faults"] = static_cast<double>(faulted) / static_cast<double>(state.iterations());
    if (!check.label.empty()) state.SetLabel(check.label);
}

}  // namespace

bool RegisterFileSide(FileSide side) {
    if (side.name.empty() || side.name.find('/') != std::string::npos || !side.load) {
        std::fprintf(stderr, "bench: bad file side '%s'\n", side.name.c_str());
        std::abort();
    }
    Sides().push_back(std::move(side));
    return true;
}

void RegisterFileBenchmarks() {
    std::vector<const FileSide*> ordered;
    for (const FileSide& side : Sides())
        ordered.push_back(&side);
    std::stable_sort(ordered.begin(), ordered.end(), [](const FileSide* a, const FileSide* b) {
        const bool aBase = a->name == kBaselineParser, bBase = b->name == kBaselineParser;
        return aBase != bBase ? aBase : a->name < b->name;
    });
    auto add = [](const std::string& name, auto body) {
        benchmark::RegisterBenchmark(name.c_str(), body)->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    for (const FileDoc& doc : FileDocs()) {
        for (const FileSide* side : ordered) {
            if ((side->loads & doc.Form()) == 0) continue;
            const std::string name = "Load/" + doc.Name() + "/" + side->name;
            CaseEntry* entry = &Cases()[name];
            add(name, [side, &doc, entry](benchmark::State& state) { LoadCase(state, *side, doc, *entry); });
        }
    }
    for (const FileDoc& doc : FileDocs()) {
        for (const FileSide* side : ordered) {
            if (!IsProjectDoc(doc) || (side->saves & doc.Form()) == 0) continue;
            const std::string name = "Save/" + doc.Name() + "/" + side->name;
            CaseEntry* entry = &Cases()[name];
            entry->savePath = TempFilePath("saved-" + doc.Name() + "-" + side->name + ".xml");
            add(name, [side, &doc, entry](benchmark::State& state) { SaveCase(state, *side, doc, *entry); });
        }
    }
}

}  // namespace zebbench
