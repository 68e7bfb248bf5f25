// Code-page conversion as a file load and save do it: one call that measures and one that converts into
// the measured room. UTF-8 both ways on the project document and on freedesktop.org.xml (mostly ASCII,
// with runs of Latin, Cyrillic, Greek and CJK text), beside ICU's converter, and from UTF-8 the measure
// alone and the conversion within one buffer, also on generated text that is mostly not ASCII;
// windows-1252 both ways on the project document's windows-1252 copy and the text that copy loads as.
#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>

#include <string>

#include "Corpus.h"
#include "platform/CodePage.h"

namespace {

constexpr int32_t kUtf8 = 65001;
constexpr int32_t kWindows1252 = 1252;

// The first corpus document whose name starts with `prefix`, or null.
const zebbench::CorpusDoc* Doc(const char* prefix) {
    for (const std::string& name : zebbench::CorpusNames()) {
        if (name.rfind(prefix, 0) == 0) return &zebbench::Corpus(name);
    }
    return nullptr;
}

// 4 MiB of markup around text in several scripts, two to four bytes a character, as a translated
// document holds it.
const std::string& DenseText() {
    static const std::string text = [] {
        const std::string lines =
            "  <p xml:lang=\"ru\">Текст документа на русском языке, с пробелами и знаками.</p>\n"
            "  <p xml:lang=\"el\">Ελληνικό κείμενο με τόνους: άέήίόύώ.</p>\n"
            "  <p xml:lang=\"ja\">日本語のテキスト文書です。漢字とかなが混ざります。</p>\n"
            "  <p xml:lang=\"zh\">中文文本，包括标点符号。</p>\n"
            "  <p xml:lang=\"ko\">한국어 텍스트 문서입니다.</p>\n"
            "  <p xml:lang=\"fr\">Le café est très réputé à Paris, où l’été est chaud.</p>\n"
            "  <p>Emoji and symbols: 😀 🎵 𝄞 ✓ € ±</p>\n";
        std::string all = "<doc>\n";
        while (all.size() < (4u << 20))
            all += lines;
        return all + "</doc>\n";
    }();
    return text;
}

// The UTF-8 of a corpus document, or of the generated text for "dense"; null when there is none.
const std::string* Utf8Text(const char* name) {
    if (std::string(name) == "dense") return &DenseText();
    const zebbench::CorpusDoc* doc = Doc(name);
    return doc != nullptr ? &doc->Utf8() : nullptr;
}

void BM_Utf8ToUtf16(benchmark::State& state, const char* name) {
    const std::string* utf8 = Utf8Text(name);
    if (utf8 == nullptr) return state.SkipWithError("no such document");
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8->data());
    const auto count = static_cast<int32_t>(utf8->size());
    std::u16string text(utf8->size(), u'\0');
    for (auto _ : state) {
        const int32_t units = zeb::MultiByteToWide(kUtf8, bytes, count, nullptr, 0);
        benchmark::DoNotOptimize(zeb::MultiByteToWide(kUtf8, bytes, count, text.data(), units));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK_CAPTURE(BM_Utf8ToUtf16, project, "project")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Utf8ToUtf16, freedesktop, "freedesktop")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Utf8ToUtf16, dense, "dense")->Unit(benchmark::kMillisecond);

// The measure alone, which a load that converts within one buffer skips.
void BM_Utf8Measure(benchmark::State& state, const char* name) {
    const std::string* utf8 = Utf8Text(name);
    if (utf8 == nullptr) return state.SkipWithError("no such document");
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8->data());
    const auto count = static_cast<int32_t>(utf8->size());
    for (auto _ : state)
        benchmark::DoNotOptimize(zeb::MultiByteToWide(kUtf8, bytes, count, nullptr, 0));
    state.SetBytesProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK_CAPTURE(BM_Utf8Measure, project, "project")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Utf8Measure, freedesktop, "freedesktop")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Utf8Measure, dense, "dense")->Unit(benchmark::kMillisecond);

void BM_Utf8ToUtf16Icu(benchmark::State& state, const char* name) {
    const std::string* utf8 = Utf8Text(name);
    if (utf8 == nullptr) return state.SkipWithError("no such document");
    const std::string& bytes = *utf8;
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
BENCHMARK_CAPTURE(BM_Utf8ToUtf16Icu, project, "project")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Utf8ToUtf16Icu, freedesktop, "freedesktop")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Utf8ToUtf16Icu, dense, "dense")->Unit(benchmark::kMillisecond);

