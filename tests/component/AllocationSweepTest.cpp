// Every slot that allocates, run with each of its allocations failing in turn. Nothing may throw across
// the interface. An edit slot either completes, as it does when memory is there, or answers false with
// the text, every record of the table and the cursor exactly as they were. A failed load or parse
// leaves the old document or the empty one. Whatever a slot answers, the table must equal a fresh
// parse of the text, the cursor must stand in the tree, and a later edit must work.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <unistd.h>

#include "component/CPimXml.h"
#include "tests/component/CountdownAllocator.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TableOracle.h"
#include "tests/support/TestText.h"

namespace {

namespace fs = std::filesystem;
using zeb::MarkupDocument;
using zeb::test::Printable;

const ZChar* const kProject =
    ZEB_T("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<project name=\"demo\">\r\n")
        ZEB_T("<title lang=\"en\">Demo &amp; 1</title>\r\n")
            ZEB_T("<tracks count=\"2\"><track id=\"1\"/><track id=\"2\">old</track></tracks>\r\n<meta/>\r\n")
                ZEB_T("</project>\r\n");
const ZChar* const kOther =
    ZEB_T("<session id=\"7\">\r\n<take n=\"1\">a &lt; b</take>\r\n<take/>\r\n</session>\r\n");
const char* const kOtherBytes =
    "<session id=\"7\">\r\n<take n=\"1\">a &lt; b</take>\r\n<take/>\r\n</session>\r\n";
// Built before any allocation is made to fail: the slot takes it by reference.
const ZString kOtherString = kOther;

std::vector<uint8_t> Payload(uint8_t seed) {
    std::vector<uint8_t> bytes(200);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i % 7 == 0 ? seed + i * 31 : i / 16);
    return bytes;
}
const std::vector<uint8_t> kPayload = Payload(3);
const std::vector<uint8_t> kOtherPayload = Payload(90);

using zeb::test::PathText;
using zeb::test::ReadBytes;
using zeb::test::WriteBytes;

// One object through the factory, released at the end of its scope.
struct Object {
    Object() { EXPECT_EQ(CreateZEBXml(&xml), S_OK); }
    ~Object() {
        if (xml != nullptr) xml->Release();
    }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    MarkupDocument& Document() const { return static_cast<zeb::CPimXml*>(xml)->Document(); }
    IZEBXml* xml = nullptr;
};

