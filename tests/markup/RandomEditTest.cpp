// Long seeded runs of random edits and cursor moves over varied documents, well-formed and not. After
// every step the patched table must equal a fresh parse of the text, the cursor must point into the
// tree, and a value just written must read back.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "markup/ContentReader.h"
#include "markup/ElementEdit.h"
#include "markup/ElementSearch.h"
#include "markup/Parser.h"
#include "markup/TextSplice.h"
#include "tests/support/TableOracle.h"
#include "tests/support/TestText.h"

namespace zeb {
namespace {

using test::Printable;
using test::Z;

// Run picks one by seed modulo the 15 entries, so seeds 0 to 14 cover them all and seed 17 starts
// from "plain text only". Adding or reordering entries changes what each seed tests.
const char* const kStartDocuments[] = {
    "",
    "<r/>",
    "plain text only",
    "<r>\r\n  <a x='1'>text</a>\r\n  <b/>\r\n</r>\r\n",
    "<?xml version=\"1.0\"?>\r\n<!-- head -->\r\n<r><a><b>t</b><c/></a><!--c--><![CDATA[<x>]]><d "
    "y=\"&amp;\"/></r>",
    "<r><a><b></a><c></r>",
    "<r><p>text<q/>tail</p></x><s>\r\n</s>",
    "<a/><b>1</b>\r\n<c k = \"v\" />",
    "<r>\t<option selected>v</option> <i k=v></i></r>",
    "<!DOCTYPE r [<!ELEMENT r ANY>]>\r\n<r><e/></r>",
    "<r><a>\r\n<b>\r\n<c>\r\n</r>",
    "<r><a><a><a><a/></a></a></a><a/></r>",
    "<r><b k=v/><c x ='1' y= \"2\"/><d x='a>b' z=?></d><e selected/><f a b c='1'/></r>",
    "<r><p x=1\"y q='2'>t</p><a x=\"1\"></r>",
    "<r><a/>  <b>x &lt; y</b>\t<c><![CDATA[]]></c> tail <?pi x?></r>  ",
};

const char* const kElementNames[] = {"a", "b", "c", "item", "ns:e", "x-y", "_z"};
// SetAttribute draws from the whole list. Element leaves out the last entry, so "selected", which
// some start documents carry without a value, has to stay last.
const char* const kAttributeNames[] = {"x", "y", "k", "id", "ns:v", "selected"};
// Units for text and values: markup characters are escaped on the way in.
const ZChar kUnits[] = {'a',  'b', 'z', '0',  '9',  ' ',  ' ', '<', '>',    '&',   '"',
                        '\'', ';', '#', '\t', '\n', '\r', '=', '/', 0x00E9, 0x4E2D};

// How an edit corrects the records behind it: through the shift queue (with a given bound; 0: the
// automatic one), or by walking them at once.
struct Correction {
    // These defaults, the queue with its automatic bound, are what the first test runs with.
    bool lazy = true;
    size_t maxQueue = 0;
};

// Drives one document through random steps and checks it after each. Step draws a move or an edit,
// applies it and tests what it wrote, then the record table, then the cursor; Run repeats that and
// records a trace if asked. All choices come from one generator, and some depend on the document's
// state, so two runs with the same seed stay in step only while their documents agree. An extra
// draw anywhere changes everything that follows it.
class RandomEdits {
  public:
    // The seed here starts the generator, while the one given to Run picks the start document and
    // appears in the failure message. Callers pass the same value to both, so the reported seed is
    // enough to repeat a run.
    explicit RandomEdits(uint32_t seed, Correction correction = {}) : random_(seed) {
        document_.SetShiftPolicy(correction.lazy, correction.maxQueue);
    }

    // Runs `steps` steps; stops at the first failure with the seed, step and text in the message. With
    // a trace, each step adds the edit and the whole table as the accessors read it.
    void Run(uint32_t seed, int steps, std::vector<std::string>* trace = nullptr) {
        const char* start = kStartDocuments[seed % std::size(kStartDocuments)];
        SetDocumentText(document_, Z(start).c_str());
        for (int step = 0; step < steps; ++step) {
            // Taken before the step because the edit changes the document in place.
            const std::string before = Printable(document_.Text());
            const std::string problem = Step();
            if (!problem.empty()) {
                ADD_FAILURE() << "seed " << seed << ", step " << step << ": " << last_ << "\n  " << problem
                              << "\n  text before: " << before
                              << "\n  text after:  " << Printable(document_.Text());
                // The failing step adds no trace entry, so a run that stopped early leaves a trace
                // shorter than `steps`.
                return;
            }
            if (trace != nullptr) trace->push_back(last_ + "\n" + Table());
        }
    }

