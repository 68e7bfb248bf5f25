// Our parser on the same documents: the UTF-16 text is made once outside the timed loop; each
// iteration sets it into a fresh document (one copy, as a host's load makes) and parses it.
#include "ParseCase.h"
#include "markup/Parser.h"

namespace {

void ParseOurs(benchmark::State& state, const zebbench::CorpusDoc& doc) {
    const std::u16string& text = doc.Utf16();
    const zebbench::ParseCheck& check = zebbench::CheckOnce("zebxml", doc, [&] {
        zebbench::ParseCheck c;
        zeb::MarkupDocument document;
        zeb::SetDocumentText(document, text.c_str());
        c.elements = static_cast<size_t>(document.nextRecord - 1);
        return c;
    });
    if (!check.error.empty()) return state.SkipWithError(check.error.c_str());
    for (auto _ : state) {
        zeb::MarkupDocument document;
        zeb::SetDocumentText(document, text.c_str());
        benchmark::DoNotOptimize(document.nextRecord);
    }
    zebbench::ReportParse(state, doc, check);

    // Memory of the element table (allocated records, not just used ones), after the timed loop.
    zeb::MarkupDocument document;
    zeb::SetDocumentText(document, text.c_str());
    const double tableBytes = double(document.elements->Count()) * sizeof(zeb::ElementRecord);
    state.counters["tableBytesPerElement"] = check.elements ? tableBytes / double(check.elements) : 0;
    state.counters["tableBytesPerInputByte"] = tableBytes / double(doc.Utf8().size());
}

[[maybe_unused]] const bool kRegistered = zebbench::RegisterParser("zebxml", ParseOurs);

}  // namespace