// The files the file slots use: a document to load, a blob file to read, and a folder of its own for
// each slot that writes, so that a leftover temporary file shows.
struct Files {
    Files() {
        folder = fs::temp_directory_path() / ("zebxml-sweep-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "save");
        fs::create_directories(folder / "blob");
        WriteBytes(folder / "load.xml", kOtherBytes);
        load = PathText(folder / "load.xml");
        saveTarget = folder / "save" / "saved.xml";
        save = PathText(saveTarget);
        blobTarget = folder / "blob" / "written.blob";
        blobWrite = PathText(blobTarget);
        blobRead = PathText(folder / "read.blob");
        Object writer;
        EXPECT_TRUE(writer.xml->OpenBlobFile(blobRead.c_str(), false));
        writer.xml->SetXmlText(ZEB_T("<r/>"));
        EXPECT_TRUE(writer.xml->SetFirstDataEx(ZEB_T("blob"), kPayload.data(), uint32_t(kPayload.size())));
    }
    ~Files() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    fs::path folder, saveTarget, blobTarget;
    ZString load, save, blobWrite, blobRead;
};

Files& TheFiles() {
    static Files files;
    return files;
}

// Everything a failed edit must leave as it was: the text, the cursor, and every record handed out,
// its offsets read through the accessors.
struct RecordFields {
    uint32_t start, length, startTag, endTag, flags;
    int32_t parent, firstChild, nextSibling, previousSibling;
};

struct State {
    ZString text;
    zeb::Cursor cursor;
    int32_t nextRecord = 0;
    std::vector<RecordFields> records;
};

State Snapshot(const MarkupDocument& document) {
    State state{document.Text(), document.cursor, document.NextRecord(), {}};
    for (int32_t i = 0; i < state.nextRecord; ++i) {
        const zeb::ElementRecord& r = document.Record(i);
        state.records.push_back(RecordFields{document.Start(i), document.Length(i),
                                             document.StartTagLength(i), document.EndTagLength(i), r.flags,
                                             r.parent, r.firstChild, r.nextSibling, r.previousSibling});
    }
    return state;
}

// Where two texts differ: the unit where they part, and each one's different stretch with a little
// of what surrounds it.
std::string DescribeTextChange(const ZString& before, const ZString& now) {
    size_t head = 0;
    while (head < before.size() && head < now.size() && before[head] == now[head])
        ++head;
    size_t tail = 0;
    while (tail < before.size() - head && tail < now.size() - head &&
           before[before.size() - 1 - tail] == now[now.size() - 1 - tail])
        ++tail;
    const size_t from = head > 16 ? head - 16 : 0;
    auto stretch = [&](const ZString& text) -> std::string {
        if (text.empty()) return "the empty text";
        const size_t to = std::min(text.size(), text.size() - tail + 16);
        if (to - from > 160) {
            return "..." + Printable(ZStringView(text).substr(from, 150)) + " [and " +
                   std::to_string(to - from - 150) + " units more]...";
        }
        return "..." + Printable(ZStringView(text).substr(from, to - from)) + "...";
    };
    return "the text changed at unit " + std::to_string(head) + " from " + stretch(before) + " to " +
           stretch(now);
}

// The first difference from `before`, or "". Without `withCursor` the cursor is not compared.
std::string DescribeChange(const State& before, const State& now, bool withCursor = true) {
    std::ostringstream out;
    if (now.text != before.text) return DescribeTextChange(before.text, now.text);
    for (size_t i = 0; i < std::min(before.records.size(), now.records.size()); ++i) {
        const RecordFields& x = before.records[i];
        const RecordFields& y = now.records[i];
        const struct {
            const char* name;
            int64_t was, is;
        } fields[] = {{"start", x.start, y.start},
                      {"length", x.length, y.length},
                      {"startTagLength", x.startTag, y.startTag},
                      {"endTagLength", x.endTag, y.endTag},
                      {"flags", x.flags, y.flags},
                      {"parent", x.parent, y.parent},
                      {"firstChild", x.firstChild, y.firstChild},
                      {"nextSibling", x.nextSibling, y.nextSibling},
                      {"previousSibling", x.previousSibling, y.previousSibling}};
        for (const auto& field : fields) {
            if (field.was != field.is) {
                out << "record " << i << " " << field.name << " is " << field.is << ", was " << field.was;
                return out.str();
            }
        }
    }
    if (withCursor) {
        const zeb::Cursor& a = before.cursor;
        const zeb::Cursor& b = now.cursor;
        const struct {
            const char* name;
            int64_t was, is;
        } fields[] = {{"parent", a.parent, b.parent},
                      {"main", a.main, b.main},
                      {"child", a.child, b.child},
                      {"nodeKind", a.nodeKind, b.nodeKind},
                      {"nodeOffset", a.nodeOffset, b.nodeOffset},
                      {"nodeLength", a.nodeLength, b.nodeLength}};
        for (const auto& field : fields) {
            if (field.was != field.is) {
                out << "cursor." << field.name << " is " << field.is << ", was " << field.was;
                return out.str();
            }
        }
    }
    if (now.nextRecord != before.nextRecord) {
        out << "the next record is " << now.nextRecord << ", was " << before.nextRecord;
        return out.str();
    }
    return std::string();
}

// The cursor by the places of its elements in the text, which a completed call must leave as the
// call does when memory is there, whatever records it took.
std::string CursorPlace(const MarkupDocument& document) {
    std::ostringstream out;
    const zeb::Cursor& cursor = document.cursor;
    for (const int32_t element : {cursor.parent, cursor.main, cursor.child}) {
        if (element == 0) {
            out << "- ";
        } else {
            out << document.Start(element) << "+" << document.Length(element) << " ";
        }
    }
    out << "kind " << cursor.nodeKind;
    return out.str();
}

// A cursor whose elements are not in the tree, or not where its level says they are.
std::string DescribeCursorProblem(const MarkupDocument& document) {
    const zeb::Cursor& cursor = document.cursor;
    const std::vector<int32_t> elements = zeb::test::TreeElements(document);
    const std::set<int32_t> tree(elements.begin(), elements.end());
    std::ostringstream out;
    if (cursor.parent != 0 && tree.count(cursor.parent) == 0) {
        out << "cursor.parent " << cursor.parent << " is not in the tree";
    } else if (cursor.main != 0 &&
               (tree.count(cursor.main) == 0 || document.Record(cursor.main).parent != cursor.parent)) {
        out << "cursor.main " << cursor.main << " is not a child of cursor.parent " << cursor.parent;
    } else if (cursor.child != 0 &&
               (tree.count(cursor.child) == 0 || document.Record(cursor.child).parent != cursor.main)) {
        out << "cursor.child " << cursor.child << " is not a child of cursor.main " << cursor.main;
    } else if (cursor.nodeKind != (cursor.main != 0 ? 1u : 0u)) {
        out << "cursor.nodeKind " << cursor.nodeKind << " with cursor.main " << cursor.main;
    }
    return out.str();
}

// A later edit on the object: an attribute on the first element, then markup after it.
std::string DescribeLaterEditProblem(const Object& object) {
    IZEBXml* xml = object.xml;
    xml->RewindAll();
    if (xml->LocateFirst(nullptr)) {
        if (!xml->SetAttributeText(ZEB_T("later"), ZEB_T("1")))
            return "a later SetAttributeText answers false";
        if (ZString(xml->GetAttributeText(ZEB_T("later"))) != ZEB_T("1")) {
            return "a later SetAttributeText reads back as " +
                   Printable(xml->GetAttributeText(ZEB_T("later")));
        }
        const std::string difference = zeb::test::DescribeTableDifference(object.Document());
        if (!difference.empty()) return "after a later SetAttributeText: " + difference;
    }
    if (!xml->AddMarkupAfter(ZEB_T("<later k=\"2\"/>"))) return "a later AddMarkupAfter answers false";
    const std::string difference = zeb::test::DescribeTableDifference(object.Document());
    if (!difference.empty()) return "after a later AddMarkupAfter: " + difference;
    return std::string();
}

// What a slot must leave when one of its allocations fails.
enum class Promise {
    kEdit,     // completes, or answers false with text, table and cursor as they were
    kReplace,  // completes, or answers false with the old document as it was or the empty one
    kKeep,     // text and table as they were; the cursor may move as the slot moves it
    kUsable,   // completes, or leaves any consistent document
};

struct Row {
    Row(const char* rowId, const char* rowDescription, Promise rowPromise,
        std::function<void(IZEBXml*)> rowSetup, std::function<bool(IZEBXml*)> rowCall,
        std::function<void()> rowPrepare = {}, std::function<std::string(bool)> rowCheck = {},
        std::function<void()> rowLearn = {})
        : id(rowId),
          description(rowDescription),
          promise(rowPromise),
          setup(std::move(rowSetup)),
          call(std::move(rowCall)),
          prepare(std::move(rowPrepare)),
          check(std::move(rowCheck)),
          learn(std::move(rowLearn)) {}

