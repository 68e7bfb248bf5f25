// Whole-document parse cases: a parser registers one body, and the run gets one benchmark per corpus
// document for it, named Parse/<document>/<parser>.
//
// A body follows one pattern, so that all parsers are timed alike:
//
//   void ParseWithX(benchmark::State& state, const zebbench::CorpusDoc& doc) {
//       // Outside the timed region: take the input form the parser wants (doc.Utf8(), doc.Utf16())
//       // and check, once per run, that the parse succeeds; count the elements on the way.
//       const zebbench::ParseCheck& check = zebbench::CheckOnce("x", doc, [&] { ... });
//       if (!check.error.empty()) return state.SkipWithError(check.error.c_str());
//       for (auto _ : state) {
//           // construct the document, parse the whole input, destroy the document
//       }
//       zebbench::ReportParse(state, doc, check);
//   }
//   [[maybe_unused]] const bool kRegistered = zebbench::RegisterParser("x", ParseWithX);
//
// Throughput is always bytes of the UTF-8 text per second, whatever form the parser was handed.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "Corpus.h"

namespace zebbench {

// The parser the summary divides by.
inline constexpr std::string_view kBaselineParser = "pugixml";

using ParseBody = std::function<void(benchmark::State&, const CorpusDoc&)>;

// Records a parser; call it from a namespace-scope initializer. The name must not contain '/'.
bool RegisterParser(std::string name, ParseBody body);

// Registers the benchmarks of every recorded parser on every corpus document: by document, the
// baseline parser first, the others by name. Call after LoadCorpus().
void RegisterParseBenchmarks();

// What an untimed parse found out about a document.
struct ParseCheck {
    std::string error;         // empty when the parse succeeded
    std::size_t elements = 0;  // element count of the parsed tree
    int mode = 0;              // parser-specific, e.g. the options the timed parses use
    std::string label;         // shown next to the result, e.g. a mode that differs from the usual
};

// The library calls a case body several times while it settles the iteration count: `check` runs the
// first time a parser meets a document, and its result is kept for the rest of the run.
const ParseCheck& CheckOnce(std::string_view parser, const CorpusDoc& doc,
                            const std::function<ParseCheck()>& check);

// Sets the throughput (UTF-8 bytes of the document per iteration), the element count, printed as a
// counter so that parsers can be seen to agree on the document, and the check's label.
void ReportParse(benchmark::State& state, const CorpusDoc& doc, const ParseCheck& check);

}  // namespace zebbench
