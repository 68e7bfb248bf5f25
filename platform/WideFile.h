// Binary file streams opened by UTF-16 name, with 64-bit positions. On Windows the C runtime's wide
// open (_wfopen) and 64-bit seeks; elsewhere the name is converted to UTF-8 for fopen, with fseeko and
// ftello.
//
// Last error (LastErrorCode): after a call that fails it holds the cause, never 0; a read that stops at
// the end of the file is no failure and leaves it 0. After a call that succeeds it is unspecified. On
// Windows the code is the system's one where the runtime made a system call (so a failed open gives the
// CreateFile code, e.g. ERROR_FILE_NOT_FOUND); a failure the runtime found by itself is given the
// nearest system code for its errno. A null path, mode or stream fails with kErrorInvalidArgument.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/ComTypes.h"

namespace zeb {

// Opens `path` (NUL-terminated) in `mode`: 'r', 'w' or 'a', then 'b' and an optional '+' in either
// order ("rb", "wb", "r+b", "rb+"); a stream is always binary. Returns null on failure. Elsewhere than
// Windows a path that is not well-formed UTF-16 (an unpaired surrogate) fails with
// kErrorInvalidArgument: no file is opened or created under a substitute name.
// A folder is no file: opening one fails on both systems (EISDIR here, access denied on Windows).
FILE* OpenWideFile(const ZChar* path, const ZChar* mode);

// Reads up to `size` bytes into `buffer`; returns the number read, short at the end of the file or on an
// error.
size_t ReadBytes(FILE* file, void* buffer, size_t size);

// Writes `size` bytes; returns the number written, short on an error.
size_t WriteBytes(FILE* file, const void* bytes, size_t size);

// Moves to the absolute `offset` (0 or more; beyond the end is allowed), or to the end of the file.
bool SeekTo(FILE* file, int64_t offset);
bool SeekToEnd(FILE* file);

// The current position, or -1 on failure.
int64_t TellPosition(FILE* file);

bool FlushFile(FILE* file);

// Closes the stream, also when closing reports a failure (its buffered bytes could not be written).
bool CloseFile(FILE* file);

// Flushes the stream and has the system put the file's bytes on its disk (fsync; FlushFileBuffers on
// Windows). A pending failSync fault fails it with kErrorWriteFault and syncs nothing.
bool SyncFile(FILE* file);

// Which file a path names, symbolic links followed: its device (volume) and its number there. Two
// names of one file, hard links included, give the same identity.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t file = 0;
    bool operator==(const FileIdentity&) const = default;
};
// False (last error set) when the path names nothing that can be examined.
bool IdentifyFile(const ZChar* path, FileIdentity& identity);

// For tests: each counter makes that many of the next calls fail, counting down. A failed open opens
// and creates nothing, with kErrorAccessDenied. A short read reads half the bytes asked for (rounded
// down), with kErrorReadFault. A failed write writes nothing, with kErrorWriteFault. A failed close
// closes the stream and returns false, with kErrorWriteFault. SyncFile, and the rename of a save's
// temporary file (FileReplacement.h), take failSync and failRename: a failed sync syncs nothing, with
// kErrorWriteFault; a failed rename renames nothing, with kErrorAccessDenied. passReads lets that many
// reads through untouched before shortRead applies (a file that shrinks after its first read).
// Counters are process-wide.
struct FileFaults {
    int failOpen = 0;
    int shortRead = 0;
    int failWrite = 0;
    int failClose = 0;
    int failRename = 0;
    int failSync = 0;
    int passReads = 0;
};
void SetFileFaults(const FileFaults& faults);
FileFaults PendingFileFaults();  // what is left of the counters

// For the seams built on this one: counts down one pending fault of `counter`, e.g.
// &FileFaults::failSync; true if there was one.
bool TakeFileFault(int FileFaults::*counter);

#ifndef _WIN32
// `path` as the system takes it here: UTF-8. False, with kErrorInvalidArgument, for a name that is not
// well-formed UTF-16 (an unpaired surrogate).
bool SystemFileName(const ZChar* path, std::string& name);
#endif

}  // namespace zeb
