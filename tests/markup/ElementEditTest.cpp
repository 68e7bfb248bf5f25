// The edits: setting text and attributes, adding elements and fragments, replacing content and
// removing elements. Every case checks the resulting text byte for byte, the cursor, and that the
// patched table equals a fresh parse of the new text.
#include <gtest/gtest.h>

#include <string>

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

// Null stays null, so the cases can pass absent arguments.
struct Arg {
    // The two initialisers test the argument itself, so a null argument gives present false and an
    // empty text. The flag is needed because an empty string still has a non-null c_str(), which
    // would turn "absent" into "empty".
    explicit Arg(const char* ascii)
        : present(ascii != nullptr), text(ascii != nullptr ? Z(ascii) : ZString()) {}
    // The pointer leads into this object's own text. The cases therefore keep each Arg in a named
    // local that outlives the call under test.
    const ZChar* get() const { return present ? text.c_str() : nullptr; }
    bool present;
    // Empty for a null argument. The read-back checks compare with this member, so a null text or
    // value is expected to read back as the empty string.
    ZString text;
};

// Loads a document and places the cursor: main on `main` (0: none) in level `parent`.
void Load(MarkupDocument& document, const char* text, int32_t parent, int32_t main) {
    // The cursor is set after the text, by hand rather than by a search, so that a case can name
    // any position. The child and the node offset and length are not written here.
    SetDocumentText(document, Z(text).c_str());
    document.cursor.parent = parent;
    document.cursor.main = main;
    // Kind 1 goes with a selected element and 0 with none. SetAttribute refuses without a selected
    // element node, so this must stay in step with main.
    document.cursor.nodeKind = main != 0 ? 1 : 0;
}

// The cursor after an edit: parent and main as given, no child, node kind following main.
void ExpectCursor(const MarkupDocument& document, int32_t parent, int32_t main) {
    // An edit may leave the cursor where it was or move it to a new element, so the caller passes
    // what it expects. The remaining fields must come out as zero in both cases, since a stale
    // child or node range would point at text the edit has moved.
    EXPECT_EQ(document.cursor.parent, parent);
    EXPECT_EQ(document.cursor.main, main);
    EXPECT_EQ(document.cursor.child, 0);
    EXPECT_EQ(document.cursor.nodeKind, main != 0 ? 1u : 0u);
    EXPECT_EQ(document.cursor.nodeOffset, 0u);
    EXPECT_EQ(document.cursor.nodeLength, 0u);
}

// The document and the expected literal pass through the same Printable form, so line ends and
// other control characters compare alike and show up readably in a failure.
std::string Text(const MarkupDocument& document) {
    return Printable(document.Text());
}
std::string Text(const char* ascii) {
    return Printable(Z(ascii));
}

// ---------------------------------------------------------------------------------------------------
// SetElementText

struct SetTextCase {
    const char* document;
    // Records of a freshly loaded document are numbered from 1 in the order of the start tags. In
    // <r><p><a>12</a><b>3</b></p><c/></r> record 3 is <a>. 0 stands for no element.
    int32_t element;
    const char* text;  // nullptr: no text
    bool ok;
    // The whole document afterwards. A refused edit repeats the input here, so the same comparison
    // also shows that nothing was changed.
    const char* expected;
};

// An empty-element tag is opened: the '/' goes and an end tag is written, even for an empty text.
// An element without an end tag has no content of its own, so <r><a>text</r> gets "x</a>" right
// behind the start tag and the old text stays after it. An element that has child elements is
// refused, because setting its text would drop them.
TEST(SetElementTextTest, ReplacesTheWholeContent) {
    static const SetTextCase kCases[] = {
        {"<r><a/><b/></r>", 2, "x<y", true, "<r><a>x&lt;y</a><b/></r>"},
        {"<r><a>old</a><b/></r>", 2, "new", true, "<r><a>new</a><b/></r>"},
        {"<a></a>", 1, "new", true, "<a>new</a>"},
        {"<r><a/></r>", 2, "", true, "<r><a></a></r>"},
        {"<a>old</a>", 1, "", true, "<a></a>"},
        {"<a>old</a>", 1, nullptr, true, "<a></a>"},
        {"<a x=\"1\" />", 1, "t", true, "<a x=\"1\" >t</a>"},
        {"<a>x<!--c--><![CDATA[y]]>\r\n</a>", 1, "z", true, "<a>z</a>"},
        {"<a>\r\n</a>", 1, "a>b&c\"'", true, "<a>a&gt;b&amp;c\"'</a>"},
        {"<r><a>text</r>", 2, "x", true, "<r><a>x</a>text</r>"},
        {"<r><a x='1'>  <b/></r>", 2, "x", true, "<r><a x='1'>x</a>  <b/></r>"},
        {"<r><p><a>12</a><b>3</b></p><c/></r>", 3, "12345", true, "<r><p><a>12345</a><b>3</b></p><c/></r>"},
        {"<r><p><a>12345</a><b>3</b></p><c/></r>", 3, "1", true, "<r><p><a>1</a><b>3</b></p><c/></r>"},
        {"<r><a><b/></a></r>", 2, "x", false, "<r><a><b/></a></r>"},
        {"<r><a>t<b/>t</a></r>", 2, "x", false, "<r><a>t<b/>t</a></r>"},
        {"<r/>", 0, "x", false, "<r/>"},
    };
    for (const SetTextCase& c : kCases) {
        SCOPED_TRACE(std::string(c.document) + " @" + std::to_string(c.element));
        MarkupDocument document;
        Load(document, c.document, 0, 0);
        const Arg text(c.text);
        // The element is passed by number. The cursor stands on nothing here, which shows that
        // this edit does not depend on it.
        EXPECT_EQ(SetElementText(document, c.element, text.get()), c.ok);
        EXPECT_EQ(Text(document), Text(c.expected));
        // The right text is not enough. Offsets, lengths and links of the records behind the edit
        // must have moved with it, which the comparison with a new parse brings out.
        EXPECT_TABLE_MATCHES_FRESH_PARSE(document);
        if (c.ok) {
            // Reading undoes the escaping, so the value is compared with the unescaped argument:
            // "x<y" is stored as x&lt;y and must come back as "x<y".
            EXPECT_EQ(Printable(GetElementText(document, c.element)), Printable(text.text));
        }
        // Setting text must not select the element it changed.
        ExpectCursor(document, 0, 0);
    }
}

