// The registry of parsers and the one benchmark case each gets per document.
#include "ParseCase.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

namespace zebbench {

namespace {

struct Parser {
    std::string name;
    ParseBody body;
};

std::vector<Parser>& Parsers() {
    static std::vector<Parser> parsers;
    return parsers;
}

}  // namespace

bool RegisterParser(std::string name, ParseBody body) {
    if (name.empty() || name.find('/') != std::string::npos) {
        std::fprintf(stderr, "bench: bad parser name '%s'\n", name.c_str());
        std::abort();
    }
    Parsers().push_back({std::move(name), std::move(body)});
    return true;
}

void RegisterParseBenchmarks() {
    std::vector<Parser> ordered = Parsers();
    std::stable_sort(ordered.begin(), ordered.end(), [](const Parser& a, const Parser& b) {
        const bool aBase = a.name == kBaselineParser, bBase = b.name == kBaselineParser;
        return aBase != bBase ? aBase : a.name < b.name;
    });
    for (const std::string& docName : CorpusNames()) {
        const CorpusDoc* doc = &Corpus(docName);
        for (const Parser& parser : ordered) {
            const std::string name = "Parse/" + docName + "/" + parser.name;
            benchmark::RegisterBenchmark(
                name.c_str(), [body = parser.body, doc](benchmark::State& state) { body(state, *doc); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
}

const ParseCheck& CheckOnce(std::string_view parser, const CorpusDoc& doc,
                            const std::function<ParseCheck()>& check) {
    static std::map<std::pair<std::string, const CorpusDoc*>, ParseCheck> done;
    const auto key = std::make_pair(std::string(parser), &doc);
    if (const auto it = done.find(key); it != done.end()) return it->second;
    return done.emplace(key, check()).first->second;
}

void ReportParse(benchmark::State& state, const CorpusDoc& doc, const ParseCheck& check) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.Bytes()));
    state.counters["elements"] = benchmark::Counter(static_cast<double>(check.elements));
    if (!check.label.empty()) state.SetLabel(check.label);
}

}  // namespace zebbench
