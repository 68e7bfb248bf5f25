// A host's session with the slots: build a project document from a new UTF-8 document, navigate it,
// read it back, change and delete parts, and end with a known text. Uses only the public header, so
// host-level and engine-level tests share it; `afterEdit` runs after every editing slot.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "component/IZEBXml.h"

namespace scenario {

// Drives one IZEBXml object through a whole editing session: BuildProject creates the document,
// ReadProject navigates and reads it, and ChangeProject edits it into its final form. The
// functions share the document and the current position kept inside the object. Reading and
// changing both rewind first, but they rely on the content that building left, so building must
// come first. A failed ASSERT leaves only the function it is in, and the caller carries on.
inline const ZChar* const kBuiltText = ZEB_T("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<project>\r\n")
    ZEB_T("<title lang=\"en &quot;GB&quot;\">Demo &amp; &lt;1&gt;</title>\r\n<fps>25</fps>\r\n<meta/>\r\n")
        ZEB_T("<tracks count=\"-2\"><track id=\"1\"/><track id=\"2\">old</track></tracks>\r\n</project>\r\n");

// Differs from the built text only inside tracks: the first track is gone and the second holds two
// clips in place of its text.
inline const ZChar* const kFinalText = ZEB_T("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<project>\r\n")
    ZEB_T("<title lang=\"en &quot;GB&quot;\">Demo &amp; &lt;1&gt;</title>\r\n<fps>25</fps>\r\n<meta/>\r\n")
        ZEB_T("<tracks count=\"-2\"><track id=\"2\"><clip in=\"0\"/><clip in=\"5\"/></track></tracks>\r\n")
            ZEB_T("</project>\r\n");

// Copies into a string so that comparisons look at the characters, not at pointer values; the
// pointer must not be null.
inline ZString Text(const ZChar* text) {
    return text;
}

inline void BuildProject(IZEBXml* xml, const std::function<void(const char*)>& afterEdit) {
    EXPECT_FALSE(xml->NewUtf8Document());  // a declaration, no element yet
    EXPECT_EQ(xml->GetXmlString(), ZEB_T("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_EQ(Text(xml->GetResultText()), ZEB_T("no root element"));
    EXPECT_TRUE(xml->SetNextValue(ZEB_T("project"), nullptr));
    afterEdit("add project");
    ASSERT_TRUE(xml->LocateFirst(ZEB_T("project")));
    ASSERT_TRUE(xml->StepInto());
    EXPECT_TRUE(xml->SetNextValue(ZEB_T("title"), ZEB_T("Demo & <1>")));
    afterEdit("add title");
    // Attribute slots act on the current element, here the title just added, so this has to come
    // before fps is added. The quotes are passed plain and stored as &quot;.
    EXPECT_TRUE(xml->SetAttributeText(ZEB_T("lang"), ZEB_T("en \"GB\"")));
    afterEdit("title lang");
    EXPECT_TRUE(xml->SetNextNumber(ZEB_T("fps"), 25));
    afterEdit("add fps");
    // The markup goes in as given after fps, and tracks becomes current, which is why the count
    // below lands on it.
    EXPECT_TRUE(xml->AddMarkupAfter(ZEB_T("<tracks><track id=\"1\"/><track id=\"2\">old</track></tracks>")));
    afterEdit("add tracks");
    EXPECT_TRUE(xml->SetAttributeNumber(ZEB_T("count"), -2));
    afterEdit("tracks count");
    // Inserted before the current tracks element, so meta ends up between fps and tracks.
    EXPECT_TRUE(xml->AddMarkupBefore(ZEB_T("<meta/>")));
    afterEdit("add meta");
    EXPECT_EQ(xml->GetXmlString(), kBuiltText);
    EXPECT_TRUE(xml->HasSingleRoot());
}

inline void ReadProject(IZEBXml* xml) {
    xml->RewindAll();
    EXPECT_EQ(xml->CountNamed(ZEB_T("project")), 1u);
    ASSERT_TRUE(xml->LocateFirst(ZEB_T("project")));
    // The four are title, fps, meta and tracks; the nested track elements are not counted.
    EXPECT_EQ(xml->CountChildren(), 4u);
    ASSERT_TRUE(xml->StepInto());
    EXPECT_EQ(Text(xml->GetFirstValue(ZEB_T("title"))), ZEB_T("Demo & <1>"));
    EXPECT_EQ(Text(xml->GetAttributeText(ZEB_T("lang"))), ZEB_T("en \"GB\""));
    EXPECT_EQ(Text(xml->GetAttributeNameAt(0)), ZEB_T("lang"));
    EXPECT_EQ(Text(xml->GetAttributeNameAt(1)), ZEB_T(""));
    EXPECT_EQ(Text(xml->GetNextValue(ZEB_T("fps"))), ZEB_T("25"));
    EXPECT_EQ(Text(xml->GetCurrentName()), ZEB_T("fps"));
    EXPECT_EQ(Text(xml->GetElementMarkup()), ZEB_T("<fps>25</fps>\r\n"));
    EXPECT_EQ(Text(xml->GetNextValue(ZEB_T("title"))), ZEB_T(""));  // none after fps
    EXPECT_TRUE(xml->LocateNth(ZEB_T("tracks"), 0));
    EXPECT_EQ(Text(xml->GetContentMarkup()), ZEB_T("<track id=\"1\"/><track id=\"2\">old</track>"));
    EXPECT_EQ(Text(xml->GetAttributeText(ZEB_T("count"))), ZEB_T("-2"));
    ASSERT_TRUE(xml->StepInto());
    EXPECT_EQ(xml->CountNamed(ZEB_T("track")), 2u);
    EXPECT_EQ(Text(xml->GetFirstValue(ZEB_T("track[2]"))), ZEB_T(""));  // the first track, empty
    // Getting the second track's text shows that the call before left the first track current.
    EXPECT_EQ(Text(xml->GetNextValue(ZEB_T("track"))), ZEB_T("old"));
    ASSERT_TRUE(xml->StepOut());
    EXPECT_EQ(Text(xml->GetCurrentName()), ZEB_T("tracks"));
    ASSERT_TRUE(xml->StepOut());
    EXPECT_EQ(Text(xml->GetCurrentName()), ZEB_T("project"));
    EXPECT_FALSE(xml->StepOut());
}

inline void ChangeProject(IZEBXml* xml, const std::function<void(const char*)>& afterEdit) {
    xml->RewindAll();
    ASSERT_TRUE(xml->LocateFirst(ZEB_T("project")));
    ASSERT_TRUE(xml->StepInto());
    ASSERT_TRUE(xml->LocateFirst(ZEB_T("tracks")));
    ASSERT_TRUE(xml->StepInto());
    // The index counts from zero, so 1 picks the track whose id is 2.
    ASSERT_TRUE(xml->LocateNth(ZEB_T("track"), 1));
    EXPECT_TRUE(xml->SetContentMarkup(ZEB_T("<clip in=\"0\"/><clip in=\"5\"/>")));
    afterEdit("track content");
    // Writes to the first track although the second was current. That track is deleted below, so
    // the 7 does not appear in the final text.
    EXPECT_TRUE(xml->SetFirstNumber(ZEB_T("track"), 7));
    afterEdit("first track number");
    EXPECT_EQ(Text(xml->GetFirstValue(ZEB_T("track"))), ZEB_T("7"));
    ASSERT_TRUE(xml->LocateNth(ZEB_T("track"), 0));
    EXPECT_TRUE(xml->DeleteCurrent());
    afterEdit("delete first track");
    EXPECT_FALSE(xml->DeleteCurrent());  // the first child went: nothing is current
    EXPECT_EQ(xml->GetXmlString(), kFinalText);
}

}  // namespace scenario
