// A new element's markup: the tags around the escaped text, their lengths, and room for what follows.
#include <gtest/gtest.h>

#include <string>

#include "markup/ElementMarkup.h"
#include "markup/Escaping.h"
#include "tests/support/TestText.h"

namespace zeb {
namespace {

using test::Printable;
using test::Z;

// Checks that an element is written as a start tag, the escaped text and an end tag, with both tag
// lengths returned beside the markup. One test compares against strings spelled out by hand, the
// other against EscapeText over a range of text lengths. In both, the caller owns the output
// string and the builder fills it.
TEST(BuildElementMarkup, TagsAroundTheEscapedText) {
    struct MarkupCase {
        const char* name;
        const char* text;  // nullptr: none
        const char* markup;
        // Lengths count the brackets and the slash. Null and empty text both give a single tag
        // such as <a/>, so startTag is 4 and endTag 0.
        uint32_t startTag;
        uint32_t endTag;
    };
    const MarkupCase cases[] = {
        {"clip", "00:00:01:05 & take 5", "<clip>00:00:01:05 &amp; take 5</clip>", 6, 7},
        {"a", "<b> & \"c\" 'd'", "<a>&lt;b&gt; &amp; \"c\" 'd'</a>", 3, 4},
        {"a", "plain", "<a>plain</a>", 3, 4},
        {"x:y", "&amp;", "<x:y>&amp;amp;</x:y>", 5, 6},
        {"a", "", "<a/>", 4, 0},
        {"item", nullptr, "<item/>", 7, 0},
    };
    for (const MarkupCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + (c.text != nullptr ? c.text : "(null)"));
        const ZString name = Z(c.name);
        const ZString text = c.text != nullptr ? Z(c.text) : ZString();
        for (size_t spare : {0, 2, 4}) {
            ZString out = Z("stale text, long enough to be kept on the heap");
            const ElementTagLengths tags =
                BuildElementMarkup(out, name.c_str(), c.text != nullptr ? text.c_str() : nullptr, spare);
            EXPECT_EQ(Printable(out), c.markup);
            EXPECT_EQ(tags.startTag, c.startTag);
            EXPECT_EQ(tags.endTag, c.endTag);
            // At least, not exactly: a string may reserve more than was asked.
            EXPECT_GE(out.capacity(), out.size() + spare);
        }
    }
}

// Texts of every length around the vector blocks, with markup characters at the ends.
TEST(BuildElementMarkup, HoldsWhatEscapeTextMakes) {
    for (size_t length = 1; length <= 40; ++length) {
        ZString text(length, ZChar('t'));
        text.front() = '&';
        // At length 1 this overwrites the '&' just set, leaving a lone '<'.
        text.back() = '<';
        const ZString name = Z("e");
        ZString out;
        BuildElementMarkup(out, name.c_str(), text.c_str(), 0);
        EXPECT_EQ(out, Z("<e>") + EscapeText(text.c_str(), false) + Z("</e>"));
    }
}

}  // namespace
}  // namespace zeb