// Element 2 stands in front of element 4, so each change of its length shifts the offsets of <b>
// and <c>. An offset that was corrected wrongly once would carry over into the next round, which
// single edits on a new document cannot show.
TEST(SetElementTextTest, RepeatedSetsKeepTheTable) {
    MarkupDocument document;
    Load(document, "<r><a/><b><c/></b></r>", 1, 2);
    // The lengths rise and fall: 14 characters, none, one, three that escaping turns into 13, then
    // white space alone. The empty text comes after a filled one, so the element has to stay open
    // as <a></a> and take text again.
    const char* const texts[] = {"long text here", "", "x", "<&>", "   "};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(SetElementText(document, 2, Z(text).c_str()));
        EXPECT_TABLE_MATCHES_FRESH_PARSE(document);
        // Element 4 is a child of <b>, so this set also changes the length of the content of <b>
        // and of the root, and both must be corrected.
        ASSERT_TRUE(SetElementText(document, 4, Z(text).c_str()));
        EXPECT_TABLE_MATCHES_FRESH_PARSE(document);
    }
    EXPECT_EQ(Text(document), Text("<r><a>   </a><b><c>   </c></b></r>"));
    ExpectCursor(document, 1, 2);
}

// ---------------------------------------------------------------------------------------------------
// SetAttribute

struct SetAttributeCase {
    const char* document;
    int32_t element;
    const char* name;
    const char* value;
    bool ok;
    const char* expected;
};

// Whatever quotes the old value had, the new one is written in double quotes, so a double quote
// inside it becomes &quot;. Names are compared whole: x is not found in xy='1' and is added as a
// second attribute. A null value is written as "", while a null name or element 0 is refused.
TEST(SetAttributeTest, ReplacesOrAddsTheValue) {
    static const SetAttributeCase kCases[] = {
        {"<a x='0'/>", 1, "x", "1", true, "<a x=\"1\"/>"},
        {"<a x=0></a>", 1, "x", "1", true, "<a x=\"1\"></a>"},
        {"<a x=\"0\" y='2'/>", 1, "y", "a\"b&c<", true, "<a x=\"0\" y=\"a&quot;b&amp;c&lt;\"/>"},
        {"<a x=\"\"/>", 1, "x", "v", true, "<a x=\"v\"/>"},
        // Written raw, tab and line ends would read back as spaces in any other reader.
        {"<a note='x'/>", 1, "note", "line 1\r\nline 2\tend\n", true,
         "<a note=\"line 1&#13;&#10;line 2&#9;end&#10;\"/>"},
        {"<a x=\"old\"/>", 1, "x", "", true, "<a x=\"\"/>"},
        {"<a x=\"old\"/>", 1, "x", nullptr, true, "<a x=\"\"/>"},
        {"<a xy='1'/>", 1, "x", "2", true, "<a xy='1' x=\"2\"/>"},
        // Not found: added after the last token, in front of the white space before >, /> or ?>.
        {"<a></a>", 1, "x", "1", true, "<a x=\"1\"></a>"},
        {"<a/>", 1, "x", "1", true, "<a x=\"1\"/>"},
        {"<a y=\"2\" />", 1, "x", "1", true, "<a y=\"2\" x=\"1\" />"},
        {"<a y=\"2\"\r\n></a>", 1, "x", "1", true, "<a y=\"2\" x=\"1\"\r\n></a>"},
        {"<r><a y=\"2\" ?></a></r>", 2, "x", "1", true, "<r><a y=\"2\" x=\"1\" ?></a></r>"},
        {"<r><a></r>", 2, "x", "1", true, "<r><a x=\"1\"></r>"},
        // Written without '=' and value: the value follows the name, which stays.
        {"<option selected/>", 1, "selected", "yes", true, "<option selected=\"yes\"/>"},
        {"<option selected>x</option>", 1, "selected", "yes", true, "<option selected=\"yes\">x</option>"},
        {"<a selected x='1'/>", 1, "selected", "v", true, "<a selected=\"v\" x='1'/>"},
        {"<a selected x='1'/>", 1, "x", "2", true, "<a selected x=\"2\"/>"},
        // The children of an element whose start tag changes move with it.
        {"<r><a k='1'><b/><c>t</c></a><d/></r>", 2, "k", "12345", true,
         "<r><a k=\"12345\"><b/><c>t</c></a><d/></r>"},
        {"<r><a k='12345'><b/><c>t</c></a><d/></r>", 2, "k", "", true,
         "<r><a k=\"\"><b/><c>t</c></a><d/></r>"},
        // A stray quote would carry the scan past the tag.
        {"<r><a x=1 \"y>t</a></r>", 2, "y", "2", false, "<r><a x=1 \"y>t</a></r>"},
        {"<r><a x=1 \"y>t</a></r>", 2, "x", "V", true, "<r><a x=\"V\" \"y>t</a></r>"},
        // '=' with no value: the value goes where it would begin; "/>" still closes the tag.
        {"<r><a x=></a></r>", 2, "x", "V", true, "<r><a x=\"V\"></a></r>"},
        {"<r><a x= /></r>", 2, "x", "V", true, "<r><a x= \"V\"/></r>"},
        {"<a/>", 0, "x", "1", false, "<a/>"},
        {"<a/>", 1, nullptr, "1", false, "<a/>"},
    };
    for (const SetAttributeCase& c : kCases) {
        // Each case runs twice, once as loaded and once after ShowText has handed the text out.
        // The edit must give the same text and the same table in both states.
        for (const bool shown : {false, true}) {
            SCOPED_TRACE(std::string(c.document) + " @" + std::to_string(c.element) + " " +
                         (c.name != nullptr ? c.name : "(null)") + (shown ? ", text held" : ""));
            MarkupDocument document;
            // The element is made the cursor's main as well, because the edit refuses when no
            // element node is selected, even if the element number is valid.
            Load(document, c.document, 0, c.element);
            if (shown) document.ShowText();
            // The case table does not list the parent, so it is read from the record. Element 0 is
            // left out because it names no element whose parent could be asked for.
            if (c.element != 0) document.cursor.parent = document.Record(c.element).parent;
            const Arg name(c.name);
            const Arg value(c.value);
            EXPECT_EQ(SetAttribute(document, c.element, name.get(), value.get()), c.ok);
            EXPECT_EQ(Text(document), Text(c.expected));
            EXPECT_TABLE_MATCHES_FRESH_PARSE(document);
            if (c.ok) {
                // Tabs and line ends were written as character references, so they must come back
                // as the original characters and not as spaces. A null value reads back as empty.
                EXPECT_EQ(Printable(GetAttribute(document, c.element, name.get())), Printable(value.text));
            }
        }
    }
}

// A host holding the text may set a value read from that very text, which the set moves.
TEST(SetAttributeTest, TakesItsValueFromTheHeldText) {
    MarkupDocument document;
    Load(document, "<r><a x='1'/><b>long value</b></r>", 1, 2);
    const ZString& held = document.ShowText();
    // The value has no end of its own inside the document. It runs to the terminating null, so it
    // is "long value</b></r>" and not just the two words.
    ASSERT_TRUE(SetAttribute(document, 2, Z("x").c_str(), held.c_str() + held.find(Z("long"))));
    // The tail of the document is escaped into the attribute, and <b> behind it still holds its
    // old text.
    EXPECT_EQ(Text(document), Text("<r><a x=\"long value&lt;/b&gt;&lt;/r&gt;\"/><b>long value</b></r>"));
    EXPECT_TABLE_MATCHES_FRESH_PARSE(document);
}

