// The benchmark program: reads the corpus, registers a case per parser and document, runs them and
// ends with a summary table of throughput and ratios to the baseline.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Corpus.h"
#include "FileCase.h"
#include "MemoryMode.h"
#include "ParseCase.h"
#include "SummaryReporter.h"

namespace {

bool HasFlag(int argc, char** argv, const char* flag) {
    const std::size_t n = std::strlen(flag);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], flag, n) == 0 && (argv[i][n] == '=' || argv[i][n] == '\0')) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // An explicit output format other than the console's gets the library's own reporter, and no table.
    bool console = true;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_format=", 19) == 0)
            console = std::strcmp(argv[i] + 19, "console") == 0;

    // The machine is shared and noisy: unless told otherwise, three repetitions, of which the console
    // shows the aggregates (the summary uses their median).
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=3",
                aggregatesOnly = "--benchmark_display_aggregates_only=true";
    if (!HasFlag(argc, argv, "--benchmark_repetitions")) {
        args.push_back(repetitions.data());
        if (!HasFlag(argc, argv, "--benchmark_display_aggregates_only"))
            args.push_back(aggregatesOnly.data());
    }
    args.push_back(nullptr);
    argc = static_cast<int>(args.size()) - 1;
    argv = args.data();

    const char* memory = zebbench::ApplyMemoryMode();  // before anything large is allocated
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!zebbench::LoadCorpus()) {
        std::fprintf(stderr, "bench: no corpus document, nothing to run\n");
        return 1;
    }
    zebbench::RegisterParseBenchmarks();
    zebbench::RegisterFileBenchmarks();
    benchmark::AddCustomContext("memory", memory);

    if (console) {
        const auto options = isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                   : benchmark::ConsoleReporter::OO_Tabular;
        zebbench::SummaryReporter reporter(options);
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}
