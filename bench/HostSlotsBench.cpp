// A host building and reading a document through the slots: n elements appended one by one with
// slot 29 (each lands after the last, at the end of the root), then all read back with slots 8/9 and
// 19. Appending must be amortised O(1) per element: the text grows by the capacity rule, and the
// find and the record shift touch only the neighbourhood of the end.
#include <benchmark/benchmark.h>

#include "component/IZEBXml.h"

namespace {

IZEBXml* NewObject() {
    IZEBXml* xml = nullptr;
    CreateZEBXml(&xml);
    return xml;
}

void Append(IZEBXml* xml, int64_t count) {
    xml->SetXmlText(ZEB_T("<project>\r\n</project>"));
    xml->LocateFirst(ZEB_T("project"));
    xml->StepInto();
    for (int64_t i = 0; i < count; ++i)
        xml->SetNextValue(ZEB_T("clip"), ZEB_T("00:00:01:12 & more"));
}

void BM_AppendThroughSlot29(benchmark::State& state) {
    const int64_t count = state.range(0);
    size_t bytes = 0;
    for (auto _ : state) {
        IZEBXml* xml = NewObject();
        Append(xml, count);
        bytes = xml->GetXmlString().size() * sizeof(ZChar);
        xml->Release();
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_AppendThroughSlot29)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ReadThroughSlots8And19(benchmark::State& state) {
    const int64_t count = state.range(0);
    IZEBXml* xml = NewObject();
    Append(xml, count);
    const size_t bytes = xml->GetXmlString().size() * sizeof(ZChar);
    size_t read = 0;
    for (auto _ : state) {
        xml->RewindAll();
        xml->LocateFirst(ZEB_T("project"));
        xml->StepInto();
        for (int64_t i = 0; i < count; ++i)
            read += xml->GetNextValue(ZEB_T("clip"))[0];
    }
    benchmark::DoNotOptimize(read);
    state.SetItemsProcessed(state.iterations() * count);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    xml->Release();
}
BENCHMARK(BM_ReadThroughSlots8And19)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