// The value must join the name that is already there. Adding a second selected="1" at the end of
// the tag would read back just as well by name, but would leave the attribute there twice.
TEST(SetAttributeTest, KeepsTheNameOfAValuelessAttribute) {
    MarkupDocument document;
    Load(document, "<r><option a selected b/></r>", 1, 2);
    ASSERT_TRUE(SetAttribute(document, 2, Z("selected").c_str(), Z("1").c_str()));
    EXPECT_EQ(Text(document), Text("<r><option a selected=\"1\" b/></r>"));
    // GetAttributeName is given an index and no element, so it works on the element the cursor
    // stands on. The three names must keep their places 0, 1 and 2: the new value is neither
    // counted as a name nor does it swallow the b behind it.
    EXPECT_EQ(Printable(GetAttributeName(document, 0)), "a");
    EXPECT_EQ(Printable(GetAttributeName(document, 1)), "selected");
    EXPECT_EQ(Printable(GetAttributeName(document, 2)), "b");
    EXPECT_EQ(Printable(GetAttribute(document, 2, Z("selected").c_str())), "1");
    EXPECT_TABLE_MATCHES_FRESH_PARSE(document);
}

// An attribute added behind a dangling '=' must not become that attribute's value.
TEST(SetAttributeTest, AddedBehindADanglingEqualsReadsBack) {
    // The gap after '=' is once a space and once a line end, since both count as white space in
    // front of a value.
    for (const char* text : {"<r><b x= ></b></r>", "<r><b x=\r\n></b></r>"}) {
        SCOPED_TRACE(text);
        MarkupDocument document;
        Load(document, text, 1, 2);
        ASSERT_TRUE(SetAttribute(document, 2, Z("y").c_str(), Z("V").c_str()));
        EXPECT_EQ(Printable(GetAttribute(document, 2, Z("y").c_str())), "V") << Text(document);
        EXPECT_EQ(Printable(GetAttribute(document, 2, Z("x").c_str())), "") << Text(document);
        EXPECT_TABLE_MATCHES_FRESH_PARSE(document);
    }
}

// Element 1 exists and has the attribute, so the cursor, which has no main and node kind 0, is the
// one thing that can cause the refusal.
TEST(SetAttributeTest, RefusesWithoutAnElementNode) {
    MarkupDocument document;
    Load(document, "<a x='1'/>", 0, 0);
    EXPECT_FALSE(SetAttribute(document, 1, Z("x").c_str(), Z("2").c_str()));
    EXPECT_EQ(Text(document), Text("<a x='1'/>"));
}

// ---------------------------------------------------------------------------------------------------
// InsertElement

struct InsertElementCase {
    // Several cases share one document and differ in cursor or flags, so the trace names them by
    // label.
    const char* label;
    const char* document;
    // Parent is the element whose content receives the new one, 0 for the top level. Main is the
    // sibling to insert next to. Without a main the insert goes to the end of the content, or to
    // its start with InsertBefore.
    int32_t parent, main;
    const char* name;
    const char* text;
    // A combination of the two flag values below, 0 for an insert behind main with line breaks.
    uint32_t flags;
    const char* expected;
    uint32_t position;  // where the new element starts
};

// Typed as the flags parameter and short enough for the table. The two are independent bits and
// may be joined, as CompactBefore does.
constexpr uint32_t kBefore = InsertBefore;
constexpr uint32_t kCompact = InsertNoLineBreaks;

// An insert goes past the white space behind main and ends with a line break. In
// <p>\r\n<a/>\r\n</p> the tag ends at 9 and the line break at 11, so <b/> starts at 11. Content
// that was empty also gets a line break in front: <p></p> gives 3 + 2 = 5. The compact flag drops
// both and stays directly behind main. A parent without an end tag is given one.
TEST(InsertElementTest, PlacesTheElementAndSelectsIt) {
    static const InsertElementCase kCases[] = {
        {"AfterMain", "<p>\r\n<a/>\r\n</p>", 1, 2, "b", nullptr, 0, "<p>\r\n<a/>\r\n<b/>\r\n</p>", 11},
        {"BetweenSiblings", "<p>\r\n<a/>\r\n<b/>\r\n</p>", 1, 2, "n", "", 0,
         "<p>\r\n<a/>\r\n<n/>\r\n<b/>\r\n</p>", 11},
        {"WithText", "<p><a/></p>", 1, 2, "b", "1<2", 0, "<p><a/><b>1&lt;2</b>\r\n</p>", 7},
        {"IntoEmptyElementTag", "<p/>", 1, 0, "b", nullptr, 0, "<p>\r\n<b/>\r\n</p>", 5},
        {"IntoEmptyContent", "<p></p>", 1, 0, "b", nullptr, 0, "<p>\r\n<b/>\r\n</p>", 5},
        {"IntoUnendedStartTag", "<r><p x='1'></r>", 2, 0, "b", nullptr, 0, "<r><p x='1'>\r\n<b/>\r\n</p></r>",
         14},
        {"IntoEmptyElementTagWithText", "<r><p a='1' /></r>", 2, 0, "b", "t", 0,
         "<r><p a='1' >\r\n<b>t</b>\r\n</p></r>", 15},
        {"AtTheEndOfTheContent", "<p><a/>\r\n</p>", 1, 0, "b", nullptr, 0, "<p><a/>\r\n<b/>\r\n</p>", 9},
        {"AfterText", "<p>text</p>", 1, 0, "b", nullptr, 0, "<p>text<b/>\r\n</p>", 7},
        {"InFrontOfText", "<p><a/>tail</p>", 1, 2, "b", nullptr, 0, "<p><a/><b/>\r\ntail</p>", 7},
        {"PastWhiteSpaceToAComment", "<p><a/> <!--c--></p>", 1, 2, "b", nullptr, 0,
         "<p><a/> <b/>\r\n<!--c--></p>", 8},
        {"EmptyDocument", "", 0, 0, "b", nullptr, 0, "<b/>\r\n", 0},
        {"TopLevelAfterRoot", "<r/>", 0, 1, "b", nullptr, 0, "<r/><b/>\r\n", 4},
        {"TopLevelPastTrailingWhiteSpace", "<r/>\r\n", 0, 1, "b", nullptr, 0, "<r/>\r\n<b/>\r\n", 6},
        {"BeforeMain", "<p><a/></p>", 1, 2, "b", nullptr, kBefore, "<p><b/>\r\n<a/></p>", 3},
        {"BeforeSecond", "<p><a/> <c/></p>", 1, 3, "b", nullptr, kBefore, "<p><a/> <b/>\r\n<c/></p>", 8},
        {"BeforeWithoutMain", "<p>\r\n<a/></p>", 1, 0, "b", nullptr, kBefore, "<p>\r\n<b/>\r\n<a/></p>", 5},
        {"BeforeWithoutMainIntoEmptyContent", "<p></p>", 1, 0, "b", nullptr, kBefore, "<p>\r\n<b/>\r\n</p>",
         5},
        {"TopLevelBeforeEverything", "<?xml version=\"1.0\"?><r/>", 0, 0, "b", nullptr, kBefore,
         "<b/>\r\n<?xml version=\"1.0\"?><r/>", 0},
        {"CompactAfter", "<p><a/>\r\n</p>", 1, 2, "b", nullptr, kCompact, "<p><a/><b/>\r\n</p>", 7},
        {"CompactIntoEmptyElementTag", "<p/>", 1, 0, "b", "t", kCompact, "<p><b>t</b></p>", 3},
        {"CompactIntoEmptyContent", "<p></p>", 1, 0, "b", nullptr, kCompact, "<p><b/></p>", 3},
        {"CompactIntoUnended", "<r><p></r>", 2, 0, "b", nullptr, kCompact, "<r><p><b/></p></r>", 6},
        {"CompactBefore", "<p><a/></p>", 1, 2, "b", nullptr, kCompact | kBefore, "<p><b/><a/></p>", 3},
        {"Nested", "<r><p><q><a/></q><z/></p><y/></r>", 3, 4, "b", "t", 0,
         "<r><p><q><a/><b>t</b>\r\n</q><z/></p><y/></r>", 13},
    };
    for (const InsertElementCase& c : kCases) {
        SCOPED_TRACE(c.label);
        MarkupDocument document;
        Load(document, c.document, c.parent, c.main);
        // Taken before the edit, this is the number the new element must receive. It is the next
        // free one even if the element lands in front of others, so after such an insert the
        // numbers no longer follow document order.
        const int32_t fresh = document.NextRecord();
        // A null text and an empty one both write an empty-element tag, as AfterMain and
        // BetweenSiblings show. SetElementText differs here: it leaves <a></a>.
        const Arg text(c.text);
        EXPECT_TRUE(InsertElement(document, Z(c.name).c_str(), text.get(), c.flags));
        EXPECT_EQ(Text(document), Text(c.expected));
        EXPECT_TABLE_MATCHES_FRESH_PARSE(document);
        // The level stays and the new element becomes main, which lets a host add siblings one
        // after the other without moving the cursor.
        ExpectCursor(document, c.parent, fresh);
        // The start excludes the line break that may have been written in front of the element.
        EXPECT_EQ(document.Start(fresh), c.position);
        EXPECT_EQ(document.Record(fresh).parent, c.parent);
        EXPECT_EQ(Printable(GetElementName(document, fresh)), c.name);
    }
}