    const char* id;           // the test name
    const char* description;  // the slot and its case, for messages
    Promise promise;
    std::function<void(IZEBXml*)> setup;
    std::function<bool(IZEBXml*)> call;
    // Run before each call, outside the failing window.
    std::function<void()> prepare;
    // Checks of the slot's own results after a call (answer given); "" when they hold.
    std::function<std::string(bool)> check;
    // Run after the call with memory there, to learn what the checks expect.
    std::function<void()> learn;
};

// The fixture: the project document, an edit on the root that leaves corrections pending, and the
// cursor inside the root.
void IntoProject(IZEBXml* xml) {
    xml->SetXmlText(kProject);
    xml->LocateFirst(ZEB_T("project"));
    xml->SetAttributeText(ZEB_T("rev"), ZEB_T("3"));
    xml->StepInto();
}
void OnTitle(IZEBXml* xml) {
    IntoProject(xml);
    xml->LocateFirst(ZEB_T("title"));
}
void OnTracks(IZEBXml* xml) {
    IntoProject(xml);
    xml->LocateFirst(ZEB_T("tracks"));
}
void InTracks(IZEBXml* xml) {
    OnTracks(xml);
    xml->StepInto();
}
void OnFirstTrack(IZEBXml* xml) {
    InTracks(xml);
    xml->LocateFirst(ZEB_T("track"));
}
void OnSecondTrack(IZEBXml* xml) {
    InTracks(xml);
    xml->LocateNth(ZEB_T("track"), 1);
}
void OnMeta(IZEBXml* xml) {
    IntoProject(xml);
    xml->LocateFirst(ZEB_T("meta"));
}
void InMeta(IZEBXml* xml) {
    OnMeta(xml);
    xml->StepInto();
}
// An element added as an empty-element tag, two attributes set on it, and the cursor inside it.
void InNewClip(IZEBXml* xml) {
    OnTitle(xml);
    xml->AddMarkupAfter(ZEB_T("<clip/>"));
    xml->SetAttributeText(ZEB_T("gain"), ZEB_T("61"));
    xml->SetAttributeText(ZEB_T("start"), ZEB_T(""));
    xml->StepInto();
}
void WithPayload(IZEBXml* xml) {
    IntoProject(xml);
    xml->SetFirstDataEx(ZEB_T("blob"), kPayload.data(), uint32_t(kPayload.size()));
    xml->LocateFirst(ZEB_T("title"));
}

// The buffer the payload reads fill, and the size they give back.
struct PayloadRead {
    std::array<uint8_t, 512> buffer{};
    uint32_t size = 0;
    std::string Check(bool answer) const {
        if (!answer) return std::string();
        if (size != kPayload.size() || !std::equal(kPayload.begin(), kPayload.end(), buffer.begin())) {
            return "answered true with a payload of " + std::to_string(size) +
                   " bytes that is not the stored one";
        }
        return std::string();
    }
};
PayloadRead gPayloadRead;

// The file a save replaces holds its old content or the whole new one, and nothing else is left in
// its folder.
std::string gSaved;
const char* const kOldSave = "old content";
std::string CheckSave(bool) {
    const fs::path& target = TheFiles().saveTarget;
    const std::string bytes = ReadBytes(target);
    if (bytes != kOldSave && bytes != gSaved) return "the saved file holds " + bytes;
    std::string others;
    for (const fs::directory_entry& entry : fs::directory_iterator(target.parent_path())) {
        if (entry.path().filename() != target.filename()) others += " " + entry.path().filename().string();
    }
    if (!others.empty()) return "left in the save folder beside the target:" + others;
    return std::string();
}

const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = {
        {"AddMarkupAfterSibling", "15 AddMarkupAfter after an element", Promise::kEdit, OnTitle,
         [](IZEBXml* x) { return x->AddMarkupAfter(ZEB_T("<fps rate=\"25\">25 &amp; more</fps>")); }},
        {"AddMarkupAfterIntoNewEmptyElement", "15 AddMarkupAfter into an element added as <clip/>",
         Promise::kEdit, InNewClip,
         [](IZEBXml* x) { return x->AddMarkupAfter(ZEB_T("<b k=\"1\">t<clip gain=\"61\"/></b>")); }},
        {"AddMarkupBeforeSibling", "16 AddMarkupBefore a sibling", Promise::kEdit, OnSecondTrack,
         [](IZEBXml* x) { return x->AddMarkupBefore(ZEB_T("<track id=\"0\"><clip in=\"0\"/></track>")); }},
        {"AddMarkupBeforeIntoEmptyElement", "16 AddMarkupBefore into <meta/>", Promise::kEdit, InMeta,
         [](IZEBXml* x) { return x->AddMarkupBefore(ZEB_T("<item/>")); }},
        {"AddMarkupAfterRefused", "15 AddMarkupAfter of a fragment left open", Promise::kKeep, OnSecondTrack,
         [](IZEBXml* x) { return x->AddMarkupAfter(ZEB_T("<clip id=\"2")); }},
        {"DeleteCurrentWithChildren", "17 DeleteCurrent of an element with children", Promise::kEdit,
         OnTracks, [](IZEBXml* x) { return x->DeleteCurrent(); }},
        {"DeleteCurrentEmptyElement", "17 DeleteCurrent of <track id=\"1\"/>", Promise::kEdit, OnFirstTrack,
         [](IZEBXml* x) { return x->DeleteCurrent(); }},
        {"SetFirstValueChanging", "27 SetFirstValue of an element with text", Promise::kEdit, IntoProject,
         [](IZEBXml* x) { return x->SetFirstValue(ZEB_T("title"), ZEB_T("New & <improved>")); }},
        {"SetFirstValueAdding", "27 SetFirstValue adding the element", Promise::kEdit, OnTitle,
         [](IZEBXml* x) { return x->SetFirstValue(ZEB_T("fps"), ZEB_T("25")); }},
        {"SetFirstNumberEmptyElement", "28 SetFirstNumber of <track id=\"1\"/>", Promise::kEdit, InTracks,
         [](IZEBXml* x) { return x->SetFirstNumber(ZEB_T("track"), 7); }},
        {"SetNextValueChanging", "29 SetNextValue of the next element", Promise::kEdit, OnFirstTrack,
         [](IZEBXml* x) { return x->SetNextValue(ZEB_T("track"), ZEB_T("new")); }},
        {"SetNextNumberAdding", "30 SetNextNumber adding the element", Promise::kEdit, OnSecondTrack,
         [](IZEBXml* x) { return x->SetNextNumber(ZEB_T("clip"), 3); }},
        {"SetContentMarkupWithChildren", "31 SetContentMarkup of an element with children", Promise::kEdit,
         OnTracks,
         [](IZEBXml* x) { return x->SetContentMarkup(ZEB_T("<clip in=\"0\"/><clip in=\"5\">x</clip>")); }},
        {"SetContentMarkupEmptyElement", "31 SetContentMarkup of <meta/>", Promise::kEdit, OnMeta,
         [](IZEBXml* x) { return x->SetContentMarkup(ZEB_T("<item k=\"v\"/>")); }},
        {"SetAttributeTextChanging", "32 SetAttributeText changing an attribute", Promise::kEdit, OnTitle,
         [](IZEBXml* x) { return x->SetAttributeText(ZEB_T("lang"), ZEB_T("fr & \"de\"")); }},
        {"SetAttributeTextEmptyElement", "32 SetAttributeText adding one to <meta/>", Promise::kEdit, OnMeta,
         [](IZEBXml* x) { return x->SetAttributeText(ZEB_T("k"), ZEB_T("v")); }},
        {"SetAttributeNumberAdding", "33 SetAttributeNumber adding an attribute", Promise::kEdit,
         OnFirstTrack, [](IZEBXml* x) { return x->SetAttributeNumber(ZEB_T("gain"), -61); }},
        {"NewUtf8Document", "36 NewUtf8Document", Promise::kReplace, OnTitle,
         [](IZEBXml* x) { return x->NewUtf8Document(); }},
        {"LoadFromFile", "3 LoadFromFile", Promise::kReplace, OnTitle,
         [](IZEBXml* x) { return x->LoadFromFile(TheFiles().load.c_str()); }},
        {"SetXmlString", "4 SetXmlString", Promise::kReplace, OnTitle,
         [](IZEBXml* x) { return x->SetXmlString(kOtherString); }},
        {"SetXmlText", "5 SetXmlText", Promise::kReplace, OnTitle,
         [](IZEBXml* x) { return x->SetXmlText(kOther); }},
        {"SaveToFile", "6 SaveToFile", Promise::kKeep, OnTitle,
         [](IZEBXml* x) { return x->SaveToFile(TheFiles().save.c_str()); },
         [] {
             fs::remove_all(TheFiles().saveTarget.parent_path());
             fs::create_directories(TheFiles().saveTarget.parent_path());
             WriteBytes(TheFiles().saveTarget, kOldSave);
         },
         CheckSave, [] { gSaved = ReadBytes(TheFiles().saveTarget); }},
        {"GetFirstDataEx", "37 GetFirstDataEx", Promise::kKeep, WithPayload,
         [](IZEBXml* x) {
             gPayloadRead.size = uint32_t(gPayloadRead.buffer.size());
             return x->GetFirstDataEx(ZEB_T("blob"), gPayloadRead.buffer.data(), &gPayloadRead.size);
         },
         [] { gPayloadRead = PayloadRead{}; }, [](bool answer) { return gPayloadRead.Check(answer); }},
        {"GetNextDataEx", "38 GetNextDataEx", Promise::kKeep, WithPayload,
         [](IZEBXml* x) {
             gPayloadRead.size = uint32_t(gPayloadRead.buffer.size());
             return x->GetNextDataEx(ZEB_T("blob"), gPayloadRead.buffer.data(), &gPayloadRead.size);
         },
         [] { gPayloadRead = PayloadRead{}; }, [](bool answer) { return gPayloadRead.Check(answer); }},
        {"SetFirstDataExReplacing", "39 SetFirstDataEx replacing a payload", Promise::kUsable, WithPayload,
         [](IZEBXml* x) {
             return x->SetFirstDataEx(ZEB_T("blob"), kOtherPayload.data(), uint32_t(kOtherPayload.size()));
         }},
        {"SetNextDataExAdding", "40 SetNextDataEx adding a payload", Promise::kUsable, OnTitle,
         [](IZEBXml* x) {
             return x->SetNextDataEx(ZEB_T("data"), kPayload.data(), uint32_t(kPayload.size()));
         }},
        {"OpenBlobFileForWriting", "41 OpenBlobFile for writing", Promise::kKeep, OnTitle,
         [](IZEBXml* x) { return x->OpenBlobFile(TheFiles().blobWrite.c_str(), false); },
         [] { fs::remove(TheFiles().blobTarget); }},
        {"OpenBlobFileForReading", "41 OpenBlobFile for reading", Promise::kKeep, OnTitle,
         [](IZEBXml* x) { return x->OpenBlobFile(TheFiles().blobRead.c_str(), true); }},
    };
    return rows;
}

