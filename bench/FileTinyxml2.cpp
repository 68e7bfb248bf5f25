// tinyxml2's file cases: XMLDocument::LoadFile with the default settings (whitespace kept), and
// SaveFile in compact mode. It takes only UTF-8, so only the UTF-8 files.
#include <tinyxml2.h>

#include "FileCase.h"

namespace {

using zebbench::FileDoc;
using zebbench::LoadedFile;

std::size_t CountElements(const tinyxml2::XMLNode* node) {
    std::size_t n = 0;
    for (const tinyxml2::XMLElement* child = node->FirstChildElement(); child;
         child = child->NextSiblingElement())
        n += 1 + CountElements(child);
    return n;
}

class TinyFile : public LoadedFile {
  public:
    tinyxml2::XMLDocument document;

    std::size_t Elements() override { return CountElements(&document); }
    bool Save(const std::string& path) override {
        return document.SaveFile(path.c_str(), true) == tinyxml2::XML_SUCCESS;
    }
};

std::unique_ptr<LoadedFile> Load(const FileDoc& doc, zebbench::LoadPurpose, std::string& error) {
    auto file = std::make_unique<TinyFile>();
    if (file->document.LoadFile(doc.Path().c_str()) != tinyxml2::XML_SUCCESS) {
        error = file->document.ErrorStr();
        return nullptr;
    }
    return file;
}

[[maybe_unused]] const bool kRegistered =
    zebbench::RegisterFileSide({"tinyxml2", zebbench::FormUtf8, zebbench::FormUtf8, Load});

}  // namespace
