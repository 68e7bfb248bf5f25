// Saves that never destroy the file they replace. Where a new file can be everything the old one was,
// the content goes to a temporary file beside the target, which takes the target's place by a rename
// only once it is written, synced and closed. Elsewhere the target is written in place, with its room
// reserved before its first byte changes.
//
// A rename gives the name a new file: it would lose the target's second hard links, an owner or group
// the process may not give, and extended attributes or ACLs that cannot be copied; and it needs a
// folder the process may write. Such a target is written in place, as a plain open for writing would,
// but without emptying it first. A target that exists and is not a regular file (a device, a FIFO) is
// written in place too.
//
// The temporary file is created unnamed where the file system allows it, and gets its name only once
// it is complete, so a save that is killed leaves nothing behind; elsewhere it is created under an
// unpredictable name with exclusive creation. Either way never through a symbolic link, so a save into a
// folder that others can write cannot be turned into a write elsewhere. A path that is a symbolic link
// saves to the file it points to, but a link in a sticky folder that anyone may write is followed only
// when it belongs to the process's user or to the folder's owner, as the kernel follows one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/ComTypes.h"

namespace zeb {

// A save in progress: the stream takes the new content from the file's first byte; the target is
// replaced, or given its new length, only by Commit.
struct FileReplacement {
    FILE* stream = nullptr;  // where the new content goes
    ZString target;          // the file being replaced, symbolic links resolved
    ZString temporary;       // the temporary file beside it; empty when the target is written in place
#ifndef _WIN32
    // The same two names as the system takes them: the bytes of a link's text are kept as they are,
    // while the UTF-16 names above may hold U+FFFD for bytes that are not UTF-8.
    std::string systemTarget;
    std::string systemTemporary;
    bool unnamed = false;    // the temporary file gets the name `systemTemporary` only at the commit
    int64_t oldLength = -1;  // a regular file written in place: its length before the save; else -1
    bool grown = false;      // a reservation made that file longer than `oldLength`
#endif
};

// Opens the stream for a save to `path` (NUL-terminated UTF-16). Fails (false, LastErrorCode set,
// nothing created or changed) for a null path, a missing folder, a folder, a target the process may
// not write, a symbolic link the kernel would not follow (EACCES), or a new file whose temporary file
// cannot be created (this also takes a pending failOpen fault). An existing target's owner, group,
// extended attributes (ACLs among them) and permission bits are given to the temporary file at once;
// where one of them cannot be given, the target has another hard link, or the folder takes no
// temporary file, the target is written in place instead (`temporary` stays empty). A new file gets
// the mode a plain open gives (0666 & ~umask). A save still in progress in `replacement` is abandoned
// first.
bool BeginReplacement(const ZChar* path, FileReplacement& replacement);

// Reserves the room of the whole content, so that a save in place fails on a full disk (or a file
// size limit) before the target changes. `length` is the byte length the stream holds at the commit,
// the bytes written to it before the call included. Call it after BeginReplacement, before the stream
// is flushed and with at most a byte-order mark written to it (the stream still holds those bytes
// then: nothing has reached the file). False (last error set, e.g. ENOSPC or EFBIG) when the room
// cannot be had: the target is as it was, and the caller abandons the save. True otherwise; in place
// over a regular file the target may then read longer, with zero bytes at its end, until the commit.
// A save through a temporary file, to a device or a FIFO, or on a file system that cannot reserve,
// reserves nothing and answers true (a full disk then fails the commit, which leaves a replaced file
// as it was). The call is optional: without it a save in place writes as it goes. Without a save in
// progress, or for a negative length: false, kErrorInvalidArgument.
bool ReserveReplacement(FileReplacement& replacement, int64_t length);

// Flushes, syncs and closes the stream, then puts the temporary file in the target's place. In place:
// flushes, cuts a regular file to the length written, syncs it and closes it. False on any failure
// (last error set): a temporary file is then removed and the target is as it was, while a target
// written in place holds what reached it. The stream is closed either way, and the stream and the
// temporary name are empty afterwards. Without a save in progress: false, kErrorInvalidArgument.
bool CommitReplacement(FileReplacement& replacement);

// Closes the stream and removes the temporary file; the target is untouched. In place, the bytes the
// stream still holds are dropped and a reservation's room is given back, so the target is as it was
// unless content already reached it (a flush, or more than the stream's buffer written). Does nothing
// when no save is in progress. Keeps the last error code as it was (so a caller can report the first
// failure).
void AbandonReplacement(FileReplacement& replacement);

}  // namespace zeb
