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

#include "platform/ComTypes.h"

namespace zeb {

// Opens `path` (NUL-terminated) in `mode`: 'r', 'w' or 'a', then 'b' and an optional '+' in either
// order ("rb", "wb", "r+b", "rb+"); a stream is always binary. Returns null on failure. Elsewhere than
// Windows a path that is not well-formed UTF-16 (an unpaired surrogate) fails with
// kErrorInvalidArgument: no file is opened or created under a substitute name.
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

// For tests: each counter makes that many of the next calls fail, counting down. A failed open opens
// and creates nothing, with kErrorAccessDenied. A short read reads half the bytes asked for (rounded
// down), with kErrorReadFault. A failed write writes nothing, with kErrorWriteFault. A failed close
// closes the stream and returns false, with kErrorWriteFault. Counters are process-wide.
struct FileFaults {
    int failOpen = 0;
    int shortRead = 0;
    int failWrite = 0;
    int failClose = 0;
};
void SetFileFaults(const FileFaults& faults);
FileFaults PendingFileFaults();  // what is left of the counters

}  // namespace zeb
