// Base64 throughput in bytes of payload per second: encoding into the size query's room and decoding
// the encoder's text (80-character lines with CR LF), on 1 MiB and 16 MiB of random bytes, beside a
// plain memcpy of the same bytes for scale.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "payload/Base64.h"

namespace {

// Each case builds its input before the timed loop from a generator with a fixed seed, so for a
// given size all three work on identical bytes. Output buffers are sized and allocated up front
// too, through the encoder's null-output call and the decoder's capacity function, which leaves
// only the conversion or the copy inside the loop.
std::vector<uint8_t> Payload(int64_t size) {
    std::mt19937 random(11);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

void BM_Base64Encode(benchmark::State& state) {
    const std::vector<uint8_t> bytes = Payload(state.range(0));
    const auto length = static_cast<int32_t>(bytes.size());
    std::vector<ZChar> text(static_cast<size_t>(zeb::Base64Encode(bytes.data(), length, nullptr)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(zeb::Base64Encode(bytes.data(), length, text.data()));
        // Tells the optimizer that memory may have been read, so the stores into the text buffer
        // count as used and stay in the loop.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * length);
}
BENCHMARK(BM_Base64Encode)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMicrosecond);

void BM_Base64Decode(benchmark::State& state) {
    const std::vector<uint8_t> bytes = Payload(state.range(0));
    const auto length = static_cast<int32_t>(bytes.size());
    std::vector<ZChar> text(static_cast<size_t>(zeb::Base64Encode(bytes.data(), length, nullptr)));
    // One untimed encode supplies the decoder's input; its return value is the length handed to
    // every decode.
    const int32_t units = zeb::Base64Encode(bytes.data(), length, text.data());
    std::vector<uint8_t> out(static_cast<size_t>(zeb::Base64DecodedCapacity(units)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(zeb::Base64Decode(text.data(), units, out.data()));
        benchmark::ClobberMemory();
    }
    // Compared once, after the loop, so the check costs no measured time; it sees what the last
    // iteration left in the buffer.
    if (std::memcmp(out.data(), bytes.data(), bytes.size()) != 0) state.SkipWithError("decoded bytes differ");
    // Counts payload bytes rather than text units, which keeps the rate comparable with encoding
    // and memcpy.
    state.SetBytesProcessed(int64_t(state.iterations()) * length);
}
BENCHMARK(BM_Base64Decode)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMicrosecond);

void BM_Base64Memcpy(benchmark::State& state) {
    const std::vector<uint8_t> bytes = Payload(state.range(0));
    std::vector<uint8_t> copy(bytes.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Base64Memcpy)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace
