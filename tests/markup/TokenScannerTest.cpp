// The scanner: classes, names, tokens, attributes and nodes, the fast paths against a reference walk
// of the state machine, and no read past the NUL.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "markup/CharClass.h"
#include "markup/ResultLog.h"
#include "markup/TokenScanner.h"
#include "tests/support/TestText.h"

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#include <unistd.h>
// Defined where the header for mmap and mprotect exists. The guard page test at the end of the
// file is compiled only then, since it has no other way to get an unreadable page.
#define ZEB_TEST_GUARD_PAGE 1
#endif

namespace zeb {
namespace {

using test::Printable;
using test::Z;

// The token starts out empty, with its start at 0 and its end at -1, because ends are inclusive.
// The scanner keeps the pointer from c_str(), so `text` must outlive it. That is why the tests
// hold their text in a named variable instead of passing a temporary.
TokenScanner ScannerAt(const ZString& text, int32_t position, uint32_t flags = 0) {
    return TokenScanner{0, -1, position, text.c_str(), flags};
}

// ---------------------------------------------------------------------------------------------------
// Character classes

TEST(CharClass, TableHoldsExactlyTheListedMembers) {
    const std::string ws = "\t\n\r ";
    // One bit of the class table with its full membership. Units below 128 are checked against the
    // list, while the units from 128 up share one answer.
    struct ClassCase {
        uint16_t bit;
        std::string members;  // of the units below 128
        bool high;            // whether units from 128 up belong
    };
    // Name starts are built by exclusion: everything above '9' up to 127, less the listed
    // punctuation. ':' and '_' therefore stay in, and so do '{', '|', '}', '~' and 127. The
    // reference walk further down applies the same rule after a '<', so a change to one must be
    // made in both.
    std::string nameStart;
    for (int u = '9' + 1; u < 128; ++u) {
        if (std::string(";<=>?@[\\]^`").find(static_cast<char>(u)) == std::string::npos) {
            nameStart.push_back(static_cast<char>(u));
        }
    }
    // CharNameEnd takes the space but not tab or line breaks, unlike the classes built from `ws`.
    // The NUL's list is made with a count and a character, because a plain "\0" literal would
    // convert to an empty string.
    const ClassCase cases[] = {
        {CharWhitespace, ws, false},
        {CharTokenDelimiter, ws + "!\"'/;<=>?\\", false},
        {CharTagNameDelimiter, ws + "/>", false},
        {CharNameEnd, " /=[]", false},
        {CharTagNameStart, nameStart, true},
        {CharAttributeNameEnd, ws + "/=>?", false},
        {CharUnquotedValueEnd, ws + ">", false},
        {CharNul, std::string(1, '\0'), false},
    };
    for (const ClassCase& c : cases) {
        SCOPED_TRACE(c.members);
        for (int u = 0; u < 128; ++u) {
            // find() looks for the character itself, so unit 0 is found in the list that holds a
            // NUL and in no other; the terminator behind a std::string's text does not count.
            const bool member = c.members.find(static_cast<char>(u)) != std::string::npos;
            EXPECT_EQ(InCharClass(static_cast<ZChar>(u), c.bit), member) << "unit " << u;
        }
        // A sample of the high range, including its first unit, a surrogate and the last unit. A
        // lookup that indexed a 128-entry table without a range check would go wrong here.
        for (ZChar u : {ZChar(0x80), ZChar(0xE9), ZChar(0x3000), ZChar(0xD800), ZChar(0xFFFF)}) {
            EXPECT_EQ(InCharClass(u, c.bit), c.high) << "unit " << static_cast<int>(u);
        }
    }
    // Letters, '_' and ':' start names; digits, '-' and '.' do not.
    for (char u : std::string("aZ_:"))
        EXPECT_TRUE(InCharClass(static_cast<ZChar>(u), CharTagNameStart));
    for (char u : std::string("09-."))
        EXPECT_FALSE(InCharClass(static_cast<ZChar>(u), CharTagNameStart));
}

TEST(EndsName, AcceptsNulAndNameEndUnits) {
    for (char u : std::string(" /=[]"))
        EXPECT_TRUE(EndsName(static_cast<ZChar>(u)));
    // The NUL is not a member of CharNameEnd in the table test above, yet a name must also end
    // where its string ends, so EndsName has to accept it separately.
    EXPECT_TRUE(EndsName(0));
    for (char u : std::string("\tax>"))
        EXPECT_FALSE(EndsName(static_cast<ZChar>(u)));
}

// ---------------------------------------------------------------------------------------------------
// Names and tokens

TEST(CompareNames, ExactAndCaseFolded) {
    // `expected` is the exact difference of the first unequal pair and not merely its sign, so the
    // cases also show whether the units were folded before they were subtracted.
    struct Case {
        ZString a, b;
        bool ignoreCase;
        int32_t expected;
    };
    // A unit above 0x7F, which changes how the pairs after it are compared. With it in front, 'A'
    // against 'a' gives -32 even though case is ignored; with it behind, the letters have already
    // been folded and the result is 0.
    const ZString e = ZString(1, ZChar(0xE9));
    const Case cases[] = {
        {Z("abc"), Z("abc"), false, 0},
        {Z("abc"), Z("abd"), false, 'c' - 'd'},
        {Z("ABC"), Z("abc"), false, 'A' - 'a'},
        {Z("ABC"), Z("abc"), true, 0},
        {Z("a_c"), Z("A^C"), true, '_' - '^'},
        // Folding gives the folded difference.
        {Z("ab"), Z("AC"), true, 'B' - 'C'},
        // Once equal units above 0x7F have passed, pairs compare exactly.
        {e + Z("A"), e + Z("a"), true, 'A' - 'a'},
        {Z("A") + e, Z("a") + e, true, 0},
        // Only `count` units are compared.
        {Z("abX"), Z("abY"), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Printable(c.a) + " / " + Printable(c.b));
        // The "abX" pair is cut to two units to show that the count bounds the comparison. With
        // all three units the result would be 'X' - 'Y', which is -1, instead of 0.
        const int32_t count = c.a == Z("abX") ? 2 : static_cast<int32_t>(c.a.size());
        EXPECT_EQ(CompareNames(c.a.c_str(), c.b.c_str(), count, c.ignoreCase), c.expected);
    }
    EXPECT_GT(CompareNames(ZEB_T("b"), ZEB_T("a"), 1, false), 0);
    // A count of zero compares nothing, so even different strings are equal.
    EXPECT_EQ(CompareNames(ZEB_T("x"), ZEB_T("y"), 0, false), 0);
}

// White space ahead of a token is skipped, a run of ordinary units ends in front of the next
// delimiter, and a delimiter met first is a token by itself. The position ends just behind the
// token: in "  =x" the '=' at 2 leaves it at 3. ':' is no delimiter, so "ns:item" stays whole.
TEST(ScanToken, ReadsOneTokenOrOneDelimiter) {
    struct Case {
        const char* text;
        bool found;
        const char* token;
        int32_t position;
    };
    const Case cases[] = {
        {"  =x", true, "=", 3}, {"abc def", true, "abc", 3}, {"\t\r\nname>", true, "name", 7},
        {"a/b", true, "a", 1},  {"\"q\"", true, "\"", 1},    {"ns:item attr", true, "ns:item", 7},
        {"a;b", true, "a", 1},  {"x\\y", true, "x", 1},      {"   ", false, "", 3},
        {"", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ZString text = Z(c.text);
        TokenScanner scanner = ScannerAt(text, 0);
        EXPECT_EQ(ScanToken(scanner), c.found);
        EXPECT_EQ(TokenText(scanner), Z(c.token));
        EXPECT_EQ(scanner.position, c.position);
        // A failed scan must leave an empty token, whose inclusive end lies one before its start.
        // TokenText then gives an empty string instead of the units of an earlier token.
        if (!c.found) {
            EXPECT_EQ(scanner.tokenEnd, scanner.tokenStart - 1);
        }
    }
}

// The name may go on after the matched part, provided that the next unit ends a name. "item"
// therefore equals "item[2]" and "item/sub" but not "items", where an 's' follows. A tab is not a
// name end, so "item\tx" does not match, and a name shorter than the token does not either.
TEST(TokenEquals, MatchesWholeNameOrPrefixBeforeNameEnd) {
    struct Case {
        const char* token;
        const char* name;
        uint32_t flags;
        bool equal;
    };
    const Case cases[] = {
        {"item", "item", 0, true},          {"item", "item[2]", 0, true},  {"item", "item/sub", 0, true},
        {"item", "item x", 0, true},        {"item", "item=1", 0, true},   {"item", "item]", 0, true},
        {"item", "items", 0, false},        {"item", "ite", 0, false},     {"item", "Item", 0, false},
        {"item", "ITEM", IgnoreCase, true}, {"item", "item\tx", 0, false}, {"a", "", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.token) + " / " + c.name);
        const ZString text = Z(c.token);
        TokenScanner scanner = ScannerAt(text, 0, c.flags);
        // TokenEquals compares the token the scanner holds, so a token has to be read first. The
        // assertion stops the test when there is none to compare.
        ASSERT_TRUE(ScanToken(scanner));
        EXPECT_EQ(TokenEquals(scanner, Z(c.name).c_str()), c.equal);
    }
    const ZString text = Z("item");
    TokenScanner scanner = ScannerAt(text, 0);
    ScanToken(scanner);
    // A null name is allowed and matches nothing.
    EXPECT_FALSE(TokenEquals(scanner, nullptr));
}

// ---------------------------------------------------------------------------------------------------
// Attribute search

struct AttributeCase {
    const char* tag;
    const char* name;  // null: search by index
    // Counted from zero and used only when `name` is null. In "<a x='1' y=3 z>" index 1 is y, and
    // index 3 is past the last attribute.
    int32_t index;
    bool found;
    const char* token;  // the token when found; else the text from the stop position on
    // Whether QuotedToken is set after a successful search. The search by name checks it; the
    // search by index does not.
    bool quoted;
};

// Searches start at position 1, behind the '<', so the first token they meet is the tag name. The
// name argument may carry a path remainder such as "[1]" or "/y", which ends the compared name.
TEST(FindAttribute, FindsValuesByName) {
    const AttributeCase cases[] = {
        {"<a x='1&lt;2' y=3>", "x", 0, true, "1&lt;2", true},
        {"<a x='1&lt;2' y=3>", "y", 0, true, "3", false},
        {"<a x=\"1\">", "x[1]", 0, true, "1", true},
        {"<a x=\"1\">", "x/y", 0, true, "1", true},
        {"<a xy=\"1\" x=\"2\">", "x", 0, true, "2", true},
        {"<a b=\"1\"c=\"2\">", "c", 0, true, "2", true},
        {"<a  b = \"v w\" >", "b", 0, true, "v w", true},
        {"<a b='x\"y'>", "b", 0, true, "x\"y", true},
        // An unquoted value runs to whitespace or '>', so '/', '?' and '=' belong to it.
        {"<a b=x/>", "b", 0, true, "x/", false},
        {"<a b=/>", "b", 0, true, "/", false},
        {"<a b=?c=d e>", "b", 0, true, "?c=d", false},
        // Without '=' the token is the attribute's own name.
        {"<a b c=\"1\">", "b", 0, true, "b", false},
        {"<a b \"q\">", "b", 0, true, "b", false},
        {"<a b>", "b", 0, true, "b", false},
        {"<a b", "b", 0, true, "b", false},
        // '=' without a value: an empty token.
        {"<a b=>", "b", 0, true, "", false},
        {"<a b=", "b", 0, true, "", false},
        // A quote left open runs to the end of the text.
        {"<a b='1>", "b", 0, true, "1>", true},
        // The tag name itself is never a match.
        {"<x y=\"1\">", "x", 0, false, ">", false},
        {"<x x=\"1\">", "x", 0, true, "1", true},
        // Not found: the scan stops right after the last token, in front of whitespace.
        {"<a y=\"2\" />", "z", 0, false, " />", false},
        {"<a/>", "z", 0, false, "/>", false},
        {"<a version=\"1.0\"?>", "encoding", 0, false, "?>", false},
        {"<a b=1 ?>", "z", 0, false, " ?>", false},
        {"<a b=1", "z", 0, false, "", false},
    };
    for (const AttributeCase& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " / " + c.name);
        const ZString text = Z(c.tag);
        TokenScanner scanner = ScannerAt(text, 1);
        EXPECT_EQ(FindAttribute(scanner, Z(c.name).c_str(), 0, nullptr), c.found);
        // What `token` means depends on the outcome. A match leaves the value in the token,
        // without its quotes; a miss is checked by what follows the stop position, so "<a y=\"2\"
        // />" must leave " />" with its space still unread.
        if (c.found) {
            EXPECT_EQ(TokenText(scanner), Z(c.token));
            EXPECT_EQ((scanner.scanFlags & QuotedToken) != 0, c.quoted);
        } else {
            EXPECT_EQ(text.substr(scanner.position), Z(c.token));
        }
    }
}

TEST(FindAttribute, CountsAttributesByIndex) {
    const AttributeCase cases[] = {
        {"<a x='1' y=3 z>", nullptr, 0, true, "1", true},  {"<a x='1' y=3 z>", nullptr, 1, true, "3", false},
        {"<a x='1' y=3 z>", nullptr, 2, true, "z", false}, {"<a x='1' y=3 z>", nullptr, 3, false, ">", false},
        {"<a/>", nullptr, 0, false, "/>", false},
    };
    // Runs parallel to the cases above, so a case added there needs a name here at the same place.
    // The last two are empty because a search that finds nothing must leave the name it was given
    // empty.
    const char* names[] = {"x", "y", "z", "", ""};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const AttributeCase& c = cases[i];
        SCOPED_TRACE(std::string(c.tag) + " / " + std::to_string(c.index));
        const ZString text = Z(c.tag);
        TokenScanner scanner = ScannerAt(text, 1);
        ZString name;
        // With a string for the name, the search goes on to the value: index 0 gives "x" in `name`
        // and "1" as the token. An attribute without a value, such as z, gives its own name in
        // both.
        EXPECT_EQ(FindAttribute(scanner, nullptr, c.index, &name), c.found);
        EXPECT_EQ(name, Z(names[i]));
        if (c.found) {
            EXPECT_EQ(TokenText(scanner), Z(c.token));
        }
        // Without a name out the search ends on the name itself.
        TokenScanner again = ScannerAt(text, 1);
        EXPECT_EQ(FindAttribute(again, nullptr, c.index, nullptr), c.found);
        if (c.found) {
            EXPECT_EQ(TokenText(again), Z(names[i]));
        }
    }
}

