// The streamed move of a text's units.
#include "markup/TextStorage.h"

namespace zeb {

namespace {

constexpr size_t kStreams = 8;
constexpr size_t kStepBytes = 128;      // each stream's step
constexpr size_t kHeldBytes = 4096;     // the longest distance a streamed move moves by
constexpr size_t kPrefetchBytes = 512;  // how far ahead of its step each stream asks for its units

inline void Prefetch(const unsigned char* at) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(at);
#else
    (void)at;
#endif
}

// One step of a stream: all its units are read before any is written, so a step may overlap itself.
inline void Step(unsigned char* to, const unsigned char* from) {
    unsigned char units[kStepBytes];
    std::memcpy(units, from, kStepBytes);
    std::memcpy(to, units, kStepBytes);
}

}  // namespace

// The move is cut into kStreams parts of `part` bytes (the last one takes the rest) that advance side by
// side, a step each in turn. A part's writes reach `distance` bytes into the part beside it in the
// direction of the move, whose units may not have been read yet: so each part leaves the `held` bytes
// at that end alone, copied aside before the streams start and written last, after every stream is done.
void MoveUnitsInStreams(ZChar* to, const ZChar* from, size_t count) noexcept {
    unsigned char* const target = reinterpret_cast<unsigned char*>(to);
    const unsigned char* const source = reinterpret_cast<const unsigned char*>(from);
    const size_t bytes = count * sizeof(ZChar);
    const bool down = target < source;
    const size_t distance =
        down ? static_cast<size_t>(source - target) : static_cast<size_t>(target - source);
    const size_t held = (distance + kStepBytes - 1) / kStepBytes * kStepBytes;
    const size_t part = bytes / kStreams / kStepBytes * kStepBytes;
    if (distance == 0 || held > kHeldBytes || part < 2 * kHeldBytes) {
        std::memmove(target, source, bytes);
        return;
    }
    const size_t rest = kStreams * part;  // the last part's bytes past the others' length
    unsigned char aside[kStreams][kHeldBytes];
    if (down) {
        // Each part but the first holds its first bytes, onto which the part before writes.
        for (size_t j = 1; j < kStreams; ++j)
            std::memcpy(aside[j], source + j * part, held);
        for (size_t i = 0; i < held; i += kStepBytes)
            Step(target + i, source + i);
        for (size_t i = held; i < part; i += kStepBytes) {
            for (size_t j = 0; j < kStreams; ++j) {
                Prefetch(source + j * part + i + kPrefetchBytes);
                Step(target + j * part + i, source + j * part + i);
            }
        }
        std::memmove(target + rest, source + rest, bytes - rest);
        for (size_t j = 1; j < kStreams; ++j)
            std::memcpy(target + j * part, aside[j], held);
    } else {
        // Upwards every stream walks down from its part's end; each part but the last holds its last
        // bytes, onto which the part after writes. The rest goes first: nothing writes onto it.
        for (size_t j = 0; j + 1 < kStreams; ++j)
            std::memcpy(aside[j], source + (j + 1) * part - held, held);
        std::memmove(target + rest, source + rest, bytes - rest);
        for (size_t i = kStepBytes; i <= held; i += kStepBytes)
            Step(target + rest - i, source + rest - i);
        for (size_t i = held + kStepBytes; i <= part; i += kStepBytes) {
            for (size_t j = 0; j < kStreams; ++j) {
                Prefetch(source + (j + 1) * part - i - kPrefetchBytes);
                Step(target + (j + 1) * part - i, source + (j + 1) * part - i);
            }
        }
        for (size_t j = 0; j + 1 < kStreams; ++j)
            std::memcpy(target + (j + 1) * part - held, aside[j], held);
    }
}

}  // namespace zeb
