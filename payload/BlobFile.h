// The blob side file: binary payloads appended back to back behind a 36-byte header, with an index of
// 20-byte (offset, size) entries behind the last payload; a payload is read back by its index.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/ComTypes.h"

namespace zeb {

inline constexpr uint32_t kBlobHeaderSize = 36;
inline constexpr uint32_t kBlobEntrySize = 20;
inline constexpr int32_t kBlobVersion = 1;
// No blob may reach this offset, so that every offset fits the signed 32-bit fields.
inline constexpr uint32_t kBlobOffsetLimit = 0x7FFFFFFE;
// "Brindlefast" and its terminating 0 unit, stored as UTF-16LE.
inline constexpr uint16_t kBlobSignature[12] = {'B', 'r', 'i', 'n', 'd', 'l', 'e', 'f', 'a', 's', 't', 0};

// The header at offset 0. Stored little-endian field by field, so the format is the same on any host.
struct BlobFileHeader {
    uint16_t signature[12] = {};
    int32_t version = 0;
    int32_t entryCount = 0;
    uint32_t indexOffset = 0;  // where the index begins; 0 while the writer has not closed the file

    void Store(uint8_t* bytes) const;  // writes kBlobHeaderSize bytes
    static BlobFileHeader Load(const uint8_t* bytes);
    bool HasSignature() const;  // all 12 units, the 0 unit included
};

// One index entry. The reserved words are written as 0, kept as read and never interpreted.
struct BlobEntry {
    uint32_t offset = 0;  // of the blob's first byte; read as signed for the validity test
    int32_t size = 0;
    uint32_t reserved[3] = {};

    void Store(uint8_t* bytes) const;  // writes kBlobEntrySize bytes
    static BlobEntry Load(const uint8_t* bytes);
};

// One blob file, open for writing (created, blobs appended, index written at close) or for reading.
// A file is never extended once closed. All sizes and offsets are computed in 64 bits.
class BlobFile {
  public:
    BlobFile() = default;
    BlobFile(const BlobFile&) = delete;
    BlobFile& operator=(const BlobFile&) = delete;
    ~BlobFile();  // runs CloseBlobFile

    // Opens an existing file and loads its index. False, with nothing open, for a null path, a file that
    // cannot be opened, a short header, a different signature (the version is not examined), an index
    // that does not fit in the file (so a damaged count never sizes an allocation), a failed seek to the
    // index, a short index read, and a file whose writer never closed it (logged). An entry with a size
    // of 0 or less, an offset of 2 GiB or more, or bytes past the end of the file is logged and keeps its
    // place: reading its index gives 0. A count below 1 opens an empty file. An open file is closed first.
    bool OpenForRead(const ZChar* path);
    // Creates or truncates the file and writes the placeholder header (count 0, index offset 0). False,
    // with nothing open, for a null path, a file that cannot be created or a header that cannot be
    // written. An open file is closed first. The blobs appended read back while the file is written.
    bool OpenForWrite(const ZChar* path);
    // Appends `size` bytes at the end of a file open for writing; returns the new blob's index, or -1
    // with no entry added: nothing open, opened for reading, a null source, a size of 0, a short write,
    // or a blob that would reach kBlobOffsetLimit (logged, nothing written).
    int32_t AppendBlob(const uint8_t* bytes, uint32_t size);
    // Reads the first min(blob size, capacity) bytes of blob `index` into `buffer`, from a file open for
    // reading or for writing; returns the number read. 0 for an index out of range, an invalid entry,
    // nothing open, a capacity of 0 or a failed seek or read.
    uint32_t ReadBlob(int32_t index, uint8_t* buffer, uint32_t capacity);
    // What ReadBlob gives for `index` with an unlimited capacity: the blob's size, or 0 wherever ReadBlob
    // reads nothing (index out of range, invalid entry, nothing open).
    uint32_t BlobSize(int32_t index) const;
    // For a file open for writing: makes it a complete file on disk as it stands, so that a reader
    // finds every blob appended so far even if the writer never closes it. Writes the index of all the
    // entries behind the last blob and then the header that points at it (unless nothing was appended
    // since the last index), and syncs the file. Blobs appended later go behind that index, and the
    // close writes a new one behind them. False when a write or the sync failed: the header then still
    // points at the last complete index, or is the placeholder. True when nothing is open for writing.
    bool MakeComplete();
    // For a file open for writing: writes the index behind the last blob, then the final header (unless
    // the file is complete as it stands); a failure there or at the close is logged, and the header is
    // then as it was (the placeholder, or that of the last complete index). Then closes the stream and
    // releases the entries. Does nothing when closed.
    void CloseBlobFile();

    bool IsOpen() const { return stream_ != nullptr; }
    bool ForWriting() const { return writeMode_ != 0; }
    int32_t EntryCount() const { return static_cast<int32_t>(entries_.size()); }

  private:
    bool IsReadable(const BlobEntry& entry) const;
    bool WriteIndexAndHeader();

    int32_t writeMode_ = 0;
    FILE* stream_ = nullptr;
    std::vector<BlobEntry> entries_;
    int64_t fileLength_ = 0;     // the length of the file, which its entries must lie within
    bool indexCurrent_ = false;  // written: the header points at an index of every entry
};

}  // namespace zeb
