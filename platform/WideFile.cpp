/*
 * Wraps C stdio streams in one set of calls for Windows and POSIX systems, and lets tests make
 * chosen calls fail. OpenWideFile checks the mode and hands over to OpenStream, which has a
 * version for each system, as do SeekStream and TellStream. Calls into the runtime follow one
 * pattern: reject bad arguments, clear the last error, make the call, and on failure let
 * KeepFailureCode supply a code if none was left. The clearing must come just before the call, or
 * a code left by earlier work would pass for the cause of this failure. The state they share is
 * gFaults, counters that tests set and the calls count down.
 */
#include "platform/WideFile.h"

#include <atomic>
#include <cerrno>

#include "platform/LastError.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <string>
#endif

namespace zeb {

namespace {

// The atomic twin of FileFaults, field for field. A new counter must also be added to
// SetFileFaults, PendingFileFaults and, if other code is to take it, TakeFileFault.
struct FaultCounters {
    std::atomic<int> failOpen{0};
    std::atomic<int> shortRead{0};
    std::atomic<int> failWrite{0};
    std::atomic<int> failClose{0};
    std::atomic<int> failRename{0};
    std::atomic<int> failSync{0};
    std::atomic<int> passReads{0};
};
FaultCounters gFaults;

// Counts one pending fault down; true if there was one.
bool TakeFault(std::atomic<int>& counter) {
    // A failed exchange reloads `pending`, so the loop ends either at zero or with one count
    // taken, and `pending` then still holds the value before the decrement. With one fault left
    // and two threads here, just one gets true. Relaxed order is enough because the counters guard
    // no other data.
    int pending = counter.load(std::memory_order_relaxed);
    while (pending > 0 && !counter.compare_exchange_weak(pending, pending - 1, std::memory_order_relaxed)) {
    }
    return pending > 0;
}

// 'r', 'w' or 'a', then 'b' and at most one '+', in either order.
bool IsBinaryMode(const ZChar* mode) {
    if (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a') return false;
    const bool plusFirst = mode[1] == '+';
    // For "r+b" `rest` starts at the 'b' and must end after it; for "rb+" it starts at the 'b'
    // too, and a '+' may follow. Each unit is looked at only after the one before it proved not to
    // be the NUL, so a short mode such as "r" is not read past its end.
    const ZChar* rest = mode + (plusFirst ? 2 : 1);
    if (rest[0] != 'b') return false;
    return plusFirst ? rest[1] == 0 : rest[1] == 0 || (rest[1] == '+' && rest[2] == 0);
}

#ifdef _WIN32

// The system code nearest to an errno the runtime set without a system call behind it.
DWORD CodeForErrno(int error) {
    switch (error) {
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case EACCES:
            return ERROR_ACCESS_DENIED;
        case EBADF:
            return ERROR_INVALID_HANDLE;
        case EINVAL:
            return ERROR_INVALID_PARAMETER;
        case EMFILE:
            return ERROR_TOO_MANY_OPEN_FILES;
        case ENOSPC:
            return ERROR_DISK_FULL;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        default:
            // Nonzero like the other results, so a failure never ends up with code 0.
            return ERROR_GEN_FAILURE;
    }
}

// Both are cleared because KeepFailureCode reads both: the system's code first, then errno for
// failures the runtime found without a system call.
void ClearLastError() {
    SetLastError(0);
    errno = 0;
}

// After a runtime call failed: keep the system's code, or derive one from errno.
void KeepFailureCode() {
    if (GetLastError() == 0) SetLastError(CodeForErrno(errno));
}

FILE* OpenStream(const ZChar* path, const ZChar* mode) {
    return _wfopen(path, mode);
}

int SeekStream(FILE* file, int64_t offset, int origin) {
    return _fseeki64(file, offset, origin);
}

int64_t TellStream(FILE* file) {
    return _ftelli64(file);
}

#else

// SeekStream casts its int64_t offset to off_t; with a 32-bit off_t an offset of 0x100000000 would
// turn into 0.
static_assert(sizeof(off_t) == 8, "64-bit file positions");

void ClearLastError() {
    errno = 0;
}

void KeepFailureCode() {
    if (errno == 0) errno = EIO;
}

// Appends the UTF-8 form of UTF-16 `text`; false at an unpaired surrogate.
bool AppendUtf8(std::string& out, const ZChar* text) {
    for (const ZChar* p = text; *p != 0; ++p) {
        uint32_t c = *p;
        if (c >= 0xD800 && c < 0xE000) {
            // A low surrogate first, or a high one without a low one after it, is refused. Reading
            // p[1] is within bounds even at the last unit: it is then the NUL, which fails the
            // test. What was appended before the bad unit stays in `out`.
            if (c >= 0xDC00 || p[1] < 0xDC00 || p[1] >= 0xE000) return false;
            // Consumes the low surrogate as well. D834 DD1E gives 0x10000 + (0x34 << 10) + 0x11E =
            // 0x1D11E, written below as F0 9D 84 9E.
            c = 0x10000 + ((c - 0xD800) << 10) + (*++p - 0xDC00);
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            // Shifts bind tighter than | and &, so this is 0xC0 | (c >> 6): 0xE9 gives C3, then
            // A9.
            out.push_back(static_cast<char>(0xC0 | c >> 6));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | c >> 12));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | c >> 18));
            out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return true;
}

// Opens the UTF-8 name; the errno of a failure is returned in `error`, out of reach of the strings'
// destructors.
FILE* OpenConverted(const ZChar* path, const ZChar* mode, int& error) {
    std::string name;
    if (!AppendUtf8(name, path)) {
        error = EINVAL;
        return nullptr;
    }
    // Three units at most plus the NUL that the zero fill leaves in place.
    char narrowMode[4] = {};
    for (size_t i = 0; mode[i] != 0; ++i)
        narrowMode[i] = static_cast<char>(mode[i]);  // checked: at most three ASCII units
    // The open flags fopen gives the mode, and O_NONBLOCK: a FIFO then opens at once, for reading
    // without a writer, and for writing only when a reader is there (else ENXIO), instead of waiting
    // for the other end. The stream itself blocks as usual.
    const bool update = mode[1] == '+' || (mode[1] != 0 && mode[2] == '+');
    // "rb+" and "r+b" both give O_RDWR; "wb" gives O_WRONLY, to which the next lines add creation
    // and truncation.
    int flags = update ? O_RDWR : (mode[0] == 'r' ? O_RDONLY : O_WRONLY);
    if (mode[0] == 'w') flags |= O_CREAT | O_TRUNC;
    if (mode[0] == 'a') flags |= O_CREAT | O_APPEND;
    errno = 0;
    const int descriptor = ::open(name.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    FILE* file = nullptr;
    if (descriptor >= 0) {
        const int status = ::fcntl(descriptor, F_GETFL);
        // Only O_NONBLOCK is taken out of the flags read back, so that O_APPEND and the others
        // stay as opened.
        if (status != -1 && ::fcntl(descriptor, F_SETFL, status & ~O_NONBLOCK) != -1)
            file = ::fdopen(descriptor, narrowMode);
        if (file == nullptr) {
            // The descriptor still belongs to this function when no stream took it over, so it is
            // closed here. The errno is saved first because close may overwrite it.
            const int failure = errno != 0 ? errno : EIO;
            ::close(descriptor);
            errno = failure;
        }
    }
    error = file == nullptr ? (errno != 0 ? errno : EIO) : 0;
    return file;
}

FILE* OpenStream(const ZChar* path, const ZChar* mode) {
    int error = 0;
    FILE* file = OpenConverted(path, mode, error);
    // A folder opens for reading here, unlike on Windows; it is no file to read.
    struct stat status;
    if (file != nullptr && ::fstat(::fileno(file), &status) == 0 && S_ISDIR(status.st_mode)) {
        std::fclose(file);
        file = nullptr;
        error = EISDIR;
    }
    // Set last, after fclose and the string destructors have run, so that OpenWideFile finds the
    // real cause in errno.
    if (file == nullptr) errno = error;
    return file;
}

int SeekStream(FILE* file, int64_t offset, int origin) {
    return fseeko(file, static_cast<off_t>(offset), origin);
}

int64_t TellStream(FILE* file) {
    return ftello(file);
}

#endif

// Fails a call with `code`; returns `result` for the caller to pass on.
template <typename T>
T Fail(uint32_t code, T result) {
    SetLastErrorCode(code);
    return result;
}

}  // namespace

FILE* OpenWideFile(const ZChar* path, const ZChar* mode) {
    // The null tests must precede IsBinaryMode, which reads the mode. A call refused here uses up
    // no pending fault.
    if (path == nullptr || mode == nullptr || !IsBinaryMode(mode)) {
        return Fail<FILE*>(kErrorInvalidArgument, nullptr);
    }
    if (TakeFault(gFaults.failOpen)) return Fail<FILE*>(kErrorAccessDenied, nullptr);
    ClearLastError();
    FILE* file = OpenStream(path, mode);
    if (file == nullptr) KeepFailureCode();
    return file;
}

size_t ReadBytes(FILE* file, void* buffer, size_t size) {
    if (file == nullptr || (buffer == nullptr && size != 0)) return Fail<size_t>(kErrorInvalidArgument, 0);
    // While passReads lasts, the && keeps shortRead from being counted down. With passReads 2 and
    // shortRead 1, two reads go through, the third is cut and the fourth is whole again; a cut
    // read of 5 bytes asks for 2.
    const bool fault = !TakeFault(gFaults.passReads) && TakeFault(gFaults.shortRead);
    const size_t wanted = fault ? size / 2 : size;
    ClearLastError();
    const size_t count = std::fread(buffer, 1, wanted, file);
    if (fault) return Fail(kErrorReadFault, count);
    if (count < wanted) {
        // fread returns a short count for both the end of the file and an error; only ferror tells
        // them apart.
        if (std::ferror(file)) {
            KeepFailureCode();
        } else {
            SetLastErrorCode(0);  // end of file
        }
    }
    return count;
}

size_t WriteBytes(FILE* file, const void* bytes, size_t size) {
    if (file == nullptr || (bytes == nullptr && size != 0)) return Fail<size_t>(kErrorInvalidArgument, 0);
    if (TakeFault(gFaults.failWrite)) return Fail<size_t>(kErrorWriteFault, 0);
    ClearLastError();
    // The bytes may still sit in the stream's buffer, so a full count does not prove they were
    // written; FlushFile or CloseFile can yet report the failure.
    const size_t count = std::fwrite(bytes, 1, size, file);
    if (count < size) KeepFailureCode();
    return count;
}

bool SeekTo(FILE* file, int64_t offset) {
    if (file == nullptr || offset < 0) return Fail(kErrorInvalidArgument, false);
    ClearLastError();
    if (SeekStream(file, offset, SEEK_SET) == 0) return true;
    KeepFailureCode();
    return false;
}

bool SeekToEnd(FILE* file) {
    if (file == nullptr) return Fail(kErrorInvalidArgument, false);
    ClearLastError();
    if (SeekStream(file, 0, SEEK_END) == 0) return true;
    KeepFailureCode();
    return false;
}

int64_t TellPosition(FILE* file) {
    if (file == nullptr) return Fail<int64_t>(kErrorInvalidArgument, -1);
    ClearLastError();
    const int64_t position = TellStream(file);
    if (position < 0) KeepFailureCode();
    return position < 0 ? -1 : position;
}

bool FlushFile(FILE* file) {
    if (file == nullptr) return Fail(kErrorInvalidArgument, false);  // fflush(nullptr) flushes every stream
    ClearLastError();
    if (std::fflush(file) == 0) return true;
    KeepFailureCode();
    return false;
}

bool SyncFile(FILE* file) {
    // Must come before the sync, which covers only bytes the system already has, not those in the
    // stream's buffer. It also rejects a null stream.
    if (!FlushFile(file)) return false;
    if (TakeFault(gFaults.failSync)) return Fail(kErrorWriteFault, false);
#ifdef _WIN32
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (FlushFileBuffers(handle)) return true;
    SetLastErrorCode(GetLastError());
    return false;
#else
    if (::fsync(::fileno(file)) == 0) return true;
    SetLastErrorCode(static_cast<uint32_t>(errno));
    return false;
#endif
}

bool IdentifyFile(const ZChar* path, FileIdentity& identity) {
    if (path == nullptr) return Fail(kErrorInvalidArgument, false);
#ifdef _WIN32
    // Asks for attributes only and shares everything, so that a file others have open can still be
    // examined. FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder.
    const HANDLE handle =
        CreateFileW(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        SetLastErrorCode(GetLastError());
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information;
    const bool known = GetFileInformationByHandle(handle, &information) != 0;
    // The code is fetched before CloseHandle, which could replace it. `identity` is left untouched
    // on failure.
    if (!known) SetLastErrorCode(GetLastError());
    CloseHandle(handle);
    if (!known) return false;
    identity.device = information.dwVolumeSerialNumber;
    // The high half is widened before the shift: high 1 and low 2 give 0x100000002.
    identity.file = uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow;
    return true;
#else
    std::string name;
    if (!SystemFileName(path, name)) return false;
    struct stat status;
    if (::stat(name.c_str(), &status) != 0) {
        SetLastErrorCode(static_cast<uint32_t>(errno));
        return false;
    }
    identity.device = static_cast<uint64_t>(status.st_dev);
    identity.file = static_cast<uint64_t>(status.st_ino);
    return true;
#endif
}

bool CloseFile(FILE* file) {
    if (file == nullptr) return Fail(kErrorInvalidArgument, false);
    const bool fault = TakeFault(gFaults.failClose);
    ClearLastError();
    // Runs even when a fault was taken, so the stream is released either way. After a false result
    // other than for null, `file` must not be used or closed again.
    const bool closed = std::fclose(file) == 0;
    if (fault) return Fail(kErrorWriteFault, false);
    if (!closed) KeepFailureCode();
    return closed;
}

// Replaces the counts rather than adding to them, so a default FileFaults turns every fault off.
// The stores are separate: a call on another thread may see some new counts and some old ones.
void SetFileFaults(const FileFaults& faults) {
    gFaults.failOpen.store(faults.failOpen, std::memory_order_relaxed);
    gFaults.shortRead.store(faults.shortRead, std::memory_order_relaxed);
    gFaults.failWrite.store(faults.failWrite, std::memory_order_relaxed);
    gFaults.failClose.store(faults.failClose, std::memory_order_relaxed);
    gFaults.failRename.store(faults.failRename, std::memory_order_relaxed);
    gFaults.failSync.store(faults.failSync, std::memory_order_relaxed);
    gFaults.passReads.store(faults.passReads, std::memory_order_relaxed);
}

FileFaults PendingFileFaults() {
    FileFaults faults;
    faults.failOpen = gFaults.failOpen.load(std::memory_order_relaxed);
    faults.shortRead = gFaults.shortRead.load(std::memory_order_relaxed);
    faults.failWrite = gFaults.failWrite.load(std::memory_order_relaxed);
    faults.failClose = gFaults.failClose.load(std::memory_order_relaxed);
    faults.failRename = gFaults.failRename.load(std::memory_order_relaxed);
    faults.failSync = gFaults.failSync.load(std::memory_order_relaxed);
    faults.passReads = gFaults.passReads.load(std::memory_order_relaxed);
    return faults;
}

// A pointer to a FileFaults member cannot be applied to FaultCounters, hence the comparisons.
// passReads and a null pointer match none of them and give false with nothing counted.
bool TakeFileFault(int FileFaults::*counter) {
    if (counter == &FileFaults::failOpen) return TakeFault(gFaults.failOpen);
    if (counter == &FileFaults::shortRead) return TakeFault(gFaults.shortRead);
    if (counter == &FileFaults::failWrite) return TakeFault(gFaults.failWrite);
    if (counter == &FileFaults::failClose) return TakeFault(gFaults.failClose);
    if (counter == &FileFaults::failRename) return TakeFault(gFaults.failRename);
    if (counter == &FileFaults::failSync) return TakeFault(gFaults.failSync);
    return false;
}

#ifndef _WIN32
bool SystemFileName(const ZChar* path, std::string& name) {
    name.clear();
    if (path != nullptr && AppendUtf8(name, path)) return true;
    // AppendUtf8 leaves the part before an unpaired surrogate, so "a" followed by a lone D800
    // would otherwise hand back "a", the name of a different file.
    name.clear();
    return Fail(kErrorInvalidArgument, false);
}
#endif

}  // namespace zeb
