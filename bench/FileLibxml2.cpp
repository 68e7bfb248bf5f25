// libxml2's file case: xmlReadFile into a tree (the encoding from the mark or the declaration), then
// xmlFreeDoc; no network access. A file it rejects is read in recovery mode instead, labelled
// "recover". No save case.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <map>

#include "FileCase.h"

namespace {

using zebbench::FileDoc;
using zebbench::LoadedFile;

constexpr int kOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

std::size_t CountElements(const xmlNode* node) {
    std::size_t n = 0;
    for (const xmlNode* child = node->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE) n += 1 + CountElements(child);
    return n;
}

class LibxmlFile : public LoadedFile {
  public:
    LibxmlFile(xmlDocPtr document, bool recovered) : document_(document), recovered_(recovered) {}
    ~LibxmlFile() override { xmlFreeDoc(document_); }

    std::size_t Elements() override {
        const xmlNode* root = xmlDocGetRootElement(document_);
        return root ? 1 + CountElements(root) : 0;
    }
    std::string Label() const override { return recovered_ ? "recover" : ""; }

  private:
    xmlDocPtr document_;
    bool recovered_;
};

std::unique_ptr<LoadedFile> Load(const FileDoc& doc, zebbench::LoadPurpose, std::string& error) {
    // Whether a file needs recovery is found on its first load and kept, so that timed loads read once.
    static std::map<std::string, int> options;
    xmlInitParser();
    const std::string& path = doc.Path();
    const auto [entry, first] = options.try_emplace(path, kOptions);
    xmlDocPtr document = xmlReadFile(path.c_str(), nullptr, entry->second);
    if (document == nullptr && first) {
        entry->second |= XML_PARSE_RECOVER;
        document = xmlReadFile(path.c_str(), nullptr, entry->second);
    }
    const int mode = entry->second;
    if (document == nullptr) {
        error = "xmlReadFile failed";
        return nullptr;
    }
    return std::make_unique<LibxmlFile>(document, (mode & XML_PARSE_RECOVER) != 0);
}

[[maybe_unused]] const bool kRegistered = zebbench::RegisterFileSide(
    {"libxml2", zebbench::FormUtf8 | zebbench::FormUtf16Le | zebbench::FormWindows1252, 0, Load});

}  // namespace
