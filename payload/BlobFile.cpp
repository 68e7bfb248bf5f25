// The blob side file: its little-endian header and index entries, and the open, append, read and close
// of one file through the platform's file seam.
#include "payload/BlobFile.h"

#include <algorithm>
#include <cstring>

#include "platform/TZLog.h"
#include "platform/WideFile.h"

namespace zeb {

namespace {

void StoreU32(uint8_t* bytes, uint32_t value) {
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
    bytes[2] = static_cast<uint8_t>(value >> 16);
    bytes[3] = static_cast<uint8_t>(value >> 24);
}

uint32_t LoadU32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Index entries move through a fixed buffer, so that neither loading nor closing allocates for them.
constexpr size_t kEntriesPerChunk = 204;

// An entry names readable bytes when its size is positive, its offset is below 2 GiB and the bytes lie
// within the file.
bool EntryIsReadable(const BlobEntry& entry, int64_t fileLength) {
    return entry.size > 0 && static_cast<int32_t>(entry.offset) >= 0 &&
           static_cast<int64_t>(entry.offset) + entry.size <= fileLength;
}

// Closes a stream that an open gives up on.
class StreamGuard {
  public:
    explicit StreamGuard(FILE* file) : file_(file) {}
    StreamGuard(const StreamGuard&) = delete;
    StreamGuard& operator=(const StreamGuard&) = delete;
    ~StreamGuard() {
        if (file_ != nullptr) CloseFile(file_);
    }
    FILE* Release() {
        FILE* file = file_;
        file_ = nullptr;
        return file;
    }

