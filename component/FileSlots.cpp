// Slots that load and save document files.
#include "component/CPimXml.h"
#include "encoding/TextFile.h"
#include "markup/DocumentChange.h"
#include "markup/Parser.h"
#include "payload/BlobFile.h"
#include "platform/TZLog.h"

namespace zeb {

bool ZEB_STDCALL CPimXml::LoadFromFile(const ZChar* path) {
    MarkupDocument& document = *document_;
    // A load replaces the text whole: a failed one, or one that runs out of memory, leaves the empty
    // document, so no record points past the text; the load's records stay in the log.
    return Shielded(false, [&] {
        DocumentChange change(document, DocumentChange::Replacement);
        if (!LoadDocumentFile(path, change.WholeText(), &document.resultLog, &document.docFlags))
            return false;
        NoteDocumentFile(path);
        const bool wellFormed = ParseDocument(change);
        change.Commit();
        return wellFormed;
    });
}

bool ZEB_STDCALL CPimXml::SaveToFile(const ZChar* path) {
    return Shielded(false, [&] {
        MarkupDocument& document = *document_;
        // The payloads the document refers to are on disk, with an index that finds them, before the
        // document that refers to them is: a session that ends without closing the blob file keeps them.
        if (blobFile_ != nullptr && !blobFile_->MakeComplete()) {
            document.resultLog.clear();
            AppendFileError(document.resultLog);
            TZ_Log(ZEB_T("blob file could not be completed before the save, entry count : %d"),
                   blobFile_->EntryCount());
            return false;
        }
        if (!SaveDocumentFile(path, document.Text(), &document.resultLog, &document.docFlags)) return false;
        NoteDocumentFile(path);
        return true;
    });
}

void CPimXml::NoteDocumentFile(const ZChar* path) {
    FileIdentity identity;
    if (IdentifyFile(path, identity)) documentFile_ = identity;
}

}  // namespace zeb