// Each row twice: as a host that never takes the text string (slot 7), whose text keeps the gap edits
// leave, and as one that holds it, whose text stays one string.
class AllocationSweep : public ::testing::TestWithParam<std::tuple<size_t, bool>> {};

// The row's setup, then slot 7 for a host that holds the text string.
void Prepare(const Row& row, IZEBXml* xml, bool textShown) {
    row.setup(xml);
    if (textShown) xml->GetXmlString();
}

// One run of the row's call, with allocation `fail` failing (LONG_MAX: none).
struct Attempt {
    bool answer = false;
    bool escaped = false;
    bool failed = false;  // the chosen allocation was reached
    long allocations = 0;
};

Attempt Call(const Row& row, IZEBXml* xml, long fail) {
    if (row.prepare) row.prepare();
    Attempt attempt;
    zeb::test::FailAllocation(fail);
    try {
        attempt.answer = row.call(xml);
    } catch (...) {
        attempt.escaped = true;
    }
    attempt.allocations = zeb::test::DisarmAllocations();
    attempt.failed = zeb::test::AllocationFailed();
    return attempt;
}

TEST_P(AllocationSweep, EveryAllocationFailingLeavesAConsistentObject) {
    const Row& row = Rows()[std::get<0>(GetParam())];
    const bool shown = std::get<1>(GetParam());
    TheFiles();

    // The call with memory there: its answer, text, cursor and allocations.
    Object reference;
    Prepare(row, reference.xml, shown);
    const Attempt full = Call(row, reference.xml, LONG_MAX);
    ASSERT_FALSE(full.escaped) << row.description << " throws with memory there";
    if (row.learn) row.learn();
    if (row.check) {
        ASSERT_EQ(row.check(full.answer), "") << row.description << " with memory there";
    }
    const ZString referenceText = reference.Document().Text();
    const std::string referencePlace = CursorPlace(reference.Document());
    ASSERT_EQ(zeb::test::DescribeTableDifference(reference.Document()), "") << row.description;

    std::vector<std::string> problems;
    long attempts = 0;
    for (long k = 0; k < 100000; ++k) {
        Object tested, twin;
        Prepare(row, tested.xml, shown);
        Prepare(row, twin.xml, shown);
        // The state before the call is read from a twin built alike: reading offsets may settle
        // pending corrections, and the call must meet them pending.
        const State before = Snapshot(twin.Document());
        const Attempt attempt = Call(row, tested.xml, k);
        if (!attempt.failed) break;
        ++attempts;

        const MarkupDocument& document = tested.Document();
        const State after = Snapshot(document);
        const bool completed = after.text == referenceText && CursorPlace(document) == referencePlace;
        std::string problem;
        if (attempt.escaped) {
            problem = "an exception escaped the slot";
        } else if (attempt.answer && !full.answer) {
            problem = "answered true; with memory there it answers false";
        } else if (attempt.answer && !completed) {
            problem = after.text != referenceText ? "answered true, but against the call with memory there " +
                                                        DescribeTextChange(referenceText, after.text)
                                                  : "answered true with the cursor at " +
                                                        CursorPlace(document) + ", not at " + referencePlace;
        } else if (!attempt.answer) {
            const std::string change = DescribeChange(before, after);
            switch (row.promise) {
                case Promise::kEdit:
                    // False is the answer of the completed call too for some slots (36).
                    if (!change.empty() && !(completed && !full.answer))
                        problem = "answered false, but " + change;
                    break;
                case Promise::kReplace:
                    if (!change.empty() && !after.text.empty()) {
                        problem = "answered false with neither the old document nor the empty one: " + change;
                    }
                    break;
                case Promise::kKeep:
                case Promise::kUsable:
                    break;
            }
        }
        if (problem.empty() && row.promise == Promise::kKeep) {
            const std::string change = DescribeChange(before, after, false);
            if (!change.empty()) problem = change;
        }
        if (problem.empty() && row.check) problem = row.check(attempt.answer);
        if (problem.empty()) {
            const std::string difference = zeb::test::DescribeTableDifference(document);
            if (!difference.empty()) problem = "the table is not a fresh parse of the text: " + difference;
        }
        if (problem.empty()) problem = DescribeCursorProblem(document);
        if (problem.empty()) problem = DescribeLaterEditProblem(tested);
        if (!problem.empty()) {
            problems.push_back("allocation " + std::to_string(k) + " failing (of " +
                               std::to_string(attempt.allocations) + " made), answer " +
                               (attempt.answer ? "true" : "false") + ": " + problem);
        }
    }
    RecordProperty("failingAllocations", std::to_string(attempts));
    EXPECT_EQ(attempts, full.allocations)
        << row.description << ": the failing runs and the allocations differ";
    if (!problems.empty()) {
        std::ostringstream out;
        out << row.description << ": " << problems.size() << " of " << attempts
            << " failing allocations break the promise";
        const size_t shown = std::min<size_t>(problems.size(), 6);
        for (size_t i = 0; i < shown; ++i)
            out << "\n  " << problems[i];
        if (shown < problems.size()) out << "\n  ... and " << problems.size() - shown << " more";
        ADD_FAILURE() << out.str();
    }
}

