// Whole document files: a TextFile opens one file, settles its encoding, reads or writes the content in
// one block with its conversion, and notes each step as a result record. LoadDocumentFile and
// SaveDocumentFile move a document's UTF-16 text through it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>

#include "encoding/TextFileMode.h"
#include "markup/ResultLog.h"
#include "platform/ComTypes.h"
#include "platform/FileReplacement.h"

namespace zeb {

// One load or one save, on the stack of the call that makes it. Sizes are 64-bit; files of 2 GiB or
// more are refused, as are outputs that would reach that size.
class TextFile {
  public:
    TextFile() = default;
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    ~TextFile();

    // Opens for reading (ModeRead: the mark or declared encoding is settled from the first 1024 bytes)
    // or for writing (ModeWrite: a temporary file beside the target, or the target itself where a new
    // file could not be all the old one was, with the mark of the mode's first mark bit). False after a
    // "file_error" record.
    bool OpenTextFile(const ZChar* path);
    // Replaces `text` with the request-size bytes from the position on, converted to UTF-16.
    bool ReadText(ZString& text);
    // Writes all of `text` in the file's encoding.
    bool WriteText(const ZString& text);
    // Chooses the encoding of a save whose mode has no mark bit: the one the text declares, else UTF-8.
    // A declared UTF-16 encoding is written as marked raw UTF-16, so that it loads back as it was.
    bool SettleWriteEncoding(const ZString& text);
    // Closes the stream. After a write, `keep` commits the new content in place of the target; else the
    // target is left as it was. False when the close (or the commit) failed.
    bool Close(bool keep);

    uint32_t mode = 0;
    size_t requestSize = 0;  // bytes the next block moves
    int64_t fileSize = 0;
    int64_t position = 0;   // bytes consumed or produced, mark included
    int32_t unitWidth = 1;  // 1 byte content, 2 raw UTF-16, 4 UTF-32
    size_t unitCount = 0;
    ZString resultLog;
    ZString encodingName;  // empty: the ANSI code page

  private:
    class BlockSink;

    // Reads requestSize bytes into `buffer`, then settles them: the read's record, the zero units
    // removed, the byte order swapped. ReadRaw only reads (noting where the first zero unit is), and
    // never throws, so that it may fill storage that is being handed out; SettleBlock does the rest, or
    // reports the failed read.
    bool ReadBlock(void* buffer);
    bool ReadRaw(void* buffer) noexcept;
    bool SettleBlock(void* buffer, bool read);
    // Notes the read of requestSize bytes, `kept` units of which are left once the zero units are gone:
    // the read's record, and the record of the zeros removed when there were any.
    void NoteRead(size_t kept);
    // The UTF-8 test on content read with no encoding named; true when the content is UTF-8.
    bool SettleUtf8(const uint8_t* bytes);
    bool ConvertUtf8InPlace(const uint8_t* bytes, ZString& text);
    // Reads UTF-8 named before the read a piece at a time, each converted into the text while it is in
    // the cache.
    bool ReadUtf8(ZString& text);
    // Gives the text the `produced` units a conversion wrote, fits its storage to them and records the
    // conversion.
    bool FitConverted(ZString& text, size_t produced);
    // Writes `count` bytes at the position; a write of nothing fails like a failed one.
    bool WriteBlock(const void* bytes, size_t count);
    bool WriteMark(const uint8_t* bytes, int32_t length);
    // Reserves the room of the whole file, `length` bytes with the mark, before its content is
    // written: a save that writes in place fails on a full disk before the old content changes.
    bool Reserve(int64_t length);
    // Appends "file_error" with the platform's last error, or `fallback` when the platform gave none
    // (a read that met the end of a file that shrank); returns false.
    bool ReportFileError(uint32_t fallback = 0);
    // Appends the record; the number, when given, is stored as 32 bits.
    void Append(ResultRecord record, const ZChar* value = nullptr, std::optional<int64_t> number = {});

    FILE* stream_ = nullptr;       // the file being read
    size_t firstZero_ = 0;         // the last read's first zero unit; its unit count when none
    FileReplacement replacement_;  // the save in progress
};

// Appends "file_error" to `log` with the platform's last error, its message cut at the first line
// break, or with `fallback` when the platform gave none.
void AppendFileError(ZString& log, uint32_t fallback = 0);

// Loads the file at `path` into `text`. `log` (may be null) receives the load's records; `flags` (may
// be null) holds the mode in and receives the file's mark bits. True when the whole file was read; on
// failure the text is empty.
bool LoadDocumentFile(const ZChar* path, ZString& text, ZString* log, uint32_t* flags);

// Saves `text` to `path` in the form of the mark bits at `flags`, or the declared encoding, or UTF-8.
// The old file is replaced only when everything was written; on failure it stays as it was.
bool SaveDocumentFile(const ZChar* path, const ZString& text, ZString* log, uint32_t* flags);

}  // namespace zeb