// UTF-8 within one buffer, as a file load does it: the bytes are copied into the upper half first,
// untimed.
void BM_Utf8ToUtf16InPlace(benchmark::State& state, const char* name) {
    const std::string* utf8 = Utf8Text(name);
    if (utf8 == nullptr) return state.SkipWithError("no such document");
    const std::string& bytes = *utf8;
    const auto count = static_cast<int32_t>(bytes.size());
    std::u16string buffer(bytes.size(), u'\0');
    auto* upper = reinterpret_cast<uint8_t*>(buffer.data()) + bytes.size();
    for (auto _ : state) {
        state.PauseTiming();
        bytes.copy(reinterpret_cast<char*>(upper), bytes.size());
        state.ResumeTiming();
        benchmark::DoNotOptimize(zeb::Utf8ToWideInPlace(upper, count, buffer.data()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK_CAPTURE(BM_Utf8ToUtf16InPlace, project, "project")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Utf8ToUtf16InPlace, freedesktop, "freedesktop")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Utf8ToUtf16InPlace, dense, "dense")->Unit(benchmark::kMillisecond);

void BM_Utf16ToUtf8(benchmark::State& state, const char* prefix) {
    const zebbench::CorpusDoc* doc = Doc(prefix);
    if (doc == nullptr) return state.SkipWithError("no such document");
    const std::u16string& text = doc->Utf16();
    const auto count = static_cast<int32_t>(text.size());
    std::string bytes(doc->Utf8().size(), '\0');
    auto* out = reinterpret_cast<uint8_t*>(bytes.data());
    for (auto _ : state) {
        const int32_t size = zeb::WideToMultiByte(kUtf8, text.data(), count, nullptr, 0, nullptr);
        benchmark::DoNotOptimize(zeb::WideToMultiByte(kUtf8, text.data(), count, out, size, nullptr));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK_CAPTURE(BM_Utf16ToUtf8, project, "project")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Utf16ToUtf8, freedesktop, "freedesktop")->Unit(benchmark::kMillisecond);

// The project document in windows-1252 ('?' for what the page cannot hold) and the text it reads back
// as, which the page holds entirely, so that the encoder's loss check runs over all of it.
struct Windows1252Copy {
    std::string bytes;
    std::u16string text;
};

Windows1252Copy MakeProjectIn1252() {
    Windows1252Copy copy;
    const zebbench::CorpusDoc* doc = Doc("project");
    if (doc == nullptr) return copy;
    const std::u16string& source = doc->Utf16();
    const auto units = static_cast<int32_t>(source.size());
    copy.bytes.resize(source.size());
    copy.text.resize(source.size());
    auto* bytes = reinterpret_cast<uint8_t*>(copy.bytes.data());
    zeb::WideToMultiByte(kWindows1252, source.data(), units, bytes, units, nullptr);
    zeb::MultiByteToWide(kWindows1252, bytes, units, copy.text.data(), units);
    return copy;
}

const Windows1252Copy* ProjectIn1252() {
    static const Windows1252Copy copy = MakeProjectIn1252();
    return copy.bytes.empty() ? nullptr : &copy;
}

void BM_Windows1252ToUtf16(benchmark::State& state) {
    const Windows1252Copy* copy = ProjectIn1252();
    if (copy == nullptr) return state.SkipWithError("no project document");
    const auto* bytes = reinterpret_cast<const uint8_t*>(copy->bytes.data());
    const auto count = static_cast<int32_t>(copy->bytes.size());
    std::u16string text(copy->bytes.size(), u'\0');
    for (auto _ : state) {
        const int32_t units = zeb::MultiByteToWide(kWindows1252, bytes, count, nullptr, 0);
        benchmark::DoNotOptimize(zeb::MultiByteToWide(kWindows1252, bytes, count, text.data(), units));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(BM_Windows1252ToUtf16)->Unit(benchmark::kMillisecond);

// As a save does it: the measure asks whether a character was lost, and so does the conversion.
void BM_Utf16ToWindows1252(benchmark::State& state) {
    const Windows1252Copy* copy = ProjectIn1252();
    if (copy == nullptr) return state.SkipWithError("no project document");
    const std::u16string& text = copy->text;
    const auto count = static_cast<int32_t>(text.size());
    std::string bytes(text.size(), '\0');
    auto* out = reinterpret_cast<uint8_t*>(bytes.data());
    for (auto _ : state) {
        int32_t loss = 0;
        const int32_t size = zeb::WideToMultiByte(kWindows1252, text.data(), count, nullptr, 0, &loss);
        benchmark::DoNotOptimize(zeb::WideToMultiByte(kWindows1252, text.data(), count, out, size, &loss));
        benchmark::DoNotOptimize(loss);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * count);
}
BENCHMARK(BM_Utf16ToWindows1252)->Unit(benchmark::kMillisecond);

}  // namespace
