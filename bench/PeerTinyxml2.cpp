// tinyxml2, XMLDocument::Parse with the default settings (entities decoded, whitespace preserved).
// Parse copies the input into the document itself.
#include <tinyxml2.h>

#include <string>

#include "ParseCase.h"

namespace {

using zebbench::CorpusDoc;
using zebbench::ParseCheck;

std::size_t CountElements(const tinyxml2::XMLNode* node) {
    std::size_t n = 0;
    for (const tinyxml2::XMLElement* child = node->FirstChildElement(); child;
         child = child->NextSiblingElement())
        n += 1 + CountElements(child);
    return n;
}

void Parse(benchmark::State& state, const CorpusDoc& doc) {
    const std::string& text = doc.Utf8();
    const ParseCheck& check = zebbench::CheckOnce("tinyxml2", doc, [&] {
        ParseCheck c;
        tinyxml2::XMLDocument d;
        if (d.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS)
            c.error = std::string("tinyxml2: ") + d.ErrorStr();
        else
            c.elements = CountElements(&d);
        return c;
    });
    if (!check.error.empty()) return state.SkipWithError(check.error.c_str());
    for (auto _ : state) {
        tinyxml2::XMLDocument d;
        tinyxml2::XMLError result = d.Parse(text.data(), text.size());
        benchmark::DoNotOptimize(result);
    }
    zebbench::ReportParse(state, doc, check);
}

[[maybe_unused]] const bool kRegistered = zebbench::RegisterParser("tinyxml2", Parse);

}  // namespace
