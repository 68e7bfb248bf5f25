// Escaping and reference decoding: both modes, every reference form, and the span bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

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
        // Other controls, non-ASCII and lone surrogates pass unchanged. A reader normalises tab, line
        // feed and carriage return in an attribute value to spaces, so there they are written as
        // character references.
        {ZEB_T("\t\r\n\x01\u00e9\u20ac\xD800"), ZEB_T("\t\r\n\x01\u00e9\u20ac\xD800"),
         ZEB_T("&#9;&#13;&#10;\x01\u00e9\u20ac\xD800")},
        {ZEB_T("two\r\nlines\t\t "), ZEB_T("two\r\nlines\t\t "), ZEB_T("two&#13;&#10;lines&#9;&#9; ")},
    };
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(ZString(c.input)));
        EXPECT_EQ(EscapeText(c.input, false), c.text);
        EXPECT_EQ(EscapeText(c.input, true), c.attribute);
    }
    EXPECT_EQ(EscapeText(nullptr, true), ZString());
}

// Escaping by its definition: each unit that is replaced, replaced where it stands.
ZString EscapedByDefinition(const ZString& text, bool attributeMode) {
    ZString out;
    for (ZChar c : text) {
        if (c == '<') {
            out += ZEB_T("&lt;");
        } else if (c == '>') {
            out += ZEB_T("&gt;");
        } else if (c == '&') {
            out += ZEB_T("&amp;");
        } else if (attributeMode && c == '"') {
            out += ZEB_T("&quot;");
        } else if (attributeMode && c == '\'') {
            out += ZEB_T("&apos;");
        } else if (attributeMode && c == '\t') {
            out += ZEB_T("&#9;");
        } else if (attributeMode && c == '\n') {
            out += ZEB_T("&#10;");
        } else if (attributeMode && c == '\r') {
            out += ZEB_T("&#13;");
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Texts of every length up to a few vector blocks with a replaced unit at each place, and runs of
// them: the length, the in-place writer and the appending form agree with the definition.
TEST(EscapeText, LengthWriterAndAppendAgree) {
    for (const ZChar special : {ZChar('<'), ZChar('&'), ZChar('>'), ZChar('"'), ZChar('\''), ZChar('\t'),
                                ZChar('\n'), ZChar('\r')}) {
        for (size_t length = 0; length <= 136; length += length < 40 ? 1 : 8) {  // long ones: AVX2 spans
            for (size_t at = 0; at <= length; ++at) {
                ZString text(length, ZChar('x'));
                if (at < length) text[at] = special;
                if (at + 3 < length) text[at + 3] = special;
                if (length > 20 && at < 8) text.replace(length - 8, 8, 8, special);
                SCOPED_TRACE(testing::PrintToString(text));
                for (bool attributeMode : {false, true}) {
                    const ZString expected = EscapedByDefinition(text, attributeMode);
                    EXPECT_EQ(EscapeText(text.c_str(), attributeMode), expected);
                    EXPECT_EQ(EscapedLength(text.data(), text.size(), attributeMode), expected.size());
                    EXPECT_GE(EscapedRoom(text.data(), text.size(), attributeMode), expected.size());
                    ZString written(expected.size() + 1, ZChar('#'));
                    const ZChar* end =
                        WriteEscapedText(written.data(), text.data(), text.size(), attributeMode);
                    EXPECT_EQ(end, written.data() + expected.size());
                    EXPECT_EQ(written, expected + ZChar('#'));
                    ZString appended = ZEB_T("pre");
                    AppendEscapedText(appended, text.data(), text.size(), attributeMode);
                    EXPECT_EQ(appended, ZEB_T("pre") + expected);
                }
            }
        }
    }
    // Past the short texts the room is the measured length itself.
    const ZString quotes(300, ZChar('"'));
    EXPECT_EQ(EscapedRoom(quotes.data(), quotes.size(), true), 300u * 6);
    EXPECT_EQ(EscapedRoom(quotes.data(), quotes.size(), false), 300u);
}

TEST(EscapeText, UnescapeRestoresTheInput) {
    const ZString input = ZEB_T("<a href=\"x\">Tom's & Jerry's\t\u00e9\xD83D\xDE00 &amp; &#60;</a>\r\n");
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
    // Short texts decode unit by unit, long ones search from reference to reference: both alike.
    const ZString filler(70, ZChar('y'));
    for (const UnescapeCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(ZString(c.input)));
        EXPECT_EQ(Unescape(c.input), c.expected);
        EXPECT_EQ(Unescape(c.input + filler), c.expected + filler);
    }
}

ZString Lowered(ZString text) {
    for (ZChar& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<ZChar>(c + ('a' - 'A'));
    }
    return text;
}

// The five predefined entities written in lower case are decoded without the entity table. The same
// texts with each entity name in capitals take the table, so both forms must decode alike.
TEST(UnescapeText, PredefinedEntitiesDecodeAsTheEntityTableDoes) {
    const UnescapeCase cases[] = {
        {ZEB_T("&amp;"), ZEB_T("&")},
        {ZEB_T("&lt;"), ZEB_T("<")},
        {ZEB_T("&gt;"), ZEB_T(">")},
        {ZEB_T("&quot;"), ZEB_T("\"")},
        {ZEB_T("&apos;"), ZEB_T("'")},
        {ZEB_T("00:00:01:05 &amp; take 5"), ZEB_T("00:00:01:05 & take 5")},
        {ZEB_T("&lt;&gt;&amp;&quot;&apos;"), ZEB_T("<>&\"'")},
        {ZEB_T("clip &lt;12345678&gt; &amp; co"), ZEB_T("clip <12345678> & co")},
        // Near misses stay literal; the decoded & starts nothing.
        {ZEB_T("&am; &ampx; &ap; &apo; &apos &quo; &l; &lt &gtx;"),
         ZEB_T("&am; &ampx; &ap; &apo; &apos &quo; &l; &lt &gtx;")},
        {ZEB_T("&amp;amp; &amp;lt;"), ZEB_T("&amp; &lt;")},
        // Numeric references, other entities, a lone & and text without one, beside them.
        {ZEB_T("&#38;&lt;&#x3C;&eacute;&foo;&amp;"),
         ZString{'&', '<', '<', 0xE9, '&', 'f', 'o', 'o', ';', '&'}},
        {ZEB_T("& &amp; &"), ZEB_T("& & &")},
        {ZEB_T("no reference in these 32 units.."), ZEB_T("no reference in these 32 units..")},
        {ZEB_T(""), ZEB_T("")},
    };
    const std::pair<const ZChar*, const ZChar*> capitals[] = {{ZEB_T("&amp;"), ZEB_T("&AMP;")},
                                                              {ZEB_T("&lt;"), ZEB_T("&LT;")},
                                                              {ZEB_T("&gt;"), ZEB_T("&GT;")},
                                                              {ZEB_T("&quot;"), ZEB_T("&QUOT;")},
                                                              {ZEB_T("&apos;"), ZEB_T("&APOS;")}};
    for (const UnescapeCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(ZString(c.input)));
        EXPECT_EQ(Unescape(c.input), c.expected);
        ZString capitalised = c.input;
        for (const auto& [lower, upper] : capitals) {
            for (size_t at = capitalised.find(lower); at != ZString::npos;
                 at = capitalised.find(lower, at + 1))
                capitalised.replace(at, ZString(lower).size(), upper);
        }
        EXPECT_EQ(Unescape(capitalised), c.expected);
        // Cut anywhere, each prefix decodes as the table path decodes it; a cut reference stays as it
        // was written, so the letters compare without their case.
        for (size_t cut = 0; cut < ZString(c.input).size(); ++cut) {
            EXPECT_EQ(Lowered(UnescapeText(c.input, static_cast<uint32_t>(cut))),
                      Lowered(Unescape(capitalised.substr(0, cut))));
        }
    }
}

// A reference at every place of texts up to a few vector blocks long.
TEST(UnescapeText, FindsReferencesAtEveryPlace) {
    for (size_t length = 0; length <= 136; length += length < 40 ? 1 : 8) {  // long ones: AVX2 spans
        for (size_t at = 0; at <= length; ++at) {
            ZString text(length, ZChar('x'));
            ZString expected = text;
            text.insert(at, ZEB_T("&lt;"));
            expected.insert(at, 1, ZChar('<'));
            SCOPED_TRACE(testing::PrintToString(text));
            EXPECT_EQ(Unescape(text), expected);
            ZString appended = ZEB_T("pre");
            AppendUnescapedText(appended, text.data(), static_cast<uint32_t>(text.size()));
            EXPECT_EQ(appended, ZEB_T("pre") + expected);
        }
    }
}

// Character data decodes as UnescapeText does, unless the span holds a '<' anywhere, also inside a
// numeric reference: then nothing is appended.
TEST(UnescapeText, CharacterDataStopsAtMarkup) {
    const ZChar* const plain[] = {ZEB_T(""), ZEB_T("x &amp; y"), ZEB_T("&#60;&#x3c;&lt;"), ZEB_T("&#6&;"),
                                  ZEB_T("a > b & c")};
    for (const ZChar* input : plain) {
        SCOPED_TRACE(testing::PrintToString(ZString(input)));
        ZString out = ZEB_T("pre");
        EXPECT_TRUE(AppendUnescapedCharacterData(out, input, static_cast<uint32_t>(ZString(input).size())));
        EXPECT_EQ(out, ZEB_T("pre") + Unescape(input));
    }
    const ZChar* const markup[] = {ZEB_T("<"),
                                   ZEB_T("a<b"),
                                   ZEB_T("&lt;<"),
                                   ZEB_T("&#3<;"),
                                   ZEB_T("&#x3<;&amp;"),
                                   ZEB_T("&a<b;"),
                                   ZEB_T("&amp;&lt;x<!--c-->"),
                                   ZEB_T("no reference here, but a < at unit 33")};
    for (const ZChar* input : markup) {
        for (const ZString& text : {ZString(input), input + ZString(70, ZChar('y'))}) {
            SCOPED_TRACE(testing::PrintToString(text));
            ZString out = ZEB_T("pre");
            EXPECT_FALSE(AppendUnescapedCharacterData(out, text.data(), static_cast<uint32_t>(text.size())));
            EXPECT_EQ(out, ZEB_T("pre"));
        }
    }
    // A '<' at every place of long spans too, with and without a reference in front of it.
    for (size_t length : {size_t{64}, size_t{100}, size_t{137}}) {
        for (size_t at = 0; at < length; ++at) {
            for (const bool reference : {false, true}) {
                ZString input(length, ZChar('x'));
                input[at] = '<';
                if (reference && at > 4) input.replace(0, 4, ZEB_T("&gt;"));
                SCOPED_TRACE(testing::PrintToString(input));
                ZString out = ZEB_T("pre");
                EXPECT_FALSE(
                    AppendUnescapedCharacterData(out, input.data(), static_cast<uint32_t>(input.size())));
                EXPECT_EQ(out, ZEB_T("pre"));
            }
        }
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
