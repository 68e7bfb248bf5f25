// pugixml's file cases, the baseline: load_file with parse_default, the encoding found from the
// byte-order mark (encoding_auto), or encoding_latin1 for the windows-1252 copy, which pugixml does not
// know by name (0x80-0x9F then read as C1 controls: the same markup, other characters). A document loaded
// for saving also keeps comments, the declaration, processing instructions and whitespace-only text,
// so that save_file (format_raw, in the encoding loaded) writes the whole document as ours does.
#include <pugixml.hpp>

#include "FileCase.h"

namespace {

using zebbench::FileDoc;
using zebbench::LoadedFile;

std::size_t CountElements(const pugi::xml_node& node) {
    std::size_t n = 0;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element) n += 1 + CountElements(child);
    return n;
}

pugi::xml_encoding Encoding(zebbench::FileForm form) {
    switch (form) {
        case zebbench::FormUtf16Le:
            return pugi::encoding_utf16_le;
        case zebbench::FormWindows1252:
            return pugi::encoding_latin1;
        default:
            return pugi::encoding_utf8;
    }
}

class PugiFile : public LoadedFile {
  public:
    explicit PugiFile(zebbench::FileForm form) : form_(form) {}
    pugi::xml_document document;

    std::size_t Elements() override { return CountElements(document); }
    std::string Label() const override { return form_ == zebbench::FormWindows1252 ? "latin1" : ""; }
    bool Save(const std::string& path) override {
        const unsigned flags =
            pugi::format_raw | (form_ == zebbench::FormUtf16Le ? pugi::format_write_bom : 0u);
        return document.save_file(path.c_str(), PUGIXML_TEXT(""), flags, Encoding(form_));
    }

  private:
    zebbench::FileForm form_;
};

std::unique_ptr<LoadedFile> Load(const FileDoc& doc, zebbench::LoadPurpose purpose, std::string& error) {
    auto file = std::make_unique<PugiFile>(doc.Form());
    const unsigned options = purpose == zebbench::LoadPurpose::Save ? pugi::parse_full | pugi::parse_ws_pcdata
                                                                    : pugi::parse_default;
    const pugi::xml_encoding encoding =
        doc.Form() == zebbench::FormWindows1252 ? pugi::encoding_latin1 : pugi::encoding_auto;
    const pugi::xml_parse_result result = file->document.load_file(doc.Path().c_str(), options, encoding);
    if (!result) {
        error = std::string(result.description()) + " at offset " + std::to_string(result.offset);
        return nullptr;
    }
    return file;
}

[[maybe_unused]] const bool kRegistered = zebbench::RegisterFileSide(
    {"pugixml", zebbench::FormUtf8 | zebbench::FormUtf16Le | zebbench::FormWindows1252,
     zebbench::FormUtf8 | zebbench::FormUtf16Le | zebbench::FormWindows1252, Load});

}  // namespace
