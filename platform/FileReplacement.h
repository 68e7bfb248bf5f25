// Saves that never destroy the file they replace: the new content goes to a temporary file beside the
// target, which takes the target's place only once it is written, synced and closed.
//
// The temporary file is created under an unpredictable name with exclusive creation, never through a
// symbolic link, so a save into a folder that others can write cannot be turned into a write elsewhere.
// A path that is a symbolic link saves to the file it points to; a target that exists and is not a
// regular file (a device, a FIFO) is written in place, as a plain "wb" open would.
#pragma once

#include <cstdio>
#include <string>

#include "platform/ComTypes.h"

namespace zeb {

// A save in progress: the stream takes the new content; the target is replaced only by Commit.
struct FileReplacement {
    FILE* stream = nullptr;  // where the new content goes
    ZString target;          // the file being replaced, symbolic links resolved
    ZString temporary;       // the temporary file beside it; empty when the target is written in place
#ifndef _WIN32
    // The same two names as the system takes them: the bytes of a link's text are kept as they are,
    // while the UTF-16 names above may hold U+FFFD for bytes that are not UTF-8.
    std::string systemTarget;
    std::string systemTemporary;
#endif
};

// Opens the stream for a save to `path` (NUL-terminated UTF-16). Fails (false, LastErrorCode set,
// nothing created or changed) for a null path, a missing folder, a folder, a target the process may
// not write, or when the temporary file cannot be created (this also takes a pending failOpen fault).
// An existing target's permission bits, owner and group are given to the temporary file at once (the
// owner and group where the process may set them); a new file gets the mode a plain open gives
// (0666 & ~umask). A save still in progress in `replacement` is abandoned first.
bool BeginReplacement(const ZChar* path, FileReplacement& replacement);

// Flushes, syncs and closes the stream, then puts the temporary file in the target's place (permission
// bits and owner kept). In place: flush and close. False on any failure (last error set): the temporary
// file is then removed and the target is as it was. The stream is closed either way, and the stream and
// the temporary name are empty afterwards. Without a save in progress: false, kErrorInvalidArgument.
bool CommitReplacement(FileReplacement& replacement);

// Closes the stream and removes the temporary file; the target is untouched. Does nothing when no
// save is in progress. Keeps the last error code as it was (so a caller can report the first failure).
void AbandonReplacement(FileReplacement& replacement);

}  // namespace zeb
