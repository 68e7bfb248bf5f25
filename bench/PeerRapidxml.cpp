// rapidxml, parse<0> (entities decoded, strings terminated, no whitespace folding). The parse is
// destructive, so every iteration gets a fresh zero-terminated copy, made outside the timed region.
#include <rapidxml/rapidxml.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "ParseCase.h"

namespace {

using zebbench::CorpusDoc;
using zebbench::ParseCheck;

std::size_t CountElements(const rapidxml::xml_node<>* node) {
    std::size_t n = 0;
    for (const rapidxml::xml_node<>* child = node->first_node(); child; child = child->next_sibling())
        if (child->type() == rapidxml::node_element) n += 1 + CountElements(child);
    return n;
}

void Parse(benchmark::State& state, const CorpusDoc& doc) {
    const std::string& text = doc.Utf8();
    std::vector<char> buffer(text.c_str(), text.c_str() + text.size() + 1);  // with the terminator
    auto refill = [&] { std::copy(text.begin(), text.end(), buffer.begin()); };
    const ParseCheck& check = zebbench::CheckOnce("rapidxml", doc, [&] {
        ParseCheck c;
        try {
            rapidxml::xml_document<> d;
            d.parse<0>(buffer.data());
            c.elements = CountElements(&d);
        } catch (const rapidxml::parse_error& e) {
            c.error = std::string("rapidxml: ") + e.what();
        }
        return c;
    });
    if (!check.error.empty()) return state.SkipWithError(check.error.c_str());
    for (auto _ : state) {
        state.PauseTiming();
        refill();
        state.ResumeTiming();
        rapidxml::xml_document<> d;
        d.parse<0>(buffer.data());
        benchmark::DoNotOptimize(d.first_node());
    }
    zebbench::ReportParse(state, doc, check);
}

[[maybe_unused]] const bool kRegistered = zebbench::RegisterParser("rapidxml", Parse);

}  // namespace
