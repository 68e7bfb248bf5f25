// The huge-page advice is only a hint: whatever range it is given, every byte of the storage stays as
// it was, and the storage can be written and read as before.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/LargePages.h"

namespace zeb {
namespace {

TEST(AdviseLargePages, KeepsEveryByte) {
    std::vector<uint8_t> storage((size_t{24} << 20) + 4096);
    for (size_t i = 0; i < storage.size(); ++i)
        storage[i] = static_cast<uint8_t>(i * 7 + (i >> 12));
    const std::vector<uint8_t> before = storage;
    // Unaligned starts and ends, the whole, a range below the worth of the advice, and none.
    const struct {
        size_t from;
        size_t bytes;
    } ranges[] = {{0, storage.size()}, {1, storage.size() - 3}, {12345, kLargePageWorth}, {0, 4096}, {0, 0}};
    for (const auto& range : ranges)
        AdviseLargePages(storage.data() + range.from, range.bytes);
    AdviseLargePages(nullptr, storage.size());
    EXPECT_TRUE(storage == before);
    for (size_t i = 0; i < storage.size(); i += 4093)
        storage[i] ^= 0xFF;
    for (size_t i = 0; i < storage.size(); i += 4093)
        ASSERT_EQ(storage[i], static_cast<uint8_t>(before[i] ^ 0xFF));
}

}  // namespace
}  // namespace zeb
