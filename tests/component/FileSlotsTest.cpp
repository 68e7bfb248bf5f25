// Saves while a blob file is being written: the blob file is made whole on disk first, and a save whose
// blob file cannot be made whole does not happen, so no saved document refers to payloads it cannot find.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "component/CPimXml.h"
#include "platform/WideFile.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TestText.h"

namespace {

namespace fs = std::filesystem;

TEST(FileSlotsInProcess, ASaveWhoseBlobFileCannotBeCompletedDoesNotHappen) {
    const fs::path folder = fs::temp_directory_path() / ("zebxml-save-blob-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path document = folder / "project.xml";
    zeb::test::WriteBytes(document, "<old/>");
    IZEBXml* xml = nullptr;
    ASSERT_EQ(CreateZEBXml(&xml), S_OK);
    ASSERT_TRUE(xml->SetXmlText(ZEB_T("<p/>")));
    ASSERT_TRUE(xml->OpenBlobFile(zeb::test::PathText(folder / "project.blob").c_str(), false));
    ASSERT_TRUE(xml->LocateFirst(ZEB_T("p")) && xml->StepInto());
    const uint8_t payload[] = {1, 2, 3};
    ASSERT_TRUE(xml->SetFirstDataEx(ZEB_T("thumb"), payload, 3));

    zeb::SetFileFaults({.failSync = 1});
    EXPECT_FALSE(xml->SaveToFile(zeb::test::PathText(document).c_str()));
    zeb::SetFileFaults({});
    const zeb::MarkupDocument& state = static_cast<zeb::CPimXml*>(xml)->Document();
    EXPECT_NE(zeb::test::Printable(state.resultLog).find("<file_error"), std::string::npos);
    EXPECT_EQ(zeb::test::ReadBytes(document), "<old/>");
    // Once the blob file can be made whole, the save goes through.
    EXPECT_TRUE(xml->SaveToFile(zeb::test::PathText(document).c_str()));
    xml->Release();
    fs::remove_all(folder);
}

}  // namespace