  private:
    FILE* file_;
};

}  // namespace

void BlobFileHeader::Store(uint8_t* bytes) const {
    for (size_t i = 0; i < 12; ++i) {
        bytes[2 * i] = static_cast<uint8_t>(signature[i]);
        bytes[2 * i + 1] = static_cast<uint8_t>(signature[i] >> 8);
    }
    StoreU32(bytes + 24, static_cast<uint32_t>(version));
    StoreU32(bytes + 28, static_cast<uint32_t>(entryCount));
    StoreU32(bytes + 32, indexOffset);
}

BlobFileHeader BlobFileHeader::Load(const uint8_t* bytes) {
    BlobFileHeader header;
    for (size_t i = 0; i < 12; ++i)
        header.signature[i] = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    header.version = static_cast<int32_t>(LoadU32(bytes + 24));
    header.entryCount = static_cast<int32_t>(LoadU32(bytes + 28));
    header.indexOffset = LoadU32(bytes + 32);
    return header;
}

bool BlobFileHeader::HasSignature() const {
    return std::equal(std::begin(signature), std::end(signature), std::begin(kBlobSignature));
}

void BlobEntry::Store(uint8_t* bytes) const {
    StoreU32(bytes, offset);
    StoreU32(bytes + 4, static_cast<uint32_t>(size));
    for (size_t i = 0; i < 3; ++i)
        StoreU32(bytes + 8 + 4 * i, reserved[i]);
}

BlobEntry BlobEntry::Load(const uint8_t* bytes) {
    BlobEntry entry;
    entry.offset = LoadU32(bytes);
    entry.size = static_cast<int32_t>(LoadU32(bytes + 4));
    for (size_t i = 0; i < 3; ++i)
        entry.reserved[i] = LoadU32(bytes + 8 + 4 * i);
    return entry;
}

BlobFile::~BlobFile() {
    CloseBlobFile();
}

bool BlobFile::OpenForRead(const ZChar* path) {
    CloseBlobFile();
    if (path == nullptr) return false;
    FILE* file = OpenWideFile(path, ZEB_T("rb"));
    if (file == nullptr) return false;
    StreamGuard closer(file);

    uint8_t headerBytes[kBlobHeaderSize];
    if (ReadBytes(file, headerBytes, sizeof headerBytes) != sizeof headerBytes) return false;
    const BlobFileHeader header = BlobFileHeader::Load(headerBytes);
    if (!header.HasSignature()) return false;
    if (!SeekToEnd(file)) return false;
    const int64_t length = TellPosition(file);
    if (length < 0) return false;

    // The placeholder that OpenForWrite writes, with blobs behind it: the index was never written.
    if (header.entryCount == 0 && header.indexOffset == 0 && length > kBlobHeaderSize) {
        TZ_Log(ZEB_T("blob file was never closed, no index: %s"), path);
        return false;
    }
    // The index must fit in the file before its count sizes anything.
    if (header.indexOffset > length) return false;
    const int64_t count = std::max<int32_t>(header.entryCount, 0);
    if (count > (length - header.indexOffset) / kBlobEntrySize) return false;
    if (!SeekTo(file, header.indexOffset)) return false;

    std::vector<BlobEntry> entries;
    entries.reserve(static_cast<size_t>(count));
    uint8_t chunk[kEntriesPerChunk * kBlobEntrySize];
    for (int64_t done = 0; done < count;) {
        const size_t batch = static_cast<size_t>(std::min<int64_t>(count - done, kEntriesPerChunk));
        if (ReadBytes(file, chunk, batch * kBlobEntrySize) != batch * kBlobEntrySize) return false;
        for (size_t i = 0; i < batch; ++i) {
            const BlobEntry entry = BlobEntry::Load(chunk + i * kBlobEntrySize);
            // An invalid entry keeps its place, so that every later blob keeps its own index.
            if (!EntryIsReadable(entry, length)) {
                TZ_Log(ZEB_T("Invalid blob size:%d or invalid offset: %d"), entry.size,
                       static_cast<int32_t>(entry.offset));
            }
            entries.push_back(entry);
        }
        done += static_cast<int64_t>(batch);
    }

    stream_ = closer.Release();
    entries_.swap(entries);
    writeMode_ = 0;
    fileLength_ = length;
    return true;
}

bool BlobFile::OpenForWrite(const ZChar* path) {
    CloseBlobFile();
    if (path == nullptr) return false;
    // Open for reading as well: the blobs already appended read back while the file is written.
    FILE* file = OpenWideFile(path, ZEB_T("w+b"));
    if (file == nullptr) return false;

    // Count 0 and index offset 0 until the close writes the real ones: a reader tells a file whose
    // writer never closed it by this.
    BlobFileHeader header;
    std::copy(std::begin(kBlobSignature), std::end(kBlobSignature), header.signature);
    header.version = kBlobVersion;
    uint8_t headerBytes[kBlobHeaderSize];
    header.Store(headerBytes);
    // Without the header in place the first blob would land where the final header goes.
    if (WriteBytes(file, headerBytes, sizeof headerBytes) != sizeof headerBytes) {
        CloseFile(file);
        return false;
    }
    stream_ = file;
    writeMode_ = 1;
    fileLength_ = kBlobHeaderSize;
    return true;
}

int32_t BlobFile::AppendBlob(const uint8_t* bytes, uint32_t size) {
    // A blob of 0 bytes would give an entry that no reader accepts.
    if (stream_ == nullptr || bytes == nullptr || size == 0) return -1;
    if (!SeekToEnd(stream_)) return -1;
    const int64_t end = TellPosition(stream_);
    if (end < 0) return -1;
    if (end + static_cast<int64_t>(size) >= static_cast<int64_t>(kBlobOffsetLimit)) {
        TZ_Log(ZEB_T("blob file overflow, current offset : %lld "), static_cast<long long>(end));
        return -1;
    }
    if (writeMode_ == 0) return -1;
    // Room for the entry first: an allocation failure then leaves neither bytes nor entry behind.
    if (entries_.size() == entries_.capacity()) entries_.reserve(std::max<size_t>(16, 2 * entries_.size()));

    BlobEntry entry;
    entry.offset = static_cast<uint32_t>(end);
    entry.size = static_cast<int32_t>(size);
    if (WriteBytes(stream_, bytes, size) != size) return -1;
    entries_.push_back(entry);
    fileLength_ = end + static_cast<int64_t>(size);
    indexCurrent_ = false;
    return EntryCount() - 1;
}

uint32_t BlobFile::BlobSize(int32_t index) const {
    if (stream_ == nullptr || index < 0 || index >= EntryCount()) return 0;
    const BlobEntry& entry = entries_[static_cast<size_t>(index)];
    return IsReadable(entry) ? static_cast<uint32_t>(entry.size) : 0;
}

uint32_t BlobFile::ReadBlob(int32_t index, uint8_t* buffer, uint32_t capacity) {
    const uint32_t count = std::min(BlobSize(index), capacity);
    if (count == 0 || buffer == nullptr) return 0;
    // Always positioned, whatever the stream did last; the seek also ends a run of writes, whose bytes
    // it flushes, and the next append seeks to the end before it writes.
    if (!SeekTo(stream_, entries_[static_cast<size_t>(index)].offset)) return 0;
    return static_cast<uint32_t>(ReadBytes(stream_, buffer, count));
}

bool BlobFile::MakeComplete() {
    if (stream_ == nullptr || writeMode_ == 0) return true;
    if (!indexCurrent_ && !WriteIndexAndHeader()) return false;
    return SyncFile(stream_);
}

void BlobFile::CloseBlobFile() {
    if (stream_ != nullptr) {
        bool finished = writeMode_ == 0 || indexCurrent_ || WriteIndexAndHeader();
        if (!CloseFile(stream_)) finished = false;
        stream_ = nullptr;
        if (!finished) {
            // Runs from the destructor: a message that cannot be formatted is dropped.
            try {
                TZ_Log(ZEB_T("blob file index not written at close, entry count : %d"), EntryCount());
            } catch (...) {
            }
        }
    }
    std::vector<BlobEntry>().swap(entries_);
    writeMode_ = 0;
    fileLength_ = 0;
    indexCurrent_ = false;
}

bool BlobFile::IsReadable(const BlobEntry& entry) const {
    return EntryIsReadable(entry, fileLength_);
}

// The index goes behind the last byte written, then the header that points at it: a file cut short
// before the header is written keeps the header it had (the placeholder, refused by readers, or the one
// of an earlier index, whose entries are all still there). Blobs appended later go behind this index.
bool BlobFile::WriteIndexAndHeader() {
    if (!SeekToEnd(stream_)) return false;
    const int64_t end = TellPosition(stream_);
    if (end < 0) return false;
    uint8_t chunk[kEntriesPerChunk * kBlobEntrySize];
    for (size_t done = 0; done < entries_.size();) {
        const size_t batch = std::min(entries_.size() - done, kEntriesPerChunk);
        for (size_t i = 0; i < batch; ++i)
            entries_[done + i].Store(chunk + i * kBlobEntrySize);
        if (WriteBytes(stream_, chunk, batch * kBlobEntrySize) != batch * kBlobEntrySize) return false;
        done += batch;
    }

    BlobFileHeader header;
    std::copy(std::begin(kBlobSignature), std::end(kBlobSignature), header.signature);
    header.version = kBlobVersion;
    header.entryCount = EntryCount();
    header.indexOffset = static_cast<uint32_t>(end);
    uint8_t headerBytes[kBlobHeaderSize];
    header.Store(headerBytes);
    // The index reaches the file before the header that points at it.
    if (!FlushFile(stream_) || !SeekTo(stream_, 0)) return false;
    if (WriteBytes(stream_, headerBytes, sizeof headerBytes) != sizeof headerBytes) return false;
    if (!FlushFile(stream_)) return false;
    fileLength_ = end + static_cast<int64_t>(entries_.size()) * kBlobEntrySize;
    indexCurrent_ = true;
    return true;
}

}  // namespace zeb
