// Console output as usual, followed by a table of the Parse/<document>/<parser> results: MiB/s of
// the UTF-8 text for each parser on each document, and its ratio to the baseline parser.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zebbench {

class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    explicit SummaryReporter(OutputOptions options) : ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run>& reports) override;
    void Finalize() override;

    struct Cell {
        std::vector<double> bytesPerSecond;  // one per repetition shown
        double medianAggregate = -1;         // the library's median over repetitions, when shown
        double elements = 0;
    };

  private:
    std::vector<std::string> docs_;                              // in the order first seen
    std::vector<std::string> parsers_;                           // in the order first seen
    std::map<std::pair<std::string, std::string>, Cell> cells_;  // (document, parser)
};

}  // namespace zebbench
