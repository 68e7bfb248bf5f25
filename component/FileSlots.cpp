// Slots that load and save document files.
#include "component/CPimXml.h"
#include "encoding/TextFile.h"
#include "markup/Parser.h"

namespace zeb {

bool ZEB_STDCALL CPimXml::LoadFromFile(const ZChar* path) {
    MarkupDocument& document = *document_;
    try {
        if (LoadDocumentFile(path, document.text, &document.resultLog, &document.docFlags)) {
            return ParseDocument(document);
        }
    } catch (...) {
    }
    // A failed load leaves the empty document, so no record points past the text; the load's records
    // stay in the log.
    try {
        ZString().swap(document.text);
        ParseDocument(document);
    } catch (...) {
    }
    return false;
}

bool ZEB_STDCALL CPimXml::SaveToFile(const ZChar* path) {
    return Shielded(false, [&] {
        MarkupDocument& document = *document_;
        return SaveDocumentFile(path, document.text, &document.resultLog, &document.docFlags);
    });
}

}  // namespace zeb
