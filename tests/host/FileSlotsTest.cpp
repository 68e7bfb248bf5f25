// Loading and saving files through the slots as a host does: the same document in several encodings
// loads to the same text and saves back to the same bytes; edits survive a save and a load; the real
// XML files of the machine load and save unchanged; failures leave the empty document and a record.
#include <gtest/gtest.h>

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
using host::Object;
using host::PathText;
using host::ReadBytes;
using host::TempFolder;
using host::WriteBytes;

// The expected texts are kept as UTF-8.
ZString FromUtf8(const std::string& bytes) {
    ZString out;
    for (size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<uint8_t>(bytes[i]);
        const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        uint32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k)
            c = c << 6 | (static_cast<uint8_t>(bytes[i + k]) & 0x3F);
        i += 1 + extra;
        if (c >= 0x10000) {
            out.push_back(static_cast<ZChar>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<ZChar>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<ZChar>(c));
        }
    }
    return out;
}

std::string Narrow(const ZChar* text) {
    std::string out;
    for (; *text != 0; ++text)
        out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
    return out;
}

fs::path EncodingFixtures() {
    return fs::path(ZEB_TEST_DATA_DIR) / "encodings";
}

class FileRoundTrip : public testing::TestWithParam<const char*> {};

TEST_P(FileRoundTrip, LoadsTheTextAndSavesTheSameBytes) {
    // Wine has no tables for EUC-KR (51949) and GB18030 (54936); Windows and our own layer have.
    const std::string encoding = GetParam();
    if (host::loader::UnderWine() && (encoding == "euc-kr" || encoding == "gb18030")) {
        GTEST_SKIP() << "wine has no table for " << encoding;
    }
    const fs::path source = EncodingFixtures() / (std::string("project_") + GetParam() + ".xml");
    const std::string original = ReadBytes(source);
    ASSERT_FALSE(original.empty()) << source;
    const ZString expected = FromUtf8(ReadBytes(fs::path(source).replace_extension(".expected")));
    TempFolder folder;

    Object xml;
    ASSERT_TRUE(xml->LoadFromFile(PathText(source).c_str())) << Narrow(xml->GetResultText());
    EXPECT_TRUE(xml->GetXmlString() == expected);
    const fs::path copy = folder.path() / "copy.xml";
    ASSERT_TRUE(xml->SaveToFile(PathText(copy).c_str())) << Narrow(xml->GetResultText());
    EXPECT_TRUE(ReadBytes(copy) == original);

    // An edit in characters of the file's own script, saved over the copy and loaded again.
    ASSERT_TRUE(xml->LocateFirst(ZEB_T("project")) && xml->StepInto());
    const ZString title = xml->GetFirstValue(ZEB_T("title"));
    ASSERT_FALSE(title.empty());
    const ZString edited = title + ZEB_T(" <2> & ") + title.substr(0, 3);
    ASSERT_TRUE(xml->SetFirstValue(ZEB_T("title"), edited.c_str()));
    ASSERT_TRUE(xml->SetAttributeText(ZEB_T("take"), title.substr(1, 2).c_str()));
    ASSERT_TRUE(xml->SaveToFile(PathText(copy).c_str())) << Narrow(xml->GetResultText());
    EXPECT_EQ(folder.Entries(), 1u);

    Object again;
    ASSERT_TRUE(again->LoadFromFile(PathText(copy).c_str())) << Narrow(again->GetResultText());
    EXPECT_TRUE(again->GetXmlString() == xml->GetXmlString());
    ASSERT_TRUE(again->LocateFirst(ZEB_T("project")) && again->StepInto());
    EXPECT_TRUE(ZString(again->GetFirstValue(ZEB_T("title"))) == edited);
}

