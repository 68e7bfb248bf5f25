// Our parser on the same documents, two ways. "zebxml" times ParseDocument over UTF-16 text already in
// a fresh document (the text is put there outside the timed region): the parse itself, table growth
// included. "zebxml-set" times SetDocumentText from a NUL-terminated string: the length scan and the
// copy of the text that a host's in-memory load makes, then the parse.
#include <memory>

#include "ParseCase.h"
#include "markup/Parser.h"
#include "tests/support/UnparsedText.h"

namespace {

const zebbench::ParseCheck& Check(const char* name, const zebbench::CorpusDoc& doc) {
    return zebbench::CheckOnce(name, doc, [&] {
        zebbench::ParseCheck c;
        zeb::MarkupDocument document;
        zeb::SetDocumentText(document, doc.Utf16().c_str());
        c.elements = static_cast<size_t>(document.NextRecord() - 1);
        return c;
    });
}

// Memory of the element table (records allocated, not only those used).
void ReportTable(benchmark::State& state, const zebbench::CorpusDoc& doc, const zebbench::ParseCheck& check) {
    zeb::MarkupDocument document;
    zeb::SetDocumentText(document, doc.Utf16().c_str());
    const double tableBytes = double(document.Table().Count()) * sizeof(zeb::ElementRecord);
    state.counters["tableBytesPerElement"] = check.elements ? tableBytes / double(check.elements) : 0;
    state.counters["tableBytesPerInputByte"] = tableBytes / double(doc.Utf8().size());
}

void ParseOurs(benchmark::State& state, const zebbench::CorpusDoc& doc) {
    const std::u16string& text = doc.Utf16();
    const zebbench::ParseCheck& check = Check("zebxml", doc);
    if (!check.error.empty()) return state.SkipWithError(check.error.c_str());
    for (auto _ : state) {
        state.PauseTiming();
        auto document = std::make_unique<zeb::MarkupDocument>();
        zeb::test::PutUnparsedText(*document, text);
        state.ResumeTiming();
        zeb::ParseDocument(*document);
        benchmark::DoNotOptimize(document->NextRecord());
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
    zebbench::ReportParse(state, doc, check);
    ReportTable(state, doc, check);
}

void SetTextOurs(benchmark::State& state, const zebbench::CorpusDoc& doc) {
    const std::u16string& text = doc.Utf16();
    const zebbench::ParseCheck& check = Check("zebxml-set", doc);
    if (!check.error.empty()) return state.SkipWithError(check.error.c_str());
    for (auto _ : state) {
        zeb::MarkupDocument document;
        zeb::SetDocumentText(document, text.c_str());
        benchmark::DoNotOptimize(document.NextRecord());
    }
    zebbench::ReportParse(state, doc, check);
}

[[maybe_unused]] const bool kRegistered = zebbench::RegisterParser("zebxml", ParseOurs);
[[maybe_unused]] const bool kRegisteredSet = zebbench::RegisterParser("zebxml-set", SetTextOurs);

}  // namespace