// The cursor is not set between the first three inserts, so each one is placed relative to the
// element the one before it selected.
TEST(InsertElementTest, RepeatedInsertsFollowEachOther) {
    MarkupDocument document;
    Load(document, "<p>\r\n<a/>\r\n</p>", 1, 2);
    ASSERT_TRUE(InsertElement(document, Z("b").c_str(), nullptr, 0));
    EXPECT_TABLE_MATCHES_FRESH_PARSE(document);
    ASSERT_TRUE(InsertElement(document, Z("c").c_str(), Z("x").c_str(), 0));
    EXPECT_TABLE_MATCHES_FRESH_PARSE(document);
    // Main is <c> by now, so this lands between <b> and <c>. It is also the first record whose
    // number is higher than that of the sibling behind it.
    ASSERT_TRUE(InsertElement(document, Z("z").c_str(), nullptr, InsertBefore));
    EXPECT_TABLE_MATCHES_FRESH_PARSE(document);
    EXPECT_EQ(Text(document), Text("<p>\r\n<a/>\r\n<b/>\r\n<z/>\r\n<c>x</c>\r\n</p>"));
    // Into the new element, then back out.
    document.cursor = Cursor{document.cursor.main};
    // The line above sets only the first cursor field, the parent, to <z> and leaves the others
    // zero. The insert therefore goes into <z/>, which has to be opened first and gets a line
    // break on both sides of its new child.
    ASSERT_TRUE(InsertElement(document, Z("in").c_str(), nullptr, 0));
    EXPECT_TABLE_MATCHES_FRESH_PARSE(document);
    EXPECT_EQ(Text(document), Text("<p>\r\n<a/>\r\n<b/>\r\n<z>\r\n<in/>\r\n</z>\r\n<c>x</c>\r\n</p>"));
}

// Both kinds of missing name must be turned down before a record is taken or the text is touched.
TEST(InsertElementTest, RefusesAMissingName) {
    // The cast gives both list entries the type const char*. A bare nullptr beside a string
    // literal would leave the list without one common element type.
    for (const char* name : {static_cast<const char*>(nullptr), ""}) {
        SCOPED_TRACE(name != nullptr ? "empty" : "null");
        MarkupDocument document;
        Load(document, "<p><a/></p>", 1, 2);
        const int32_t fresh = document.NextRecord();
        const Arg arg(name);
        EXPECT_FALSE(InsertElement(document, arg.get(), Z("t").c_str(), 0));
        EXPECT_EQ(Text(document), Text("<p><a/></p>"));
        // A refused insert must not use up a record number.
        EXPECT_EQ(document.NextRecord(), fresh);
        ExpectCursor(document, 1, 2);
        EXPECT_TABLE_MATCHES_FRESH_PARSE(document);
    }
}

// ---------------------------------------------------------------------------------------------------
// InsertMarkup

struct InsertMarkupCase {
    const char* label;
    const char* document;
    // Same meaning as in InsertElementCase: main 0 means the end of the content, or its start with
    // InsertBefore.
    int32_t parent, main;
    const char* fragment;
    uint32_t flags;
    // True only for a fragment free of errors that holds exactly one element at its top level.
    // False does not mean that nothing was inserted: two elements are put in and still give false.
    bool ok;
    const char* expected;
    const char* mainName;  // the element the cursor ends on, nullptr: none
};

