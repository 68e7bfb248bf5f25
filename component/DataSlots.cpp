// Slots that store and read binary payloads, and the host's user value. A payload is kept inline as
// the Base64 text of its zlib stream (payload/InlinePayload.h), or, while a blob side file is open,
// appended to that file with only the blob's index in the element.
#include <memory>
#include <utility>

#include "component/CPimXml.h"
#include "markup/ContentReader.h"
#include "payload/BlobFile.h"
#include "payload/InlinePayload.h"
#include "platform/TZLog.h"
#include "platform/WideNumber.h"

namespace zeb {

namespace {

// A blob index is written with "%d": at most 10 characters. Inline text is never that short.
constexpr size_t kLongestBlobIndex = 10;

}  // namespace

bool ZEB_STDCALL CPimXml::GetFirstDataEx(const ZChar* name, uint8_t* buffer, uint32_t* size) {
    document_->cursor.ResetMain();
    return Self()->GetNextDataEx(name, buffer, size);
}

bool ZEB_STDCALL CPimXml::GetNextDataEx(const ZChar* name, uint8_t* buffer, uint32_t* size) {
    return Shielded(false, [&] {
        // The cursor moves on to the element even when the checks after the search fail.
        if (!Self()->LocateNext(name) || buffer == nullptr || size == nullptr) return false;
        const ZString text = GetElementText(*document_, document_->cursor.main);
        if (blobFile_ != nullptr && !text.empty() && text.size() <= kLongestBlobIndex) {
            // A blob index, read as the C runtime's _wtol reads it: a number out of range saturates.
            const int32_t index = WideToLong(text.c_str());
            const uint32_t capacity = *size;
            *size = blobFile_->ReadBlob(index, buffer, capacity);
            // A buffer smaller than the payload gets what fits, and the answer says it was not all.
            return blobFile_->BlobSize(index) <= capacity;
        }
        if (text.size() <= kLongestBlobIndex) {
            *size = 0;
            return true;
        }
        return DecodeInlinePayload(text.data(), text.size(), buffer, size);
    });
}

bool ZEB_STDCALL CPimXml::SetFirstDataEx(const ZChar* name, const uint8_t* bytes, uint32_t count) {
    if (name == nullptr || bytes == nullptr || count == 0) return false;
    return EditAtCursor([&] {
        document_->cursor.ResetMain();
        return Self()->SetNextDataEx(name, bytes, count);
    });
}

bool ZEB_STDCALL CPimXml::SetNextDataEx(const ZChar* name, const uint8_t* bytes, uint32_t count) {
    if (name == nullptr || bytes == nullptr || count == 0) return false;
    return EditAtCursor([&] {
        return Shielded(false, [&] {
            if (blobFile_ == nullptr) {
                const std::unique_ptr<ZChar[]> text = EncodeInlinePayload(bytes, count);
                return text != nullptr && Self()->SetNextValue(name, text.get());
            }
            const int32_t index = blobFile_->AppendBlob(bytes, count);
            if (index >= 0) return Self()->SetNextNumber(name, index);
            TZ_Log(ZEB_T("Failed to SetNextDataEx, key name:%s"), name);
            return false;
        });
    });
}

bool ZEB_STDCALL CPimXml::OpenBlobFile(const ZChar* path, bool forReading) {
    return Shielded(false, [&] {
        // The file in use is finished first (a file written gets its index), whatever follows.
        blobFile_.reset();
        if (path == nullptr) return false;
        // Opening for writing empties the file: never the document's own file, by any name.
        FileIdentity identity;
        if (!forReading && documentFile_ && IdentifyFile(path, identity) && identity == *documentFile_) {
            TZ_Log(ZEB_T("blob file not opened for writing: it is the document's own file: %s"), path);
            return false;
        }
        auto file = std::make_unique<BlobFile>();
        const bool opened = forReading ? file->OpenForRead(path) : file->OpenForWrite(path);
        // Without a file payloads go inline; the answer tells the host that its file is not in use.
        if (!opened) return false;
        blobFile_ = std::move(file);
        return true;
    });
}

void ZEB_STDCALL CPimXml::SetUserValue(uint64_t value) {
    userValue_ = value;
}
uint64_t ZEB_STDCALL CPimXml::GetUserValue() {
    return userValue_;
}

}  // namespace zeb
