// libxml2, xmlReadMemory into a tree, then xmlFreeDoc. Default options but no network access:
// predefined entities and character references decoded, no external DTD loaded, no validation.
// A document it rejects (real files are not always well formed) is parsed in recovery mode instead,
// and the result is labelled "recover".
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <string>

#include "ParseCase.h"

namespace {

using zebbench::CorpusDoc;
using zebbench::ParseCheck;

constexpr int kOptions = XML_PARSE_NONET;
constexpr int kQuiet = XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

std::size_t CountElements(const xmlNode* node) {
    std::size_t n = 0;
    for (const xmlNode* child = node->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE) n += 1 + CountElements(child);
    return n;
}

// Element count of a parse with these options, or -1 if it gave no document.
long long TryParse(const CorpusDoc& doc, int options) {
    xmlDocPtr d =
        xmlReadMemory(doc.Utf8().data(), static_cast<int>(doc.Bytes()), doc.Name().c_str(), nullptr, options);
    if (!d) return -1;
    const xmlNode* root = xmlDocGetRootElement(d);
    const long long n = root ? 1 + static_cast<long long>(CountElements(root)) : 0;
    xmlFreeDoc(d);
    return n;
}

void Parse(benchmark::State& state, const CorpusDoc& doc) {
    xmlInitParser();
    const ParseCheck& check = zebbench::CheckOnce("libxml2", doc, [&] {
        ParseCheck c;
        if (doc.Bytes() > static_cast<std::size_t>(INT_MAX)) {
            c.error = "libxml2: document too large";
            return c;
        }
        c.mode = kOptions | kQuiet;
        long long n = TryParse(doc, c.mode);
        if (n < 0) {
            c.mode |= XML_PARSE_RECOVER;
            c.label = "recover";
            n = TryParse(doc, c.mode);
        }
        if (n < 0)
            c.error = "libxml2: parse failed";
        else
            c.elements = static_cast<std::size_t>(n);
        return c;
    });
    if (!check.error.empty()) return state.SkipWithError(check.error.c_str());
    const std::string& text = doc.Utf8();
    const int size = static_cast<int>(text.size());
    for (auto _ : state) {
        xmlDocPtr d = xmlReadMemory(text.data(), size, doc.Name().c_str(), nullptr, check.mode);
        benchmark::DoNotOptimize(d);
        xmlFreeDoc(d);
    }
    zebbench::ReportParse(state, doc, check);
}

[[maybe_unused]] const bool kRegistered = zebbench::RegisterParser("libxml2", Parse);

}  // namespace
