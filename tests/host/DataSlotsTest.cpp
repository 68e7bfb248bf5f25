// Binary payloads through the slots as a host stores them: inline as Base64 text of a zlib stream, or
// in a blob side file. Payloads of every size come back as they were; documents and blob files written
// elsewhere (by Python's zlib, base64 and struct) read back, and ours store the same text; damaged
// payloads and blob files fail cleanly and leave the object usable.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/host/HostFiles.h"
#include "tests/host/HostObject.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using host::Object;
using host::PathText;
using host::TempFolder;

Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes Random(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

// Reads the payload of the next element `name` into a buffer of `capacity` bytes with guard bytes
// behind it, which must stay untouched.
bool ReadPayload(IZEBXml* xml, const ZChar* name, uint32_t capacity, Bytes& out, bool first = false) {
    Bytes buffer(capacity + 16, 0xA5);
    uint32_t size = capacity;
    const bool ok = first ? xml->GetFirstDataEx(name, buffer.data(), &size)
                          : xml->GetNextDataEx(name, buffer.data(), &size);
    for (size_t i = capacity; i < buffer.size(); ++i)
        EXPECT_EQ(buffer[i], 0xA5) << "written past the capacity at " << i;
    EXPECT_LE(size, capacity);
    out.assign(buffer.begin(), buffer.begin() + std::min(size, capacity));
    return ok;
}

std::vector<Bytes> Payloads() {
    std::vector<Bytes> payloads;
    for (size_t size : {1, 2, 3, 59, 60, 61})
        payloads.push_back(Random(size, static_cast<uint32_t>(size)));
    payloads.push_back(Bytes(1 << 20, 0));
    payloads.push_back(Random(1 << 20, 11));  // does not compress
    payloads.push_back(Random(5 << 20, 12));  // neither
    return payloads;
}

class PayloadRoundTrip : public testing::TestWithParam<bool> {};

TEST_P(PayloadRoundTrip, EverySizeComesBackAsItWas) {
    const bool blob = GetParam();
    TempFolder folder;
    const std::vector<Bytes> payloads = Payloads();
    {
        Object xml;
        ASSERT_TRUE(xml->SetXmlText(ZEB_T("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<project/>")));
        ASSERT_TRUE(xml->LocateFirst(ZEB_T("project")) && xml->StepInto());
        if (blob) {
            ASSERT_TRUE(xml->OpenBlobFile(PathText(folder / "payloads.blob").c_str(), false));
        }
        for (const Bytes& payload : payloads)
            ASSERT_TRUE(
                xml->SetNextDataEx(ZEB_T("data"), payload.data(), static_cast<uint32_t>(payload.size())));
        ASSERT_TRUE(xml->SaveToFile(PathText(folder / "project.xml").c_str()));
        // The blob file gets its index when the object goes.
    }
    Object xml;
    ASSERT_TRUE(xml->LoadFromFile(PathText(folder / "project.xml").c_str()));
    if (blob) {
        ASSERT_TRUE(xml->OpenBlobFile(PathText(folder / "payloads.blob").c_str(), true));
    }
    ASSERT_TRUE(xml->LocateFirst(ZEB_T("project")) && xml->StepInto());
    for (size_t i = 0; i < payloads.size(); ++i) {
        SCOPED_TRACE(payloads[i].size());
        Bytes read;
        ASSERT_TRUE(
            ReadPayload(xml.xml, ZEB_T("data"), static_cast<uint32_t>(payloads[i].size()), read, i == 0));
        EXPECT_TRUE(read == payloads[i]);
    }
    // A buffer one byte short of the payload: false, and nothing written past it.
    Bytes read;
    EXPECT_FALSE(ReadPayload(xml.xml, ZEB_T("data"), 0, read, true));
    EXPECT_TRUE(ReadPayload(xml.xml, ZEB_T("data"), 2, read));
    EXPECT_TRUE(ReadPayload(xml.xml, ZEB_T("data"), 3, read));
    EXPECT_FALSE(ReadPayload(xml.xml, ZEB_T("data"), 58, read));
}

INSTANTIATE_TEST_SUITE_P(Forms, PayloadRoundTrip, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "BlobFile" : "Inline"; });

fs::path Fixtures() {
    return fs::path(ZEB_TEST_DATA_DIR) / "payloads";
}

