// Edits against their floor. The document string is handed out as it is (slot 7), so every edit moves
// the text behind it once: that move is the floor the contract sets, and the records behind the edit
// must not add a pass of their own.
// - One edit in the middle of the large project document, and that move done by hand.
// - A sweep that touches every clip of a parsed project through the slots (three attributes set and
//   read back on each, in document order), timed beside the same sequence of string inserts alone.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "Corpus.h"
#include "HostPaths.h"
#include "component/IZEBXml.h"
#include "markup/ElementEdit.h"
#include "markup/Escaping.h"
#include "markup/Parser.h"

namespace {

// The first leaf element that starts in the second half of the text.
int32_t MiddleLeaf(const zeb::MarkupDocument& document) {
    const uint32_t middle = static_cast<uint32_t>(document.Text().size() / 2);
    for (int32_t i = 1; i < document.NextRecord(); ++i) {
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
    zeb::SetElementText(document, MiddleLeaf(document), ZEB_T("a"));  // any growth of the text, once
    const int32_t element = MiddleLeaf(document);
    if (element == 0) return state.SkipWithError("no leaf in the second half");
    bool longer = false;
    for (auto _ : state) {
        zeb::SetElementText(document, element, longer ? ZEB_T("ab") : ZEB_T("a"));
        longer = !longer;
    }
    state.counters["recordsBehind"] = double(document.NextRecord() - element);
}
BENCHMARK(BM_EditMiddleElement)->Unit(benchmark::kMillisecond);

// The floor: one move of the text behind the edit, as the edit above makes it.
void BM_EditFloorByHand(benchmark::State& state) {
    const zebbench::CorpusDoc* doc = Project();
    if (doc == nullptr) return state.SkipWithError("no project document");
    zeb::MarkupDocument document;
    zeb::SetDocumentText(document, doc->Utf16().c_str());
    const int32_t element = MiddleLeaf(document);
    if (element == 0) return state.SkipWithError("no leaf in the second half");
    ZString text = document.Text();
    text.reserve(text.size() + 1024);
    const size_t at = document.Start(element);
    int32_t delta = 1;
    for (auto _ : state) {
        const size_t tail = text.size() - at;
        text.resize(text.size() + (delta > 0 ? 1 : 0));
        std::memmove(&text[at + delta], &text[at], (tail - (delta > 0 ? 0 : 1)) * sizeof(ZChar));
        if (delta < 0) text.resize(text.size() - 1);
        benchmark::ClobberMemory();
        delta = -delta;
    }
}
BENCHMARK(BM_EditFloorByHand)->Unit(benchmark::kMillisecond);

// ---- the sweep ----

struct SweepInput {
    std::u16string document;  // <project> with `count` <clip/>
    std::vector<std::u16string> names;
    std::vector<std::u16string> ids, starts;  // the numbers as slot 33 writes them
    std::u16string result;                    // the text after the sweep, from our side's first run
};

std::u16string Widen(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

SweepInput MakeSweep(size_t count) {
    SweepInput in;
    in.document = u"<project>\r\n";
    for (size_t i = 0; i < count; ++i)
        in.document += u"<clip/>\r\n";
    in.document += u"</project>";
    for (size_t i = 0; i < count; ++i) {
        in.names.push_back(Widen("clip <" + std::to_string(i) + "> & co"));
        in.ids.push_back(Widen(std::to_string(i)));
        in.starts.push_back(Widen(std::to_string(zebbench::HostStartValue(i))));
    }
    return in;
}

const ZChar* Z(const std::u16string& s) {
    return reinterpret_cast<const ZChar*>(s.c_str());
}

// Ours: parse, then each clip in turn gets three attributes and has them read back.
size_t SweepThroughSlots(IZEBXml* xml, const SweepInput& in) {
    xml->SetXmlText(Z(in.document));
    xml->LocateFirst(ZEB_T("project"));
    xml->StepInto();
    size_t read = 0;
    for (size_t i = 0; i < in.names.size(); ++i) {
        xml->LocateNext(ZEB_T("clip"));
        xml->SetAttributeNumber(ZEB_T("id"), static_cast<int32_t>(i));
        xml->SetAttributeText(ZEB_T("name"), Z(in.names[i]));
        xml->SetAttributeNumber(ZEB_T("start"), zebbench::HostStartValue(i));
        read += std::char_traits<ZChar>::length(xml->GetAttributeText(ZEB_T("id")));
        read += std::char_traits<ZChar>::length(xml->GetAttributeText(ZEB_T("name")));
        read += std::char_traits<ZChar>::length(xml->GetAttributeText(ZEB_T("start")));
    }
    return read;
}

// The floor: the same inserts into a copy of the same text, one u16string::insert each, at offsets
// found by a forward scan (that scan is not timed apart; it reads each clip's units once).
void SweepFloor(std::u16string& text, const SweepInput& in, const std::vector<std::u16string>& escaped) {
    size_t at = 0;
    std::u16string piece;
    for (size_t i = 0; i < in.names.size(); ++i) {
        at = text.find(u"<clip", at) + 5;
        piece.assign(u" id=\"").append(in.ids[i]).append(u"\"");
        text.insert(at, piece);
        at += piece.size();
        piece.assign(u" name=\"").append(escaped[i]).append(u"\"");
        text.insert(at, piece);
        at += piece.size();
        piece.assign(u" start=\"").append(in.starts[i]).append(u"\"");
        text.insert(at, piece);
        at += piece.size();
    }
}

void BM_EditSweep(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const SweepInput in = MakeSweep(static_cast<size_t>(state.range(0)));
    std::vector<std::u16string> escaped;
    for (const std::u16string& name : in.names) {
        const ZString e = zeb::EscapeText(Z(name), true);
        escaped.emplace_back(e.begin(), e.end());
    }
    IZEBXml* xml = nullptr;
    if (CreateZEBXml(&xml) != 0 || xml == nullptr) return state.SkipWithError("no object");
    // The same job on both sides: the floor's text must equal ours after one untimed run.
    SweepThroughSlots(xml, in);
    const ZString& ours = xml->GetXmlString();
    std::u16string floor = in.document;
    SweepFloor(floor, in, escaped);
    if (std::u16string(ours.begin(), ours.end()) != floor) {
        xml->Release();
        return state.SkipWithError("the floor did not build our text");
    }
    double oursSeconds = 0, floorSeconds = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        for (int side = 0; side < 2; ++side) {
            const bool runOurs = (side == 0) == oursFirst;
            std::u16string text;
            if (!runOurs) text = in.document;
            const Clock::time_point t0 = Clock::now();
            if (runOurs) {
                benchmark::DoNotOptimize(SweepThroughSlots(xml, in));
            } else {
                SweepFloor(text, in, escaped);
                benchmark::DoNotOptimize(text.data());
            }
            const double t = std::chrono::duration<double>(Clock::now() - t0).count();
            (runOurs ? oursSeconds : floorSeconds) += t;
            if (runOurs) state.SetIterationTime(t);
        }
        oursFirst = !oursFirst;
    }
    xml->Release();
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = oursSeconds / n * 1e3;
    state.counters["floor_ms"] = floorSeconds / n * 1e3;
    state.counters["ours/floor"] = floorSeconds > 0 ? oursSeconds / floorSeconds : 0;
}
BENCHMARK(BM_EditSweep)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
