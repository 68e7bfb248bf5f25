// Slots that load and save document files.
#include "component/CPimXml.h"
#include "encoding/TextFile.h"
#include "markup/DocumentChange.h"
#include "markup/Parser.h"

namespace zeb {

bool ZEB_STDCALL CPimXml::LoadFromFile(const ZChar* path) {
    MarkupDocument& document = *document_;
    // A load replaces the text whole: a failed one, or one that runs out of memory, leaves the empty
    // document, so no record points past the text; the load's records stay in the log.
    return Shielded(false, [&] {
        DocumentChange change(document, DocumentChange::Replacement);
        if (!LoadDocumentFile(path, change.WholeText(), &document.resultLog, &document.docFlags))
            return false;
        const bool wellFormed = ParseDocument(change);
        change.Commit();
        return wellFormed;
    });
}

bool ZEB_STDCALL CPimXml::SaveToFile(const ZChar* path) {
    return Shielded(false, [&] {
        MarkupDocument& document = *document_;
        return SaveDocumentFile(path, document.Text(), &document.resultLog, &document.docFlags);
    });
}

}  // namespace zeb
