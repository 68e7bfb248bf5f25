// Binary payloads through the slots beside the work they are built on, in the same run: the inline
// store (slot 39) against bare zlib compress2 at level 9 of the same bytes, the inline read (slot 37)
// against bare uncompress, and the blob form against a plain fwrite and fread of the same bytes. Each
// case first checks that the payload comes back as it went in.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "component/IZEBXml.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr size_t kPayloadSize = 1 << 20;

// Text-like bytes that compress about as well as a project's payloads do, and random bytes (a JPEG
// thumbnail) that do not compress at all.
const Bytes& Payload(bool compressible) {
    static const Bytes text = [] {
        Bytes bytes;
        std::mt19937 random(1);
        static const char* words[] = {"clip",        "track",    "00:00:01:12", "fade",
                                      "<param v=\"", "1.25\"/>", "\r\n"};
        while (bytes.size() < kPayloadSize) {
            const char* word = words[random() % 7];
            bytes.insert(bytes.end(), word, word + std::char_traits<char>::length(word));
            bytes.push_back(static_cast<uint8_t>(' ' + random() % 64));
        }
        bytes.resize(kPayloadSize);
        return bytes;
    }();
    static const Bytes noise = [] {
        Bytes bytes(kPayloadSize);
        std::mt19937 random(2);
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(random());
        return bytes;
    }();
    return compressible ? text : noise;
}

const char* Kind(bool compressible) {
    return compressible ? "compressible" : "incompressible";
}

ZString TempPath(const char* name) {
    const std::u16string path = (std::filesystem::temp_directory_path() / name).u16string();
    return ZString(path.begin(), path.end());
}

IZEBXml* NewProject() {
    IZEBXml* xml = nullptr;
    CreateZEBXml(&xml);
    xml->SetXmlText(ZEB_T("<project/>"));
    xml->LocateFirst(ZEB_T("project"));
    xml->StepInto();
    return xml;
}

void SetPayloadBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPayloadSize));
}

