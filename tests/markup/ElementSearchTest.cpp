// Name patterns and the two finds: pattern kinds and syntax, and the cursor after walks over levels
// and children.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markup/ElementSearch.h"
#include "markup/Parser.h"
#include "tests/support/TestText.h"

namespace zeb {
namespace {

using test::Printable;
using test::Z;

struct PathCase {
    const char* pattern;  // nullptr: no pattern
    int32_t kind;
    // In the valid rows this is the count of leading slashes, the place where the first step
    // begins: 0 for "a", 1 for "/a", 2 for "//a".
    int32_t firstStep;  // checked for valid patterns only
};

// The rows fix the edges of the syntax. A quoted value may hold ']' and '/', so "a[@x='1]/2']" is
// valid, while "a[@x='1]" never closes its quote. A step takes one predicate, so "a[1][2]" is
// broken. An attribute must come last and stand bare, so "a/@x" passes but "a/@x/b" and "a/@x[1]"
// do not. After "//" a single step is accepted: "//a" passes and "//a/b" fails, although "/a/b[1]"
// is valid.
const PathCase kPaths[] = {
    {nullptr, PathAny, 0},
    {"", PathAny, 0},
    {"a", PathRelative, 0},
    {"ns:item", PathRelative, 0},
    {"item[2]", PathRelative, 0},
    {"item[10]/b", PathRelative, 0},
    {"a/b/c", PathRelative, 0},
    {"a[@x]", PathRelative, 0},
    {"a[@x=1]", PathRelative, 0},
    {"a[@x='1]/2']", PathRelative, 0},
    {"a[@x=\"v w\"]/b", PathRelative, 0},
    {"a[name]", PathRelative, 0},
    {"a/@x", PathRelative, 0},
    {"a[1]/b/@x", PathRelative, 0},
    {"/a", PathAbsolute, 1},
    {"/a/b[1]", PathAbsolute, 1},
    {"//a", PathDescendant, 2},
    {"//a[@x='1']", PathDescendant, 2},
    // Broken.
    {"a b", PathBroken, 0},
    {"a[1", PathBroken, 0},
    {"a[", PathBroken, 0},
    {"a[@x='1]", PathBroken, 0},
    {"a[@x=1", PathBroken, 0},
    {"a[1]b", PathBroken, 0},
    {"a[1][2]", PathBroken, 0},
    {"a]", PathBroken, 0},
    {"a=b", PathBroken, 0},
    {"a/", PathBroken, 0},
    {"a/b/", PathBroken, 0},
    {"/", PathBroken, 0},
    {"//", PathBroken, 0},
    {"/a/", PathBroken, 0},
    {"//a/b", PathBroken, 0},
    {"///a", PathBroken, 0},
    {"a/@x/b", PathBroken, 0},
    {"a/@x y", PathBroken, 0},
    {"a/@x[1]", PathBroken, 0},
};

TEST(ParsePathTest, KindsAndSyntax) {
    for (const PathCase& c : kPaths) {
        SCOPED_TRACE(c.pattern != nullptr ? c.pattern : "(null)");
        // Held in a local so that the pointer given to ParsePath stays valid while the pattern is
        // examined.
        const ZString text = c.pattern != nullptr ? Z(c.pattern) : ZString();
        PathPattern pattern;
        // A missing pattern goes in as a real null pointer, not as empty text, because the table
        // has a row for both and expects PathAny from both.
        const bool ok = ParsePath(pattern, c.pattern != nullptr ? text.c_str() : nullptr);
        // The return value and the kind must agree: false goes with PathBroken and true with the
        // other kinds.
        EXPECT_EQ(ok, c.kind != PathBroken);
        EXPECT_EQ(pattern.kind, c.kind);
        if (ok) {
            EXPECT_EQ(pattern.firstStep, c.firstStep);
        }
    }
}

// One find and the cursor it must leave (parent, main, child; node kind follows main).
struct FindStep {
    // The test compares with 'E' alone, so a mistyped letter would silently run FindChildElement.
    char op;           // 'E': FindElement, 'C': FindChildElement
    const char* name;  // nullptr: no name
    bool found;
    // Given for failed finds as well, since a failure also has a defined cursor: it may keep the
    // old child, or keep a main that the find has just chosen.
    int32_t parent, main, child;
};

// One document and the walk done on it. A step starts from the cursor the step before it left, so
// the steps cannot be reordered or removed singly. In ChildWalkFromNoMain the first child find
// chooses main 1 and child 2, the second passes over b (3) and the a nested in it (4) to reach 5,
// and the third fails and stays at 5.
struct WalkCase {
    const char* label;
    const char* document;
    // Record numbers, with 0 for none; a parent of 0 is the top level of the document.
    int32_t parent, main, child;  // the cursor before the first step
    std::vector<FindStep> steps;
};

// Records are numbered in the order of the start tags, from 1.
const WalkCase kWalks[] = {
    {"SameNameWalksTheLevel",
     "<r><a/><b/><a/></r>",
     1,
     0,
     0,
     {{'E', "a", true, 1, 2, 0}, {'E', "a", true, 1, 4, 0}, {'E', "a", false, 1, 4, 0}}},
    {"NoOrEmptyNameTakesAnyElement",
     "<r><a/><b/><c/></r>",
     1,
     0,
     0,
     {{'E', nullptr, true, 1, 2, 0},
      {'E', "", true, 1, 3, 0},
      {'E', nullptr, true, 1, 4, 0},
      {'E', "", false, 1, 4, 0}}},
    {"TopLevelFindsTheRoot", "<r><a/></r>", 0, 0, 0, {{'E', "a", false, 0, 0, 0}, {'E', "r", true, 0, 1, 0}}},
    {"NamesCompareExactly",
     "<r><A/><ab/><a:b/><a/></r>",
     1,
     0,
     0,
     {{'E', "a", true, 1, 5, 0}, {'E', "a", false, 1, 5, 0}}},
    {"NoPrefixMatch", "<r><ab/></r>", 1, 0, 0, {{'E', "a", false, 1, 0, 0}, {'E', "abc", false, 1, 0, 0}}},
    {"QualifiedName", "<r><a/><a:b/></r>", 1, 0, 0, {{'E', "a:b", true, 1, 3, 0}}},
    {"OnlyTheFirstStepMatches",
     "<r><b/><item/><item x='1'/><a><b/></a></r>",
     1,
     0,
     0,
     {{'E', "item[2]", true, 1, 3, 0},
      {'E', "item[@x='1']", true, 1, 4, 0},
      {'E', "a/b", true, 1, 5, 0},
      {'E', "a/@x", false, 1, 5, 0}}},
    {"BrokenAndAbsolutePatternsNeverMatch",
     "<r><a/><a/></r>",
     1,
     0,
     0,
     {{'E', "a b", false, 1, 0, 0},
      {'E', "a[1", false, 1, 0, 0},
      {'E', "a/", false, 1, 0, 0},
      {'E', "/a", false, 1, 0, 0},
      {'E', "//a", false, 1, 0, 0},
      {'E', "/r", false, 1, 0, 0},
      {'E', "a", true, 1, 2, 0}}},
    {"TagNameEndsAtDelimiters",
     "<r><a\tx='1'/><a=b/><a\r\n/></r>",
     1,
     0,
     0,
     {{'E', "a", true, 1, 2, 0}, {'E', "a", true, 1, 3, 0}, {'E', "a", true, 1, 4, 0}}},
    {"SpaceAfterTheLessThanIsNoElement", "<r>< a/><a/></r>", 1, 0, 0, {{'E', "a", true, 1, 2, 0}}},
    {"FailedFindKeepsTheChild",
     "<r><a/></r>",
     0,
     1,
     2,
     {{'E', "r", false, 0, 1, 2}, {'E', "x", false, 0, 1, 2}}},
    {"ChildWalkFromNoMain",
     "<r><a/><b><a/></b><a/></r>",
     0,
     0,
     0,
     {{'C', "a", true, 0, 1, 2},
      {'C', "a", true, 0, 1, 5},
      {'C', "a", false, 0, 1, 5},
      {'C', nullptr, false, 0, 1, 5}}},
    {"ChildWalkAnyName",
     "<r><a/><b><c/></b><d/></r>",
     0,
     1,
     0,
     {{'C', nullptr, true, 0, 1, 2},
      {'C', "", true, 0, 1, 3},
      {'C', nullptr, true, 0, 1, 5},
      {'C', nullptr, false, 0, 1, 5}}},
    {"ChildFailureKeepsTheMainItChose",
     "<r><a/></r>",
     0,
     0,
     0,
     {{'C', "x", false, 0, 1, 0}, {'C', "a b", false, 0, 1, 0}, {'C', "a", true, 0, 1, 2}}},
    {"ChildOfANestedLevel",
     "<r><p><x/><y/></p><q><y/></q></r>",
     1,
     0,
     0,
     {{'C', "y", true, 1, 2, 4},
      {'E', "q", true, 1, 5, 0},
      {'C', "y", true, 1, 5, 6},
      {'C', "y", false, 1, 5, 6}}},
    {"ChildOnALeafFails",
     "<r><a/></r>",
     1,
     2,
     0,
     {{'C', nullptr, false, 1, 2, 0}, {'C', "a", false, 1, 2, 0}}},
    {"ChildOnAnEmptyLevelFails",
     "<r><a/></r>",
     2,
     0,
     0,
     {{'C', nullptr, false, 2, 0, 0}, {'C', "r", false, 2, 0, 0}, {'E', nullptr, false, 2, 0, 0}}},
    {"ChildOnADocumentWithoutElementsFails",
     "just text",
     0,
     0,
     0,
     {{'C', nullptr, false, 0, 0, 0}, {'E', nullptr, false, 0, 0, 0}}},
    {"FindElementAfterChildWalkClearsTheChild",
     "<r><a><b/></a><a/></r>",
     1,
     0,
     0,
     {{'C', "b", true, 1, 2, 3}, {'E', "a", true, 1, 4, 0}}},
    {"UnendedElementChildrenAreItsSiblings",
     "<r><a><b/></r>",
     1,
     0,
     0,
     {{'C', nullptr, false, 1, 2, 0}, {'E', "b", true, 1, 3, 0}}},
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// WalkCase. Without it a failure would print the raw bytes of the struct instead of the label.
void PrintTo(const WalkCase& c, std::ostream* os) {
    *os << c.label;
}

class FindWalkTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(FindWalkTest, CursorAfterEachStep) {
    const WalkCase& c = GetParam();
    MarkupDocument document;
    SetDocumentText(document, Z(c.document).c_str());
    // A reference, not a copy: the finds move the document's own cursor, and the checks after each
    // step must see that.
    Cursor& cursor = document.cursor;
    // Set after the text, because these numbers refer to the records made from it.
    cursor.parent = c.parent;
    cursor.main = c.main;
    cursor.child = c.child;
    // Keeps the starting cursor consistent with the rule checked after each step: kind 1 with a
    // main element, 0 without.
    cursor.nodeKind = c.main != 0 ? 1 : 0;
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const FindStep& s = c.steps[i];
        // A null name is replaced before it is joined, since appending a null char pointer to a
        // std::string is undefined.
        SCOPED_TRACE("step " + std::to_string(i) + ": " + s.op + " " +
                     (s.name != nullptr ? s.name : "(null)"));
        const ZString name = s.name != nullptr ? Z(s.name) : ZString();
        // Null and "" stay distinct inputs here, although both are expected to take any element.
        const ZChar* argument = s.name != nullptr ? name.c_str() : nullptr;
        const bool found =
            s.op == 'E' ? FindElement(document, argument) : FindChildElement(document, argument);
        EXPECT_EQ(found, s.found);
        EXPECT_EQ(cursor.parent, s.parent);
        EXPECT_EQ(cursor.main, s.main);
        EXPECT_EQ(cursor.child, s.child);
        // Derived from the expected main, not from the result. In ChildFailureKeepsTheMainItChose
        // the first find returns false yet moves main from 0 to 1, so the kind must become 1 too.
        EXPECT_EQ(cursor.nodeKind, s.main != 0 ? 1u : 0u);
        EXPECT_EQ(cursor.nodeOffset, 0u);
        EXPECT_EQ(cursor.nodeLength, 0u);
    }
}

// The label becomes the last part of the test name, as in
// Walks/FindWalkTest.CursorAfterEachStep/QualifiedName. Labels must therefore be unique and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Walks, FindWalkTest, ::testing::ValuesIn(kWalks),
                         [](const ::testing::TestParamInfo<WalkCase>& info) {
                             return std::string(info.param.label);
                         });

TEST(MatchNextElementTest, StartsAfterTheGivenSibling) {
    MarkupDocument document;
    SetDocumentText(document, Z("<r><a/><b/><a/></r>").c_str());
    PathPattern pattern;
    const ZString a = Z("a");
    ParsePath(pattern, a.c_str());
    // The records are r 1, a 2, b 3 and a 4. Starting after 0 means starting at the parent's first
    // child.
    EXPECT_EQ(MatchNextElement(document, 1, 0, pattern), 2);
    EXPECT_EQ(MatchNextElement(document, 1, 2, pattern), 4);
    // The sibling to start after need not match the pattern itself: 3 is the b.
    EXPECT_EQ(MatchNextElement(document, 1, 3, pattern), 4);
    EXPECT_EQ(MatchNextElement(document, 1, 4, pattern), 0);
    // The top level holds r alone; the search does not descend to the a elements below it.
    EXPECT_EQ(MatchNextElement(document, 0, 0, pattern), 0);
    // Parsing again into the same pattern must leave nothing of "a" behind, or the next call would
    // skip the b and return 4.
    ParsePath(pattern, nullptr);
    EXPECT_EQ(MatchNextElement(document, 1, 2, pattern), 3);
    EXPECT_EQ(MatchNextElement(document, 2, 0, pattern), 0);
}

// Every element of the level a name finds, walked with one find after another: tag names that share a
// leading part, are longer than eight units, hold '[' (a name end that no token ends at) or units past
// ASCII, and one that stands at the very end of the text.
TEST(MatchNextElementTest, NamesMatchWholeTagNameTokens) {
    MarkupDocument document;
    // The children of r are records 2 to 12 in the order written, and the clippings after the end
    // of r is record 13, at the top level.
    const std::u16string text =
        u"<r><clip/><clipx/><cli/><clip[x]/><clipping/><clippingsX/><clippings/><a=b/><\u00e9t\u00e9/>"
        u"<clip\tx='1'/><\u00e9t\u00e9s/></r><clippings/>";
    SetDocumentText(document, reinterpret_cast<const ZChar*>(text.c_str()));
    struct Case {
        const char16_t* name;
        std::vector<int32_t> found;
    };
    // Predicates and later steps are not evaluated, so "clip/x" finds the same elements as "clip".
    // The tag written clip[x], record 5, is found by "clip[x]" but not by "clip". The tag a=b has
    // the name a, while the pattern "a=b" is broken and finds nothing.
    const Case cases[] = {
        {u"clip", {2, 11}},
        {u"clip[x]", {2, 5, 11}},
        {u"clipping", {6}},
        {u"clippings", {8}},
        {u"clippingsX", {7}},
        {u"cli", {4}},
        {u"a", {9}},
        {u"a=b", {}},
        {u"\u00e9t\u00e9", {10}},
        {u"\u00e9t\u00e9s", {12}},
        {u"c", {}},
        {u"clip/x", {2, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(Printable(reinterpret_cast<const ZChar*>(c.name))));
        std::vector<int32_t> found;
        // The result is fed back as the place to start after, until 0 reports no further match.
        for (int32_t after = 0;;) {
            PathPattern pattern;
            // The result is ignored on purpose of the "a=b" case: a broken pattern is still passed
            // on and must match nothing.
            ParsePath(pattern, reinterpret_cast<const ZChar*>(c.name));
            after = MatchNextElement(document, 1, after, pattern);
            if (after == 0) break;
            found.push_back(after);
        }
        EXPECT_EQ(found, c.found);
    }
    // The top level, where the last tag ends the text.
    for (const char16_t* name : {u"clippings", u"clippingsABCDEFGH"}) {
        PathPattern pattern;
        ParsePath(pattern, reinterpret_cast<const ZChar*>(name));
        // Starts after r, so record 13 is the one candidate. "clippings" has nine units, so
        // name[9] is its terminator and 13 is expected. The longer name has 'A' there and more
        // units than the text has left after the '<', so the comparison must end without a match.
        EXPECT_EQ(MatchNextElement(document, 0, 1, pattern), name[9] == 0 ? 13 : 0);
    }
}

}  // namespace
}  // namespace zeb
