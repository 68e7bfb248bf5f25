// Reading element content: decoded text, attribute values and names, raw inner and outer markup and
// tag names, on well-formed and repaired trees.
#include <gtest/gtest.h>

#include <string>

#include "markup/ContentReader.h"
#include "markup/Parser.h"
#include "tests/support/TestText.h"

namespace zeb {
namespace {

using test::Printable;
using test::Z;

// A document with the cursor on one element, as the interface leaves it before a read.
struct Loaded {
    // Puts the cursor on the element by hand, parent included, instead of navigating there, so a
    // case can name its element by index. Element 0 leaves the cursor as the parse left it and
    // stands for "no element".
    explicit Loaded(const char* text, int32_t element) {
        SetDocumentText(document, Z(text).c_str());
        if (element != 0) {
            document.cursor.parent = document.Record(element).parent;
            document.cursor.main = element;
            document.cursor.nodeKind = 1;
        }
    }
    MarkupDocument document;
};

// A read of one element and the text it must give.
struct ReadCase {
    const char* document;
    // Elements count from 1 in the order of their start tags: in <r><a>1</a><b>2</b></r>, r is 1,
    // a is 2 and b is 3.
    int32_t element;
    const char* expected;
};

// Runs the half-open range [begin, end), parsing a new document for each case so that no cursor or
// kept state passes from one to the next.
void ExpectReads(const ReadCase* begin, const ReadCase* end,
                 ZString (*read)(const MarkupDocument&, int32_t)) {
    for (const ReadCase* c = begin; c != end; ++c) {
        SCOPED_TRACE(std::string(c->document) + " @" + std::to_string(c->element));
        Loaded loaded(c->document, c->element);
        // Taken before the read and compared after it: reading must leave the document text as it
        // was.
        const std::string before = Printable(loaded.document.Text());
        EXPECT_EQ(Printable(read(loaded.document, c->element)), Printable(Z(c->expected)));
        EXPECT_EQ(Printable(loaded.document.Text()), before);
    }
}

TEST(GetElementTextTest, DecodedCharacterData) {
    // References are decoded, so &#65;&#x42; gives AB, but an unknown one stays as written, and
    // CDATA is taken literally. A run of nothing but white space beside a comment or CDATA section
    // is dropped, while in "&amp; <!--c--> &lt;" both spaces stay because each run holds other
    // text. An element with a child element gives the empty text, even with text around the child,
    // and so does one whose end tag is missing.
    static const ReadCase kCases[] = {
        {"<a>x &amp; y</a>", 1, "x & y"},
        {"<a>\r\n  text\r\n</a>", 1, "\r\n  text\r\n"},
        {"<a>&lt;&#65;&#x42;&unknown;&gt;</a>", 1, "<AB&unknown;>"},
        {"<a>one<!--c--><![CDATA[<two>]]> three</a>", 1, "one<two> three"},
        {"<a><![CDATA[&amp;]]></a>", 1, "&amp;"},
        {"<a><![CDATA[]]></a>", 1, ""},
        {"<a><![CDATA[x]]> <![CDATA[y]]></a>", 1, "xy"},
        {"<a><![CDATA[x]]>\r\n\t<![CDATA[y]]></a>", 1, "xy"},
        {"<a>x <!--c--></a>", 1, "x "},
        {"<a> <!--c--> </a>", 1, ""},
        {"<a>&amp; <!--c--> &lt;</a>", 1, "&  <"},
        {"<a>x<?pi data?>y</a>", 1, "xy"},
        {"<a>x</b>y</a>", 1, "xy"},
        {"<r><a>1</a><b>2</b></r>", 3, "2"},
        {"<a><b>x</b></a>", 1, ""},
        {"<a><b>x</b></a>", 2, "x"},
        {"<a>pre<b/>post</a>", 1, ""},
        {"<a/>", 1, ""},
        {"<a></a>", 1, ""},
        {"<r><a>text</r>", 2, ""},
        {"<a>x</a>", 0, ""},
    };
    ExpectReads(std::begin(kCases), std::end(kCases), GetElementText);
    // In place, the string's earlier text is replaced, on every path.
    for (const ReadCase& c : kCases) {
        SCOPED_TRACE(std::string(c.document) + " @" + std::to_string(c.element));
        Loaded loaded(c.document, c.element);
        // The cases that expect the empty text matter most here: a read that returned early
        // without clearing the string would leave this text behind.
        ZString out = Z("stale text, long enough to be kept on the heap");
        ReadElementText(loaded.document, c.element, out);
        EXPECT_EQ(Printable(out), Printable(Z(c.expected)));
    }
}

TEST(GetInnerMarkupTest, RawContent) {
    // Nothing is decoded. An element without an end tag has no content of its own: in
    // <r><a>text</r>, a gives nothing and r gives "<a>text".
    static const ReadCase kCases[] = {
        {"<a>x &amp; y</a>", 1, "x &amp; y"},
        {"<a><b>x</b><!--c-->\r\n</a>", 1, "<b>x</b><!--c-->\r\n"},
        {"<a x='1'><![CDATA[<]]></a>", 1, "<![CDATA[<]]>"},
        {"<a/>", 1, ""},
        {"<a></a>", 1, ""},
        {"<r><a>text</r>", 2, ""},
        {"<r><a>text</r>", 1, "<a>text"},
        {"<a>x</a>", 0, ""},
    };
    ExpectReads(std::begin(kCases), std::end(kCases), GetInnerMarkup);
}

TEST(GetOuterMarkupTest, TakesTrailingWhiteSpaceOnlyBeforeMarkupOrTheEnd) {
    // White space before character data belongs to that data, so "\r\n" is left out before "text"
    // but taken before <b/> or an end tag. An element left open ends with its start tag: <r><a>
    // <b/></r> gives "<a>  " without b.
    static const ReadCase kCases[] = {
        {"<r><a/>\r\n<b/></r>", 2, "<a/>\r\n"},
        {"<r><a/>\r\ntext</r>", 2, "<a/>"},
        {"<r><a>x</a>\t \r\n</r>", 2, "<a>x</a>\t \r\n"},
        {"<r> <a/><!--c--></r>", 2, "<a/>"},
        {"<r><a/> <!--c--></r>", 2, "<a/> "},
        {"<a/>  ", 1, "<a/>  "},
        {"<a/>", 1, "<a/>"},
        {"<r><a>  <b/></r>", 2, "<a>  "},
        {"<r><a><b/></a> x</r>", 2, "<a><b/></a>"},
        {"<a/>", 0, ""},
    };
    ExpectReads(std::begin(kCases), std::end(kCases), GetOuterMarkup);
}

TEST(GetOuterMarkupTest, MatchesTheRemovalEnd) {
    Loaded loaded("<r><a/> \r\n<b/></r>", 2);
    // The end is exclusive. <r> fills offsets 0 to 2, <a/> 3 to 6 and the white space 7 to 9, so a
    // ends at 10 where <b/> starts, and b ends at 14.
    EXPECT_EQ(OuterMarkupEnd(loaded.document, 2), 10u);
    EXPECT_EQ(OuterMarkupEnd(loaded.document, 3), 14u);
}

TEST(GetElementNameTest, FirstTokenOfTheStartTag) {
    // The name ends at white space, '=', '/', '?' or '>', while a colon is part of it.
    static const ReadCase kCases[] = {
        {"<ns:item attr=\"1\"></ns:item>", 1, "ns:item"},
        {"<a=b></a>", 1, "a"},
        {"<a\tx='1'/>", 1, "a"},
        {"<a\r\n/>", 1, "a"},
        {"<a/>", 1, "a"},
        {"<a?></a>", 1, "a"},
        {"<r><abc>", 2, "abc"},
        {"<a/>", 0, ""},
    };
    ExpectReads(std::begin(kCases), std::end(kCases), GetElementName);
}

struct AttributeCase {
    const char* document;
    int32_t element;
    const char* name;  // nullptr: no name
    // Compared directly with the printed result, without the conversion that ReadCase gives its
    // expected text.
    const char* expected;
};

TEST(GetAttributeTest, DecodedValues) {
    // Names match whole and by case, so x is not found in xy and X does not find x. A requested
    // name counts up to '[' or '/', so "x[1]" and "x/y" both read x. A missing attribute and an
    // empty one both give the empty text, so the result cannot tell them apart.
    static const AttributeCase kCases[] = {
        {"<a x='1&lt;2' y=3></a>", 1, "x", "1<2"},
        {"<a x='1&lt;2' y=3></a>", 1, "y", "3"},
        {"<a x='1&lt;2' y=3></a>", 1, "z", ""},
        {"<a x=\"a'b\" y='c\"d'/>", 1, "x", "a'b"},
        {"<a x=\"a'b\" y='c\"d'/>", 1, "y", "c\"d"},
        {"<a x=\"&quot;&amp;&#x41;\"/>", 1, "x", "\"&A"},
        {"<a x=\"\" y='2'/>", 1, "x", ""},
        {"<a x=\"\" y='2'/>", 1, "y", "2"},
        {"<a xy='1' x='2'/>", 1, "x", "2"},
        {"<a x='1'/>", 1, "X", ""},
        {"<a x='1'/>", 1, "x[1]", "1"},
        {"<a x='1'/>", 1, "x/y", "1"},
        {"<a x='1'/>", 1, "", ""},
        {"<a x='1'/>", 1, nullptr, ""},
        {"<a x='y' y='2'/>", 1, "y", "2"},
        {"<a b='1'/>", 1, "a", ""},
        {"<a\r\n\tx = '1'\r\n y=\"2\"/>", 1, "x", "1"},
        {"<a\r\n\tx = '1'\r\n y=\"2\"/>", 1, "y", "2"},
        {"<r><a x='1'>text</r>", 2, "x", "1"},
        {"<a><b x='1'/></a>", 1, "x", ""},
        {"<a><b x='1'/></a>", 2, "x", "1"},
        // Written without '=' and value: present, but its value reads as the empty text.
        {"<option selected/>", 1, "selected", ""},
        {"<option selected value=\"v\"></option>", 1, "selected", ""},
        {"<option selected value=\"v\"></option>", 1, "value", "v"},
        {"<option value=\"v\" selected></option>", 1, "selected", ""},
        // A stray quote would carry the scan past the tag.
        {"<r><a x=1 \"y>t</a><z y='2'/></r>", 2, "y", ""},
        {"<r><a x=1 \"y>t</a><z y='2'/></r>", 2, "x", "1"},
        // '=' with no value reads as the empty text; "/>" closes the tag, it is no value.
        {"<r><a x=></a></r>", 2, "x", ""},
        {"<r><a x= /></r>", 2, "x", ""},
        {"<a x='1'/>", 0, "x", ""},
    };
    for (const AttributeCase& c : kCases) {
        SCOPED_TRACE(std::string(c.document) + " @" + std::to_string(c.element) + " " +
                     (c.name != nullptr ? c.name : "(null)"));
        Loaded loaded(c.document, c.element);
        const ZString name = c.name != nullptr ? Z(c.name) : ZString();
        EXPECT_EQ(
            Printable(GetAttribute(loaded.document, c.element, c.name != nullptr ? name.c_str() : nullptr)),
            c.expected);
        // The in-place reads below pass name.c_str(), which is not null even for an empty string,
        // so they could not repeat the null case.
        if (c.name == nullptr) continue;
        // In place, also with the name being the text that the string held.
        ZString out = Z("stale text, long enough to be kept on the heap");
        ReadAttribute(loaded.document, c.element, name.c_str(), out);
        EXPECT_EQ(Printable(out), c.expected);
        // Name and destination now share one buffer. The read must finish with the name before it
        // clears or writes the string, or it would search for the wrong name.
        out = name;
        ReadAttribute(loaded.document, c.element, out.c_str(), out);
        EXPECT_EQ(Printable(out), c.expected);
    }
}

// The element is passed as an argument, yet the read also depends on the cursor. Restoring the
// cursor and reading "1" shows that the empty result came from the cursor and not from the text.
TEST(GetAttributeTest, NeedsTheCursorOnAnElement) {
    Loaded loaded("<a x='1'/>", 1);
    loaded.document.cursor.nodeKind = 0;
    loaded.document.cursor.main = 0;
    EXPECT_EQ(Printable(GetAttribute(loaded.document, 1, Z("x").c_str())), "");
    loaded.document.cursor.main = 1;
    loaded.document.cursor.nodeKind = 1;
    EXPECT_EQ(Printable(GetAttribute(loaded.document, 1, Z("x").c_str())), "1");
}

struct NameCase {
    const char* document;
    int32_t element;
    std::vector<const char*> names;  // index 0, 1, ... and one past the last gives ""
};

TEST(GetAttributeNameTest, NamesInOrderAsWritten) {
    // Text inside a quoted value is not mistaken for an attribute: b="x='1'" adds just b. A
    // child's attributes are not listed for its parent, and a stray quote does not carry the
    // listing past the tag.
    static const NameCase kCases[] = {
        {"<a x='1' y=2 selected z=\"3\"/>", 1, {"x", "y", "selected", "z"}},
        {"<a x:y='&amp;' b=\"x='1'\"></a>", 1, {"x:y", "b"}},
        {"<a\r\n\tx = '1'\r\n y=\"2\"/>", 1, {"x", "y"}},
        {"<option selected>", 1, {"selected"}},
        {"<a/>", 1, {}},
        {"<a><b x='1'/></a>", 1, {}},
        {"<r><a x=1 \"y>t</a></r>", 2, {"x"}},
    };
    for (const NameCase& c : kCases) {
        SCOPED_TRACE(c.document);
        // GetAttributeName takes no element, so the cursor set here decides whose attributes are
        // listed.
        Loaded loaded(c.document, c.element);
        // Runs one step past the last name, because the empty text at that index is how a caller's
        // loop knows to stop.
        for (size_t i = 0; i <= c.names.size(); ++i) {
            SCOPED_TRACE("index " + std::to_string(i));
            const char* expected = i < c.names.size() ? c.names[i] : "";
            EXPECT_EQ(Printable(GetAttributeName(loaded.document, static_cast<uint32_t>(i))), expected);
        }
        // As signed 32-bit numbers these two indexes are -2147483648 and -1, which would pass a
        // check made only against the upper bound.
        EXPECT_EQ(Printable(GetAttributeName(loaded.document, 0x80000000u)), "");
        EXPECT_EQ(Printable(GetAttributeName(loaded.document, 0xFFFFFFFFu)), "");
    }
}

TEST(GetAttributeNameTest, EmptyWithoutAMainElement) {
    // The root does have an attribute x, but with element 0 the cursor selects nothing, so even
    // index 0 gives the empty text.
    Loaded loaded("<a x='1'/>", 0);
    EXPECT_EQ(Printable(GetAttributeName(loaded.document, 0)), "");
}

}  // namespace
}  // namespace zeb