INSTANTIATE_TEST_SUITE_P(Slots, AllocationSweep,
                         ::testing::Combine(::testing::Range(size_t{0}, Rows().size()), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<size_t, bool>>& info) {
                             return std::string(Rows()[std::get<0>(info.param)].id) +
                                    (std::get<1>(info.param) ? "TextShown" : "TextWithGap");
                         });

// The factory under each failing allocation: never an exception, S_OK with a working object or
// E_OUTOFMEMORY.
TEST(AllocationSweep, Factory) {
    for (long k = 0; k < 1000; ++k) {
        IZEBXml* object = nullptr;
        HRESULT result = S_OK;
        bool escaped = false;
        zeb::test::FailAllocation(k);
        try {
            result = CreateZEBXml(&object);
        } catch (...) {
            escaped = true;
        }
        zeb::test::DisarmAllocations();
        const bool failed = zeb::test::AllocationFailed();
        SCOPED_TRACE("allocation " + std::to_string(k) + " failing");
        EXPECT_FALSE(escaped) << "an exception escaped the factory";
        EXPECT_TRUE(result == S_OK || result == static_cast<HRESULT>(0x8007000E)) << "result " << result;
        if (result == S_OK && object != nullptr) {
            EXPECT_TRUE(object->SetXmlText(kProject));
            EXPECT_TRUE(object->LocateFirst(ZEB_T("project")));
            EXPECT_TRUE(object->SetAttributeText(ZEB_T("k"), ZEB_T("v")));
            EXPECT_EQ(zeb::test::DescribeTableDifference(static_cast<zeb::CPimXml*>(object)->Document()), "");
            object->Release();
        }
        if (!failed) break;
    }
}

}  // namespace