  private:
    // Gives 0 to n - 1. A zero n would divide by zero, so a list that may be empty has to be
    // checked first, as the jump in Step does.
    int Below(size_t n) { return static_cast<int>(random_() % n); }
    bool Chance(int percent) { return Below(100) < percent; }

    ZString RandomText(int maxLength) {
        ZString text;
        // The + 1 makes maxLength itself possible: RandomText(8) gives 0 to 8 units, so empty text
        // is a regular case.
        for (int i = Below(static_cast<size_t>(maxLength) + 1); i > 0; --i)
            text.push_back(kUnits[Below(std::size(kUnits))]);
        return text;
    }

    const char* ElementName() { return kElementNames[Below(std::size(kElementNames))]; }

    // Escaped text as it stands in content.
    ZString ContentText(int maxLength) {
        // The limit counts units before escaping. Six ampersands, for example, become 30 units of
        // content.
        const ZString raw = RandomText(maxLength);
        ZString out;
        for (ZChar unit : raw) {
            if (unit == '<') {
                out += Z("&lt;");
            } else if (unit == '&') {
                out += Z("&amp;");
            } else if (unit == '>') {
                out += Z("&gt;");
            } else {
                out.push_back(unit);
            }
        }
        return out;
    }

    ZString Spaces() {
        // The empty string is listed twice, so a third of the draws put nothing between the tags.
        static const char* const kSpaces[] = {"", "", " ", "\r\n", "\t", "\r\n  "};
        return Z(kSpaces[Below(std::size(kSpaces))]);
    }

    // Builds one element recursively. Children are added only at depths 0 and 1, so a fragment
    // nests at most three levels deep.
    ZString Element(int depth) {
        const ZString name = Z(ElementName());
        ZString out = Z("<") + name;
        // Counts down to 1, which gives 0 to 2 attributes. The loop for children below counts down
        // to 0 and so gives 1 to 3.
        for (int i = Below(3); i > 0; --i) {
            const char quote = Chance(50) ? '"' : '\'';
            out += Z(" ") + Z(kAttributeNames[Below(std::size(kAttributeNames) - 1)]) + Z("=");
            out.push_back(quote);
            // Neither value contains a quote, so both fit whichever quote was drawn. The second
            // checks that references inside a value are left as they stand.
            out += Z(Chance(50) ? "v" : "1&amp;2&lt;");
            out.push_back(quote);
        }
        if (Chance(30)) return out + Spaces() + Z("/>");
        out += Z(">");
        if (depth < 2 && Chance(50)) {
            for (int i = Below(3); i >= 0; --i)
                out += Spaces() + Element(depth + 1);
            out += Spaces();
        } else {
            switch (Below(4)) {
                case 0:
                    out += Z("<!--c-->");
                    break;
                case 1:
                    // Unescaped markup characters, which must be taken as text and not as the
                    // start of a tag.
                    out += Z("<![CDATA[<&>]]>");
                    break;
                default:
                    // Half of the draws land here. The text may be empty, which leaves a start tag
                    // directly followed by its end tag.
                    out += ContentText(6);
            }
        }
        return out + Z("</") + name + Z(">");
    }

    // A well-formed sequence of elements, sometimes with surroundings or with no element at all.
    ZString Fragment() {
        ZString out;
        if (Chance(10)) out += Z("<?xml version=\"1.0\"?>");
        out += Spaces();
        const int count = Below(4);
        for (int i = 0; i < count; ++i)
            out += Element(0) + Spaces();
        // With no element the fragment may be text, only spaces or entirely empty, so the
        // insertion calls also meet markup that yields no element.
        if (count == 0 && Chance(50)) out += ContentText(8);
        if (Chance(10)) out += Z("<!--tail-->");
        return out;
    }

    uint32_t InsertFlags() {
        static const uint32_t kFlags[] = {0, InsertBefore, InsertNoLineBreaks,
                                          InsertNoLineBreaks | InsertBefore};
        return kFlags[Below(std::size(kFlags))];
    }

    // The elements of the tree in document order.
    std::vector<int32_t> Elements() const { return test::TreeElements(document_); }

    // Every element of the tree with its record index and fields, offsets through the accessors.
    std::string Table() const {
        // The offsets stored in a record can lag behind while shifts are queued, so only the
        // accessors give values that compare equal between the two kinds of correction. The record
        // index is part of the line, so both runs must also hand out records in the same order.
        std::ostringstream out;
        for (const int32_t element : Elements()) {
            const ElementRecord& r = document_.Record(element);
            out << element << ": " << document_.Start(element) << "+" << document_.Length(element) << " tags "
                << document_.StartTagLength(element) << "/" << document_.EndTagLength(element) << " flags "
                << r.flags << " links " << r.parent << " " << r.firstChild << " " << r.nextSibling << " "
                << r.previousSibling << "\n";
        }
        return out.str();
    }

