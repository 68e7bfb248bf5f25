// A new element's markup: the tags around the escaped text, their lengths, and the room it is written in.
#include <gtest/gtest.h>

#include <string>

#include "markup/ElementMarkup.h"
#include "markup/Escaping.h"
#include "tests/support/TestText.h"

namespace zeb {
namespace {

using test::Printable;
using test::Z;

// Writes the markup into room that ends at a guard unit, which the write must leave alone.
ZString Written(const ElementMarkup& markup) {
    constexpr ZChar kGuard = 0x2A2A;
    ZString room(markup.Room() + 1, kGuard);
    const ZChar* const end = markup.Write(room.data());
    EXPECT_EQ(room.back(), kGuard);
    return room.substr(0, static_cast<size_t>(end - room.data()));
}

TEST(ElementMarkup, TagsAroundTheEscapedText) {
    struct MarkupCase {
        const char* name;
        const char* text;  // nullptr: none
        const char* markup;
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
        const ElementMarkup markup(name.c_str(), c.text != nullptr ? text.c_str() : nullptr);
        EXPECT_EQ(Printable(Written(markup)), c.markup);
        EXPECT_EQ(markup.Tags().startTag, c.startTag);
        EXPECT_EQ(markup.Tags().endTag, c.endTag);
    }
}

// Texts of every length around the vector blocks and past the bound the room takes for short texts,
// with markup characters at the ends.
TEST(ElementMarkup, HoldsWhatEscapeTextMakes) {
    for (size_t length : {1, 2, 7, 8, 9, 15, 16, 17, 31, 32, 40, 255, 256, 257, 300}) {
        ZString text(length, ZChar('t'));
        text.front() = '&';
        text.back() = '<';
        const ZString name = Z("e");
        EXPECT_EQ(Written(ElementMarkup(name.c_str(), text.c_str())),
                  Z("<e>") + EscapeText(text.c_str(), false) + Z("</e>"));
    }
}

}  // namespace
}  // namespace zeb