// Python wrote these with zlib.compress(level 9) and base64, lines of 80 with CR LF; ours must read
// them, and store the same payloads as the same text.
TEST(DataSlots, InlineTextOfAnotherWriterReadsBackAndMatchesOurs) {
    Object xml;
    ASSERT_TRUE(xml->LoadFromFile(PathText(Fixtures() / "inline.xml").c_str()));
    Object ours;
    ASSERT_TRUE(ours->SetXmlText(ZEB_T("<project/>")));
    ASSERT_TRUE(ours->LocateFirst(ZEB_T("project")) && ours->StepInto());
    for (const char* name : {"thumb", "note", "seven"}) {
        SCOPED_TRACE(name);
        const ZString element(name, name + std::strlen(name));
        const Bytes expected = ReadFile(Fixtures() / (std::string(name) + ".bin"));
        ASSERT_TRUE(xml->LocateFirst(ZEB_T("project")) && xml->StepInto());
        Bytes read;
        ASSERT_TRUE(
            ReadPayload(xml.xml, element.c_str(), static_cast<uint32_t>(expected.size()), read, true));
        EXPECT_TRUE(read == expected);
        const ZString stored = xml->GetFirstValue(element.c_str());
        ASSERT_TRUE(
            ours->SetFirstDataEx(element.c_str(), expected.data(), static_cast<uint32_t>(expected.size())));
        EXPECT_TRUE(ZString(ours->GetFirstValue(element.c_str())) == stored);
        xml->StepOut();
    }
}

TEST(DataSlots, BlobFileOfAnotherWriterReadsBack) {
    Object xml;
    ASSERT_TRUE(xml->LoadFromFile(PathText(Fixtures() / "blobs.xml").c_str()));
    ASSERT_TRUE(xml->OpenBlobFile(PathText(Fixtures() / "blobs.bin").c_str(), true));
    ASSERT_TRUE(xml->LocateFirst(ZEB_T("project")) && xml->StepInto());
    for (int i = 0; i < 3; ++i) {
        const Bytes expected = ReadFile(Fixtures() / ("blob" + std::to_string(i) + ".bin"));
        Bytes read;
        ASSERT_TRUE(ReadPayload(xml.xml, ZEB_T("clip"), 1000, read, i == 0));
        EXPECT_TRUE(read == expected) << i;
    }
}

TEST(DataSlots, TheFormsAsTheHostSeesThem) {
    TempFolder folder;
    Object xml;
    ASSERT_TRUE(xml->SetXmlText(ZEB_T("<p/>")));
    ASSERT_TRUE(xml->LocateFirst(ZEB_T("p")) && xml->StepInto());
    const Bytes zeros(1000, 0);
    EXPECT_FALSE(xml->SetNextDataEx(ZEB_T("empty"), zeros.data(), 0));
    EXPECT_FALSE(xml->SetNextDataEx(nullptr, zeros.data(), 1));
    EXPECT_FALSE(xml->SetNextDataEx(ZEB_T("x"), nullptr, 1));
    EXPECT_EQ(xml->CountNamed(ZEB_T("empty")), 0u);
    ASSERT_TRUE(xml->SetFirstDataEx(ZEB_T("z"), zeros.data(), 1000));
    Bytes read;
    EXPECT_TRUE(ReadPayload(xml.xml, ZEB_T("z"), 1000, read, true));
    EXPECT_TRUE(read == zeros);
    EXPECT_FALSE(ReadPayload(xml.xml, ZEB_T("z"), 10, read, true));

    // Without a blob file, short texts are no payload: true with size 0.
    ASSERT_TRUE(xml->SetFirstValue(ZEB_T("seven"), ZEB_T("7")));
    EXPECT_TRUE(ReadPayload(xml.xml, ZEB_T("seven"), 100, read, true));
    EXPECT_TRUE(read.empty());

    // Blob form: the elements hold the indices, the file the bytes uncompressed.
    const fs::path blobs = folder / "b.blob";
    ASSERT_TRUE(xml->OpenBlobFile(PathText(blobs).c_str(), false));
    const Bytes first = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const Bytes second = {11, 12, 13, 14, 15};
    ASSERT_TRUE(xml->SetNextDataEx(ZEB_T("blob"), first.data(), 10));
    ASSERT_TRUE(xml->SetNextDataEx(ZEB_T("blob"), second.data(), 5));
    EXPECT_TRUE(ZString(xml->GetFirstValue(ZEB_T("blob"))) == ZEB_T("0"));
    EXPECT_TRUE(ZString(xml->GetNextValue(ZEB_T("blob"))) == ZEB_T("1"));
    // Index 7 is not in the file: true with size 0.
    EXPECT_TRUE(ReadPayload(xml.xml, ZEB_T("seven"), 100, read, true));
    EXPECT_TRUE(read.empty());
    // A new blob file finishes the old one, which then holds the two blobs and their index.
    ASSERT_TRUE(xml->OpenBlobFile(PathText(blobs).c_str(), true));
    const Bytes file = ReadFile(blobs);
    ASSERT_EQ(file.size(), 91u);
    EXPECT_TRUE(Bytes(file.begin() + 36, file.begin() + 46) == first);
    EXPECT_TRUE(ReadPayload(xml.xml, ZEB_T("blob"), 10, read, true));
    EXPECT_TRUE(read == first);
    EXPECT_FALSE(ReadPayload(xml.xml, ZEB_T("blob"), 4, read, false));  // the second is 5 bytes
    EXPECT_TRUE((read == Bytes{11, 12, 13, 14}));

    // A file open for reading takes no payload: logged, false, no element changed.
    std::vector<ZString> messages;
    host::LogCapture()([](const ZChar* message,
                          void* context) { static_cast<std::vector<ZString>*>(context)->push_back(message); },
                       &messages);
    const ZString before = xml->GetXmlString();
    EXPECT_FALSE(xml->SetFirstDataEx(ZEB_T("blob"), first.data(), 10));
    host::LogCapture()(nullptr, nullptr);
    EXPECT_TRUE(xml->GetXmlString() == before);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0] == ZEB_T("Failed to SetNextDataEx, key name:blob"));

    // A blob file that cannot be opened: false, and payloads go inline again.
    EXPECT_FALSE(xml->OpenBlobFile(PathText(folder / "missing" / "b.blob").c_str(), false));
    EXPECT_FALSE(xml->OpenBlobFile(nullptr, true));
    ASSERT_TRUE(xml->SetFirstDataEx(ZEB_T("after"), first.data(), 10));
    EXPECT_GE(ZString(xml->GetFirstValue(ZEB_T("after"))).size(), 11u);

    xml->SetUserValue(UINT64_MAX);
    EXPECT_EQ(xml->GetUserValue(), UINT64_MAX);
}

