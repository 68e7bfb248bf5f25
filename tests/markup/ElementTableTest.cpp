// The element table: construction state, the growth rule's numbers, segment addressing, records kept
// across growth, and tag lengths beyond the packed widths.
#include <gtest/gtest.h>

#include "markup/DocumentChange.h"
#include "markup/MarkupDocument.h"
#include "platform/LargePages.h"

namespace zeb {
namespace {

TEST(ElementTable, NewDocumentIsTheParsedEmptyText) {
    MarkupDocument document;
    EXPECT_TRUE(document.Text().empty());
    EXPECT_TRUE(document.resultLog.empty());
    EXPECT_EQ(document.Table().Count(), 8);
    EXPECT_EQ(document.NextRecord(), 1);
    EXPECT_EQ(document.docFlags, 0u);
    const ElementRecord& root = document.Record(0);
    EXPECT_EQ(root.start | root.length | root.tagLengths | root.flags, 0u);
    EXPECT_EQ(root.parent | root.firstChild | root.nextSibling | root.previousSibling, 0);
    EXPECT_EQ(document.cursor.parent | document.cursor.main | document.cursor.child, 0);
}

// A 1000-unit text starts a parse with 1000 / 64 + 8 records; taking records grows by half.
TEST(ElementTable, TakeRecordGrowsByHalf) {
    MarkupDocument document;
    DocumentChange change(document);
    ClearElementTable(change.Table());
    GrowElementTable(change.Table(), 1000 / 64 + 8);
    ASSERT_EQ(document.Table().Count(), 23);
    std::vector<int32_t> countAfterTake;
    for (int taken = 1; taken <= 60; ++taken) {
        EXPECT_EQ(change.TakeRecord(), taken);
        countAfterTake.push_back(document.Table().Count());
    }
    // Records are taken the same way when a change reserves them ahead.
    MarkupDocument reserved;
    DocumentChange ahead(reserved);
    ClearElementTable(ahead.Table());
    GrowElementTable(ahead.Table(), 1000 / 64 + 8);
    ChangeNeeds needs;
    needs.records = 50;
    ahead.Reserve(needs);
    EXPECT_EQ(reserved.Table().Count(), countAfterTake[49]);
    EXPECT_EQ(countAfterTake[21], 23);  // 22 records taken: still room
    EXPECT_EQ(countAfterTake[22], 34);  // the 23rd take grows
    EXPECT_EQ(countAfterTake[33], 51);
    EXPECT_EQ(countAfterTake[50], 76);
}

TEST(ElementTable, OneCallCrossesAtMostOneSegmentBoundary) {
    struct Case {
        int32_t from, wanted, expected;
    };
    const Case cases[] = {
        {196608, 294912, 262144},  // ends at the end of the next segment
        {0, 200000, 131072},      {8, 65536, 65536}, {65536, 65537, 65537}, {100, 50, 100},  // never shrinks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.wanted);
        ElementTable table;
        // One call may stop short of the size asked for: reaching 196608 from empty takes two, by
        // way of 131072.
        while (table.Count() < c.from)
            GrowElementTable(table, c.from);
        ASSERT_EQ(table.Count(), c.from);
        GrowElementTable(table, c.wanted);
        EXPECT_EQ(table.Count(), c.expected);
        // The shift gives the segment of the last record: for 262144 records it is 262143 >> 16 =
        // 3, so at least four segment slots are needed.
        EXPECT_GT(table.SegmentCapacity(), (c.expected - 1) >> 16);
    }
}

TEST(ElementTable, RecordsKeepContentsAndIndicesAcrossGrowth) {
    ElementTable table;
    GrowElementTable(table, 8);
    auto fill = [&](int32_t i) {
        table.At(i) = ElementRecord{uint32_t(i), uint32_t(i * 3), 0, 0, i - 1, i + 1, i + 2, i + 3};
    };
    int32_t filled = 0;
    while (table.Count() < 300000) {
        for (; filled < table.Count(); ++filled)
            fill(filled);
        const ElementRecord* before = &table.At(0);
        GrowElementTable(table, filled + filled / 2);
        (void)before;
    }
    for (int32_t i = 0; i < filled; ++i) {
        const ElementRecord& r = table.At(i);
        ASSERT_EQ(r.start, uint32_t(i));
        ASSERT_EQ(r.length, uint32_t(i * 3));
        ASSERT_EQ(r.previousSibling, i + 3);
    }
    // Segment addressing: 65,535 ends segment 0, 65,536 starts segment 1.
    EXPECT_EQ(&table.At(65535) - &table.At(0), 65535);
    EXPECT_NE(&table.At(65536) - &table.At(65535), 1);
    EXPECT_EQ(&table.At(65537) - &table.At(65536), 1);
    // A full segment is one huge page, aligned as one where huge pages can be had.
    if constexpr (kLargePagesAdvisable) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(&table.At(65536)) % kLargePageBytes, 0u);
    }
}

TEST(ElementTable, TagLengthsBeyondPackedWidthsStayExact) {
    ElementTable table;
    GrowElementTable(table, 4);
    // The start length has 22 bits, up to 4194303, and the end length 10 bits, up to 1023. Both
    // lists step across their limit.
    const uint32_t starts[] = {0, 1, 4194302, 4194303, 4194304, 5000010};
    const uint32_t ends[] = {0, 3, 1022, 1023, 1024, 2003};
    for (uint32_t start : starts) {
        for (uint32_t end : ends) {
            // Record 2 is reused for every pair, so a short length written after a long one must
            // not read back the old value.
            table.SetTagLengths(2, start, end);
            ASSERT_EQ(table.StartTagLength(2), start);
            ASSERT_EQ(table.EndTagLength(2), end);
            table.SetStartTagLength(2, start);  // rewriting one keeps the other
            ASSERT_EQ(table.EndTagLength(2), end);
        }
    }
    table.SetTagLengths(3, 5, 4);
    EXPECT_EQ(table.At(3).tagLengths, 5u | (4u << 22));  // short lengths stay packed
}

}  // namespace
}  // namespace zeb
