// Our side of the file cases, as a host sees it: an object from CreateZEBXml, slot 3 (LoadFromFile) to
// load, slot 6 (SaveToFile) to save, and the slots that walk the tree and read the text to check them.
#include <fstream>
#include <iterator>

#include "FileCase.h"
#include "component/IZEBXml.h"

namespace {

using zebbench::FileDoc;
using zebbench::LoadedFile;

ZString WidePath(const std::string& path) {
    return ZString(path.begin(), path.end());  // the bench's paths are ASCII
}

// Elements of the current level and below, through slots 8, 9, 11 and 12.
std::size_t CountLevel(IZEBXml* xml) {
    std::size_t n = 0;
    for (bool found = xml->LocateFirst(nullptr); found; found = xml->LocateNext(nullptr)) {
        ++n;
        if (xml->StepInto()) {
            n += CountLevel(xml);
            xml->StepOut();
        }
    }
    return n;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class OurFile : public LoadedFile {
  public:
    OurFile(IZEBXml* xml, bool wellFormed) : xml_(xml), wellFormed_(wellFormed) {}
    ~OurFile() override { xml_->Release(); }

    std::size_t Elements() override {
        xml_->RewindAll();
        return CountLevel(xml_);
    }

    std::string Verify(const FileDoc& doc) override {
        const ZString& text = xml_->GetXmlString();
        const std::u16string expected = doc.ExpectedText();
        if (text.size() == expected.size() && std::equal(text.begin(), text.end(), expected.begin()))
            return {};
        std::size_t at = 0;
        while (at < text.size() && at < expected.size() && text[at] == static_cast<ZChar>(expected[at]))
            ++at;
        return "the loaded text differs from the file's at unit " + std::to_string(at) + " (" +
               std::to_string(text.size()) + " units, " + std::to_string(expected.size()) + " expected)";
    }

    std::string Label() const override { return wellFormed_ ? "" : "not well formed"; }

    bool Save(const std::string& path) override { return xml_->SaveToFile(WidePath(path).c_str()); }

    std::string CompareSaved(const FileDoc& source, const std::string& path) override {
        const std::string a = ReadAll(source.Path()), b = ReadAll(path);
        if (a == b) return "same bytes";
        std::size_t at = 0;
        while (at < a.size() && at < b.size() && a[at] == b[at])
            ++at;
        return "differs at byte " + std::to_string(at);
    }

  private:
    IZEBXml* xml_;
    bool wellFormed_;
};

std::unique_ptr<LoadedFile> Load(const FileDoc& doc, zebbench::LoadPurpose, std::string& error) {
    IZEBXml* xml = nullptr;
    if (CreateZEBXml(&xml) != S_OK || xml == nullptr) {
        error = "CreateZEBXml failed";
        return nullptr;
    }
    const bool wellFormed = xml->LoadFromFile(WidePath(doc.Path()).c_str());
    // False is also the answer for a document that loaded but is not well formed; an empty text after
    // a non-empty file is a failed load.
    if (!wellFormed && xml->GetXmlString().empty()) {
        const ZChar* result = xml->GetResultText();
        error = "LoadFromFile failed";
        if (result != nullptr && *result != 0) {
            error += ": ";
            for (; *result != 0; ++result)
                error += *result < 0x80 ? static_cast<char>(*result) : '?';
        }
        xml->Release();
        return nullptr;
    }
    return std::make_unique<OurFile>(xml, wellFormed);
}

[[maybe_unused]] const bool kRegistered = zebbench::RegisterFileSide(
    {"zebxml", zebbench::FormUtf8 | zebbench::FormUtf16Le | zebbench::FormWindows1252,
     zebbench::FormUtf8 | zebbench::FormUtf16Le | zebbench::FormWindows1252, Load});

}  // namespace
