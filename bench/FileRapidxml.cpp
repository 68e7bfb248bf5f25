// rapidxml's file case: its own file reader (rapidxml::file, the whole file into a zero-terminated
// buffer) and parse<0> over it. It reads bytes as they are, so only the UTF-8 files; it has no save.
#include <rapidxml/rapidxml.hpp>
#include <rapidxml/rapidxml_utils.hpp>

#include <stdexcept>

#include "FileCase.h"

namespace {

using zebbench::FileDoc;
using zebbench::LoadedFile;

std::size_t CountElements(const rapidxml::xml_node<>* node) {
    std::size_t n = 0;
    for (const rapidxml::xml_node<>* child = node->first_node(); child; child = child->next_sibling())
        if (child->type() == rapidxml::node_element) n += 1 + CountElements(child);
    return n;
}

class RapidFile : public LoadedFile {
  public:
    explicit RapidFile(const char* path) : file(path) {}
    rapidxml::file<> file;
    rapidxml::xml_document<> document;

    std::size_t Elements() override { return CountElements(&document); }
};

std::unique_ptr<LoadedFile> Load(const FileDoc& doc, zebbench::LoadPurpose, std::string& error) {
    try {
        auto file = std::make_unique<RapidFile>(doc.Path().c_str());
        file->document.parse<0>(file->file.data());
        return file;
    } catch (const rapidxml::parse_error& e) {
        error = e.what();
    } catch (const std::exception& e) {
        error = e.what();
    }
    return nullptr;
}

[[maybe_unused]] const bool kRegistered =
    zebbench::RegisterFileSide({"rapidxml", zebbench::FormUtf8, 0, Load});

}  // namespace