void StoreInline(benchmark::State& state, bool compressible) {
    const Bytes& payload = Payload(compressible);
    IZEBXml* xml = NewProject();
    Bytes back(kPayloadSize);
    uint32_t size = kPayloadSize;
    if (!xml->SetFirstDataEx(ZEB_T("thumb"), payload.data(), kPayloadSize) ||
        !xml->GetFirstDataEx(ZEB_T("thumb"), back.data(), &size) || back != payload) {
        state.SkipWithError("the payload did not come back");
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(xml->SetFirstDataEx(ZEB_T("thumb"), payload.data(), kPayloadSize));
    SetPayloadBytes(state);
    xml->Release();
}

void ReadInline(benchmark::State& state, bool compressible) {
    const Bytes& payload = Payload(compressible);
    IZEBXml* xml = NewProject();
    xml->SetFirstDataEx(ZEB_T("thumb"), payload.data(), kPayloadSize);
    Bytes back(kPayloadSize);
    for (auto _ : state) {
        uint32_t size = kPayloadSize;
        if (!xml->GetFirstDataEx(ZEB_T("thumb"), back.data(), &size)) state.SkipWithError("read failed");
    }
    if (back != payload) state.SkipWithError("the payload did not come back");
    SetPayloadBytes(state);
    xml->Release();
}

void Compress(benchmark::State& state, bool compressible) {
    const Bytes& payload = Payload(compressible);
    Bytes out(compressBound(kPayloadSize));
    for (auto _ : state) {
        uLongf size = out.size();
        if (compress2(out.data(), &size, payload.data(), kPayloadSize, 9) != Z_OK)
            state.SkipWithError("compress2");
    }
    SetPayloadBytes(state);
}

void Uncompress(benchmark::State& state, bool compressible) {
    const Bytes& payload = Payload(compressible);
    Bytes packed(compressBound(kPayloadSize));
    uLongf packedSize = packed.size();
    compress2(packed.data(), &packedSize, payload.data(), kPayloadSize, 9);
    Bytes back(kPayloadSize);
    for (auto _ : state) {
        uLongf size = back.size();
        if (uncompress(back.data(), &size, packed.data(), packedSize) != Z_OK)
            state.SkipWithError("uncompress");
    }
    if (back != payload) state.SkipWithError("the payload did not come back");
    SetPayloadBytes(state);
}

// Blob form: each store appends the payload to the open file (the file is started anew every 256
// stores); each read takes it back by its index.
void StoreBlob(benchmark::State& state) {
    const Bytes& payload = Payload(false);
    const ZString path = TempPath("zebxml-bench.blob");
    IZEBXml* xml = NewProject();
    int stored = 0;
    for (auto _ : state) {
        if (stored++ % 256 == 0) {
            state.PauseTiming();
            xml->SetXmlText(ZEB_T("<project/>"));
            xml->LocateFirst(ZEB_T("project"));
            xml->StepInto();
            if (!xml->OpenBlobFile(path.c_str(), false)) state.SkipWithError("blob file");
            state.ResumeTiming();
        }
        if (!xml->SetNextDataEx(ZEB_T("thumb"), payload.data(), kPayloadSize)) state.SkipWithError("store");
    }
    SetPayloadBytes(state);
    xml->Release();
    std::filesystem::remove(std::filesystem::path(std::u16string(path.begin(), path.end())));
}

void ReadBlob(benchmark::State& state) {
    const Bytes& payload = Payload(false);
    const ZString path = TempPath("zebxml-bench-read.blob");
    IZEBXml* xml = NewProject();
    xml->OpenBlobFile(path.c_str(), false);
    xml->SetFirstDataEx(ZEB_T("thumb"), payload.data(), kPayloadSize);
    xml->OpenBlobFile(path.c_str(), true);
    Bytes back(kPayloadSize);
    for (auto _ : state) {
        uint32_t size = kPayloadSize;
        if (!xml->GetFirstDataEx(ZEB_T("thumb"), back.data(), &size)) state.SkipWithError("read failed");
    }
    if (back != payload) state.SkipWithError("the payload did not come back");
    SetPayloadBytes(state);
    xml->Release();
    std::filesystem::remove(std::filesystem::path(std::u16string(path.begin(), path.end())));
}

void PlainWrite(benchmark::State& state) {
    const Bytes& payload = Payload(false);
    const std::string path = (std::filesystem::temp_directory_path() / "zebxml-bench.bin").string();
    FILE* file = nullptr;
    int written = 0;
    for (auto _ : state) {
        if (written++ % 256 == 0) {
            state.PauseTiming();
            if (file != nullptr) std::fclose(file);
            file = std::fopen(path.c_str(), "wb");
            state.ResumeTiming();
        }
        std::fseek(file, 0, SEEK_END);
        if (std::fwrite(payload.data(), 1, kPayloadSize, file) != kPayloadSize) state.SkipWithError("fwrite");
    }
    if (file != nullptr) std::fclose(file);
    SetPayloadBytes(state);
    std::filesystem::remove(path);
}

void PlainRead(benchmark::State& state) {
    const Bytes& payload = Payload(false);
    const std::string path = (std::filesystem::temp_directory_path() / "zebxml-bench-read.bin").string();
    FILE* file = std::fopen(path.c_str(), "w+b");
    std::fwrite(payload.data(), 1, kPayloadSize, file);
    Bytes back(kPayloadSize);
    for (auto _ : state) {
        std::fseek(file, 0, SEEK_SET);
        if (std::fread(back.data(), 1, kPayloadSize, file) != kPayloadSize) state.SkipWithError("fread");
    }
    std::fclose(file);
    if (back != payload) state.SkipWithError("the payload did not come back");
    SetPayloadBytes(state);
    std::filesystem::remove(path);
}

void RegisterAll() {
    for (const bool compressible : {true, false}) {
        const std::string kind = Kind(compressible);
        benchmark::RegisterBenchmark(("Payload/store-inline/" + kind + "/zebxml").c_str(), StoreInline,
                                     compressible)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Payload/store-inline/" + kind + "/compress2").c_str(), Compress,
                                     compressible)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Payload/read-inline/" + kind + "/zebxml").c_str(), ReadInline,
                                     compressible)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Payload/read-inline/" + kind + "/uncompress").c_str(), Uncompress,
                                     compressible)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("Payload/store-blob/zebxml", StoreBlob)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Payload/store-blob/fwrite", PlainWrite)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Payload/read-blob/zebxml", ReadBlob)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Payload/read-blob/fread", PlainRead)->Unit(benchmark::kMicrosecond);
}

const bool kRegistered = (RegisterAll(), true);

}  // namespace