    // Index 0 stands for no element. A main element must have the cursor's parent as its parent, a
    // child must have main as its parent, and the node kind must be 1 exactly when there is a main
    // element.
    std::string CheckCursor() const {
        const Cursor& cursor = document_.cursor;
        std::ostringstream out;
        if (cursor.main != 0 && document_.Record(cursor.main).parent != cursor.parent) {
            out << "main " << cursor.main << " is not a child of parent " << cursor.parent;
        } else if (cursor.child != 0 && document_.Record(cursor.child).parent != cursor.main) {
            out << "child " << cursor.child << " is not a child of main " << cursor.main;
        } else if (cursor.nodeKind != (cursor.main != 0 ? 1u : 0u)) {
            out << "node kind " << cursor.nodeKind << " with main " << cursor.main;
        }
        return out.str();
    }

    // One random move or edit; returns a description of what went wrong, or "".
    std::string Step() {
        Cursor& cursor = document_.cursor;
        // Copied because `cursor` is a reference and an edit may move it; the checks below need
        // the element the step started from.
        const int32_t main = cursor.main;
        const bool large = document_.Text().size() > 3000;
        int choice = Below(100);
        // Choices 0 to 49 become a removal in addition to 92 to 99, so 58 in 100 steps remove
        // instead of 8.
        if (large && choice < 50) choice = 95;  // remove more often once the text has grown
        // Replacing or removing a top-level element wipes out most of the start document.
        if (!large && cursor.parent == 0 && choice >= 84 && Chance(80)) choice = Below(84);
        std::ostringstream describe;
        std::string problem;

        if (choice < 10) {
            // A quarter of the searches give no name, half of those as a null pointer and half as
            // an empty string. The description looks the same for both.
            const bool any = Chance(25);
            const ZString name = Z(any ? "" : ElementName());
            describe << "FindElement(" << Printable(name) << ")";
            FindElement(document_, any && Chance(50) ? nullptr : name.c_str());
        } else if (choice < 20) {
            const bool any = Chance(25);
            const ZString name = Z(any ? "" : ElementName());
            describe << "FindChildElement(" << Printable(name) << ")";
            FindChildElement(document_, any && Chance(50) ? nullptr : name.c_str());
        } else if (choice < 26) {
            describe << "step in";
            if (cursor.child != 0) {
                // The child becomes main and the old main its parent: parent 1, main 2, child 5
                // turns into parent 2, main 5. Without a child, the cursor goes inside main with
                // no element selected, which is where an insertion into an empty element starts.
                cursor = Cursor{cursor.main, cursor.child, 0, 1};
            } else if (cursor.main != 0) {
                cursor = Cursor{cursor.main};
            }
        } else if (choice < 29) {
            describe << "step out";
            // The reverse of stepping in: the parent becomes main, under its own parent. At the
            // top level the cursor stays where it is.
            if (cursor.parent != 0)
                cursor = Cursor{document_.Record(cursor.parent).parent, cursor.parent, 0, 1};
        } else if (choice < 37) {
            // Straight to any element of the tree, as a run of steps in and finds would.
            const std::vector<int32_t> elements = Elements();
            // A document of plain text has no elements to jump to.
            if (!elements.empty()) {
                const int32_t element = elements[Below(elements.size())];
                describe << "jump to " << element;
                cursor = Cursor{document_.Record(element).parent, element, 0, 1};
            }
        } else if (choice < 40) {
            describe << "reset";
            if (Chance(50)) {
                cursor.ResetMain();
            } else {
                cursor.ResetAll();
            }
        } else if (choice < 50) {
            const ZString text = RandomText(8);
            describe << "SetElementText(" << main << ", " << Printable(text) << ")";
            // A refusal is allowed, for instance when there is no main element, but it must leave
            // the text exactly as it was.
            const ZString before = document_.Text();
            const bool ok = SetElementText(document_, main, text.c_str());
            // The text is passed in unescaped and must come back the same, unit for unit,
            // including markup characters, tabs and line ends.
            if (ok && GetElementText(document_, main) != text) {
                problem = "text reads back as " + Printable(GetElementText(document_, main));
            } else if (!ok && document_.Text() != before) {
                problem = "refused but changed the text";
            }
        } else if (choice < 60) {
            const ZString name = Z(kAttributeNames[Below(std::size(kAttributeNames))]);
            const ZString value = RandomText(6);
            describe << "SetAttribute(" << main << ", " << Printable(name) << ", " << Printable(value) << ")";
            const ZString before = document_.Text();
            const bool ok = SetAttribute(document_, main, name.c_str(), value.c_str());
            if (ok && GetAttribute(document_, main, name.c_str()) != value) {
                problem = "value reads back as " + Printable(GetAttribute(document_, main, name.c_str()));
            } else if (!ok && document_.Text() != before) {
                problem = "refused but changed the text";
            }
        } else if (choice < 72) {
            const ZString name = Z(ElementName());
            const ZString text = Chance(50) ? ZString() : RandomText(6);
            const uint32_t flags = InsertFlags();
            describe << "InsertElement(" << Printable(name) << ", " << Printable(text) << ", " << flags
                     << ")";
            const int32_t parent = cursor.parent;
            // Empty text goes in either as null or as an empty string; only non-empty text is read
            // back below.
            InsertElement(document_, name.c_str(), text.empty() && Chance(50) ? nullptr : text.c_str(),
                          flags);
            // The new element must become main under the same parent as before, whichever side it
            // was inserted on.
            if (cursor.parent != parent || cursor.main == 0 ||
                GetElementName(document_, cursor.main) != name) {
                problem = "cursor not on the new element";
            } else if (!text.empty() && GetElementText(document_, cursor.main) != text) {
                problem = "new element's text reads as " + Printable(GetElementText(document_, cursor.main));
            }
        } else if (choice < 84) {
            const ZString fragment = Fragment();
            const uint32_t flags = Chance(50) ? static_cast<uint32_t>(InsertBefore) : 0u;
            describe << "InsertMarkup(" << Printable(fragment) << ", " << flags << ")";
            // The result is not looked at, since a fragment may hold no element. The table and
            // cursor checks at the end of the step judge this edit.
            InsertMarkup(document_, fragment.c_str(), flags);
        } else if (choice < 92) {
            const ZString fragment = Fragment();
            describe << "SetInnerMarkup(" << main << ", " << Printable(fragment) << ")";
            const ZString before = document_.Text();
            const bool ok = SetInnerMarkup(document_, fragment.c_str());
            // Without a main element the call must refuse and change nothing. With one, the
            // content must read back exactly as the fragment was written, under the index main had
            // before the call.
            if (main == 0 && (ok || document_.Text() != before)) {
                problem = "no main element, yet the content changed";
            } else if (main != 0 && GetInnerMarkup(document_, main) != fragment) {
                problem = "content reads as " + Printable(GetInnerMarkup(document_, main));
            }
        } else {
            describe << "RemoveElement(" << main << ")";
            if (main != 0) {
                const int32_t previous = RemoveElement(document_, main);
                // The cursor moves to the element the removal returned; 0 means there is none, and
                // the node kind must then be 0 as well.
                cursor = Cursor{cursor.parent, previous, 0, previous != 0 ? 1u : 0u};
            }
        }
        // Set before any check returns, so that the failure message names the step that failed.
        last_ = describe.str();
        if (!problem.empty()) return problem;
        // Runs after plain moves too, so a search that disturbed the table would show at once.
        problem = test::DescribeTableDifference(document_);
        if (!problem.empty()) return problem;
        return CheckCursor();
    }

