// The text's storage: the streamed move against memmove, both ways, at the distances and lengths where
// its parts, the units it holds aside and the rest meet.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "markup/TextStorage.h"

namespace zeb {
namespace {

TEST(TextStorage, StreamedMoveMovesAsMemmove) {
    // Lengths around the shortest that streams (eight parts of 8 KB), and longer ones with a rest.
    const size_t counts[] = {100, 32767, 32768, 32769, 40000, 100003};
    // Distances within a step, at the steps' and the held bytes' edges, and past them (a memmove).
    const size_t distances[] = {0, 1, 2, 63, 64, 65, 2047, 2048, 2049, 5000};
    for (const size_t count : counts) {
        for (const size_t distance : distances) {
            for (const bool up : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << count << " units " << (up ? "up" : "down") << " by " << distance);
                const size_t size = count + 2 * 5000 + 64;
                std::vector<ZChar> moved(size);
                for (size_t i = 0; i < size; ++i)
                    moved[i] = static_cast<ZChar>(i * 7 + i / 1000);
                std::vector<ZChar> expected = moved;
                const size_t from = 5000 + 32;
                const size_t to = up ? from + distance : from - distance;
                std::memmove(expected.data() + to, expected.data() + from, count * sizeof(ZChar));
                MoveUnitsInStreams(moved.data() + to, moved.data() + from, count);
                ASSERT_TRUE(moved == expected);
            }
        }
    }
}

}  // namespace
}  // namespace zeb
