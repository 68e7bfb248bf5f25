// Escaping and reference decoding: both modes, every reference form, and the span bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "markup/Escaping.h"

namespace zeb {
namespace {

ZString Unescape(const ZString& text) {
    return UnescapeText(text.data(), static_cast<uint32_t>(text.size()));
}

struct EscapeCase {
    const ZChar* input;
    const ZChar* text;       // expected in text mode
    const ZChar* attribute;  // expected in attribute mode
};

TEST(EscapeText, ReplacesMarkupCharacters) {
    const EscapeCase cases[] = {
        {ZEB_T(""), ZEB_T(""), ZEB_T("")},
        {ZEB_T("plain"), ZEB_T("plain"), ZEB_T("plain")},
        {ZEB_T("a<b & \"c\""), ZEB_T("a&lt;b &amp; \"c\""), ZEB_T("a&lt;b &amp; &quot;c&quot;")},
        {ZEB_T("'x'>"), ZEB_T("'x'&gt;"), ZEB_T("&apos;x&apos;&gt;")},
        // An existing reference is escaped again.
        {ZEB_T("&amp;&#60;"), ZEB_T("&amp;amp;&amp;#60;"), ZEB_T("&amp;amp;&amp;#60;")},
        {ZEB_T("<<>>"), ZEB_T("&lt;&lt;&gt;&gt;"), ZEB_T("&lt;&lt;&gt;&gt;")},
        // Controls, non-ASCII and lone surrogates pass unchanged.
        {ZEB_T("\t\r\n\x01\u00e9\u20ac\xD800"), ZEB_T("\t\r\n\x01\u00e9\u20ac\xD800"),
         ZEB_T("\t\r\n\x01\u00e9\u20ac\xD800")},
    };
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(ZString(c.input)));
        EXPECT_EQ(EscapeText(c.input, false), c.text);
        EXPECT_EQ(EscapeText(c.input, true), c.attribute);
    }
    EXPECT_EQ(EscapeText(nullptr, true), ZString());
}

TEST(EscapeText, UnescapeRestoresTheInput) {
    const ZString input = ZEB_T("<a href=\"x\">Tom's & Jerry's \u00e9\xD83D\xDE00 &amp; &#60;</a>\r\n");
    for (bool attributeMode : {false, true}) {
        const ZString escaped = EscapeText(input.c_str(), attributeMode);
        EXPECT_EQ(escaped.find(ZChar('<')), ZString::npos);
        EXPECT_EQ(Unescape(escaped), input);
    }
}

struct UnescapeCase {
    const ZChar* input;
    ZString expected;
};

TEST(UnescapeText, DecodesReferences) {
    const UnescapeCase cases[] = {
        {ZEB_T("a&lt;b&gt;c&amp;d&quot;&apos;"), ZEB_T("a<b>c&d\"'")},
        {ZEB_T("&LT;&Amp;&NBSP;&euro;&diams;&thetasym;"), ZEB_T("<&\u00a0\u20ac\u2666\u03d1")},
        {ZEB_T("&#60;&#x3C;&#X3c;&#x3c;"), ZEB_T("<<<<")},
        // Digits stop at the first non-digit; the rest of the reference is consumed.
        {ZEB_T("&#65abc;&#x41g;"), ZEB_T("AA")},
        // wcstol's white space, sign and prefix rules apply to the digits.
        {ZEB_T("&# 65;&#+65;&#x0x41;"), ZEB_T("AAA")},
        // Nine units of name is the most: "#x0000041" decodes, "#x00000041" does not.
        {ZEB_T("&#x0000041;&#x00000041;"), ZEB_T("A&#x00000041;")},
        {ZEB_T("&#x1F600;"), ZString{0xD83D, 0xDE00}},
        // Nothing is rejected: surrogate halves, noncharacters and out-of-range values go through the masks.
        {ZEB_T("&#xD800;&#xFFFF;"), ZString{0xD800, 0xFFFF}},
        {ZEB_T("&#1114112;"), ZString{0xD800, 0xDC00}},
        {ZEB_T("&#-65;"), ZString{0xDBBF, 0xDFBF}},
        // A single pass: the decoded & does not start a new reference.
        {ZEB_T("&amp;lt;"), ZEB_T("&lt;")},
        // A failed & is literal and the walk resumes right after it.
        {ZEB_T("&&lt;"), ZEB_T("&<")},
        {ZEB_T("&x&amp;"), ZEB_T("&x&")},
        // Line ends, white space and markup characters are left alone.
        {ZEB_T(" a\r\n\t<b> "), ZEB_T(" a\r\n\t<b> ")},
    };
    for (const UnescapeCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(ZString(c.input)));
        EXPECT_EQ(Unescape(c.input), c.expected);
    }
}

TEST(UnescapeText, KeepsMalformedReferencesLiteral) {
    const ZChar* const cases[] = {
        ZEB_T("&#0;"),     ZEB_T("&#;"),         ZEB_T("&#x;"),        ZEB_T("&#xg;"),
        ZEB_T("&foo;"),    ZEB_T("&;"),          ZEB_T("&amp "),       ZEB_T("&amp"),
        ZEB_T("&"),        ZEB_T("a & b"),       ZEB_T("&thetasymx;"), ZEB_T("&abcdefghij;"),
        ZEB_T("&\u00e9;"), ZEB_T("&am\u0100p;"), ZEB_T("&a#b;"),       ZEB_T("&Lt"),
    };
    for (const ZChar* input : cases) {
        SCOPED_TRACE(testing::PrintToString(ZString(input)));
        EXPECT_EQ(Unescape(input), input);
    }
}

TEST(UnescapeText, StaysInsideTheSpan) {
    // The span is a prefix of a longer string: a ';' just past its end does not complete a reference.
    const ZString text = ZEB_T("x&lt;y&#65;");
    EXPECT_EQ(UnescapeText(text.data(), 4), ZEB_T("x&lt"));
    EXPECT_EQ(UnescapeText(text.data(), 5), ZEB_T("x<"));
    EXPECT_EQ(UnescapeText(text.data() + 1, 9), ZEB_T("<y&#65"));
    EXPECT_EQ(UnescapeText(text.data(), 0), ZString());

    // Spans that end inside a reference, in buffers with nothing after them (no terminator).
    const UnescapeCase tails[] = {{ZEB_T("&"), ZEB_T("&")},
                                  {ZEB_T("a&"), ZEB_T("a&")},
                                  {ZEB_T("&#"), ZEB_T("&#")},
                                  {ZEB_T("&#x41"), ZEB_T("&#x41")},
                                  {ZEB_T("&thetasym"), ZEB_T("&thetasym")},
                                  {ZEB_T("&lt;&"), ZEB_T("<&")}};
    for (const UnescapeCase& c : tails) {
        SCOPED_TRACE(testing::PrintToString(ZString(c.input)));
        const ZString tail = c.input;
        std::unique_ptr<ZChar[]> exact(new ZChar[tail.size()]);
        std::copy(tail.begin(), tail.end(), exact.get());
        EXPECT_EQ(UnescapeText(exact.get(), static_cast<uint32_t>(tail.size())), c.expected);
    }
}

}  // namespace
}  // namespace zeb