    std::mt19937 random_;
    MarkupDocument document_;
    std::string last_;
};

TEST(RandomEditTest, TableMatchesAFreshParseAfterEveryStep) {
    for (uint32_t seed = 0; seed < 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        RandomEdits edits(seed);
        edits.Run(seed, 300);
    }
}

// The queued correction against the walk that defines it, step by step on the same random runs: the
// same texts and the same records, with the queue folded at its automatic bound and at tiny ones.
TEST(RandomEditTest, QueuedCorrectionEqualsTheWalk) {
    for (uint32_t seed = 0; seed < 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::vector<std::string> walked;
        RandomEdits(seed, Correction{false, 0}).Run(seed, 300, &walked);
        // Bound 0 is the automatic one. With bound 1 the second shift already folds the first, so
        // folding happens in the midst of nearly everything.
        for (const size_t bound : {size_t(0), size_t(1), size_t(3)}) {
            SCOPED_TRACE("queue bound " + std::to_string(bound));
            std::vector<std::string> queued;
            RandomEdits(seed, Correction{true, bound}).Run(seed, 300, &queued);
            // Catches a queued run that stopped early and keeps the loop below within both traces.
            ASSERT_EQ(queued.size(), walked.size());
            for (size_t step = 0; step < walked.size(); ++step)
                ASSERT_EQ(queued[step], walked[step]) << "step " << step;
        }
    }
}

}  // namespace
}  // namespace zeb
