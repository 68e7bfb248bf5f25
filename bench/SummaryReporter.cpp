// Console output followed by tables of throughput, ratios to pugixml and, for file loads, heap use.
#include "SummaryReporter.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <ostream>

#include "Corpus.h"
#include "ParseCase.h"

namespace zebbench {

namespace {

constexpr double kMiB = 1024.0 * 1024.0;
constexpr int kFirst = 18, kCol = 22;

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Repetitions may have been shown one by one, or only as aggregates.
double Rate(const SummaryReporter::Cell& cell) {
    return cell.medianAggregate >= 0 ? cell.medianAggregate : Median(cell.bytesPerSecond);
}

std::string Format(const char* fmt, double a, double b = 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

std::string Pad(std::string s, std::size_t width) {
    if (s.size() < width) s.insert(0, width - s.size(), ' ');
    return s;
}

std::string RowName(const std::string& name) {
    return name.size() < kFirst ? name + std::string(kFirst - name.size(), ' ') : name + " ";
}

const SummaryReporter::Cell* Find(const SummaryReporter::Group& group, const std::string& doc,
                                  const std::string& side) {
    const auto it = group.cells.find({doc, side});
    return it == group.cells.end() ? nullptr : &it->second;
}

// One table: a header row of documents, an optional row of sizes, then one row per side.
void PrintTable(std::ostream& out, const SummaryReporter::Group& group, const std::string& sizeRow,
                const std::function<std::string(const std::string& doc)>& size,
                const std::function<std::string(const std::string& doc, const std::string& side)>& cell) {
    std::string line = RowName("side");
    for (const std::string& doc : group.docs)
        line += Pad(doc, kCol);
    out << line << "\n";
    if (size) {
        line = RowName("  " + sizeRow);
        for (const std::string& doc : group.docs)
            line += Pad(size(doc), kCol);
        out << line << "\n";
    }
    for (const std::string& side : group.sides) {
        line = RowName(side);
        for (const std::string& doc : group.docs)
            line += Pad(cell(doc, side), kCol);
        out << line << "\n";
    }
}

// Throughput in MiB/s and, in parentheses, the ratio to the baseline on the same document.
std::string RateCell(const SummaryReporter::Group& group, const std::string& doc, const std::string& side) {
    const SummaryReporter::Cell* c = Find(group, doc, side);
    if (c == nullptr) return "-";
    const double rate = Rate(*c);
    std::string text = Format("%.1f", rate / kMiB);
    if (const SummaryReporter::Cell* b = Find(group, doc, std::string(kBaselineParser)); b != nullptr)
        text += Format(" (x%.2f)", rate / Rate(*b));
    return text;
}

// Sides that disagree on the element count have not read the same document; labels say how a side
// read or wrote it.
void PrintNotes(std::ostream& out, const SummaryReporter::Group& group, bool labels) {
    for (const std::string& doc : group.docs) {
        double first = -1;
        bool agree = true;
        for (const std::string& side : group.sides) {
            const SummaryReporter::Cell* c = Find(group, doc, side);
            if (c == nullptr) continue;
            if (first < 0) first = c->elements;
            agree = agree && c->elements == first;
        }
        if (!agree) {
            out << "note: element counts differ on " << doc << ":";
            for (const std::string& side : group.sides)
                if (const SummaryReporter::Cell* c = Find(group, doc, side))
                    out << " " << side << "=" << static_cast<long long>(c->elements);
            out << "\n";
        }
        if (!labels) continue;
        for (const std::string& side : group.sides)
            if (const SummaryReporter::Cell* c = Find(group, doc, side); c != nullptr && !c->label.empty())
                out << "note: " << side << " on " << doc << ": " << c->label << "\n";
    }
}

}  // namespace

void SummaryReporter::ReportRuns(const std::vector<Run>& reports) {
    for (const Run& run : reports) {
        if (run.error_occurred) continue;
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        if (run.run_type != Run::RT_Iteration && !median) continue;
        // <Kind>/<document>/<side>; the function name carries no /real_time or other suffix.
        const std::string& name = run.run_name.function_name;
        const std::size_t first = name.find('/'), slash = name.rfind('/');
        const std::string kind = name.substr(0, first);
        if (kind == "HostPaths" || kind == "BM_EditSweep") {
            const std::string full = run.run_name.args.empty() ? name : name + "/" + run.run_name.args;
            if (timed_.find(full) == timed_.end()) timedOrder_.push_back(full);
            Timed& t = timed_[full];
            for (const auto& [key, counter] : run.counters) {
                if (key.size() < 3 ||
                    (key.compare(key.size() - 3, 3, "_ms") != 0 && key.find('/') == std::string::npos))
                    continue;
                if (median)
                    t.medians[key] = counter.value;
                else
                    t.values[key].push_back(counter.value);
            }
            continue;
        }
        if (first == std::string::npos || slash <= first + 1) continue;
        if (kind != "Parse" && kind != "Load" && kind != "Save") continue;
        const std::string doc = name.substr(first + 1, slash - first - 1), side = name.substr(slash + 1);
        const auto bps = run.counters.find("bytes_per_second");
        if (bps == run.counters.end()) continue;
        Group& group = groups_[kind];
        if (std::find(group.docs.begin(), group.docs.end(), doc) == group.docs.end())
            group.docs.push_back(doc);
        if (std::find(group.sides.begin(), group.sides.end(), side) == group.sides.end())
            group.sides.push_back(side);
        Cell& cell = group.cells[{doc, side}];
        if (median)
            cell.medianAggregate = bps->second.value;
        else
            cell.bytesPerSecond.push_back(bps->second.value);
        auto counter = [&](const char* key, double& into) {
            if (const auto it = run.counters.find(key); it != run.counters.end()) into = it->second.value;
        };
        counter("elements", cell.elements);
        counter("fileBytes", cell.fileBytes);
        counter("outputBytes", cell.fileBytes);
        counter("keptPerByte", cell.keptPerByte);
        counter("peakPerByte", cell.peakPerByte);
        if (!run.report_label.empty()) cell.label = run.report_label;
    }
    ConsoleReporter::ReportRuns(reports);
}

void SummaryReporter::PrintParse(std::ostream& out) const {
    const auto it = groups_.find("Parse");
    if (it == groups_.end()) return;
    const Group& group = it->second;
    out << "\nWhole-document parse, MiB/s of the UTF-8 text (x ratio to " << kBaselineParser
        << "; median over repetitions)\n";
    std::string line = std::string("parser").append(kFirst - 6, ' ');
    for (const std::string& doc : group.docs)
        line += Pad(doc, kCol);
    out << line << "\n";
    line = std::string("  size MiB").append(kFirst - 10, ' ');
    for (const std::string& doc : group.docs) {
        const auto& names = CorpusNames();
        const bool known = std::find(names.begin(), names.end(), doc) != names.end();
        line += Pad(known ? Format("%.2f", static_cast<double>(Corpus(doc).Bytes()) / kMiB) : "?", kCol);
    }
    out << line << "\n";
    for (const std::string& parser : group.sides) {
        line = RowName(parser);
        for (const std::string& doc : group.docs)
            line += Pad(RateCell(group, doc, parser), kCol);
        out << line << "\n";
    }
    PrintNotes(out, group, false);
}

void SummaryReporter::PrintLoad(std::ostream& out) const {
    const auto it = groups_.find("Load");
    if (it == groups_.end()) return;
    const Group& group = it->second;
    auto size = [&](const std::string& doc) {
        for (const std::string& side : group.sides)
            if (const Cell* c = Find(group, doc, side); c != nullptr && c->fileBytes >= 0)
                return Format("%.2f", c->fileBytes / kMiB);
        return std::string("?");
    };
    out << "\nWhole-file load, MiB/s of the file's bytes (x ratio to " << kBaselineParser
        << "; median over repetitions)\n";
    PrintTable(out, group, "size MiB", size,
               [&](const std::string& doc, const std::string& side) { return RateCell(group, doc, side); });

    out << "\nHeap per file byte once loaded: kept / peak during the load (x kept ratio to "
        << kBaselineParser << ")\n";
    PrintTable(out, group, "", nullptr, [&](const std::string& doc, const std::string& side) {
        const Cell* c = Find(group, doc, side);
        if (c == nullptr || c->keptPerByte < 0) return std::string("-");
        std::string text = Format("%.2f / %.2f", c->keptPerByte, c->peakPerByte);
        if (const Cell* b = Find(group, doc, std::string(kBaselineParser));
            b != nullptr && b->keptPerByte > 0)
            text += Format(" (x%.2f)", c->keptPerByte / b->keptPerByte);
        return text;
    });
    PrintNotes(out, group, true);
}

void SummaryReporter::PrintSave(std::ostream& out) const {
    const auto it = groups_.find("Save");
    if (it == groups_.end()) return;
    const Group& group = it->second;
    out << "\nWhole-document save, MiB/s of the bytes written (x ratio to " << kBaselineParser
        << "; median over repetitions); MiB written\n";
    PrintTable(out, group, "", nullptr, [&](const std::string& doc, const std::string& side) {
        const Cell* c = Find(group, doc, side);
        if (c == nullptr) return std::string("-");
        return RateCell(group, doc, side) + Format(" %.0f", c->fileBytes / kMiB);
    });
    PrintNotes(out, group, true);
}

void SummaryReporter::PrintTimed(std::ostream& out) const {
    if (timedOrder_.empty()) return;
    // Every counter that any case reports, sides' milliseconds first, then the ratios.
    std::vector<std::string> keys;
    for (const auto& [name, t] : timed_) {
        for (const auto& [key, values] : t.values)
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
        for (const auto& [key, value] : t.medians)
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    }
    std::stable_sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
        return (a.find('/') != std::string::npos) < (b.find('/') != std::string::npos);
    });
    out << "\nHost paths and the edit sweep: milliseconds per job of each side, and the ratios (pugixml/ours "
           "above 1: we are faster; ours/floor: the sweep against its text moves; median over repetitions)\n";
    constexpr std::size_t kName = 34, kValue = 13;
    std::string line = std::string(kName, ' ');
    for (const std::string& key : keys)
        line += Pad(key, kValue);
    out << line << "\n";
    for (const std::string& name : timedOrder_) {
        const Timed& t = timed_.at(name);
        line = name.size() < kName ? name + std::string(kName - name.size(), ' ') : name + " ";
        for (const std::string& key : keys) {
            double value = -1;
            if (const auto m = t.medians.find(key); m != t.medians.end()) {
                value = m->second;
            } else if (const auto v = t.values.find(key); v != t.values.end() && !v->second.empty()) {
                value = Median(v->second);
            }
            const bool ratio = key.find('/') != std::string::npos;
            line += Pad(value < 0 ? std::string("-") : Format(ratio ? "%.3f" : "%.2f", value), kValue);
        }
        out << line << "\n";
    }
}

void SummaryReporter::Finalize() {
    ConsoleReporter::Finalize();
    if (groups_.empty() && timedOrder_.empty()) return;
    std::ostream& out = GetOutputStream();
    PrintParse(out);
    PrintLoad(out);
    PrintSave(out);
    PrintTimed(out);
    out.flush();
}

}  // namespace zebbench