INSTANTIATE_TEST_SUITE_P(Encodings, FileRoundTrip,
                         testing::Values("utf-8", "utf-8_bom", "utf-16le_bom", "utf-16be_bom", "iso-8859-1",
                                         "windows-1251", "shift_jis", "euc-kr", "gb18030", "big5"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

// A long UTF-8 text of characters of every length loads to the text a decoder of its own gives,
// wherever the characters fall against the pieces the conversion works in, and saves to its bytes.
TEST(FileSlots, LongMixedUtf8LoadsExactly) {
    const char* pieces[] = {"a", "\xC3\xA9", "\xE6\x9D\xB1", "\xF0\x9F\x8E\xAC", "\r\n", "xyz"};
    std::mt19937 random(7);
    std::string bytes = "<doc>";
    ZString expected = ZEB_T("<doc>");
    while (bytes.size() < 100000) {
        const std::string piece = pieces[random() % 6];
        bytes += piece;
        expected += FromUtf8(piece);
    }
    bytes += "</doc>";
    expected += ZEB_T("</doc>");
    TempFolder folder;
    const fs::path file = folder.path() / "mixed.xml";
    WriteBytes(file, bytes);
    Object xml;
    EXPECT_TRUE(xml->LoadFromFile(PathText(file).c_str())) << Narrow(xml->GetResultText());
    EXPECT_TRUE(xml->GetXmlString() == expected);
    const fs::path copy = folder.path() / "copy.xml";
    ASSERT_TRUE(xml->SaveToFile(PathText(copy).c_str()));
    EXPECT_TRUE(ReadBytes(copy) == bytes);
}

// A long text in a stateful encoding (UTF-7, whose shifts hold runs of other characters) saves as one
// conversion and loads back as it was; every save that writes a character as something else says so, whatever
// the encoding.
TEST(FileSlots, SavesKeepStateAndRecordEveryLoss) {
    TempFolder folder;
    const fs::path file = folder.path() / "saved.xml";
    ZString text = ZEB_T("<?xml version=\"1.0\" encoding=\"utf-7\"?><a>");
    const ZChar mixed[] = {0xE9, '~', ' ', 0x3042};
    for (size_t i = 0; i < 300000; ++i)
        text += i % 100000 < 80000 ? ZChar{0x3042} : mixed[i % 4];
    text += ZEB_T("</a>");
    Object xml;
    ASSERT_TRUE(xml->SetXmlString(text));
    ASSERT_TRUE(xml->SaveToFile(PathText(file).c_str())) << Narrow(xml->GetResultText());
    EXPECT_EQ(Narrow(xml->GetResultText()).find("lost in conversion"), std::string::npos);
    // Windows writes '<' of UTF-7 in base64, and then no load finds the declaration.
    if (ReadBytes(file).rfind("<?xml", 0) == 0) {
        Object again;
        ASSERT_TRUE(again->LoadFromFile(PathText(file).c_str())) << Narrow(again->GetResultText());
        EXPECT_TRUE(again->GetXmlString() == text);
    }

    const struct {
        const char* encoding;
        ZString content;
    } losses[] = {{"UTF-8", {'a', 0xD800, 'b'}}, {"windows-1252", {0x4E2D}}};
    for (const auto& loss : losses) {
        SCOPED_TRACE(loss.encoding);
        ZString lossy = ZEB_T("<?xml version=\"1.0\" encoding=\"");
        lossy += ZString(loss.encoding, loss.encoding + std::char_traits<char>::length(loss.encoding));
        lossy += ZEB_T("\"?><a>") + loss.content + ZEB_T("</a>");
        ASSERT_TRUE(xml->SetXmlString(lossy));
        ASSERT_TRUE(xml->SaveToFile(PathText(file).c_str())) << Narrow(xml->GetResultText());
        EXPECT_NE(Narrow(xml->GetResultText()).find("lost in conversion"), std::string::npos)
            << Narrow(xml->GetResultText());
    }
}

// A file whose form is not what its head says loads to its text, and a save and a load keep it: UTF-16
// without a mark, and single bytes that declare UTF-16 or UTF-32.
TEST(FileSlots, FilesThatMisstateTheirFormLoseNothing) {
    const std::string latin = "<?xml version=\"1.0\" encoding=\"utf-16\"?><project>caf\xC3\xA9</project>";
    std::string markless;
    for (const char16_t unit :
         std::u16string(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>\u590F\u796D\u308A \u00E9</a>"))
        markless += std::string{static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    const struct {
        const char* name;
        std::string bytes;
        ZString text;
    } cases[] = {
        {"UTF-16LE without a mark", markless,
         ZEB_T("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>\u590F\u796D\u308A \u00E9</a>")},
        {"UTF-8 declaring UTF-16", latin,
         ZEB_T("<?xml version=\"1.0\" encoding=\"utf-16\"?><project>caf\u00E9</project>")},
        {"Latin-1 declaring UTF-32", "<?xml version=\"1.0\" encoding=\"UTF-32\"?><a>\xE9</a>",
         ZEB_T("<?xml version=\"1.0\" encoding=\"UTF-32\"?><a>\u00E9</a>")},
    };
    TempFolder folder;
    const fs::path file = folder.path() / "misstated.xml";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(file, c.bytes);
        Object xml;
        ASSERT_TRUE(xml->LoadFromFile(PathText(file).c_str())) << Narrow(xml->GetResultText());
        EXPECT_TRUE(xml->GetXmlString() == c.text) << Narrow(xml->GetXmlString().c_str());
        ASSERT_TRUE(xml->SaveToFile(PathText(file).c_str())) << Narrow(xml->GetResultText());
        Object again;
        ASSERT_TRUE(again->LoadFromFile(PathText(file).c_str())) << Narrow(again->GetResultText());
        EXPECT_TRUE(again->GetXmlString() == c.text) << Narrow(again->GetXmlString().c_str());
    }
}

// The XML files that come with the machine load, and a save gives back their bytes exactly.
TEST(FileSlots, RealFilesSaveTheirOwnBytes) {
    std::vector<fs::path> files;
    for (const char* folder : {"/usr/share/xml", "/usr/share/mime/packages", "/usr/share/iso-codes/json",
                               "/usr/share/iso-codes", "/usr/share/polkit-1/actions", "/etc/fonts"}) {
        std::error_code error;
        for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            const fs::path& path = it->path();
            if (it->is_regular_file() && (path.extension() == ".xml" || path.extension() == ".policy" ||
                                          path.extension() == ".conf")) {
                files.push_back(path);
            }
            if (files.size() >= 40) break;
        }
    }
    if (files.empty()) GTEST_SKIP() << "no XML files on this machine";
    TempFolder folder;
    const fs::path copy = folder.path() / "copy.xml";
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        const std::string original = ReadBytes(file);
        if (original.size() > (32u << 20)) continue;
        Object xml;
        xml->LoadFromFile(PathText(file).c_str());
        EXPECT_FALSE(xml->GetXmlString().empty() && !original.empty()) << Narrow(xml->GetResultText());
        ASSERT_TRUE(xml->SaveToFile(PathText(copy).c_str())) << Narrow(xml->GetResultText());
        EXPECT_TRUE(ReadBytes(copy) == original);
    }
}

TEST(FileSlots, FailedLoadLeavesTheEmptyDocumentAndOneRecord) {
    TempFolder folder;
    Object xml;
    ASSERT_TRUE(xml->SetXmlText(ZEB_T("<a><b>1</b></a>")));
    ASSERT_TRUE(xml->LocateFirst(ZEB_T("a")) && xml->StepInto() && xml->LocateFirst(ZEB_T("b")));

    EXPECT_FALSE(xml->LoadFromFile(PathText(folder.path() / "missing" / "x.xml").c_str()));
    EXPECT_TRUE(xml->GetXmlString().empty());
    const std::string result = Narrow(xml->GetResultText());
    EXPECT_FALSE(result.empty());
    // Nothing is left of the old document, and the object goes on working.
    EXPECT_FALSE(xml->LocateFirst(ZEB_T("a")));
    EXPECT_TRUE(ZString(xml->GetCurrentName()).empty());
    EXPECT_FALSE(xml->LoadFromFile(nullptr));
    EXPECT_FALSE(xml->SaveToFile(nullptr));
    EXPECT_TRUE(xml->SetXmlText(ZEB_T("<a/>")));
    EXPECT_TRUE(xml->LocateFirst(ZEB_T("a")));
}

TEST(FileSlots, FailedSaveKeepsTheOldFile) {
    TempFolder folder;
    const fs::path target = folder.path() / "old.xml";
    WriteBytes(target, "<old/>");
    Object xml;
    // lower-case "utf-32" is a code page that no conversion writes.
    ASSERT_TRUE(xml->SetXmlText(ZEB_T("<?xml version=\"1.0\" encoding=\"utf-32\"?><new/>")));
    EXPECT_FALSE(xml->SaveToFile(PathText(target).c_str()));
    EXPECT_EQ(ReadBytes(target), "<old/>");
    EXPECT_EQ(folder.Entries(), 1u);
    // A folder given as the path.
    EXPECT_FALSE(xml->SaveToFile(PathText(folder.path()).c_str()));
    EXPECT_FALSE(xml->LoadFromFile(PathText(folder.path()).c_str()));
    EXPECT_EQ(folder.Entries(), 1u);
}

}  // namespace
