// The element table's growth under allocation failure (here for the countdown allocator): a growth
// that fails leaves every segment where it was and every record as it was, also when it crosses into a
// new segment and has to make the old last one full first.
#include <gtest/gtest.h>

#include <vector>

#include "markup/ElementTable.h"
#include "tests/component/CountdownAllocator.h"

namespace {

using zeb::ElementRecord;
using zeb::ElementTable;

TEST(TableGrowthOutOfMemory, AFailedGrowthLeavesTheSegmentsAndRecordsAsTheyWere) {
    constexpr int32_t kFull = ElementTable::kSegmentRecords;
    struct Case {
        int32_t from, wanted;
    };
    // Within the first segment, across into the second (the first made full), from a full first one.
    const Case cases[] = {{1000, 1500}, {kFull - 100, kFull + 100}, {kFull, kFull + 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.wanted);
        for (long k = 0;; ++k) {
            ElementTable table;
            GrowElementTable(table, c.from);
            for (int32_t i = 0; i < c.from; ++i)
                table.At(i) = ElementRecord{uint32_t(i), 1, 0, 0, i, i, i, i};
            std::vector<const ElementRecord*> segments;
            for (int32_t i = 0; i < c.from; i += kFull)
                segments.push_back(&table.At(i));

            zeb::test::FailAllocation(k);
            bool threw = false;
            try {
                GrowElementTable(table, c.wanted);
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            zeb::test::DisarmAllocations();
            if (!zeb::test::AllocationFailed()) {
                EXPECT_FALSE(threw);
                EXPECT_GE(table.Count(), c.wanted);
                EXPECT_GT(k, 0);
                break;
            }
            ASSERT_TRUE(threw) << "allocation " << k;
            EXPECT_EQ(table.Count(), c.from) << "allocation " << k;
            for (size_t s = 0; s < segments.size(); ++s)
                EXPECT_EQ(&table.At(static_cast<int32_t>(s) * kFull), segments[s]) << "allocation " << k;
            for (int32_t i = 0; i < c.from; ++i)
                ASSERT_EQ(table.At(i).parent, i) << "allocation " << k;
        }
    }
}

}  // namespace