// From a well-formed fragment only the stretch from its first to its last top-level element goes
// in, with the line breaks of InsertElement. A declaration in front or text behind is dropped,
// what lies between two elements stays. A fragment with errors or without an element is taken
// whole, character for character, directly next to main and without added line breaks. The cursor
// ends on the first element inserted.
TEST(InsertMarkupTest, InsertsTheFragment) {
    static const InsertMarkupCase kCases[] = {
        {"OneElement", "<p>\r\n<a/>\r\n</p>", 1, 2, "\r\n<x/>\r\n", 0, true, "<p>\r\n<a/>\r\n<x/>\r\n</p>",
         "x"},
        {"SurroundingsDropped", "<p><a/></p>", 1, 2, "<?xml version=\"1.0\"?>\r\n<x k='1'>t<y/></x> text", 0,
         true, "<p><a/><x k='1'>t<y/></x>\r\n</p>", "x"},
        {"SeveralElements", "<p>\r\n<a/>\r\n</p>", 1, 2, "<x/> <y>t</y>", 0, false,
         "<p>\r\n<a/>\r\n<x/> <y>t</y>\r\n</p>", "x"},
        {"SeveralBefore", "<p><a/></p>", 1, 2, "<x/><y/>", InsertBefore, false, "<p><x/><y/>\r\n<a/></p>",
         "x"},
        {"BeforeSecond", "<p><a/><b/></p>", 1, 3, "<x/>", InsertBefore, true, "<p><a/><x/>\r\n<b/></p>", "x"},
        {"IntoEmptyElementTag", "<r><p/></r>", 2, 0, "<x/>", 0, true, "<r><p>\r\n<x/>\r\n</p></r>", "x"},
        {"IntoEmptyContent", "<r><p></p></r>", 2, 0, "<x/><y/>", 0, false, "<r><p>\r\n<x/><y/>\r\n</p></r>",
         "x"},
        {"IntoUnended", "<r><p></r>", 2, 0, "<x>1</x>", 0, true, "<r><p>\r\n<x>1</x>\r\n</p></r>", "x"},
        {"AtEndOfContent", "<r><p><a/>t</p></r>", 2, 0, "<x/>", 0, true, "<r><p><a/>t<x/>\r\n</p></r>", "x"},
        {"TopLevelEmptyDocument", "", 0, 0, " <x><y/></x> ", 0, true, "<x><y/></x>\r\n", "x"},
        {"IllFormedGoesInWhole", "<p>\r\n<a/>\r\n</p>", 1, 2, " <x><y></x> ", 0, false,
         "<p>\r\n<a/> <x><y></x> \r\n</p>", "x"},
        {"IllFormedIntoEmptyElementTag", "<r><p/></r>", 2, 0, "<x><y></x>", 0, false,
         "<r><p><x><y></x></p></r>", "x"},
        {"NoElementAfterMain", "<p><a/><b/></p>", 1, 2, "plain &amp; text", 0, false,
         "<p><a/>plain &amp; text<b/></p>", nullptr},
        {"NoElementBeforeFirst", "<p><a/><b/></p>", 1, 2, "t", InsertBefore, false, "<p>t<a/><b/></p>",
         nullptr},
        {"NoElementBeforeSecond", "<p><a/><b/></p>", 1, 3, "t", InsertBefore, false, "<p><a/>t<b/></p>",
         nullptr},
        {"NoElementAtContentStart", "<r><p><a/></p><z/></r>", 2, 0, "t", InsertBefore, false,
         "<r><p>t<a/></p><z/></r>", nullptr},
        {"NoElementAtContentEnd", "<r><p><a/></p><z/></r>", 2, 0, "<!--c-->", 0, false,
         "<r><p><a/><!--c--></p><z/></r>", nullptr},
        {"NoElementIntoEmptyElementTag", "<r><p/><z/></r>", 2, 0, "hello", 0, false,
         "<r><p>hello</p><z/></r>", nullptr},
        {"NoElementIntoEmptyContent", "<r><p></p><z/></r>", 2, 0, "hello", 0, false,
         "<r><p>hello</p><z/></r>", nullptr},
        {"NoElementTopLevel", "", 0, 0, "hello", 0, false, "hello", nullptr},
        {"EmptyFragment", "<p><a/></p>", 1, 2, "", 0, false, "<p><a/></p>", nullptr},
    };
    for (const InsertMarkupCase& c : kCases) {
        SCOPED_TRACE(c.label);
        MarkupDocument document;
        Load(document, c.document, c.parent, c.main);
        EXPECT_EQ(InsertMarkup(document, Z(c.fragment).c_str(), c.flags), c.ok);
        EXPECT_EQ(Text(document), Text(c.expected));
        EXPECT_TABLE_MATCHES_FRESH_PARSE(document);
        EXPECT_EQ(document.cursor.parent, c.parent);
        EXPECT_EQ(document.cursor.child, 0);
        // Without an inserted element the old main is not kept, so an empty fragment also clears
        // the selection although the text stays the same.
        EXPECT_EQ(document.cursor.nodeKind, c.mainName != nullptr ? 1u : 0u);
        if (c.mainName != nullptr) {
            // An assertion that ends the test, because the next two lines look up the record of
            // main and need a real one.
            ASSERT_NE(document.cursor.main, 0);
            EXPECT_EQ(Printable(GetElementName(document, document.cursor.main)), c.mainName);
            EXPECT_EQ(document.Record(document.cursor.main).parent, c.parent);
        } else {
            EXPECT_EQ(document.cursor.main, 0);
        }
    }
}

// The cursor ends on <x/>, the first of two elements, so the rest of the fragment has to be
// reached through the links.
TEST(InsertMarkupTest, AllElementsOfTheFragmentAreLinked) {
    MarkupDocument document;
    Load(document, "<p><a/><b/></p>", 1, 2);
    EXPECT_FALSE(InsertMarkup(document, Z("<x/><y><z/></y>").c_str(), 0));
    EXPECT_TABLE_MATCHES_FRESH_PARSE(document);
    EXPECT_TRUE(FindElement(document, Z("y").c_str()));
    // <z/> exists only below <y>, so this works only if the search before it selected <y> and the
    // child was linked to it.
    EXPECT_TRUE(FindChildElement(document, Z("z").c_str()));
    // <b/> followed <a/> before the insert. Finding it last shows that the chain of siblings runs
    // through the fragment and on to the old neighbour.
    EXPECT_TRUE(FindElement(document, Z("b").c_str()));
    EXPECT_EQ(Text(document), Text("<p><a/><x/><y><z/></y>\r\n<b/></p>"));
}

// The parse of the whole document and that of a fragment write to the same log, so an insert has
// to start by clearing it. Otherwise the old complaint about <a> would be taken for one about the
// fragment.
TEST(InsertMarkupTest, ResultLogHoldsOnlyTheFragmentsErrors) {
    MarkupDocument document;
    Load(document, "<r><a></r>", 1, 2);
    // Makes sure the load did leave a record, or the empty log after the insert would prove
    // nothing.
    ASSERT_FALSE(document.resultLog.empty());
    EXPECT_TRUE(InsertMarkup(document, Z("<x/>").c_str(), 0));
    EXPECT_EQ(Printable(document.resultLog), "");
    EXPECT_FALSE(InsertMarkup(document, Z("<y><z></y>").c_str(), 0));
    // The offsets count from the start of the fragment and not from its place in the document: <z>
    // begins at 3 in <y><z></y>, and 7 lies within the end tag that begins at 6.
    EXPECT_EQ(Printable(document.resultLog), "<unended_start_tag tagname=\"z\" offset=\"3\" offset2=\"7\"/>");
    EXPECT_TABLE_MATCHES_FRESH_PARSE(document);
}