// Damaged inline text and damaged blob files fail, and the object goes on working.
// Payloads stored in a blob file that is still being written read back at once; and a save makes the
// blob file whole on disk, so that the saved document finds its payloads in the bytes on disk at that
// moment, as after a crash that never closes the blob file.
TEST(DataSlots, AnOpenBlobFileServesReadsAndEverySaveCompletesIt) {
    TempFolder folder;
    const fs::path document = folder / "project.xml";
    const fs::path blobs = folder / "project.blob";
    const Bytes payloads[] = {Random(3000, 1), Random(4096, 2), Random(70000, 3)};
    const ZChar* const names[] = {ZEB_T("thumb"), ZEB_T("wave"), ZEB_T("proxy")};
    // Each payload in its own element; all read back by name.
    const auto readAll = [&](IZEBXml* from, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            from->RewindAll();
            ASSERT_TRUE(from->LocateFirst(ZEB_T("p")) && from->StepInto());
            Bytes read;
            EXPECT_TRUE(ReadPayload(from, names[i], 80000, read, true)) << i;
            EXPECT_TRUE(read == payloads[i]) << i;
        }
    };
    Object xml;
    ASSERT_TRUE(xml->SetXmlText(ZEB_T("<p/>")));
    ASSERT_TRUE(xml->OpenBlobFile(PathText(blobs).c_str(), false));
    for (size_t stored = 1; stored <= 3; ++stored) {
        SCOPED_TRACE(stored);
        xml->RewindAll();
        ASSERT_TRUE(xml->LocateFirst(ZEB_T("p")) && xml->StepInto());
        ASSERT_TRUE(xml->SetFirstDataEx(names[stored - 1], payloads[stored - 1].data(),
                                        static_cast<uint32_t>(payloads[stored - 1].size())));
        readAll(xml.xml, stored);
        ASSERT_TRUE(xml->SaveToFile(PathText(document).c_str()));
        // What is on disk now, taken by another reader while the writer still holds the file.
        const fs::path snapshot = folder / "snapshot.blob";
        WriteFile(snapshot, ReadFile(blobs));
        Object reader;
        ASSERT_TRUE(reader->LoadFromFile(PathText(document).c_str()));
        ASSERT_TRUE(reader->OpenBlobFile(PathText(snapshot).c_str(), true));
        readAll(reader.xml, stored);
    }
}

