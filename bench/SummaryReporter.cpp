// Console output followed by a table of throughput and ratios to pugixml.
#include "SummaryReporter.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "Corpus.h"
#include "ParseCase.h"

namespace zebbench {

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

// Repetitions may have been shown one by one, or only as aggregates.
double Rate(const SummaryReporter::Cell& cell) {
    if (cell.medianAggregate >= 0) return cell.medianAggregate;
    std::vector<double> v = cell.bytesPerSecond;
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string Format(const char* fmt, double a, double b = 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

}  // namespace

void SummaryReporter::ReportRuns(const std::vector<Run>& reports) {
    for (const Run& run : reports) {
        if (run.error_occurred) continue;
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        if (run.run_type != Run::RT_Iteration && !median) continue;
        // Parse/<document>/<parser>; the function name carries no /real_time or other suffix.
        const std::string& name = run.run_name.function_name;
        if (name.rfind("Parse/", 0) != 0) continue;
        const std::size_t slash = name.rfind('/');
        if (slash <= 6) continue;
        const std::string doc = name.substr(6, slash - 6), parser = name.substr(slash + 1);
        const auto bps = run.counters.find("bytes_per_second");
        if (bps == run.counters.end()) continue;
        if (std::find(docs_.begin(), docs_.end(), doc) == docs_.end()) docs_.push_back(doc);
        if (std::find(parsers_.begin(), parsers_.end(), parser) == parsers_.end()) parsers_.push_back(parser);
        Cell& cell = cells_[{doc, parser}];
        if (median)
            cell.medianAggregate = bps->second.value;
        else
            cell.bytesPerSecond.push_back(bps->second.value);
        if (const auto el = run.counters.find("elements"); el != run.counters.end())
            cell.elements = el->second.value;
    }
    ConsoleReporter::ReportRuns(reports);
}

void SummaryReporter::Finalize() {
    ConsoleReporter::Finalize();
    if (cells_.empty()) return;
    std::ostream& out = GetOutputStream();
    const std::string base(kBaselineParser);

    out << "\nWhole-document parse, MiB/s of the UTF-8 text (x ratio to " << base
        << "; median over repetitions)\n";
    constexpr int kFirst = 18, kCol = 22;
    auto pad = [](std::string s, std::size_t width) {
        if (s.size() < width) s.insert(0, width - s.size(), ' ');
        return s;
    };
    std::string line = std::string("parser").append(kFirst - 6, ' ');
    for (const std::string& doc : docs_)
        line += pad(doc, kCol);
    out << line << "\n";
    line = std::string("  size MiB").append(kFirst - 10, ' ');
    for (const std::string& doc : docs_) {
        const auto& names = CorpusNames();
        const bool known = std::find(names.begin(), names.end(), doc) != names.end();
        line += pad(known ? Format("%.2f", static_cast<double>(Corpus(doc).Bytes()) / kMiB) : "?", kCol);
    }
    out << line << "\n";

    for (const std::string& parser : parsers_) {
        line = parser.size() < kFirst ? parser + std::string(kFirst - parser.size(), ' ') : parser + " ";
        for (const std::string& doc : docs_) {
            const auto it = cells_.find({doc, parser});
            if (it == cells_.end()) {
                line += pad("-", kCol);
                continue;
            }
            const double rate = Rate(it->second);
            const auto b = cells_.find({doc, base});
            std::string cell = Format("%.1f", rate / kMiB);
            if (b != cells_.end()) cell += Format(" (x%.2f)", rate / Rate(b->second));
            line += pad(cell, kCol);
        }
        out << line << "\n";
    }

    // Parsers that disagree on the element count have not parsed the same document.
    for (const std::string& doc : docs_) {
        double first = -1;
        bool agree = true;
        for (const std::string& parser : parsers_) {
            const auto it = cells_.find({doc, parser});
            if (it == cells_.end()) continue;
            if (first < 0) first = it->second.elements;
            agree = agree && it->second.elements == first;
        }
        if (!agree) {
            out << "note: element counts differ on " << doc << ":";
            for (const std::string& parser : parsers_)
                if (const auto it = cells_.find({doc, parser}); it != cells_.end())
                    out << " " << parser << "=" << static_cast<long long>(it->second.elements);
            out << "\n";
        }
    }
    out.flush();
}

}  // namespace zebbench
