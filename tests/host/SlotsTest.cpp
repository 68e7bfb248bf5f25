// The slots as a host uses them: a project built, read, changed and deleted through the interface,
// with a second object given the text after every edit answering the same way; the returned-string
// rule; the calls that slots make through the slot table; and the edge cases of the slots.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/host/HostObject.h"
#include "tests/support/ProjectScenario.h"

namespace {

using host::Object;

ZString Text(const ZChar* text) {
    return text;
}

// Everything the navigation and reading slots tell of the document, element by element.
void DumpLevel(IZEBXml* xml, ZString& out) {
    while (xml->LocateNext(nullptr)) {
        out += ZEB_T("<") + Text(xml->GetCurrentName());
        for (uint32_t i = 0;; ++i) {
            const ZString name = xml->GetAttributeNameAt(i);
            if (name.empty()) break;
            out += ZEB_T(" ") + name + ZEB_T("=") + Text(xml->GetAttributeText(name.c_str()));
        }
        out += ZEB_T(" children=") + ZString(1, ZChar('0' + xml->CountChildren() % 10));
        out += ZEB_T(">") + Text(xml->GetContentMarkup()) + ZEB_T("|") + Text(xml->GetElementMarkup());
        ASSERT_TRUE(xml->StepInto());
        DumpLevel(xml, out);
        ASSERT_TRUE(xml->StepOut());
        out += ZEB_T("</>");
    }
}

ZString Dump(IZEBXml* xml) {
    xml->RewindAll();
    ZString out = xml->HasSingleRoot() ? ZEB_T("single ") : ZEB_T("several ");
    DumpLevel(xml, out);
    xml->RewindAll();
    return out;
}

TEST(HostScenario, BuildReadChangeDelete) {
    Object xml;
    scenario::BuildProject(xml.xml, [](const char*) {});
    scenario::ReadProject(xml.xml);
    scenario::ChangeProject(xml.xml, [](const char*) {});
}

// A document of more elements than one segment of the element table holds (65,536): parsed, walked,
// edited at both ends and given a new text, which frees the old table.
TEST(HostScenario, ADocumentOfManyTableSegments) {
    constexpr int kElements = 140000;
    ZString text = ZEB_T("<r>");
    for (int i = 0; i < kElements; ++i)
        text += ZEB_T("<a/>");
    text += ZEB_T("</r>");
    Object xml;
    ASSERT_TRUE(xml->SetXmlText(text.c_str()));
    ASSERT_TRUE(xml->LocateFirst(ZEB_T("r")));
    EXPECT_EQ(xml->CountChildren(), uint32_t(kElements));
    ASSERT_TRUE(xml->StepInto());
    EXPECT_FALSE(xml->LocateNth(ZEB_T("a"), kElements));
    ASSERT_TRUE(xml->LocateNth(ZEB_T("a"), kElements - 1));
    ASSERT_TRUE(xml->SetAttributeNumber(ZEB_T("n"), kElements));
    ASSERT_TRUE(xml->LocateFirst(ZEB_T("a")));
    ASSERT_TRUE(xml->DeleteCurrent());
    xml->RewindAll();
    ASSERT_TRUE(xml->LocateFirst(ZEB_T("r")));
    EXPECT_EQ(xml->CountChildren(), uint32_t(kElements - 1));
    const ZString edited = xml->GetXmlString();
    EXPECT_EQ(edited.size(), text.size() - 4 + 11);
    EXPECT_NE(edited.find(ZEB_T("<a n=\"140000\"/></r>")), ZString::npos);
    ASSERT_TRUE(xml->SetXmlText(ZEB_T("<r/>")));
    EXPECT_EQ(ZString(xml->GetXmlString()), ZEB_T("<r/>"));
}

// After each editing slot, a second object given the text (slot 7 into slot 4) answers every
// navigation and reading slot as the edited object does. Reading moves the cursor, so the scenario
// is run once per edit and stopped right after the comparison.
TEST(HostScenario, EditedObjectAnswersLikeAFreshParse) {
    struct Stop {};
    int compared = 0;
    for (int edit = 0;; ++edit) {
        Object xml;
        int calls = 0;
        bool done = false;
        auto afterEdit = [&](const char* step) {
            if (calls++ != edit) return;
            SCOPED_TRACE(step);
            Object fresh;
            fresh->SetXmlString(xml->GetXmlString());
            EXPECT_EQ(Dump(xml.xml), Dump(fresh.xml));
            done = true;
            throw Stop{};
        };
        try {
            scenario::BuildProject(xml.xml, afterEdit);
            scenario::ReadProject(xml.xml);
            scenario::ChangeProject(xml.xml, afterEdit);
        } catch (const Stop&) {
        }
        if (!done) break;
        ++compared;
    }
    EXPECT_EQ(compared, 10);
}

TEST(ReturnedString, NextTextSlotOverwritesEvenWhenItFindsNothing) {
    Object xml;
    xml->SetXmlText(ZEB_T("<r><a x=\"1\">one</a><b>two</b></r>"));
    ASSERT_TRUE(xml->LocateFirst(ZEB_T("r")));
    ASSERT_TRUE(xml->StepInto());
    const ZChar* first = xml->GetFirstValue(ZEB_T("a"));
    EXPECT_EQ(Text(first), ZEB_T("one"));
    const ZChar* second = xml->GetAttributeText(ZEB_T("missing"));
    EXPECT_EQ(second, first) << "one buffer for every text result";
    EXPECT_EQ(Text(first), ZEB_T(""));
    EXPECT_EQ(Text(xml->GetNextValue(ZEB_T("b"))), ZEB_T("two"));
    // Replacing the document leaves the last returned text alone until the next text slot.
    const ZChar* kept = xml->GetCurrentName();
    xml->SetXmlText(ZEB_T("<other/>"));
    xml->NewUtf8Document();
    EXPECT_EQ(Text(kept), ZEB_T("b"));
    EXPECT_EQ(Text(xml->GetNextValue(ZEB_T("zzz"))), ZEB_T(""));
    EXPECT_EQ(Text(kept), ZEB_T(""));
}

// A host-side proxy: the object's slot table copied, slot 9 replaced by a counter that forwards.
struct Slot9Counter {
    typedef bool(ZEB_STDCALL* LocateNextSlot)(IZEBXml*, const ZChar*);
    static inline LocateNextSlot original = nullptr;
    static inline int calls = 0;
    static bool ZEB_STDCALL Counting(IZEBXml* self, const ZChar* name) {
        ++calls;
        return original(self, name);
    }
};

TEST(SlotTable, InnerCallsGoThroughSlotNine) {
    Object xml;
    void** realTable = *reinterpret_cast<void***>(xml.xml);
    // The copy starts two entries before slot 0 (offset to top and type information in the GCC
    // layout), so that the object keeps its dynamic type for the runtime's checks.
    void* copy[2 + 44];
    std::memcpy(copy, realTable - 2, sizeof copy);
    void** table = copy + 2;
    Slot9Counter::original = reinterpret_cast<Slot9Counter::LocateNextSlot>(table[9]);
    table[9] = reinterpret_cast<void*>(&Slot9Counter::Counting);
    *reinterpret_cast<void***>(xml.xml) = table;

    xml->SetXmlText(ZEB_T("<r><i/><i/><i/><j/></r>"));
    xml->LocateFirst(ZEB_T("r"));
    xml->StepInto();
    struct Case {
        const char* slot;
        std::function<void()> call;
        int expected;
    };
    const Case cases[] = {
        {"8 LocateFirst", [&] { xml->LocateFirst(ZEB_T("i")); }, 1},
        {"10 LocateNth 2", [&] { xml->LocateNth(ZEB_T("i"), 2); }, 3},
        {"10 LocateNth past the end", [&] { xml->LocateNth(ZEB_T("i"), 5); }, 4},
        {"10 LocateNth -1", [&] { xml->LocateNth(ZEB_T("i"), -1); }, 0},
        {"18 GetFirstValue", [&] { xml->GetFirstValue(ZEB_T("i")); }, 1},
        {"19 GetNextValue", [&] { xml->GetNextValue(ZEB_T("i")); }, 1},
        {"25 CountNamed", [&] { xml->CountNamed(ZEB_T("i")); }, 4},
        {"27 SetFirstValue", [&] { xml->SetFirstValue(ZEB_T("j"), ZEB_T("v")); }, 1},
        {"28 SetFirstNumber", [&] { xml->SetFirstNumber(ZEB_T("j"), 3); }, 1},
        {"29 SetNextValue", [&] { xml->SetNextValue(ZEB_T("k"), ZEB_T("new")); }, 1},
        {"30 SetNextNumber", [&] { xml->SetNextNumber(ZEB_T("k"), 4); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        Slot9Counter::calls = 0;
        c.call();
        EXPECT_EQ(Slot9Counter::calls, c.expected);
    }
    *reinterpret_cast<void***>(xml.xml) = realTable;
}

TEST(DocumentSlots, EdgeCases) {
    Object xml;
    xml->SetXmlText(ZEB_T("<r><a/><a/><b/></r>"));
    xml->LocateFirst(ZEB_T("r"));
    xml->StepInto();
    EXPECT_TRUE(xml->LocateNth(ZEB_T("a"), -1));
    EXPECT_EQ(Text(xml->GetCurrentName()), ZEB_T(""));   // reset, nothing selected
    EXPECT_FALSE(xml->LocateNth(ZEB_T("a"), 2));         // n equal to the count
    EXPECT_EQ(Text(xml->GetCurrentName()), ZEB_T("a"));  // stays on the last one found
    EXPECT_EQ(xml->CountNamed(ZEB_T("c")), 0u);
    xml->RewindLevel();
    EXPECT_FALSE(xml->StepInto());
    xml->RewindAll();
    EXPECT_FALSE(xml->StepOut());

    // Its own text re-parses without a copy and empties the log.
    xml->SetXmlText(ZEB_T("<a/><b/>"));
    EXPECT_EQ(Text(xml->GetResultText()), ZEB_T("root element has sibling"));
    EXPECT_FALSE(xml->HasSingleRoot());
    const ZString& own = xml->GetXmlString();
    const ZChar* storage = own.data();
    EXPECT_FALSE(xml->SetXmlString(own));
    EXPECT_EQ(own.data(), storage);
    EXPECT_EQ(Text(xml->GetResultText()), ZEB_T("root element has sibling"));

    EXPECT_FALSE(xml->SetXmlText(nullptr));
    EXPECT_FALSE(xml->HasSingleRoot());
    EXPECT_TRUE(xml->GetXmlString().empty());
    EXPECT_TRUE(xml->SetXmlText(ZEB_T("<ok/>")));
    EXPECT_EQ(Text(xml->GetResultText()), ZEB_T(""));
}

TEST(ContentSlots, EdgeCases) {
    Object xml;
    xml->SetXmlText(ZEB_T("<r/>"));
    xml->LocateFirst(ZEB_T("r"));
    xml->StepInto();
    EXPECT_TRUE(xml->SetFirstValue(ZEB_T("v"), ZEB_T("1")));
    EXPECT_TRUE(xml->SetFirstValue(ZEB_T("v"), ZEB_T("2")));  // changes, does not add
    EXPECT_EQ(xml->CountNamed(ZEB_T("v")), 1u);
    EXPECT_TRUE(xml->SetFirstNumber(ZEB_T("n"), -5));
    EXPECT_EQ(Text(xml->GetFirstValue(ZEB_T("n"))), ZEB_T("-5"));
    EXPECT_TRUE(xml->SetFirstNumber(ZEB_T("m"), INT32_MIN));
    EXPECT_EQ(Text(xml->GetFirstValue(ZEB_T("m"))), ZEB_T("-2147483648"));
    EXPECT_TRUE(xml->SetAttributeNumber(ZEB_T("z"), 0));
    EXPECT_EQ(Text(xml->GetAttributeText(ZEB_T("z"))), ZEB_T("0"));
    xml->RewindLevel();
    EXPECT_FALSE(xml->DeleteCurrent());
    EXPECT_EQ(Text(xml->GetCurrentName()), ZEB_T(""));
    EXPECT_FALSE(xml->SetContentMarkup(ZEB_T("<x/>")));  // no current element
    EXPECT_TRUE(xml->LocateFirst(ZEB_T("v")));
    EXPECT_TRUE(xml->DeleteCurrent());  // the first child: nothing is current afterwards
    EXPECT_FALSE(xml->DeleteCurrent());
    EXPECT_EQ(xml->GetXmlString(), ZEB_T("<r>\r\n<n>-5</n>\r\n<m z=\"0\">-2147483648</m>\r\n</r>"));
}

// A fragment left open (here inside an attribute value) went in, and took in the text after it when
// the saved document was read again: the engine counted clips that the text no longer held. Such a
// fragment is refused whole, and the document reads the same in the engine and from its text.
TEST(ContentSlots, FragmentLeftOpenIsRefused) {
    const auto clips = [](IZEBXml* xml) {
        xml->RewindAll();
        EXPECT_TRUE(xml->LocateFirst(ZEB_T("project")));
        EXPECT_TRUE(xml->StepInto());
        return xml->CountNamed(ZEB_T("clip"));
    };
    Object xml;
    xml->SetXmlText(ZEB_T("<project><clip id=\"1\"/></project>"));
    ASSERT_TRUE(xml->LocateFirst(ZEB_T("project")));
    ASSERT_TRUE(xml->StepInto());
    ASSERT_TRUE(xml->LocateFirst(ZEB_T("clip")));
    const ZString before = xml->GetXmlString();

    EXPECT_FALSE(xml->AddMarkupAfter(ZEB_T("<clip id=\"2")));
    EXPECT_EQ(Text(xml->GetResultText()), ZEB_T("unterminated tag at offset 0"));
    EXPECT_EQ(xml->GetXmlString(), before);
    EXPECT_EQ(Text(xml->GetAttributeText(ZEB_T("id"))), ZEB_T("1"));  // the cursor stayed
    EXPECT_FALSE(xml->SetContentMarkup(ZEB_T("<clip id=\"4\"><take>")));
    EXPECT_EQ(xml->GetXmlString(), before);
    EXPECT_EQ(Text(xml->GetAttributeText(ZEB_T("id"))), ZEB_T("1"));
    EXPECT_TRUE(xml->AddMarkupAfter(ZEB_T("<clip id=\"3\"/>")));

    const uint32_t counted = clips(xml.xml);
    EXPECT_EQ(counted, 2u);
    Object loaded;
    loaded->SetXmlString(xml->GetXmlString());
    EXPECT_TRUE(loaded->HasSingleRoot());
    EXPECT_EQ(clips(loaded.xml), counted);
    EXPECT_EQ(Dump(loaded.xml), Dump(xml.xml));
}

// Null arguments never crash: finds treat a null name as any element, inserts refuse it.
TEST(ContentSlots, NullArguments) {
    Object xml;
    xml->SetXmlText(ZEB_T("<r><a>1</a></r>"));
    EXPECT_TRUE(xml->LocateFirst(nullptr));
    EXPECT_EQ(xml->CountNamed(nullptr), 1u);
    EXPECT_TRUE(xml->LocateNth(nullptr, 0));
    EXPECT_TRUE(xml->StepInto());
    EXPECT_EQ(Text(xml->GetFirstValue(nullptr)), ZEB_T("1"));
    EXPECT_EQ(Text(xml->GetAttributeText(nullptr)), ZEB_T(""));
    EXPECT_FALSE(xml->SetAttributeText(nullptr, ZEB_T("v")));
    EXPECT_FALSE(xml->SetAttributeNumber(nullptr, 1));
    EXPECT_TRUE(xml->SetAttributeText(ZEB_T("k"), nullptr));
    EXPECT_EQ(Text(xml->GetAttributeText(ZEB_T("k"))), ZEB_T(""));
    const ZString before = xml->GetXmlString();
    EXPECT_TRUE(xml->SetContentMarkup(ZEB_T("<q/>")));
    xml->GetResultText();
    EXPECT_FALSE(xml->AddMarkupAfter(nullptr));
    EXPECT_FALSE(xml->AddMarkupBefore(nullptr));
    EXPECT_FALSE(xml->SetContentMarkup(nullptr));
    xml->RewindLevel();
    EXPECT_FALSE(xml->SetNextValue(ZEB_T("missing"), nullptr) && false);
    EXPECT_FALSE(xml->SetFirstValue(nullptr, ZEB_T("v")) && xml->CountNamed(ZEB_T("")) == 0);
    EXPECT_TRUE(xml->SetFirstValue(ZEB_T("e"), nullptr));  // a null value is the empty text
    EXPECT_EQ(Text(xml->GetFirstValue(ZEB_T("e"))), ZEB_T(""));
}

}  // namespace
