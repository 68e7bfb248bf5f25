// Slots that store and read binary payloads, and the host's user value. A payload is kept inline as
// the Base64 text of its zlib stream, or, while a blob side file is open, appended to that file with
// only the blob's index in the element.
#include <zlib.h>

#include <memory>

#include "component/CPimXml.h"
#include "markup/ContentReader.h"
#include "payload/Base64.h"
#include "payload/BlobFile.h"
#include "platform/TZLog.h"
#include "platform/WideNumber.h"

namespace zeb {

namespace {

// A blob index is written with "%d": at most 10 characters. Inline text is never that short.
constexpr size_t kLongestBlobIndex = 10;

// Stores `count` bytes as the Base64 text of their zlib stream; null when they cannot be stored (the
// text would reach 2^31 units, or the memory is not there).
std::unique_ptr<ZChar[]> InlineText(const uint8_t* data, uint32_t count) {
    // Room for any outcome: a payload that does not compress (a JPEG thumbnail, random bytes) grows by
    // a few bytes every 16 KB at level 9. The bound is taken in 64 bits, where zlib's own type is
    // 32-bit (Windows).
    const uint64_t bound = count + (uint64_t{count} >> 12) + (count >> 14) + (count >> 25) + 13;
    uLongf compressedSize = static_cast<uLongf>(std::min<uint64_t>(bound, static_cast<uLongf>(-1)));
    std::unique_ptr<Bytef[]> compressed(new Bytef[compressedSize]);
    if (compress2(compressed.get(), &compressedSize, data, count, 9) != Z_OK) return nullptr;
    const int64_t units = Base64EncodedSize(static_cast<int64_t>(compressedSize));
    if (units < 0 || units >= int64_t{1} << 31) return nullptr;
    std::unique_ptr<ZChar[]> text(new ZChar[static_cast<size_t>(units)]);
    Base64Encode(compressed.get(), static_cast<int32_t>(compressedSize), text.get());
    return text;
}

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
        const size_t length = text.size();
        std::unique_ptr<uint8_t[]> decoded(
            new uint8_t[static_cast<size_t>(Base64DecodedCapacity(static_cast<int64_t>(length)))]);
        const int32_t decodedCount = Base64Decode(text.data(), static_cast<int32_t>(length), decoded.get());
        if (*size == 0) {
            // zlib takes a capacity of 0 as a question and answers success for a payload of one byte;
            // here it is a buffer smaller than any payload but the empty one.
            uint8_t probe = 0;
            uLongf probeSize = 1;
            const int result =
                uncompress(&probe, &probeSize, decoded.get(), static_cast<uLong>(decodedCount));
            return result == Z_OK && probeSize == 0;
        }
        // uncompress takes and gives the size in zlib's own type, never through the host's pointer.
        uLongf unpacked = *size;
        const int result = uncompress(buffer, &unpacked, decoded.get(), static_cast<uLong>(decodedCount));
        *size = static_cast<uint32_t>(unpacked);
        return result == Z_OK;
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
                const std::unique_ptr<ZChar[]> text = InlineText(bytes, count);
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
        delete blobFile_;
        blobFile_ = nullptr;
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
        blobFile_ = file.release();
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
