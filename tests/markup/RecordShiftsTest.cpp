// The shift queue on documents with many records: edits anywhere, in any order, with reads of any
// record between them, must leave every offset as the walk leaves it; the queue folds at its bound.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "markup/ContentReader.h"
#include "markup/ElementEdit.h"
#include "markup/Parser.h"
#include "tests/support/TableOracle.h"
#include "tests/support/TestText.h"

namespace zeb {
namespace {

using test::Z;

ZString Clips(int count) {
    ZString text = Z("<project>\r\n");
    for (int i = 0; i < count; ++i)
        text += Z(i % 3 == 0   ? "<clip/>\r\n"
                  : i % 3 == 1 ? "<clip k=\"v\">t</clip>\r\n"
                               : "<clip><a/></clip>\r\n");
    return text + Z("</project>");
}

// Every record's offsets as the accessors give them, raw stored ones beside (equal once folded).
std::string Offsets(const MarkupDocument& document, bool stored) {
    std::string out;
    for (int32_t i = 0; i < document.NextRecord(); ++i) {
        const ElementRecord& r = document.Record(i);
        out += std::to_string(stored ? r.start : document.Start(i)) + "+" +
               std::to_string(stored ? r.length : document.Length(i)) + " ";
    }
    return out;
}

TEST(RecordShiftsTest, QueueFoldsAtItsBound) {
    MarkupDocument document;
    document.SetShiftPolicy(true, 4);
    SetDocumentText(document, Clips(30).c_str());
    // An insertion takes a record: from then on text edits, too, queue their shifts.
    document.cursor = Cursor{0, 1, 0, 1};
    ASSERT_TRUE(InsertElement(document, Z("end").c_str(), nullptr, 0));
    for (int32_t element = 2, edits = 0; element < 32; element += 3, ++edits) {
        document.cursor = Cursor{document.Record(element).parent, element, 0, 1};
        ASSERT_TRUE(SetAttribute(document, element, Z("id").c_str(), Z("12").c_str()));
        // The fifth shift finds four queued and folds them first.
        EXPECT_EQ(document.Shifts().queue.size(), static_cast<size_t>(edits % 4 + 1)) << "edit " << edits;
        EXPECT_TABLE_MATCHES_FRESH_PARSE(document);
    }
    const std::string current = Offsets(document, false);
    FoldShifts(document);
    EXPECT_TRUE(document.Shifts().queue.empty());
    EXPECT_EQ(Offsets(document, true), current);
    EXPECT_EQ(Offsets(document, false), current);
}

// Random edits at random clips on a large document, beside a twin that walks the records at once.
// After each step a few records are read on both; every 100 steps the whole table is compared with the
// twin and with a fresh parse.
TEST(RecordShiftsTest, EditsInAnyOrderReadAsTheWalkLeavesThem) {
    for (const size_t bound : {size_t(0), size_t(7)}) {
        SCOPED_TRACE("queue bound " + std::to_string(bound));
        std::mt19937 random(bound + 1);
        MarkupDocument queued, walked;
        queued.SetShiftPolicy(true, bound);
        walked.SetShiftPolicy(false, 0);
        SetDocumentText(queued, Clips(600).c_str());
        SetDocumentText(walked, Clips(600).c_str());
        for (int step = 0; step < 2000; ++step) {
            const std::vector<int32_t> live = test::TreeElements(walked);
            const int32_t element = live[random() % live.size()];
            const int choice = static_cast<int>(random() % 10);
            for (MarkupDocument* document : {&queued, &walked}) {
                document->cursor = Cursor{document->Record(element).parent, element, 0, 1};
                if (choice < 4) {
                    SetAttribute(*document, element, Z(step % 2 ? "id" : "k").c_str(),
                                 Z(std::string(static_cast<size_t>(step % 7), 'x')).c_str());
                } else if (choice < 6) {
                    SetElementText(*document, element, Z(step % 3 ? "text" : "").c_str());
                } else if (choice < 8) {
                    InsertElement(*document, Z("n").c_str(), step % 2 ? Z("v&").c_str() : nullptr,
                                  step % 3 == 0 ? 0x2000u : 0u);
                } else if (choice < 9 && element != 1) {
                    RemoveElement(*document, element);
                } else {
                    SetInnerMarkup(*document, Z(step % 2 ? "<b/>x<c>y</c>" : "").c_str());
                }
            }
            ASSERT_EQ(queued.Text(), walked.Text()) << "step " << step;
            for (int read = 0; read < 4; ++read) {
                const std::vector<int32_t> now = test::TreeElements(walked);
                const int32_t r = now[random() % now.size()];
                ASSERT_EQ(queued.Start(r), walked.Start(r)) << "step " << step << ", record " << r;
                ASSERT_EQ(queued.Length(r), walked.Length(r)) << "step " << step << ", record " << r;
            }
            if (step % 100 == 99) {
                ASSERT_EQ(test::DescribeTableDifference(queued, walked), "") << "step " << step;
                ASSERT_EQ(test::DescribeTableDifference(queued), "") << "step " << step;
            }
        }
    }
}

// Text edits on a parsed document go through the tail: a sweep forward queues nothing, steps back a
// little move the tail's records, jumps back far and structural edits fall back to the queue. Each must
// read as the walk leaves it.
TEST(RecordShiftsTest, TextEditsInTheTailReadAsTheWalkLeavesThem) {
    std::mt19937 random(5);
    MarkupDocument tailed, walked;
    walked.SetShiftPolicy(false, 0);
    SetDocumentText(tailed, Clips(600).c_str());
    SetDocumentText(walked, Clips(600).c_str());
    int32_t element = 2;
    bool sweptWithoutQueue = true;
    for (int step = 0; step < 3000; ++step) {
        // Mostly forward, sometimes a step back within the tail's reach, after the first 200 steps
        // sometimes anywhere; at the end a structural edit settles the tail.
        const int move = static_cast<int>(random() % (step < 200 ? 18 : 20));
        const int32_t count = tailed.NextRecord();
        if (move < 14) {
            element = element + 1 + static_cast<int32_t>(random() % 3);
        } else if (move < 18) {
            element -= static_cast<int32_t>(random() % 40);
        } else {
            element = 2 + static_cast<int32_t>(random() % static_cast<uint32_t>(count - 2));
        }
        if (element < 2 || element >= count) element = 2;
        const bool structural = step == 2999;
        for (MarkupDocument* document : {&tailed, &walked}) {
            document->cursor = Cursor{document->Record(element).parent, element, 0, 1};
            if (structural) {
                InsertElement(*document, Z("n").c_str(), nullptr, 0);
            } else if (step % 3 != 0) {
                SetAttribute(*document, element, Z(step % 2 ? "id" : "k").c_str(),
                             Z(std::string(static_cast<size_t>(step % 9), 'x')).c_str());
            } else {
                SetElementText(*document, element, Z(step % 4 ? "text" : "").c_str());
            }
        }
        if (step < 200 && !tailed.Shifts().queue.empty()) sweptWithoutQueue = false;
        ASSERT_EQ(tailed.Text(), walked.Text()) << "step " << step;
        for (int read = 0; read < 4; ++read) {
            const int32_t r = 1 + static_cast<int32_t>(random() % static_cast<uint32_t>(count - 1));
            ASSERT_EQ(tailed.Start(r), walked.Start(r)) << "step " << step << ", record " << r;
            ASSERT_EQ(tailed.Length(r), walked.Length(r)) << "step " << step << ", record " << r;
        }
        if (step % 100 == 99 || structural) {
            ASSERT_EQ(test::DescribeTableDifference(tailed, walked), "") << "step " << step;
            ASSERT_EQ(test::DescribeTableDifference(tailed), "") << "step " << step;
        }
    }
    EXPECT_TRUE(sweptWithoutQueue);
    EXPECT_EQ(tailed.Shifts().tailFrom, INT32_MAX);  // settled by the insertion
}

}  // namespace
}  // namespace zeb

