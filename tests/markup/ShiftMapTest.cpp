// The composed map against the shifts applied one by one: after any run of insertions and removals,
// every key that is still alive maps to the value the shifts give it in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "markup/ShiftMap.h"

namespace zeb {
namespace {

struct Key {
    int64_t base;
    int64_t current;
    bool alive = true;
};

// Applies a shift to the keys one by one: a removal kills the keys whose values it removes.
void ShiftOneByOne(std::vector<Key>& keys, int64_t threshold, int64_t delta) {
    for (Key& key : keys) {
        if (!key.alive) continue;
        if (delta < 0 && key.current >= threshold + delta && key.current < threshold) key.alive = false;
        if (key.current >= threshold) key.current += delta;
    }
}

std::string CheckAll(const ShiftMap& map, const std::vector<Key>& keys) {
    size_t hint = 0;
    for (const Key& key : keys) {  // sorted by base: the hinted search walks forward
        if (!key.alive) continue;
        if (map.Apply(key.base) != key.current || map.Apply(key.base, hint) != key.current) {
            return "key " + std::to_string(key.base) + " maps to " + std::to_string(map.Apply(key.base)) +
                   ", one by one " + std::to_string(key.current);
        }
    }
    return "";
}

TEST(ShiftMapTest, RandomShiftsMapAsAppliedOneByOne) {
    for (uint32_t seed = 0; seed < 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        auto below = [&](int64_t n) { return static_cast<int64_t>(random() % static_cast<uint64_t>(n)); };
        std::vector<Key> keys;
        for (int64_t value = 0; value < 4000; value += 1 + below(40))
            keys.push_back(Key{value, value});
        ShiftMap map;
        for (int step = 0; step < 400; ++step) {
            // Thresholds near live keys, at them, just past them, and anywhere.
            int64_t threshold = below(5000);
            const Key& near = keys[static_cast<size_t>(below(static_cast<int64_t>(keys.size())))];
            if (near.alive && below(4) != 0) threshold = near.current + below(3) - 1;
            const bool removal = below(3) == 0;
            const int64_t delta = removal
                                      ? -(1 + below(std::min<int64_t>(60, std::max<int64_t>(threshold, 1))))
                                      : 1 + below(60);
            ShiftOneByOne(keys, threshold, delta);
            map.Add(threshold, delta);
            const std::string problem = CheckAll(map, keys);
            ASSERT_EQ(problem, "") << "step " << step << ": shift at " << threshold << " by " << delta;
        }
    }
}

TEST(ShiftMapTest, ShiftsComposeAcrossEachOther) {
    struct Case {
        const char* label;
        std::vector<std::pair<int64_t, int64_t>> shifts;  // threshold, delta
        size_t breakpoints;
    };
    const Case cases[] = {
        {"one insertion", {{10, 5}}, 1},
        {"insertions at one place merge", {{10, 5}, {10, 3}, {15, 2}}, 1},
        {"insertion into inserted text", {{10, 5}, {12, 4}}, 1},
        {"removal undoes an insertion", {{10, 5}, {15, -5}}, 0},
        {"removal across an earlier insertion", {{10, 5}, {20, 5}, {30, -22}}, 1},
        {"two apart in text order", {{10, 5}, {40, 5}}, 2},
        {"later one in front", {{40, 5}, {10, 5}}, 2},
        {"removal ahead of the first", {{40, 5}, {10, -10}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<Key> keys;
        for (int64_t value = 0; value < 60; ++value)
            keys.push_back(Key{value, value});
        ShiftMap map;
        for (const auto& [threshold, delta] : c.shifts) {
            ShiftOneByOne(keys, threshold, delta);
            map.Add(threshold, delta);
            EXPECT_EQ(CheckAll(map, keys), "");
        }
        EXPECT_EQ(map.Size(), c.breakpoints);
    }
}

}  // namespace
}  // namespace zeb
