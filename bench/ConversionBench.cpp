// UTF-8 <-> UTF-16 conversion of the project document as a file load and save do it: one call that
// measures and one that converts into the measured room, against ICU's converter doing the same.
#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>

#include <string>

#include "Corpus.h"
#include "platform/CodePage.h"

namespace {

const zebbench::CorpusDoc* Project() {
    for (const std::string& name : zebbench::CorpusNames()) {
        if (name.rfind("project", 0) == 0) return &zebbench::Corpus(name);
    }
    return nullptr;
}

void BM_Utf8ToUtf16(benchmark::State& state) {
    const zebbench::CorpusDoc* doc = Project();
    if (doc == nullptr) return state.SkipWithError("no project document");
    const auto* bytes = reinterpret_cast<const uint8_t*>(doc->Utf8().data());
    const auto count = static_cast<int32_t>(doc->Utf8().size());
    std::u16string text(doc->Utf8().size(), u'\0');
    for (auto _ : state) {
        const int32_t units = zeb::MultiByteToWide(65001, bytes, count, nullptr, 0);
        benchmark::DoNotOptimize(zeb::MultiByteToWide(65001, bytes, count, text.data(), units));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(BM_Utf8ToUtf16)->Unit(benchmark::kMillisecond);

void BM_Utf8ToUtf16Icu(benchmark::State& state) {
    const zebbench::CorpusDoc* doc = Project();
    if (doc == nullptr) return state.SkipWithError("no project document");
    const std::string& bytes = doc->Utf8();
    const auto count = static_cast<int32_t>(bytes.size());
    std::u16string text(bytes.size(), u'\0');
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open("UTF-8", &status);
    if (U_FAILURE(status)) return state.SkipWithError("no ICU UTF-8 converter");
    for (auto _ : state) {
        status = U_ZERO_ERROR;
        const int32_t units = ucnv_toUChars(converter, nullptr, 0, bytes.data(), count, &status);
        status = U_ZERO_ERROR;
        benchmark::DoNotOptimize(ucnv_toUChars(converter, text.data(), units, bytes.data(), count, &status));
    }
    ucnv_close(converter);
    state.SetBytesProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(BM_Utf8ToUtf16Icu)->Unit(benchmark::kMillisecond);

void BM_Utf16ToUtf8(benchmark::State& state) {
    const zebbench::CorpusDoc* doc = Project();
    if (doc == nullptr) return state.SkipWithError("no project document");
    const std::u16string& text = doc->Utf16();
    const auto count = static_cast<int32_t>(text.size());
    std::string bytes(doc->Utf8().size(), '\0');
    auto* out = reinterpret_cast<uint8_t*>(bytes.data());
    for (auto _ : state) {
        const int32_t size = zeb::WideToMultiByte(65001, text.data(), count, nullptr, 0, nullptr);
        benchmark::DoNotOptimize(zeb::WideToMultiByte(65001, text.data(), count, out, size, nullptr));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_Utf16ToUtf8)->Unit(benchmark::kMillisecond);

}  // namespace