namespace zeb {
namespace {

// An element whose attribute value shrinks, with the queue empty just before, ends in units the shift
// removes. Its end must still be read in the changed text: opening its empty-element tag afterwards
// once left it at its old length (the fuzzer's input, minimised, in fuzz/corpus).
TEST(RecordShiftsTest, ElementEndingInRemovedUnitsKeepsItsLength) {
    MarkupDocument document;
    SetDocumentText(document, ZEB_T("<r><a/><z/></r>"));
    document.cursor = Cursor{1, 2, 0, 1, 0, 0};
    ASSERT_TRUE(SetAttribute(document, 2, ZEB_T("k"), ZEB_T("a long value")));
    document.SetShiftPolicy(true, 0);  // folds the queue
    ASSERT_TRUE(SetAttribute(document, 2, ZEB_T("k"), ZEB_T("t")));
    document.cursor = Cursor{2, 0, 0, 0, 0, 0};
    EXPECT_TRUE(InsertMarkup(document, ZEB_T("<c/>"), 0));
    EXPECT_EQ(test::Printable(document.Text()), "<r><a k=\"t\">\\u000D\\u000A<c/>\\u000D\\u000A</a><z/></r>");
    EXPECT_EQ(document.Length(2), 21u);
    EXPECT_TABLE_MATCHES_FRESH_PARSE(document);
}

}  // namespace
}  // namespace zeb