// A fragment that ends inside markup, or with an element still open, would take in the text after it
// when the document is parsed again: both fragment edits refuse it and change nothing, and the log
// holds the parse's records of the fragment. Errors closed inside the fragment do not stop it.
struct OpenFragmentCase {
    // An owning string, since two of the fragments are put together at run time.
    std::string fragment;
    bool refused;
    // It is searched for as a substring of the log, so a case may give just the beginning of a
    // record, and other records may stand beside it.
    const char* record;  // a record the log holds afterwards, nullptr: none
};

// Used for the long declarations with 60 faulty entries. One is left open and must be refused, the
// other is closed by ]> and must be taken. Both logs contain the same kind of record, so the
// records alone do not tell the two apart.
std::string Repeated(const std::string& text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += text;
    return out;
}

TEST(FragmentEdits, RefuseAFragmentLeftOpen) {
    const OpenFragmentCase kCases[] = {
        {"<clip id=\"2", true, "<unterminated_tag_syntax type=\"start_tag\" offset=\"0\"/>"},
        {"<a x='1", true, "<unterminated_tag_syntax type=\"start_tag\""},
        {"<a>", true, "<unended_start_tag tagname=\"a\" offset=\"0\" offset2=\"3\"/>"},
        {"<a><b></b>", true, "<unended_start_tag tagname=\"a\" offset=\"0\" offset2=\"10\"/>"},
        {"<a></b>", true, "<unended_start_tag tagname=\"a\""},
        {"<a/></a", true, "<unterminated_tag_syntax type=\"end_tag\""},
        {"<!-- x", true, "<unterminated_tag_syntax type=\"comment\""},
        {"<![CDATA[ x", true, "<unterminated_tag_syntax type=\"cdata_section\""},
        {"<?pi x", true, "<unterminated_tag_syntax type=\"processing_instruction\""},
        {"<!DOCTYPE x", true, "<unterminated_tag_syntax type=\"document_type\""},
        {"<!DOCTYPE x [<!ENTITY e 'v'", true, "<unterminated_tag_syntax type=\"document_type\""},
        // Errors nested in the declaration fill its records before the one that says it is open.
        {"<!DOCTYPE x [" + Repeated("<!x>", 60), true, "<doctype_tag_syntax"},
        {"<a/><", true, "<unterminated_tag_syntax type=\"tag\""},
        // An end tag that closes nothing in the fragment but an element around it.
        {"<c/></project>", true, "<lone_end_tag tagname=\"project\""},
        {"<a></project></a>", true, "<lone_end_tag tagname=\"project\""},
        // Closed inside: <b> is repaired as unended when </a> closes <a>.
        {"<a/>", false, nullptr},
        {"<a></a>", false, nullptr},
        {"<a><b></a>", false, "<unended_start_tag tagname=\"b\" offset=\"3\" offset2=\"7\"/>"},
        {"<a><b><c></a><d/>", false, "<unended_start_tag tagname=\"c\""},
        {"<a/><!x>", false, "<exclamation_tag_syntax"},
        {"<!DOCTYPE x [" + Repeated("<!x>", 60) + "]><a/>", false, "<doctype_tag_syntax"},
        {"<!-- x --><a/><?pi?><![CDATA[y]]>", false, nullptr},
        // A lone end tag is not an open element.
        {"<a/></b>", false, "<lone_end_tag tagname=\"b\""},
    };
    // The names matter. </project> in a fragment closes nothing there but would close the element
    // around the cursor, so it is refused. No element around it is called b, so a lone </b> does
    // no harm to the structure and is taken.
    const char* const kDocument = "<project>\r\n<clip id=\"1\"/>\r\n<clip id=\"9\"><x/></clip>\r\n</project>";
    // The values index kEditNames below, so the two lists must keep the same order.
    enum Edit { After, Before, Inner };
    const char* const kEditNames[] = {" after", " before", " inner"};
    for (const OpenFragmentCase& c : kCases) {
        for (const Edit edit : {After, Before, Inner}) {
            SCOPED_TRACE(c.fragment + kEditNames[edit]);
            MarkupDocument document;
            // The cursor on the second clip, in the project.
            Load(document, kDocument, 1, 3);
            // Text, next record number and cursor are copied before the edit, as the comparison
            // needs the state from before and not a view of the changed document.
            const ZString before = document.Text();
            const int32_t nextRecord = document.NextRecord();
            const Cursor cursor = document.cursor;
            const ZString fragment = Z(c.fragment);
            // The same fragment goes through both functions, since they must agree on what counts
            // as open. SetInnerMarkup replaces the content of the second clip, the two inserts
            // work beside it.
            const bool ok = edit == Inner ? SetInnerMarkup(document, fragment.c_str())
                                          : InsertMarkup(document, fragment.c_str(),
                                                         edit == Before ? uint32_t{InsertBefore} : 0u);
            // Checked for refused and accepted fragments alike: a refusal must not leave records
            // from the trial parse of the fragment in the table.
            EXPECT_TABLE_MATCHES_FRESH_PARSE(document);
            if (c.record != nullptr) {
                EXPECT_NE(document.resultLog.find(Z(c.record)), ZString::npos)
                    << Printable(document.resultLog);
            } else {
                // The document itself loads without errors, so a record here could only come from
                // the fragment.
                EXPECT_EQ(Printable(document.resultLog), "");
            }
            if (c.refused) {
                EXPECT_FALSE(ok);
                EXPECT_EQ(Text(document), Printable(before));
                // The number must not advance, or records of a fragment that was never inserted
                // would stay allocated.
                EXPECT_EQ(document.NextRecord(), nextRecord);
                EXPECT_EQ(document.cursor.parent, cursor.parent);
                EXPECT_EQ(document.cursor.main, cursor.main);
                EXPECT_EQ(document.cursor.child, cursor.child);
                EXPECT_EQ(document.cursor.nodeKind, cursor.nodeKind);
            } else {
                // Each fragment taken holds one element at its top level: true exactly without errors.
                EXPECT_EQ(ok, c.record == nullptr);
                // Only that something changed is checked. The exact results of both functions are
                // covered by their own tables.
                EXPECT_NE(Text(document), Printable(before));
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// SetInnerMarkup

struct InnerCase {
    const char* document;
    // The element is not passed to SetInnerMarkup, which works on the cursor's main. The test puts
    // the cursor there.
    int32_t element;
    const char* fragment;
    // True when the fragment has no errors, however many elements it holds. Two elements, plain
    // text and an empty fragment all give true, unlike with InsertMarkup.
    bool ok;
    const char* expected;
};

// The old content goes entirely, child elements included, where SetElementText would refuse. The
// fragment goes in as it is: outer spaces stay and no line breaks are added. An element without an
// end tag receives the fragment and the end tag right behind its start tag, so <r><a>text</r>
// keeps its text behind </a>.
TEST(SetInnerMarkupTest, ReplacesTheContent) {
    static const InnerCase kCases[] = {
        {"<a>old</a>", 1, "<c/><d/>", true, "<a><c/><d/></a>"},
        {"<a/>", 1, "<c/><d/>", true, "<a><c/><d/></a>"},
        {"<r><a x='1' /><z/></r>", 2, "<c/>", true, "<r><a x='1' ><c/></a><z/></r>"},
        {"<r><a>text</r>", 2, "<c/>", true, "<r><a><c/></a>text</r>"},
        {"<r><a><b><x/></b>t<c/></a><z/></r>", 2, "<n>1</n>", true, "<r><a><n>1</n></a><z/></r>"},
        {"<r><a><b><x/></b>t<c/></a><z/></r>", 2, " <n/> <m><k/></m> ", true,
         "<r><a> <n/> <m><k/></m> </a><z/></r>"},
        {"<r><a><b/></a><z/></r>", 2, "plain &amp; text", true, "<r><a>plain &amp; text</a><z/></r>"},
        {"<r><a><b/></a><z/></r>", 2, "", true, "<r><a></a><z/></r>"},
        {"<r><a/><z/></r>", 2, "", true, "<r><a></a><z/></r>"},
        {"<r><a>x</a><z/></r>", 2, "<c><d></c>", false, "<r><a><c><d></c></a><z/></r>"},
    };
    for (const InnerCase& c : kCases) {
        SCOPED_TRACE(std::string(c.document) + " <- " + c.fragment);
        MarkupDocument document;
        Load(document, c.document, 0, c.element);
        document.cursor.parent = document.Record(c.element).parent;
        // The cursor's child is set on purpose to an element that the edit removes. Left in place,
        // it would name a record that is no longer part of the document.
        document.cursor.child = document.Record(c.element).firstChild;
        EXPECT_EQ(SetInnerMarkup(document, Z(c.fragment).c_str()), c.ok);
        EXPECT_EQ(Text(document), Text(c.expected));
        EXPECT_TABLE_MATCHES_FRESH_PARSE(document);
        // Main stays on the element whose content was replaced, and the child is expected to be
        // cleared.
        ExpectCursor(document, document.Record(c.element).parent, c.element);
    }
}

// The parent is set and has content, but it must not be used in place of the missing main.
TEST(SetInnerMarkupTest, RefusesWithoutAMainElement) {
    MarkupDocument document;
    Load(document, "<r><a/></r>", 1, 0);
    EXPECT_FALSE(SetInnerMarkup(document, Z("<x/>").c_str()));
    EXPECT_EQ(Text(document), Text("<r><a/></r>"));
    EXPECT_TABLE_MATCHES_FRESH_PARSE(document);
}

// ---------------------------------------------------------------------------------------------------
// RemoveElement

struct RemoveCase {
    const char* document;
    int32_t element;
    const char* expected;
    // The return value: the record of the sibling in front of the removed element, 0 when it was
    // the first. A host can use it to choose the next selection.
    int32_t previous;
};

// The white space behind the element goes with it when markup follows, so removing <b/> from
// <a/>\r\n<b/>\r\n</p> leaves one line break. White space that leads into text belongs to the text
// and stays. An element without an end tag loses just its start tag: in <r><a><b/></r> the <b/>
// survives.
TEST(RemoveElementTest, RemovesTheOuterMarkup) {
    static const RemoveCase kCases[] = {
        {"<p>\r\n<a/>\r\n<b/>\r\n</p>", 3, "<p>\r\n<a/>\r\n</p>", 2},
        {"<p><a/>text</p>", 2, "<p>text</p>", 0},
        {"<p><a/>  <b/></p>", 2, "<p><b/></p>", 0},
        {"<p> <a/> text</p>", 2, "<p>  text</p>", 0},
        {"<p><a/><b/><c/></p>", 3, "<p><a/><c/></p>", 2},
        {"<p><a/><b/><c/></p>", 4, "<p><a/><b/></p>", 3},
        {"<p><a/><b/><c/></p>", 2, "<p><b/><c/></p>", 0},
        {"<r><a><b/></a>\t<c>x</c></r>", 2, "<r><c>x</c></r>", 0},
        {"<r><a>text</r>", 2, "<r>text</r>", 0},
        {"<r><a><b/></r>", 2, "<r><b/></r>", 0},
        {"<r/>\r\n", 1, "", 0},
        {"<?xml version=\"1.0\"?>\r\n<r/> <!--c-->", 1, "<?xml version=\"1.0\"?>\r\n<!--c-->", 0},
    };
    for (const RemoveCase& c : kCases) {
        SCOPED_TRACE(std::string(c.document) + " @" + std::to_string(c.element));
        MarkupDocument document;
        SetDocumentText(document, Z(c.document).c_str());
        // Outer markup and start are read first, because the element's record is no use once it
        // has been removed.
        const ZString outer = GetOuterMarkup(document, c.element);
        const ZString before = document.Text();
        const uint32_t start = document.Start(c.element);
        EXPECT_EQ(RemoveElement(document, c.element), c.previous);
        EXPECT_EQ(Text(document), Text(c.expected));
        // This check and the next one tie the two functions together: GetOuterMarkup must return
        // exactly the range that RemoveElement takes out, trailing white space included. For
        // <b/>\r\n that is 6 characters, and the text shrinks from 21 to 15.
        EXPECT_EQ(Printable(before.substr(start, outer.size())), Printable(outer));
        EXPECT_EQ(document.Text().size() + outer.size(), before.size());
        EXPECT_TABLE_MATCHES_FRESH_PARSE(document);
    }
}

// The order takes the middle child, then the first, then the last, so the sibling links are mended
// at each kind of place. The numbers were assigned at load and must stay valid: 4 still names <c>
// after 3 and 2 are gone, and its child <d/> goes with it.
TEST(RemoveElementTest, RemovingEveryChildInTurn) {
    MarkupDocument document;
    SetDocumentText(document, Z("<r>\r\n<a/>\r\n<b>x</b>\r\n<c><d/></c>\r\n</r>").c_str());
    for (const int32_t element : {3, 2, 4}) {
        SCOPED_TRACE(element);
        RemoveElement(document, element);
        EXPECT_TABLE_MATCHES_FRESH_PARSE(document);
    }
    // The line break in front of the first child belongs to none of the removed ranges and stays.
    EXPECT_EQ(Text(document), Text("<r>\r\n</r>"));
    EXPECT_EQ(document.Record(1).firstChild, 0);
}

// ---------------------------------------------------------------------------------------------------
// Splices

// One splice through a change that reserves for it; the records are left alone.
void SpliceDocumentText(MarkupDocument& document, uint32_t offset, uint32_t count, ZStringView text) {
    DocumentChange change(document);
    ChangeNeeds needs;
    // This is the full length after the splice and not the growth. Replacing 3 of 10 characters by
    // 8 needs 10 - 3 + 8 = 15. The subtraction comes first and stays in range as long as count
    // does not exceed the length.
    needs.textLength = document.Text().size() - count + text.size();
    change.Reserve(needs);
    change.Splice(offset, count, text);
    change.Commit();
}

// Once a host holds the text, it is one string that grows by half past its end (the scanner's padding
// behind it kept).
TEST(SpliceDocumentTextTest, CapacityGrowsOnlyPastItsEnd) {
    MarkupDocument document;
    SetDocumentText(document, Z("<r/>").c_str());
    document.ShowText();
    // Outgrow whatever the first copy had.
    const ZString filler(static_cast<size_t>(document.Text().capacity()) + 10, 'x');
    // The filler is longer than the whole present capacity, so this splice has to allocate
    // whatever the first size was.
    SpliceDocumentText(document, 2, 0, filler);
    size_t length = document.Text().size();
    // The rule in numbers: a length of 1000 would give 1000 + 500 + 128 = 1628.
    ASSERT_EQ(document.Text().capacity(), length + length / 2 + 128);

    const size_t capacity = document.Text().capacity();
    // The longest text that still fits, as the padding behind the text has to remain free for the
    // scanner.
    const size_t room = capacity - kTextPadding;
    // Fills the text to exactly that length. The capacity must not change, which fixes the limit
    // from below.
    SpliceDocumentText(document, 1, 0, ZString(room - length, 'y'));
    EXPECT_EQ(document.Text().size(), room);
    EXPECT_EQ(document.Text().capacity(), capacity);

    // Two characters replace one, so the text is one longer than the limit and must grow, which
    // fixes the limit from above.
    SpliceDocumentText(document, 1, 1, Z("zz"));
    length = room + 1;
    EXPECT_EQ(document.Text().size(), length);
    EXPECT_EQ(document.Text().capacity(), length + length / 2 + 128);
    // Beginning and end are checked to see that the text came through the new allocation whole:
    // the new characters stand behind '<', and the old end is still there.
    EXPECT_EQ(Printable(document.Text().substr(0, 3)), "<zz");
    EXPECT_EQ(Printable(document.Text().substr(document.Text().size() - 3)), "x/>");
}

// The three splices grow, shrink and append. The second takes out the 8 characters the first put
// in. The last one starts at 7, which is the length of <a></a>, so an offset equal to the length
// is valid.
TEST(SpliceDocumentTextTest, ReplacesTheRange) {
    MarkupDocument document;
    SetDocumentText(document, Z("<a>old</a>").c_str());
    SpliceDocumentText(document, 3, 3, Z("new text"));
    EXPECT_EQ(Text(document), "<a>new text</a>");
    SpliceDocumentText(document, 3, 8, ZString());
    EXPECT_EQ(Text(document), "<a></a>");
    SpliceDocumentText(document, 7, 0, Z("!"));
    EXPECT_EQ(Text(document), "<a></a>!");
}

}  // namespace
}  // namespace zeb

namespace zeb {
namespace {

// A null fragment reached the tokenizer as a null text.
TEST(NullFragment, IsTheEmptyText) {
    MarkupDocument document;
    SetDocumentText(document, ZEB_T("<r><a/></r>"));
    // The fields in order are parent, main, child, node kind, node offset and node length: <a/> is
    // selected within <r>.
    document.cursor = Cursor{1, 2, 0, 1, 0, 0};
    EXPECT_FALSE(InsertMarkup(document, nullptr, 0));
    EXPECT_EQ(document.Text(), ZEB_T("<r><a/></r>"));
    // Set again because an insert without any element clears main, and SetInnerMarkup refuses
    // without one.
    document.cursor = Cursor{1, 2, 0, 1, 0, 0};
    // An empty fragment is valid content here, so the call succeeds and opens <a/> into <a></a>.
    EXPECT_TRUE(SetInnerMarkup(document, nullptr));
    EXPECT_EQ(document.Text(), ZEB_T("<r><a></a></r>"));
    EXPECT_TABLE_MATCHES_FRESH_PARSE(document);
}

}  // namespace
}  // namespace zeb

namespace zeb {
namespace {

// A name the token scanner stops early in ("a;b" reads as "a") must still get its whole name in the
// end tag that opening the element writes, or a re-parse would not close it.
TEST(OpenedElement, EndTagCarriesTheWholeTagName) {
    // Three names are in empty-element tags and the last is in a start tag without an end tag.
    // Setting the text has to write an end tag in both situations.
    const char* const texts[] = {"<r><a;b/></r>", "<r><a\"b/></r>", "<r><a!b x='1'/></r>", "<r><a?b></r>"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        MarkupDocument document;
        SetDocumentText(document, test::Z(text).c_str());
        ASSERT_TRUE(SetElementText(document, 2, ZEB_T("x")));
        // The new parse is the real check: an end tag with a shortened name would leave the
        // element open there, and the tables would differ.
        EXPECT_TABLE_MATCHES_FRESH_PARSE(document);
    }
}

}  // namespace
}  // namespace zeb

namespace zeb {
namespace {

// The tokenizer reads <a k=x"/> as an empty-element tag (a quote before the '/'); the attribute scan
// took x"/ as the value, so an attribute added behind it left the tag unended.
TEST(SetAttributeTest, QuoteBeforeSlashKeepsTheEmptyElementTag) {
    const char* const texts[] = {"<r><a k=x\"/></r>", "<r><a k=x'/></r>"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        MarkupDocument document;
        SetDocumentText(document, test::Z(text).c_str());
        document.cursor = Cursor{1, 2, 0, 1, 0, 0};
        // The value is the x and the quote, 2 characters. A size of 3 would mean that the '/' had
        // been counted in.
        EXPECT_EQ(GetAttribute(document, 2, ZEB_T("k")).size(), 2u);
        // The new attribute has to go between the value and "/>", so that the tag still closes
        // itself.
        ASSERT_TRUE(SetAttribute(document, 2, ZEB_T("z"), ZEB_T("1")));
        EXPECT_TABLE_MATCHES_FRESH_PARSE(document);
        // Now the odd value itself is replaced. Its range must end before the '/', or the
        // replacement would take the '/' away and leave a start tag without an end.
        ASSERT_TRUE(SetAttribute(document, 2, ZEB_T("k"), ZEB_T("v")));
        EXPECT_TABLE_MATCHES_FRESH_PARSE(document);
        EXPECT_EQ(GetAttribute(document, 2, ZEB_T("k")), ZEB_T("v"));
    }
}

}  // namespace
}  // namespace zeb