// nameStart marks the white space ahead of the name and not the name itself, which begins at
// nameStart plus nameGap. Here x's closing quote is at 8, the two tabs are at 9 and 10, and y is
// at 11, which is 9 + 2. The value '2' is the single unit at 14.
TEST(FindAttribute, RecordsWhereTheMatchedNameBegan) {
    const ZString text = Z("<a  x=\"1\"\t\ty='2'>");
    TokenScanner scanner = ScannerAt(text, 1);
    ASSERT_TRUE(FindAttribute(scanner, ZEB_T("y"), 0, nullptr));
    EXPECT_EQ(scanner.nameStart, 9);  // right after the closing quote of x's value
    EXPECT_EQ(scanner.nameGap, 2);
    EXPECT_EQ(scanner.tokenStart, 14);
    EXPECT_EQ(scanner.tokenEnd, 14);
}

// Attributes written name="value" after white space are read whole; the search must end in the state
// the token by token reading leaves, also when such attributes meet others written otherwise.
TEST(FindAttribute, ReadsPlainAttributesAsTheirTokens) {
    // Holds the whole state a search leaves behind, not just the value, so that a quick path which
    // finds the right text but leaves a different position or flag still fails.
    struct PlainCase {
        const char* tag;
        const char* name;
        uint32_t flags;
        bool found;
        // Start and end are both inclusive. An empty value therefore has its end one before its
        // start, as in y=\"\" with 12 and 11, where 12 is the place of the closing quote.
        int32_t tokenStart;
        int32_t tokenEnd;
        // Behind the closing quote for a quoted value. For a name without a value it lies further
        // on, because the next token had to be read to learn that it is no '=': in "<a x=\"1\" y
        // z=\"3\">" the match y is at 9, but the position is 12, behind z. On a miss at the tag's
        // end it goes back in front of the closing token and any white space before it.
        int32_t position;
        bool quoted;
        int32_t nameStart;  // -1: not set
        // The number of white space units between nameStart and the name: 3 for a line break and a
        // tab written \r\n\t, and 0 when the name follows a closing quote directly.
        int32_t nameGap;
    };
    const PlainCase cases[] = {
        {"<a x=\"1\" y=\"2\" z='3'>", "z", 0, true, 18, 18, 20, true, 14, 1},
        {"<a x=\"1\" y=\"2\" z='3'>", "w", 0, false, 20, 20, 20, false, -1, 0},
        // The first of two equal names; a name that another begins with is not that one.
        {"<a x=\"1\" x=\"2\">", "x", 0, true, 6, 6, 8, true, 2, 1},
        {"<a xy=\"1\" x=\"2\">", "x", 0, true, 13, 13, 15, true, 9, 1},
        {"<a x=\"1\" xy=\"2\">", "xy", 0, true, 13, 13, 15, true, 8, 1},
        // Written otherwise before the match: spaces around '=', an unquoted value, no value.
        {"<a x=\"1\" y = \"2\" z=\"3\">", "z", 0, true, 20, 20, 22, true, 16, 1},
        {"<a x=\"1\" y=2 z=\"3\">", "z", 0, true, 16, 16, 18, true, 12, 1},
        {"<a x=\"1\" y z=\"3\">", "y", 0, true, 9, 9, 12, false, 8, 1},
        {"<a x=\"1\" =\"2\" y=\"3\">", "y", 0, true, 17, 17, 19, true, 13, 1},
        // A quote left open is read token by token: it runs to the end of the text.
        {"<a x=\"1\" y=\"2", "y", 0, true, 12, 12, 13, true, 8, 1},
        {"<a x=\"1\" y=\"2", "z", 0, false, 12, 12, 13, false, -1, 0},
        // The tag's end after a value, and '>' or a quote inside one.
        {"<a x=\"1\" y=\"2\"/>", "z", 0, false, 14, 14, 14, false, -1, 0},
        {"<a x=\"1\" ?>", "y", 0, false, 9, 9, 8, false, -1, 0},
        {"<a x=\"1\" y=\"a>b\" z=\"3\">", "z", 0, true, 20, 20, 22, true, 16, 1},
        {"<a x=\"1\" y='a\"b'>", "y", 0, true, 12, 14, 16, true, 8, 1},
        {"<a x=\"1\" y=\"\">", "y", 0, true, 12, 11, 13, true, 8, 1},
        // No white space before the name, a quote inside it, a line break before it.
        {"<a x=\"1\"y=\"2\">", "y", 0, true, 11, 11, 13, true, 8, 0},
        {"<a x=\"1\" a\"b=\"2\">", "a\"b", 0, true, 14, 14, 16, true, 8, 1},
        {"<a x=\"1\"\r\n\ty=\"2\">", "y", 0, true, 14, 14, 16, true, 8, 3},
        // Names as a caller gives them: case, a predicate, a name-end unit after the name.
        {"<a x=\"1\" Y=\"2\">", "y", IgnoreCase, true, 12, 12, 14, true, 8, 1},
        {"<a x=\"1\" y=\"2\">", "Y", 0, false, 14, 14, 14, false, -1, 0},
        {"<a x=\"1\" y=\"2\">", "y[1]", 0, true, 12, 12, 14, true, 8, 1},
        {"<a x=\"1\" y=\"2\">", "y ", 0, true, 12, 12, 14, true, 8, 1},
    };
    for (const PlainCase& c : cases) {
        SCOPED_TRACE(Printable(Z(c.tag)) + " / " + c.name);
        const ZString text = Z(c.tag);
        TokenScanner scanner = ScannerAt(text, 1, c.flags);
        // A mark no search would set, so that a miss can be shown to have left the field alone.
        // nameGap gets no such mark and is compared only when a match is expected.
        scanner.nameStart = -1;
        EXPECT_EQ(FindAttribute(scanner, Z(c.name).c_str(), 0, nullptr), c.found);
        EXPECT_EQ(scanner.tokenStart, c.tokenStart);
        EXPECT_EQ(scanner.tokenEnd, c.tokenEnd);
        EXPECT_EQ(scanner.position, c.position);
        // Also compared on a miss, where the flag must be clear even if the search has passed
        // quoted values on its way.
        EXPECT_EQ((scanner.scanFlags & QuotedToken) != 0, c.quoted);
        EXPECT_EQ(scanner.nameStart, c.nameStart);
        if (c.nameStart >= 0) {
            EXPECT_EQ(scanner.nameGap, c.nameGap);
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Text length and copy

TEST(AssignText, CopiesUpToTheNulWithinTheLimit) {
    // Lengths around the copy's block of 2048 units, into strings with and without the capacity.
    for (size_t length : {0, 5, 2047, 2048, 2049, 4096, 5000}) {
        // Most units are the same 's', with a varying letter at every 97th place. A block copied
        // to the wrong offset, or copied twice, would then move letters that the comparison sees.
        ZString source(length, ZChar('s'));
        for (size_t i = 0; i < length; i += 97)
            source[i] = static_cast<ZChar>('a' + i % 26);
        // From no room asked for to far more than needed, so the copy is tried both where the
        // string has to grow and where the text fits the storage it has. The braces on the zero
        // give the list a single element type.
        for (size_t capacity : {size_t{0}, length / 2, length, 2 * length + 3000}) {
            SCOPED_TRACE(std::to_string(length) + " units, capacity " + std::to_string(capacity));
            ZString out(ZEB_T("old"));
            out.reserve(capacity);
            // The limit counts the text without its NUL, so a limit equal to the length is enough.
            EXPECT_TRUE(AssignText(out, source.c_str(), length));
            EXPECT_EQ(out, source);
            // With length 0 there is no smaller limit to try, and length - 1 would wrap round to
            // the largest size_t.
            if (length > 0) {
                ZString over(ZEB_T("old"));
                over.reserve(capacity);
                // One unit too few must be reported as a failure. What the string holds afterwards
                // is not checked, so callers should not take these tests as a promise about it.
                EXPECT_FALSE(AssignText(over, source.c_str(), length - 1));
            }
        }
    }
}

// The source may point into the string being assigned. Each call works on the result of the one
// before: from offset 3 the text must move down over its own beginning, from offset 0 it must stay
// as it is, and from the terminating NUL it becomes empty.
TEST(AssignText, TakesTheStringsOwnText) {
    ZString out = Z("<a>held</a>");
    ASSERT_TRUE(AssignText(out, out.c_str() + 3, 100));
    EXPECT_EQ(out, Z("held</a>"));
    ASSERT_TRUE(AssignText(out, out.c_str(), 100));
    EXPECT_EQ(out, Z("held</a>"));
    ASSERT_TRUE(AssignText(out, out.c_str() + out.size(), 100));
    EXPECT_EQ(out, ZString());
}

// ---------------------------------------------------------------------------------------------------
// Node tokenizer

// Renders every node of `text` as kind(name)*[text]: the name for tags, * for EmptyElementTag. The
// nodes' result records are collected in `log`.
std::string Tokenize(const ZString& text, ZString* log) {
    TokenScanner scanner = ScannerAt(text, 0);
    MarkupNode node;
    std::string out;
    // Failed expectations do not end the loop, so a tokenizer that stopped advancing would run on
    // forever. The bound turns that into an ordinary test failure.
    for (int guard = 0; guard < 1000; ++guard) {
        const int32_t start = scanner.position;
        const int32_t kind = NextNode(scanner, node);
        EXPECT_EQ(node.kind, kind);
        // Together with the next check this makes the nodes adjoin: each starts where the scanner
        // stood and leaves it at its own end. No unit of the text can then be skipped or belong to
        // two nodes.
        EXPECT_EQ(node.start, start);
        EXPECT_EQ(scanner.position, node.start + node.length);
        if (kind == NodeEnd) {
            EXPECT_EQ(node.length, 0);
            break;
        }
        EXPECT_GT(node.length, 0);
        if (!out.empty()) out += ' ';
        out += std::to_string(kind);
        // The token is a name only after these two kinds. A comment or a text run may leave the
        // token of an earlier node in the scanner, so it is not printed for them.
        if (kind == NodeStartTag || kind == NodeEndTag) out += "(" + Printable(TokenText(scanner)) + ")";
        if (node.nodeFlags & EmptyElementTag) out += '*';
        out += "[" + Printable(ZStringView(text).substr(node.start, node.length)) + "]";
        *log += node.results;
        // Emptied once collected, so that no record can reach the log twice by staying in the
        // reused node.
        node.results.clear();
    }
    return out;
}

// `nodes` uses the rendering of Tokenize, with kinds as numbers: 0 end tag, 1 start tag, 2 text, 4
// white space, 8 CDATA section, 16 processing instruction, 32 comment, 64 document type, -1
// malformed or unterminated markup. `log` is the text of all the nodes' records joined together.
struct NodeCase {
    const char* text;
    const char* nodes;
    const char* log;
};

void CheckNodes(const NodeCase* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(cases[i].text);
        ZString log;
        EXPECT_EQ(Tokenize(Z(cases[i].text), &log), cases[i].nodes);
        EXPECT_EQ(Printable(log), cases[i].log);
    }
}

// The star needs a '/' right before the closing '>', so "<a/ >" does not get one. The hard cases
// are those where the '/' may instead be the end of an unquoted value.
TEST(NextNode, StartTagsAndEmptyElementTags) {
    const NodeCase cases[] = {
        {"<br/>", "1(br)*[<br/>]", ""},
        {"<br />", "1(br)*[<br />]", ""},
        {"<a/ >", "1(a)[<a/ >]", ""},
        {"<a b=\"c\"/>", "1(a)*[<a b=\"c\"/>]", ""},
        {"<a b='c'/>", "1(a)*[<a b='c'/>]", ""},
        // The '/' of an unquoted value belongs to it.
        {"<a b=x/>", "1(a)[<a b=x/>]", ""},
        {"<a b=/>", "1(a)[<a b=/>]", ""},
        {"<a b= />", "1(a)*[<a b= />]", ""},
        {"<a b=x />", "1(a)*[<a b=x />]", ""},
        {"<a b=x\"/>", "1(a)*[<a b=x\"/>]", ""},
        // A '>' inside a quoted value does not end the tag; quotes without '=' are ordinary.
        {"<a b=\"x>y\">t", "1(a)[<a b=\"x>y\">] 2[t]", ""},
        {"<a b='x\">y'>", "1(a)[<a b='x\">y'>]", ""},
        {"<a b= \n'>'>", "1(a)[<a b= \\u000A'>'>]", ""},
        {"<a \"x>y\">", "1(a)[<a \"x>] 2[y\">]", ""},
        // '=' in an unquoted value expects a value again, unless it follows '='.
        {"<a b=c=\"x>y\">", "1(a)[<a b=c=\"x>y\">]", ""},
        {"<a b==\"x>y\">", "1(a)[<a b==\"x>] 2[y\">]", ""},
        {"<a b= =\"x>y\">", "1(a)[<a b= =\"x>y\">]", ""},
        // The name ends at whitespace, '/' or '>' only, also inside a quoted value.
        {"<a=\"x y\">", "1(a=\"x)[<a=\"x y\">]", ""},
        {"<ns:item\tx>", "1(ns:item)[<ns:item\\u0009x>]", ""},
        {"<a <b>", "1(a)[<a <b>]", ""},
        {"<\xC3>", "1(\\uFFC3)[<\\uFFC3>]", ""},
    };
    CheckNodes(cases, std::size(cases));
}

// A text run ends in front of a '<' or just behind a '>', which is why "a>b" makes two nodes.
// White space is a node of its own only if a '<' or the end of the text follows; otherwise it
// becomes the beginning of the text run. End tags know no quotes and get no star.
TEST(NextNode, TextWhitespaceAndEndTags) {
    const NodeCase cases[] = {
        {"", "", ""},
        {"text", "2[text]", ""},
        {"a>b<x/>", "2[a>] 2[b] 1(x)*[<x/>]", ""},
        {" \r\n\t<a>", "4[ \\u000D\\u000A\\u0009] 1(a)[<a>]", ""},
        {"  ", "4[  ]", ""},
        {" x <a>", "2[ x ] 1(a)[<a>]", ""},
        // The unit that starts a text run is part of it, also a '>'.
        {">>a", "2[>>] 2[a]", ""},
        {" >a<b>", "2[ >a] 1(b)[<b>]", ""},
        {"</a b=\">\">", "0(a)[</a b=\">] 2[\">]", ""},
        {"</>", "0()[</>]", ""},
        {"</a/>", "0(a)[</a/>]", ""},
    };
    CheckNodes(cases, std::size(cases));
}

// The units that open a construct may also serve to close it: "<!-->" is a whole comment and "<?>"
// a whole instruction. Only the 'C' after "<![" is checked, so "<![C]]>" is a section. The
// shortest instruction with both marks is written in two pieces because its last three characters
// would spell a trigraph.
TEST(NextNode, CommentsPiAndCData) {
    const NodeCase cases[] = {
        {"<!-->", "32[<!-->]", ""},
        {"<!-- a -> -- > -->x", "32[<!-- a -> -- > -->] 2[x]", ""},
        {"<?"
         "?>",
         "16[<?"
         "?>]",
         ""},
        {"<?>", "16[<?>]", ""},
        {"<?xml version=\"1.0\"?><r/>", "16[<?xml version=\"1.0\"?>] 1(r)*[<r/>]", ""},
        {"<?x ?a>b?>", "16[<?x ?a>b?>]", ""},
        {"<![CDATA[a]]b>]>]]>", "8[<![CDATA[a]]b>]>]]>]", ""},
        {"<![C]]>", "8[<![C]]>]", ""},
        {"<![CDATA[<a>]]><a>", "8[<![CDATA[<a>]]>] 1(a)[<a>]", ""},
    };
    CheckNodes(cases, std::size(cases));
}

// The unit that reveals the error is taken into the malformed node before its end is looked for.
// In "x<>y<a>" the '>' therefore does not close the node, which runs on as "<>y" up to the next
// '<'. The record's offset is where the node's '<' stands, here 1.
TEST(NextNode, SyntaxErrors) {
    const NodeCase cases[] = {
        {"<1x>", "-1[<1x>]", "<first_tag_syntax offset=\"0\"/>"},
        {"< a>", "-1[< a>]", "<first_tag_syntax offset=\"0\"/>"},
        {"x<>y<a>", "2[x] -1[<>y] 1(a)[<a>]", "<first_tag_syntax offset=\"1\"/>"},
        {"<!X>", "-1[<!X>]", "<exclamation_tag_syntax offset=\"0\"/>"},
        {"<!-x>", "-1[<!-x>]", "<comment_tag_syntax offset=\"0\"/>"},
        {"<![x>", "-1[<![x>]", "<cdata_section_syntax offset=\"0\"/>"},
        // A malformed tag follows attribute syntax but ends before any '<'.
        {"<1 a=\">\" b>c", "-1[<1 a=\">\" b>] 2[c]", "<first_tag_syntax offset=\"0\"/>"},
        {"<1 a=\"<\">", "-1[<1 a=\"] -1[<\">]",
         "<first_tag_syntax offset=\"0\"/><first_tag_syntax offset=\"6\"/>"},
        {"<=<a>", "-1[<=] 1(a)[<a>]", "<first_tag_syntax offset=\"0\"/>"},
    };
    CheckNodes(cases, std::size(cases));
}

// The record's type tells how far the markup was recognized. "<!-" is still a plain tag, since the
// second '-' is missing, while "<!-- x -" is a comment. Inside a document type declaration the
// declaration is named, not the nested piece that was left open. The node takes all the rest of
// the text.
TEST(NextNode, UnterminatedMarkup) {
    const NodeCase cases[] = {
        {"<a", "-1[<a]", "<unterminated_tag_syntax type=\"start_tag\" offset=\"0\"/>"},
        {"x<a b='>", "2[x] -1[<a b='>]", "<unterminated_tag_syntax type=\"start_tag\" offset=\"1\"/>"},
        {"</a", "-1[</a]", "<unterminated_tag_syntax type=\"end_tag\" offset=\"0\"/>"},
        {"<", "-1[<]", "<unterminated_tag_syntax type=\"tag\" offset=\"0\"/>"},
        {"<!", "-1[<!]", "<unterminated_tag_syntax type=\"tag\" offset=\"0\"/>"},
        {"<!-", "-1[<!-]", "<unterminated_tag_syntax type=\"tag\" offset=\"0\"/>"},
        {"<![", "-1[<![]", "<unterminated_tag_syntax type=\"tag\" offset=\"0\"/>"},
        {"<!-- x -", "-1[<!-- x -]", "<unterminated_tag_syntax type=\"comment\" offset=\"0\"/>"},
        {"<![CDATA[x]>", "-1[<![CDATA[x]>]",
         "<unterminated_tag_syntax type=\"cdata_section\" offset=\"0\"/>"},
        {"<?pi ?", "-1[<?pi ?]", "<unterminated_tag_syntax type=\"processing_instruction\" offset=\"0\"/>"},
        {"<!DOCTYPE r", "-1[<!DOCTYPE r]", "<unterminated_tag_syntax type=\"document_type\" offset=\"0\"/>"},
        {"<!DOCTYPE r [<!-- x", "-1[<!DOCTYPE r [<!-- x]",
         "<unterminated_tag_syntax type=\"document_type\" offset=\"0\"/>"},
        {"<!DOCTYPE r [<!ENTITY e '>", "-1[<!DOCTYPE r [<!ENTITY e '>]",
         "<unterminated_tag_syntax type=\"document_type\" offset=\"0\"/>"},
        // A malformed tag left open gets both records.
        {"<1 a", "-1[<1 a]",
         "<first_tag_syntax offset=\"0\"/><unterminated_tag_syntax type=\"tag\" offset=\"0\"/>"},
    };
    CheckNodes(cases, std::size(cases));
}

// A nested '>' does not end the declaration, so the whole subset is one node. For the record at
// offset 28, the opening part takes 0 to 12 and the ENTITY declaration 13 to 27, so the place
// behind its '>' is 28, although the faulty "<!X>" begins at 30. For offset 16, the malformed "<1
// " is cut short by the '<' that stands there.
TEST(NextNode, DocumentTypeDeclarations) {
    const NodeCase cases[] = {
        {"<!DOCTYPE r [<!ENTITY e \"a>b\">]><r/>", "64[<!DOCTYPE r [<!ENTITY e \"a>b\">]>] 1(r)*[<r/>]", ""},
        {"<!DOCTYPE r [<!ATTLIST r a CDATA 'x\">'><!NOTATION n>]>",
         "64[<!DOCTYPE r [<!ATTLIST r a CDATA 'x\">'><!NOTATION n>]>]", ""},
        {"<!DOCTYPE r [<!-- > --><?p > ?>]>", "64[<!DOCTYPE r [<!-- > --><?p > ?>]>]", ""},
        {"<!DOCTYPE r [<x a='>'>]>", "64[<!DOCTYPE r [<x a='>'>]>]", ""},
        // The declaration's own body knows no quotes.
        {"<!DOCTYPE x SYSTEM \"a>b\">", "64[<!DOCTYPE x SYSTEM \"a>] 2[b\">]", ""},
        // Errors in the subset stay with the declaration, at the offset after the last nested '>'.
        {"<!DOCTYPE r [<!X>]>", "64[<!DOCTYPE r [<!X>]>]", "<doctype_tag_syntax offset=\"0\"/>"},
        {"<!DOCTYPE r [<!ENTITY a 'x'>  <!X>]>", "64[<!DOCTYPE r [<!ENTITY a 'x'>  <!X>]>]",
         "<doctype_tag_syntax offset=\"28\"/>"},
        {"<!DOCTYPE r [<![C]]>]>", "64[<!DOCTYPE r [<![C]]>]>]", "<doctype_tag_syntax offset=\"0\"/>"},
        {"<!DOCTYPE r [<1 <!-x>]>", "64[<!DOCTYPE r [<1 <!-x>]>]",
         "<first_tag_syntax offset=\"0\"/><comment_tag_syntax offset=\"16\"/>"},
    };
    CheckNodes(cases, std::size(cases));
}

TEST(NextNode, NulEndsTheText) {
    ZString text = Z("ab<c>");
    // The string's size still covers "<c>", so a scanner that went by the size and not by the NUL
    // would return more nodes.
    text[1] = 0;
    ZString log;
    EXPECT_EQ(Tokenize(text, &log), "2[a]");
    text = Z("<a b='x");
    // The units behind this NUL would close both the quote and the tag. The unterminated record
    // shows that they are not read.
    text.push_back(0);
    text += Z("'>");
    // Tokenize adds to the log it is given, so it must be emptied between two texts.
    log.clear();
    EXPECT_EQ(Tokenize(text, &log), "-1[<a b='x]");
    EXPECT_EQ(Printable(log), "<unterminated_tag_syntax type=\"start_tag\" offset=\"0\"/>");
}

// ---------------------------------------------------------------------------------------------------
// The tokenizer against a unit-by-unit walk of its state machine

struct ReferenceNode {
    // One of the kind numbers from the rendered cases, or -2 at the end of the text, which is the
    // value the comparison expects of NodeEnd.
    int32_t kind;
    int32_t length;
    uint32_t flags;
    ZString results;
};

// Walks one node a unit at a time, each unit taken by exactly one state. Updates the name token the
// way the tokenizer does.
ReferenceNode ReferenceNextNode(const ZChar* t, int32_t pos, int32_t& tokenStart, int32_t& tokenEnd) {
    // How far the node's opening has been read. Once that is settled the walk stays in Inside,
    // with `inner` telling what it is inside of, until the node ends or, in a document type
    // declaration, returns to DoctypeBody.
    enum State {
        Start,
        Whitespace,
        AfterLt,
        AfterBang,
        AfterBangDash,
        AfterBangBracket,
        DoctypeBody,
        Inside
    };
    // The order matters: the table of type names for unterminated markup is indexed by these
    // values.
    enum Inner { Text, StartTag, EndTag, Pi, Comment, CData, Declaration, Malformed };
    State state = Start;
    Inner inner = Text;
    // The units that must end the construct, the last being '>'. They are compared only when a '>'
    // arrives, by looking back at prev and prev2.
    std::string marker;
    int32_t kind = -1;
    // The two units before the current one. They are kept across changes of state, which lets
    // opening units count towards the end: in "<!-->" both dashes come from the opening, and the
    // '>' still completes "-->".
    ZChar prev = 0, prev2 = 0;
    int32_t nameBegin = -1;
    // Stays set for the rest of the node once "<!D" has been read. From then on a '>' that ends a
    // nested piece leads back to the declaration's body instead of ending the node.
    bool inDoctype = false;
    // The offset written into syntax error records. It is the node's start at first; inside a
    // declaration it moves behind each nested '>' or to a '<' that cuts off a malformed piece.
    int32_t mark = pos;
    // `expect` holds from a '=' until its value begins, and `unquoted` while an unquoted value
    // lasts. Together they decide whether a quote opens a value and whether a '/' belongs to one.
    bool expect = false, unquoted = false;
    ZChar quote = 0;
    ReferenceNode out{-1, 0, 0, ZString()};

    auto ws = [](ZChar c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; };
    // Enters a construct and forgets the attribute state of the one before, which matters in a
    // declaration, where several follow one another within a single node.
    auto open = [&](Inner in, const char* m, int32_t k) {
        inner = in;
        marker = m;
        state = Inside;
        kind = k;
        expect = unquoted = false;
        quote = 0;
    };
    // Writes the record, then goes on as malformed markup that any unquoted '>' closes. The
    // current unit has been taken by then, so if it is itself a '>' it does not end the node.
    auto error = [&](const char* record) {
        WriteResultRecord(out.results, Z(record).c_str(), 0, {.number = mark});
        open(Malformed, ">", -1);
    };
    auto done = [&](int32_t k, int32_t length) {
        out.kind = k;
        out.length = length;
        return out;
    };

    // The loop needs no end condition: a NUL always returns, and `i` moves on with each pass
    // except where a '<' is read a second time, in another state.
    for (int32_t i = pos;;) {
        const ZChar c = t[i];
        // The NUL is handled ahead of all states, so no state has to know of it. White space and
        // text simply end here; anything else is unterminated.
        if (c == 0) {
            if (i == pos) return done(-2, 0);
            if (state == Whitespace) return done(4, i - pos);
            if (state == Inside && inner == Text) return done(2, i - pos);
            const char* type = "tag";
            // Tested first, so that the declaration is named even when a nested comment or tag was
            // the piece left open.
            if (inDoctype) {
                type = "document_type";
            } else if (state == Inside) {
                // In the order of Inner. The two empty names are not reached: text has returned
                // above, and a Declaration is opened only inside a document type, which is handled
                // before.
                const char* names[] = {"",        "start_tag",     "end_tag", "processing_instruction",
                                       "comment", "cdata_section", "",        "tag"};
                type = names[inner];
            }
            // Uses the node's start and not `mark`, so the offset is that of the outermost markup
            // even if errors in a declaration have moved the mark.
            WriteResultRecord(out.results, ZEB_T("unterminated_tag_syntax"), RecordType,
                              {.value = Z(type).c_str(), .number = pos});
            return done(-1, i - pos);
        }
        // Done before the state takes the unit, because the unit that ends the name still has its
        // own meaning, such as closing the tag. Quotes are not considered, so "<a=\"x y\">" has
        // the name a=\"x. A name cut off by the NUL does not get here, and the previous token then
        // stays.
        if (nameBegin >= 0 && (ws(c) || c == '/' || c == '>')) {
            tokenStart = nameBegin;
            tokenEnd = i - 1;
            nameBegin = -1;
        }
        bool advance = true;
        switch (state) {
            case Start:
                if (c == '<') {
                    state = AfterLt;
                } else if (ws(c)) {
                    state = Whitespace;
                    kind = 4;
                } else {
                    open(Text, "<", 2);
                }
                break;
            case Whitespace:
                if (c == '<') return done(4, i - pos);
                // The node keeps its start, so the white space becomes the beginning of the text.
                // The unit that causes the change is not tested for '>', which is why " >a<b>"
                // gives the single run " >a".
                if (!ws(c)) open(Text, "<", 2);
                break;
            case AfterLt:
                // The same rule as CharTagNameStart. '/' and '!' lie below '9' and '?' is in the
                // list, so the branches that follow still get them.
                if (c > '9' && std::string(";<=>?@[\\]^`").find(static_cast<char>(c)) == std::string::npos) {
                    open(StartTag, ">", 1);
                    nameBegin = i;
                } else if (c == '/') {
                    open(EndTag, ">", 0);
                    // The name begins behind the '/', whereas in a start tag the current unit is
                    // already its first. In "</>" the name starts at 2 and the '>' there ends it
                    // at 1, giving an empty token.
                    nameBegin = i + 1;
                } else if (c == '?') {
                    open(Pi, "?>", 16);
                    nameBegin = i + 1;
                } else if (c == '!') {
                    state = AfterBang;
                } else {
                    error("first_tag_syntax");
                }
                break;
            case AfterBang:
                // Tested before the declaration case, as comments are allowed both in the document
                // and within a declaration.
                if (c == '-') {
                    state = AfterBangDash;
                } else if (inDoctype) {
                    // A nested declaration is known by its first letter alone: A as in ATTLIST, E
                    // as in ENTITY, N as in NOTATION. Anything else is an error, including '[' and
                    // 'D', so neither CDATA sections nor a second DOCTYPE can open there.
                    if (c == 'A' || c == 'E' || c == 'N') {
                        open(Declaration, ">", 64);
                    } else {
                        error("doctype_tag_syntax");
                    }
                } else if (c == '[') {
                    state = AfterBangBracket;
                } else if (c == 'D') {
                    state = DoctypeBody;
                    inDoctype = true;
                    kind = 64;
                } else {
                    error("exclamation_tag_syntax");
                }
                break;
            case AfterBangDash:
                if (c == '-') {
                    open(Comment, "-->", 32);
                } else {
                    error("comment_tag_syntax");
                }
                break;
            case AfterBangBracket:
                if (c == 'C') {
                    open(CData, "]]>", 8);
                } else {
                    error("cdata_section_syntax");
                }
                break;
            // Brackets and quotes mean nothing in the declaration's own body, so the first '>'
            // outside a nested piece ends the node, even in a quoted system identifier.
            case DoctypeBody:
                if (c == '<') state = AfterLt;
                if (c == '>') return done(64, i + 1 - pos);
                break;
            case Inside: {
                const bool attributes = inner == StartTag || inner == Malformed;
                // Comes before the quote test, so a '<' cuts malformed markup short even inside an
                // open quote. A proper start tag does not end this way: in "<a <b>" the second '<'
                // is an ordinary unit.
                if (c == '<' && (inner == Text || inner == Malformed)) {
                    if (!inDoctype) return done(kind, i - pos);
                    state = DoctypeBody;
                    mark = i;
                    // The '<' has only ended the malformed piece. It must be read again in
                    // DoctypeBody, where it opens the next one.
                    advance = false;
                    break;
                }
                // Inside quotes only the matching quote counts, which keeps a '>' or the other
                // kind of quote from having any effect.
                if (quote != 0) {
                    if (c == quote) quote = 0;
                    break;
                }
                if (c == '>') {
                    // A one-unit marker is complete with any '>'. The longer ones need the units
                    // before it as well: in "<![CDATA[a]]b>]>]]>" the first '>' follows 'b' and
                    // the second follows a single ']', so the section ends at the third.
                    const bool ends = marker.size() == 1 || (marker.size() == 2 && prev == marker[0]) ||
                                      (marker.size() == 3 && prev2 == marker[0] && prev == marker[1]);
                    if (!ends) break;
                    if (inDoctype) {
                        state = DoctypeBody;
                        mark = i + 1;
                        break;
                    }
                    // A '/' before the '>' makes an empty element unless it is part of an unquoted
                    // value. In "<a b=x/>" it follows 'x' in such a value, so the flag is not set.
                    // In "<a b= />" the '/' counts as the start of a value, but white space stands
                    // before it, so the flag is set; a quote before it, as in "<a b=x\"/>", has
                    // the same effect.
                    if (inner == StartTag && prev == '/' &&
                        !(unquoted && !(ws(prev2) || prev2 == '"' || prev2 == '\''))) {
                        out.flags = EmptyElementTag;
                    }
                    return done(kind, i + 1 - pos);
                }
                // Declarations have no '=' in front of their quoted literals, so here a quote
                // opens one wherever it stands.
                if (inner == Declaration && (c == '"' || c == '\'')) {
                    quote = c;
                    break;
                }
                if (!attributes) break;
                if (expect) {
                    if (ws(c)) break;
                    expect = false;
                    if (c == '"' || c == '\'') {
                        // Of the two kinds that follow attribute syntax, a quote opens a value
                        // only here, directly after '=' or after white space behind it. Elsewhere
                        // in a tag it is ordinary, so the '>' in "<a \"x>y\">" ends the tag.
                        quote = c;
                    } else if (c == '=' && prev != '=') {
                        // A '=' goes on expecting a value unless it directly follows another '='.
                        // In "b= =\"x>y\"" a space lies between them, so the quote opens a value;
                        // in "b==\"x>y\"" the second '=' begins an unquoted value, the quote is
                        // ordinary, and the tag ends at the first '>'.
                        expect = true;
                    } else {
                        unquoted = true;
                    }
                } else if (c == '=' && prev != '=') {
                    expect = true;
                    // The '=' may also stand within an unquoted value: in "b=c=\"x>y\"" it ends
                    // the value c and lets the quote open a new one.
                    unquoted = false;
                } else if (unquoted && ws(c)) {
                    unquoted = false;
                }
                break;
            }
        }
        // The history moves on only with the position. If a unit to be read again were recorded,
        // it would be its own predecessor.
        if (advance) {
            prev2 = prev;
            prev = c;
            ++i;
        }
    }
}

// Tokenizes `text` with both and compares node by node. `shift` places the text at different
// alignments so that the vector search meets its block boundaries everywhere.
void CompareWithReference(const ZString& input, size_t shift) {
    // The units ahead of the text are '<' and not zero, so a tokenizer that looked back beyond its
    // start would meet a meaningful unit and could go astray visibly.
    std::vector<ZChar> buffer(shift, ZChar('<'));
    buffer.insert(buffer.end(), input.begin(), input.end());
    buffer.insert(buffer.end(), 1 + kTextPadding, ZChar(0));  // the NUL, then the scanner's padding
    const ZChar* text = buffer.data() + shift;
    TokenScanner scanner{0, -1, 0, text, 0};
    MarkupNode node;
    // The same empty token the scanner starts with. Both carry their token from node to node, so
    // the comparison also covers nodes that must leave it unchanged.
    int32_t refStart = 0, refEnd = -1;
    for (int32_t position = 0;;) {
        const ReferenceNode expected = ReferenceNextNode(text, position, refStart, refEnd);
        const int32_t kind = NextNode(scanner, node);
        SCOPED_TRACE("node at " + std::to_string(position));
        ASSERT_EQ(kind, expected.kind);
        ASSERT_EQ(node.start, position);
        ASSERT_EQ(node.length, expected.length);
        ASSERT_EQ(node.nodeFlags & EmptyElementTag, expected.flags);
        ASSERT_EQ(Printable(node.results), Printable(expected.results));
        ASSERT_EQ(scanner.tokenStart, refStart);
        ASSERT_EQ(scanner.tokenEnd, refEnd);
        // The reference starts each node with empty results, so the reused node has to as well.
        node.results.clear();
        // The end node has length 0, so the position would not advance and the loop would not end
        // without this.
        if (kind == NodeEnd) break;
        position += expected.length;
        ASSERT_EQ(scanner.position, position);
    }
}

TEST(NextNodeMatchesStateMachine, TrickyInputs) {
    const char* inputs[] = {
        "<a b=\"x>y\"/>",
        "<a b=x/><c d = 'e' /><f g=h =i/>",
        "<a b=\"c\"d=e/>",
        "<a==b/>",
        "<a b=c==\"d>e\"/>",
        "<!DOCTYPE r [<!ENTITY a \"<>\"><!-- <!X> --><1 x='<'><!-x><!ATTLIST a>]>",
        "<!DOCTYPE r [<a/><b c=/>]>tail",
        "<!DOCTYPE r [<!DOCTYPE x>]>",
        "<!DOCTYPE r [<]>",
        "<![CDATA[]]]]>",
        "<!----->",
        "<!--->",
        "<?a?b?>",
        " \n \n<x>\n  text > more <y/>",
        "<1<2<3>",
        "<!-<!-->",
        "a<b c='d' e=\"f\" g=h i j=/ k=/>",
        "<aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa "
        "bbbbbbbbbbbbbbbbbbbbbbbbbb=\"cccccccccccccccccccccccccc\"/>",
        "text text text text text text text text text text text text text text text text text text <",
    };
    for (const char* input : inputs) {
        SCOPED_TRACE(input);
        // Units are two bytes wide, so eight shifts step the text through all the unit offsets of
        // a 16-byte block.
        for (size_t shift = 0; shift < 8; ++shift)
            CompareWithReference(Z(input), shift);
    }
}

TEST(NextNodeMatchesStateMachine, RandomInputs) {
    // Single letters are enough to open the longer constructs, as only the 'D' after "<!" and the
    // 'C' after "<![" are checked.
    const std::string alphabet = "<>/!?-[]CDA\"'= x\n";
    // Pieces that make the rarer paths likely: markers, declarations, "==", '/' before '>'.
    const std::vector<std::string> pieces = {"<",        ">",  "/",         "=",    "\"",
                                             "'",        " ",  "x",         "<!--", "-->",
                                             "<?",       "?>", "<![CDATA[", "]]>",  "<!DOCTYPE r [",
                                             "<!ENTITY", "]>", "<!",        "==",   "/>",
                                             "<=",       "<a", "</a",       "\t"};
    // A fixed seed, and plain remainders instead of library distributions, whose results may
    // differ between implementations. A failing round therefore comes back the same everywhere.
    std::mt19937 random(20240611);
    for (int round = 0; round < 40000; ++round) {
        // From 0 to 23 pieces, so the empty text is among the inputs.
        const size_t count = random() % 24;
        std::string input;
        for (size_t i = 0; i < count; ++i) {
            if (round % 2 == 0) {
                input.push_back(alphabet[random() % alphabet.size()]);
            } else {
                input += pieces[random() % pieces.size()];
            }
        }
        SCOPED_TRACE(input);
        CompareWithReference(Z(input), static_cast<size_t>(round % 8));
        // A failed assertion in CompareWithReference leaves only that function. Without this check
        // the remaining rounds would go on and bury the first failure.
        if (HasFatalFailure()) return;
    }
}

#ifdef ZEB_TEST_GUARD_PAGE
// Texts whose NUL is the last unit before an unreadable page: no scan may touch that page.
TEST(ScannerSafety, NeverReadsPastTheNul) {
    // Asked for at run time because protection applies to whole pages, and their size depends on
    // the system.
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    char* memory = static_cast<char*>(
        mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(memory, MAP_FAILED);
    // Any access to the second page now faults, so a read too far ends the test program instead of
    // failing an expectation. The trace of the input may not be printed then.
    ASSERT_EQ(mprotect(memory + page, page, PROT_NONE), 0);
    const char* inputs[] = {"", "text", " \n ", "<a b=\"x", "<a b='x'", "<a b=x", "<!-- x -", "<![CDATA[x]",
                            "<?p ?", "<!DOCTYPE r [<!ENTITY e \"", "<1 a=\"", "</a", "a>b", "<a/>", "<",
                            // Attribute runs that end at the page's last units: the attribute scan's
                            // windows meet the page's end at several offsets.
                            "<a b=\"1\" c='2' d=\"333\"", "<a b=\"1\" c=\"22\"/", "<a bb='x' ccc=\"yy\" d",
                            "<a b=\"12345678901234567\"", "<a b=\"x\" c=\"y\">", "<a b==\"x\" c='",
                            "<a b=\"x\"c=\"y\"", "<a b=\"x\" c=\"yy\" e"};
    for (const char* input : inputs) {
        SCOPED_TRACE(input);
        const ZString units = Z(input);
        // Places the text so that its NUL takes the last two bytes of the readable page. "text"
        // needs five units and so begins ten bytes before the boundary.
        ZChar* text = reinterpret_cast<ZChar*>(memory + page) - (units.size() + 1);
        std::copy(units.begin(), units.end(), text);
        text[units.size()] = 0;
        TokenScanner scanner{0, -1, 0, text, 0};
        MarkupNode node;
        // The kinds are not compared here; reaching the end without a fault is the test.
        while (NextNode(scanner, node) != NodeEnd)
            node.results.clear();
        // The attribute search starts at position 1. In an empty text that is already behind the
        // NUL, on the protected page.
        if (!units.empty()) {
            TokenScanner attributes{0, -1, 1, text, 0};
            FindAttribute(attributes, ZEB_T("b"), 0, nullptr);
        }
        TokenScanner tokens{0, -1, 0, text, 0};
        // The empty body is intended: the scan itself is what is tested, and it returns false at
        // the NUL.
        while (ScanToken(tokens)) {
        }
        // The limit reaches past the page's end, so the count has to stop at the NUL and may not
        // rely on the limit to keep its reads in bounds.
        EXPECT_EQ(TextLengthWithin(text, units.size() + 8), units.size());
        ZString copy;
        // With the limit at the exact length, the copy still has to learn that the NUL comes next,
        // and that is the last unit it can read.
        EXPECT_TRUE(AssignText(copy, text, units.size()));
        EXPECT_EQ(copy, units);
    }
    munmap(memory, 2 * page);
}
#endif

}  // namespace
}  // namespace zeb
