// Console output as usual, followed by tables of the results: for Parse/<document>/<parser>, MiB/s of
// the UTF-8 text and the ratio to the baseline parser; for Load/<file>/<side>, MiB/s of the file's
// bytes, the ratio to the baseline, and the heap kept and at its peak per file byte; for
// Save/<file>/<side>, MiB/s of the bytes written and the ratio to the baseline; for HostPaths/... and
// BM_EditSweep/..., the milliseconds of every side and the ratios each case reports.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <tuple>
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
        double fileBytes = -1;  // Load: the file's size; Save: the size written
        double keptPerByte = -1;
        double peakPerByte = -1;
        std::string label;
    };

    // The cases of one kind (Parse, Load, Save), in the order first seen.
    struct Group {
        std::vector<std::string> docs;
        std::vector<std::string> sides;
        std::map<std::pair<std::string, std::string>, Cell> cells;  // (document, side)
    };

  private:
    void PrintParse(std::ostream& out) const;
    void PrintLoad(std::ostream& out) const;
    void PrintSave(std::ostream& out) const;
    void PrintTimed(std::ostream& out) const;

    std::map<std::string, Group> groups_;
    // Cases timed per side: case name -> counter -> values (one per repetition), or the median.
    struct Timed {
        std::map<std::string, std::vector<double>> values;
        std::map<std::string, double> medians;
    };
    std::vector<std::string> timedOrder_;
    std::map<std::string, Timed> timed_;
};

}  // namespace zebbench
