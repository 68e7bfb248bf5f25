// pugixml, the baseline. Two cases:
//   pugixml          load_buffer: pugixml copies the input into a buffer it owns and parses that in
//                    place. The copy is part of the timed load, as it is for a document that keeps its
//                    own text, and the caller's bytes stay untouched. This is the one ratios divide by.
//   pugixml-inplace  load_buffer_inplace on a fresh mutable copy made outside the timed region: the
//                    parse alone, to show what the copy costs.
// Both with parse_default (entities and character references decoded, end-of-line normalized).
#include <pugixml.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "ParseCase.h"

namespace {

using zebbench::CorpusDoc;
using zebbench::ParseCheck;

std::size_t CountElements(const pugi::xml_node& node) {
    std::size_t n = 0;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element) n += 1 + CountElements(child);
    return n;
}

ParseCheck Check(const std::string& text) {
    ParseCheck check;
    pugi::xml_document d;
    const pugi::xml_parse_result result =
        d.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result)
        check.error =
            std::string("pugixml: ") + result.description() + " at offset " + std::to_string(result.offset);
    else
        check.elements = CountElements(d);
    return check;
}

void ParseLoadBuffer(benchmark::State& state, const CorpusDoc& doc) {
    const std::string& text = doc.Utf8();
    const ParseCheck& check = zebbench::CheckOnce("pugixml", doc, [&] { return Check(text); });
    if (!check.error.empty()) return state.SkipWithError(check.error.c_str());
    for (auto _ : state) {
        pugi::xml_document d;
        pugi::xml_parse_result result =
            d.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
        benchmark::DoNotOptimize(result);
    }
    zebbench::ReportParse(state, doc, check);
}

void ParseLoadBufferInplace(benchmark::State& state, const CorpusDoc& doc) {
    const std::string& text = doc.Utf8();
    const ParseCheck& check = zebbench::CheckOnce("pugixml", doc, [&] { return Check(text); });
    if (!check.error.empty()) return state.SkipWithError(check.error.c_str());
    std::vector<char> buffer(text.begin(), text.end());
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(text.begin(), text.end(), buffer.begin());  // the previous parse wrote into it
        state.ResumeTiming();
        pugi::xml_document d;
        pugi::xml_parse_result result =
            d.load_buffer_inplace(buffer.data(), buffer.size(), pugi::parse_default, pugi::encoding_utf8);
        benchmark::DoNotOptimize(result);
    }
    zebbench::ReportParse(state, doc, check);
}

[[maybe_unused]] const bool kRegistered = zebbench::RegisterParser("pugixml", ParseLoadBuffer) &&
                                          zebbench::RegisterParser("pugixml-inplace", ParseLoadBufferInplace);

}  // namespace
