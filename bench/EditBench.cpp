// One edit in the large project document against its floor: setting the text of an element in the
// middle must cost no more than moving the text behind it once plus one walk over the records behind
// it. The baseline case does exactly that work by hand on the same document.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Corpus.h"
#include "markup/ElementEdit.h"
#include "markup/Parser.h"

namespace {

// The first leaf element that starts in the second half of the text.
int32_t MiddleLeaf(const zeb::MarkupDocument& document) {
    const uint32_t middle = static_cast<uint32_t>(document.text.size() / 2);
    for (int32_t i = 1; i < document.nextRecord; ++i) {
        if (document.Start(i) >= middle && document.Record(i).firstChild == 0 &&
            document.StartTagLength(i) != document.Length(i))
            return i;
    }
    return 0;
}

const zebbench::CorpusDoc* Project() {
    for (const std::string& name : zebbench::CorpusNames()) {
        if (name.rfind("project", 0) == 0) return &zebbench::Corpus(name);
    }
    return nullptr;
}

void BM_EditMiddleElement(benchmark::State& state) {
    const zebbench::CorpusDoc* doc = Project();
    if (doc == nullptr) return state.SkipWithError("no project document");
    zeb::MarkupDocument document;
    zeb::SetDocumentText(document, doc->Utf16().c_str());
    document.text.reserve(document.text.size() + 1024);  // the edits below never reallocate
    const int32_t element = MiddleLeaf(document);
    if (element == 0) return state.SkipWithError("no leaf in the second half");
    bool longer = false;
    for (auto _ : state) {
        zeb::SetElementText(document, element, longer ? ZEB_T("ab") : ZEB_T("a"));
        longer = !longer;
    }
    state.counters["recordsBehind"] = double(document.nextRecord - element);
}
BENCHMARK(BM_EditMiddleElement)->Unit(benchmark::kMillisecond);

// The floor: one move of the text behind the edit and one pass adding the delta to each record.
void BM_EditFloorByHand(benchmark::State& state) {
    const zebbench::CorpusDoc* doc = Project();
    if (doc == nullptr) return state.SkipWithError("no project document");
    zeb::MarkupDocument document;
    zeb::SetDocumentText(document, doc->Utf16().c_str());
    const int32_t element = MiddleLeaf(document);
    if (element == 0) return state.SkipWithError("no leaf in the second half");
    ZString& text = document.text;
    text.reserve(text.size() + 1024);
    const size_t at = document.Start(element);
    int32_t delta = 1;
    for (auto _ : state) {
        const size_t tail = text.size() - at;
        text.resize(text.size() + (delta > 0 ? 1 : 0));
        std::memmove(&text[at + delta], &text[at], (tail - (delta > 0 ? 0 : 1)) * sizeof(ZChar));
        if (delta < 0) text.resize(text.size() - 1);
        for (int32_t i = element + 1; i < document.nextRecord; ++i)
            document.Record(i).start += delta;
        benchmark::ClobberMemory();
        delta = -delta;
    }
}
BENCHMARK(BM_EditFloorByHand)->Unit(benchmark::kMillisecond);

}  // namespace
