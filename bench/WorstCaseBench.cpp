// Worst cases: inputs that drive the parser's repair paths and the size limits of the records, each in
// MB/s (bytes = UTF-16 units, all ASCII here, so also UTF-8 bytes) beside the parse of the project
// document in the same run.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Corpus.h"
#include "markup/ContentReader.h"
#include "markup/ElementSearch.h"
#include "markup/Parser.h"
#include "tests/support/UnparsedText.h"

namespace {

ZString Repeat(const char* piece, size_t count) {
    const std::string unit(piece);
    ZString text;
    text.reserve(unit.size() * count);
    for (size_t i = 0; i < count; ++i)
        text.append(unit.begin(), unit.end());
    return text;
}

ZString Ascii(const std::string& ascii) {
    return ZString(ascii.begin(), ascii.end());
}

// Times ParseDocument alone over a fresh document holding `text`.
void ParseText(benchmark::State& state, const ZString& text) {
    int32_t records = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto document = std::make_unique<zeb::MarkupDocument>();
        zeb::test::PutUnparsedText(*document, text);
        state.ResumeTiming();
        zeb::ParseDocument(*document);
        records = document->NextRecord() - 1;
        benchmark::DoNotOptimize(records);
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["elements"] = records;
}

void BM_WorstProjectDocument(benchmark::State& state) {
    for (const std::string& name : zebbench::CorpusNames()) {
        if (name.rfind("project", 0) == 0) {
            const std::u16string& utf16 = zebbench::Corpus(name).Utf16();
            return ParseText(state, ZString(utf16.begin(), utf16.end()));
        }
    }
    state.SkipWithError("no project document");
}
BENCHMARK(BM_WorstProjectDocument)->Unit(benchmark::kMillisecond);

void BM_WorstUnclosedStartTags(benchmark::State& state) {
    static const ZString text = Repeat("<a>", 200000);
    ParseText(state, text);
}
BENCHMARK(BM_WorstUnclosedStartTags)->Unit(benchmark::kMillisecond);

void BM_WorstLoneEndTagsOnDeepStack(benchmark::State& state) {
    static const ZString text = Repeat("<a>", 100000) + Repeat("</b>", 100000) + Repeat("</a>", 100000);
    ParseText(state, text);
}
BENCHMARK(BM_WorstLoneEndTagsOnDeepStack)->Unit(benchmark::kMillisecond);

void BM_WorstNestedMillion(benchmark::State& state) {
    static const ZString text = Repeat("<a>", 1000000) + Repeat("</a>", 1000000);
    ParseText(state, text);
}
BENCHMARK(BM_WorstNestedMillion)->Unit(benchmark::kMillisecond);

const ZString& Siblings() {
    static const ZString text = Ascii("<r>") + Repeat("<c/>", 1000000) + Ascii("<d/></r>");
    return text;
}

void BM_WorstSiblingsMillion(benchmark::State& state) {
    ParseText(state, Siblings());
}
BENCHMARK(BM_WorstSiblingsMillion)->Unit(benchmark::kMillisecond);

// Finding the element after the million siblings: one name comparison per sibling.
void BM_WorstFindLastSibling(benchmark::State& state) {
    zeb::MarkupDocument document;
    zeb::SetDocumentText(document, Siblings().c_str());
    for (auto _ : state) {
        document.cursor.ResetAll();
        document.cursor.parent = document.Record(0).firstChild;
        if (!zeb::FindElement(document, ZEB_T("d"))) return state.SkipWithError("d not found");
        benchmark::DoNotOptimize(document.cursor.main);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(Siblings().size()));
}
BENCHMARK(BM_WorstFindLastSibling)->Unit(benchmark::kMillisecond);

void BM_WorstAttributesInOneTag(benchmark::State& state) {
    static const ZString text = [] {
        std::string tag = "<r";
        for (int i = 0; i < 100000; ++i)
            tag += " a" + std::to_string(i) + "=\"v\"";
        return Ascii(tag + "></r>");
    }();
    ParseText(state, text);
}
BENCHMARK(BM_WorstAttributesInOneTag)->Unit(benchmark::kMillisecond);

const ZString& References() {
    static const ZString text = Ascii("<r>") + Repeat("&amp;", 1000000) + Ascii("</r>");
    return text;
}

void BM_WorstReferencesParse(benchmark::State& state) {
    ParseText(state, References());
}
BENCHMARK(BM_WorstReferencesParse)->Unit(benchmark::kMillisecond);

// Reading the text back decodes every reference.
void BM_WorstReferencesRead(benchmark::State& state) {
    zeb::MarkupDocument document;
    zeb::SetDocumentText(document, References().c_str());
    for (auto _ : state) {
        const ZString text = zeb::GetElementText(document, 1);
        if (text.size() != 1000000) return state.SkipWithError("decoded length differs");
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(References().size()));
}
BENCHMARK(BM_WorstReferencesRead)->Unit(benchmark::kMillisecond);

// A start tag longer than the packed start-tag field (4 M units), so its length lives in the side table.
void BM_WorstStartTagPastPackedLength(benchmark::State& state) {
    static const ZString text = Ascii("<r a=\"") + Repeat("x", (1u << 22) + 100) + Ascii("\"></r>");
    ParseText(state, text);
}
BENCHMARK(BM_WorstStartTagPastPackedLength)->Unit(benchmark::kMillisecond);

// 10,000 elements whose end tags pass the packed end-tag field (1,023 units).
void BM_WorstEndTagsPastPackedLength(benchmark::State& state) {
    static const ZString text = [] {
        const std::string name(1100, 'n');
        std::string element = "<" + name + ">t</" + name + ">";
        std::string all = "<r>";
        for (int i = 0; i < 10000; ++i)
            all += element;
        return Ascii(all + "</r>");
    }();
    ParseText(state, text);
}
BENCHMARK(BM_WorstEndTagsPastPackedLength)->Unit(benchmark::kMillisecond);

}  // namespace