// Opening a blob file for writing empties it: never the document's own file, whatever name it goes by.
TEST(DataSlots, TheDocumentsOwnFileIsNoBlobFile) {
    TempFolder folder;
    const fs::path saved = folder / "saved.xml";
    const fs::path loaded = folder / "loaded.xml";
    Object xml;
    ASSERT_TRUE(xml->SetXmlText(ZEB_T("<p>kept</p>")));
    ASSERT_TRUE(xml->SaveToFile(PathText(saved).c_str()));
    const Bytes bytes = ReadFile(saved);
    for (const fs::path& name : {saved, folder.path() / "." / "saved.xml"}) {
        EXPECT_FALSE(xml->OpenBlobFile(PathText(name).c_str(), false));
        EXPECT_TRUE(ReadFile(saved) == bytes);
    }
    WriteFile(loaded, Bytes{'<', 'q', '/', '>'});
    ASSERT_TRUE(xml->LoadFromFile(PathText(loaded).c_str()));
    EXPECT_FALSE(xml->OpenBlobFile(PathText(loaded).c_str(), false));
    EXPECT_EQ(ReadFile(loaded).size(), 4u);
    // The file saved before is no longer the document's, and any other file may take payloads.
    EXPECT_TRUE(xml->OpenBlobFile(PathText(folder / "payloads.blob").c_str(), false));
    EXPECT_TRUE(xml->OpenBlobFile(PathText(saved).c_str(), false));
}

TEST(DataSlots, DamagedPayloadsFailCleanly) {
    Object xml;
    ASSERT_TRUE(xml->SetXmlText(ZEB_T("<p/>")));
    ASSERT_TRUE(xml->LocateFirst(ZEB_T("p")) && xml->StepInto());
    const Bytes payload = Random(3000, 5);
    ASSERT_TRUE(xml->SetFirstDataEx(ZEB_T("d"), payload.data(), 3000));
    const ZString text = xml->GetFirstValue(ZEB_T("d"));
    std::mt19937 random(3);
    for (int round = 0; round < 200; ++round) {
        ZString damaged = text;
        if (round % 2 == 0) {
            damaged.resize(random() % text.size());
        } else {
            ZChar& unit = damaged[random() % damaged.size()];
            unit = static_cast<ZChar>(unit ^ (1u << (random() % 7)));
        }
        ASSERT_TRUE(xml->SetFirstValue(ZEB_T("d"), damaged.c_str()));
        Bytes read;
        const bool ok = ReadPayload(xml.xml, ZEB_T("d"), 3000, read, true);
        if (ok) {
            EXPECT_TRUE(read == payload || damaged.size() <= 10) << round;
        }
    }
    TempFolder folder;
    const fs::path blobs = folder / "cut.blob";
    {
        Object writer;
        ASSERT_TRUE(writer->SetXmlText(ZEB_T("<p/>")));
        ASSERT_TRUE(writer->LocateFirst(ZEB_T("p")) && writer->StepInto());
        ASSERT_TRUE(writer->OpenBlobFile(PathText(blobs).c_str(), false));
        ASSERT_TRUE(writer->SetNextDataEx(ZEB_T("b"), payload.data(), 100));
        ASSERT_TRUE(writer->SetNextDataEx(ZEB_T("b"), payload.data() + 100, 50));
    }
    const Bytes whole = ReadFile(blobs);
    ASSERT_TRUE(xml->SetXmlText(ZEB_T("<p><b>0</b><b>1</b></p>")));
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        WriteFile(blobs, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
        const bool opened = xml->OpenBlobFile(PathText(blobs).c_str(), true);
        ASSERT_TRUE(xml->LocateFirst(ZEB_T("p")) && xml->StepInto());
        for (int i = 0; i < 2; ++i) {
            Bytes read;
            const uint32_t size = i == 0 ? 100 : 50;
            ReadPayload(xml.xml, ZEB_T("b"), size, read, i == 0);
            const Bytes expected(payload.begin() + (i == 0 ? 0 : 100),
                                 payload.begin() + (i == 0 ? 100 : 150));
            EXPECT_TRUE(read.empty() || (opened && read == expected)) << cut << " " << i;
        }
        xml->StepOut();
    }
    EXPECT_TRUE(xml->SetXmlText(ZEB_T("<ok/>")));
}

}  // namespace
