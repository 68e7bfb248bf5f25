// The text's gap: random splices (given, or written in place into room to spare) and reads at random
// places, in the form that edits where it stands and in the one string a host holds, against a plain
// string given the same splices.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "markup/DocumentChange.h"
#include "markup/MarkupDocument.h"
#include "markup/Parser.h"
#include "tests/support/TestText.h"

namespace zeb {
namespace {

using test::Printable;
using test::Z;

void Splice(MarkupDocument& document, uint32_t offset, uint32_t count, const ZString& text) {
    DocumentChange change(document);
    ChangeNeeds needs;
    needs.textLength = document.TextLength() - count + text.size();
    needs.changeEnd = offset + count;
    change.Reserve(needs);
    change.Splice(offset, count, text);
    change.Commit();
}

// The same splice written in place, into room for `spare` units more than it writes.
void SpliceWritten(MarkupDocument& document, uint32_t offset, uint32_t count, const ZString& text,
                   size_t spare) {
    DocumentChange change(document);
    ChangeNeeds needs;
    needs.writtenRoom = text.size() + spare;
    needs.textLength = document.TextLength() - count + needs.writtenRoom;
    needs.changeEnd = offset + count;
    change.Reserve(needs);
    const uint32_t written = change.SpliceWritten(
        offset, count, needs.writtenRoom, [&](ZChar* to) { return std::copy(text.begin(), text.end(), to); });
    EXPECT_EQ(written, text.size());
    change.Commit();
}

// Every read of the document agrees with the plain string, wherever the gap stands.
void ExpectSameText(const MarkupDocument& document, const ZString& expected, std::mt19937& random) {
    ASSERT_EQ(document.TextLength(), expected.size());
    const uint32_t lowest = static_cast<uint32_t>(random() % (expected.size() + 1));
    const ZChar* text = document.TextFrom(lowest);
    for (size_t i = lowest; i < expected.size(); ++i)
        ASSERT_EQ(text[i], expected[i]) << "unit " << i << " read from " << lowest;
    ASSERT_EQ(text[expected.size()], 0);
    const uint32_t from = static_cast<uint32_t>(random() % (expected.size() + 1));
    const uint32_t count = static_cast<uint32_t>(random() % (expected.size() - from + 1));
    ASSERT_EQ(Printable(document.CopyText(from, count)), Printable(expected.substr(from, count)));
}

TEST(TextGap, EveryReadSeesTheTextWhereverTheGapStands) {
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "held by a host" : "with a gap");
        std::mt19937 random(shown ? 2 : 1);
        MarkupDocument document;
        SetDocumentText(document, Z("<project><clip/></project>").c_str());
        if (shown) document.ShowText();
        ZString expected = Z("<project><clip/></project>");
        for (int step = 0; step < 3000; ++step) {
            const uint32_t offset = static_cast<uint32_t>(random() % (expected.size() + 1));
            const uint32_t count =
                static_cast<uint32_t>(random() % std::min<size_t>(expected.size() - offset + 1, 8));
            ZString inserted(random() % (step % 100 == 0 ? 5000 : 12), ZChar('a' + step % 26));
            if (step % 3 == 0) {
                SpliceWritten(document, offset, count, inserted, random() % 40);
            } else {
                Splice(document, offset, count, inserted);
            }
            expected.replace(offset, count, inserted);
            ExpectSameText(document, expected, random);
            if (step % 250 == 0) {
                // The whole string closes the gap; the next edit opens it again.
                ASSERT_EQ(Printable(document.Text()), Printable(expected));
            }
        }
        EXPECT_EQ(Printable(document.Text()), Printable(expected));
        EXPECT_EQ(document.TextShown(), shown);
        if (shown) {
            // The string a host holds is the text after every edit.
            const ZString& held = document.ShowText();
            Splice(document, 3, 2, Z("xyz"));
            expected.replace(3, 2, Z("xyz"));
            EXPECT_EQ(Printable(held), Printable(expected));
        }
    }
}

// A replacement of the whole text keeps whether a host holds it.
TEST(TextGap, AHostKeepsItsStringAcrossReplacements) {
    MarkupDocument document;
    const ZString& held = document.ShowText();
    SetDocumentText(document, Z("<a/>").c_str());
    Splice(document, 2, 0, Z(" b='1'"));
    EXPECT_TRUE(document.TextShown());
    EXPECT_EQ(Printable(held), "<a b='1'/>");
}

}  // namespace
}  // namespace zeb
