// Saves through a temporary file beside the target, renamed over it once the content is on disk: the
// system calls of both platforms, and the commit and abandon steps they share.
#ifdef _WIN32
#define _CRT_RAND_S  // rand_s, declared by stdlib.h only when asked for before its first inclusion
#endif

#include "platform/FileReplacement.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "platform/LastError.h"
#include "platform/WideFile.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Utf8Codec.h"
#endif

namespace zeb {

namespace {

constexpr int kNameAttempts = 100;  // names already taken are skipped, as mkstemp does
constexpr size_t kRandomLetters = 12;
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool Fail(uint32_t code) {
    SetLastErrorCode(code);
    return false;
}

// Fills `bytes` from the system's random source; true on success.
bool RandomBytes(unsigned char* bytes, size_t count);

// A fresh temporary name: 62^12 choices, so that nobody can create it ahead of the save.
std::string TemporaryName() {
    unsigned char bytes[kRandomLetters];
    if (!RandomBytes(bytes, sizeof bytes)) {
        // The exclusive creation keeps even a guessable name safe; the clock and a counter at least make
        // it unlikely to be taken.
        static std::atomic<uint64_t> calls{0};
        uint64_t state = static_cast<uint64_t>(std::time(nullptr)) ^
                         (calls.fetch_add(1) * 0x9E3779B97F4A7C15u) ^ reinterpret_cast<uintptr_t>(&state);
        for (unsigned char& byte : bytes) {
            state = state * 6364136223846793005u + 1442695040888963407u;
            byte = static_cast<unsigned char>(state >> 56);
        }
    }
    std::string name = ".save-";
    for (const unsigned char byte : bytes)
        name.push_back(kLetters[byte % (sizeof kLetters - 1)]);
    return name + ".tmp";
}

// Closes a stream that has already failed, keeping the code of that failure.
void DiscardStream(FILE* stream) {
    const uint32_t code = LastErrorCode();
    std::fclose(stream);
    SetLastErrorCode(code);
}

// A write that failed earlier leaves the stream's error flag set even when the flush that follows
// succeeds; the content is then incomplete.
bool NoStreamError(FILE* stream) {
    return !std::ferror(stream) || Fail(kErrorWriteFault);
}

#ifdef _WIN32

bool RandomBytes(unsigned char* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        unsigned int value = 0;
        if (rand_s(&value) != 0) return false;
        bytes[i] = static_cast<unsigned char>(value);
    }
    return true;
}

// The length of the folder part of `name`, its last separator (or a drive's colon) included.
size_t FolderLength(const ZString& name) {
    const size_t separator = name.find_last_of(L"\\/");
    if (separator != ZString::npos) return separator + 1;
    return name.size() >= 2 && name[1] == L':' ? 2 : 0;
}

// The file a reparse point leads to, as the system names it ("\\?\C:\...").
uint32_t FinalPath(HANDLE file, ZString& name) {
    const DWORD size = GetFinalPathNameByHandleW(file, nullptr, 0, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (size == 0) return GetLastError();
    ZString buffer(size, L'\0');
    const DWORD length =
        GetFinalPathNameByHandleW(file, buffer.data(), size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return GetLastError();
    if (length >= size) return ERROR_INSUFFICIENT_BUFFER;
    buffer.resize(length);
    name = std::move(buffer);
    return 0;
}

// The temporary file is created in the target's folder and so gets that folder's inherited ACL and
// plain attributes; the replaced file's attributes and ACL are not copied, which leaves the new file as
// a file newly created there would be.
uint32_t BeginOnSystem(const ZChar* path, FileReplacement& replacement) {
    ZString target = path;
    // The check a plain open for writing makes (rights, the read-only attribute, a folder, a lock),
    // without emptying the file; it also tells a disk file from a device or a pipe.
    const HANDLE check =
        CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (check == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) return error;  // a missing folder is ERROR_PATH_NOT_FOUND
    } else {
        const bool onDisk = GetFileType(check) == FILE_TYPE_DISK;
        const DWORD attributes = GetFileAttributesW(path);
        uint32_t error = 0;
        if (onDisk && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            error = FinalPath(check, target);
        CloseHandle(check);
        if (error != 0) return error;
        // The system refuses such a file to a writer and a rename over it. The open above lets it
        // through under wine run as root, where the attribute is a Unix permission bit root bypasses.
        if (onDisk && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
            return ERROR_ACCESS_DENIED;
        if (!onDisk) {
            // A device or a pipe cannot be renamed over: it takes the content itself.
            replacement.stream = OpenWideFile(path, L"wb");
            if (replacement.stream == nullptr) return LastErrorCode();
            replacement.target = std::move(target);
            return 0;
        }
    }

    if (TakeFileFault(&FileFaults::failOpen)) return kErrorAccessDenied;
    const ZString folder = target.substr(0, FolderLength(target));
    ZString temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; file == INVALID_HANDLE_VALUE && attempt < kNameAttempts; ++attempt) {
        const std::string name = TemporaryName();
        temporary = folder + ZString(name.begin(), name.end());
        // CREATE_NEW fails on any name that is taken, a symbolic link's included.
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return error;
        }
    }
    if (file == INVALID_HANDLE_VALUE) return ERROR_FILE_EXISTS;
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
    FILE* const stream = descriptor == -1 ? nullptr : _fdopen(descriptor, "wb");
    if (stream == nullptr) {
        if (descriptor == -1) {
            CloseHandle(file);
        } else {
            _close(descriptor);
        }
        DeleteFileW(temporary.c_str());
        return ERROR_TOO_MANY_OPEN_FILES;
    }
    replacement.stream = stream;
    replacement.target = std::move(target);
    replacement.temporary = std::move(temporary);
    return 0;
}

bool SyncStream(FILE* stream) {
    if (TakeFileFault(&FileFaults::failSync)) return Fail(kErrorWriteFault);
    const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    return FlushFileBuffers(file) || Fail(GetLastError());
}

bool MoveOverTarget(const FileReplacement& replacement) {
    if (TakeFileFault(&FileFaults::failRename)) return Fail(kErrorAccessDenied);
    return MoveFileExW(replacement.temporary.c_str(), replacement.target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ||
           Fail(GetLastError());
}

// MOVEFILE_WRITE_THROUGH returns only once the move is on disk.
void SyncFolder(const FileReplacement&) {}

void ForgetTemporary(FileReplacement& replacement) {
    replacement.temporary.clear();
}

void RemoveTemporary(FileReplacement& replacement) {
    const DWORD code = GetLastError();
    DeleteFileW(replacement.temporary.c_str());
    SetLastError(code);
    ForgetTemporary(replacement);
}

#else

constexpr int kLinkHops = 40;  // the kernel's own limit on symbolic links in one lookup

bool RandomBytes(unsigned char* bytes, size_t count) {
    return getrandom(bytes, count, GRND_NONBLOCK) == static_cast<ssize_t>(count);
}

// The length of the folder part of `name`, its last separator included.
template <typename Text>
size_t FolderLength(const Text& name) {
    const size_t separator = name.find_last_of('/');
    return separator == Text::npos ? 0 : separator + 1;
}

int ReadLink(const std::string& name, std::string& text) {
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t length = readlink(name.c_str(), buffer.data(), buffer.size());
        if (length < 0) return errno;
        if (static_cast<size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<size_t>(length));
            text = std::move(buffer);
            return 0;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Follows the symbolic links that `name` ends in, rewriting it; a relative link is read from the link's
// own folder, as the kernel reads it. `exists` tells whether a file is at the end of the chain, whose
// lstat is then in `status`: a link that leads nowhere saves to the file it names.
int ResolveLinks(std::string& name, struct stat& status, bool& exists, bool& followed) {
    for (int hop = 0;; ++hop) {
        if (lstat(name.c_str(), &status) != 0) {
            exists = false;
            return errno == ENOENT ? 0 : errno;
        }
        exists = true;
        if (!S_ISLNK(status.st_mode)) return 0;
        if (hop == kLinkHops) return ELOOP;
        std::string link;
        if (const int error = ReadLink(name, link)) return error;
        if (link.empty()) return ENOENT;
        name = link[0] == '/' ? link : name.substr(0, FolderLength(name)) + link;
        followed = true;
    }
}

// The replaced file's owner and group where the process may set them, then its permission bits (in
// that order: a change of owner clears the set-ID bits).
int KeepOwnerAndMode(int descriptor, const struct stat& status) {
    if (fchown(descriptor, status.st_uid, status.st_gid) != 0) {
        if (errno != EPERM) return errno;
        // The group alone, which an owner may give to a file when it belongs to that group.
        if (fchown(descriptor, static_cast<uid_t>(-1), status.st_gid) != 0) {
        }
    }
    // Some file systems (FAT) have no permission bits to set.
    if (fchmod(descriptor, status.st_mode & 07777) != 0 && errno != EPERM && errno != EOPNOTSUPP)
        return errno;
    return 0;
}

uint32_t BeginOnSystem(const ZChar* path, FileReplacement& replacement) {
    std::string name;
    if (!SystemFileName(path, name)) return kErrorInvalidArgument;
    struct stat status = {};
    bool exists = false;
    bool followed = false;
    if (const int error = ResolveLinks(name, status, exists, followed)) return error;
    ZString target = followed ? Utf8ToZString(name.data(), name.size()) : ZString(path);
    if (exists && S_ISDIR(status.st_mode)) return EISDIR;
    if (exists && !S_ISREG(status.st_mode)) {
        // A device or a FIFO cannot be renamed over: it takes the content itself.
        replacement.stream = OpenWideFile(path, ZEB_T("wb"));
        if (replacement.stream == nullptr) return LastErrorCode();
        replacement.target = std::move(target);
        replacement.systemTarget = std::move(name);
        return 0;
    }

    const std::string folder = name.substr(0, FolderLength(name));
    if (exists) {
        // The check a plain open for writing makes, without emptying the file. Root passes it.
        const int check = open(name.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (check < 0) return errno;
        const int error = fstat(check, &status) == 0 ? 0 : errno;
        close(check);
        if (error != 0) return error;
    } else {
        struct stat folderStatus;
        if (stat(folder.empty() ? "." : folder.c_str(), &folderStatus) != 0) return errno;
        if (!S_ISDIR(folderStatus.st_mode)) return ENOTDIR;
        if (name.size() == folder.size()) return name.empty() ? ENOENT : EISDIR;
    }

    if (TakeFileFault(&FileFaults::failOpen)) return kErrorAccessDenied;
    // Both names are made before the file exists, so that nothing after its creation can run out of
    // memory and leave it behind.
    const ZString targetFolder = target.substr(0, FolderLength(target));
    std::string temporaryName;
    std::string temporary;
    ZString wideTemporary;
    int descriptor = -1;
    for (int attempt = 0; descriptor < 0 && attempt < kNameAttempts; ++attempt) {
        temporaryName = TemporaryName();
        temporary = folder + temporaryName;
        wideTemporary = targetFolder + ZString(temporaryName.begin(), temporaryName.end());
        // O_EXCL fails on any name that is taken, a symbolic link's included; O_NOFOLLOW says so twice.
        // The mode is that of a plain open for a new file; a replaced file's bits follow at once, and until
        // then nobody but the owner can open it.
        descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          exists ? 0600 : 0666);
        if (descriptor < 0 && errno != EEXIST) return errno;
    }
    if (descriptor < 0) return EEXIST;
    int error = exists ? KeepOwnerAndMode(descriptor, status) : 0;
    FILE* const stream = error == 0 ? fdopen(descriptor, "wb") : nullptr;
    if (stream == nullptr) {
        if (error == 0) error = errno != 0 ? errno : EIO;
        close(descriptor);
        unlink(temporary.c_str());
        return error;
    }
    replacement.stream = stream;
    replacement.temporary = std::move(wideTemporary);
    replacement.target = std::move(target);
    replacement.systemTarget = std::move(name);
    replacement.systemTemporary = std::move(temporary);
    return 0;
}

bool SyncStream(FILE* stream) {
    if (TakeFileFault(&FileFaults::failSync)) return Fail(kErrorWriteFault);
    return fsync(fileno(stream)) == 0 || Fail(errno);
}

bool MoveOverTarget(const FileReplacement& replacement) {
    if (TakeFileFault(&FileFaults::failRename)) return Fail(kErrorAccessDenied);
    return rename(replacement.systemTemporary.c_str(), replacement.systemTarget.c_str()) == 0 || Fail(errno);
}

// Makes the rename itself durable. The new content is in place by now whatever this gives, and some
// file systems cannot sync a folder at all, so a failure here is not the save's.
void SyncFolder(const FileReplacement& replacement) {
    const std::string folder = replacement.systemTarget.substr(0, FolderLength(replacement.systemTarget));
    const int descriptor = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    fsync(descriptor);
    close(descriptor);
}

void ForgetTemporary(FileReplacement& replacement) {
    replacement.temporary.clear();
    replacement.systemTemporary.clear();
}

void RemoveTemporary(FileReplacement& replacement) {
    const int code = errno;
    unlink(replacement.systemTemporary.c_str());
    errno = code;
    ForgetTemporary(replacement);
}

#endif

}  // namespace

bool BeginReplacement(const ZChar* path, FileReplacement& replacement) {
    AbandonReplacement(replacement);
    replacement = FileReplacement();
    if (path == nullptr) return Fail(kErrorInvalidArgument);
    const uint32_t error = BeginOnSystem(path, replacement);
    if (error == 0) return true;
    replacement = FileReplacement();
    return Fail(error);
}

bool CommitReplacement(FileReplacement& replacement) {
    FILE* const stream = replacement.stream;
    if (stream == nullptr) return Fail(kErrorInvalidArgument);
    replacement.stream = nullptr;
    if (replacement.temporary.empty()) {
        if (FlushFile(stream) && NoStreamError(stream)) return CloseFile(stream);
        DiscardStream(stream);
        return false;
    }
    bool done = FlushFile(stream) && NoStreamError(stream) && SyncStream(stream);
    if (done) {
        done = CloseFile(stream);
    } else {
        DiscardStream(stream);
    }
    if (done) done = MoveOverTarget(replacement);
    if (done) {
        SyncFolder(replacement);
        ForgetTemporary(replacement);
    } else {
        RemoveTemporary(replacement);
    }
    return done;
}

void AbandonReplacement(FileReplacement& replacement) {
    if (replacement.stream == nullptr) return;
    const uint32_t code = LastErrorCode();
    std::fclose(replacement.stream);
    replacement.stream = nullptr;
    if (!replacement.temporary.empty()) RemoveTemporary(replacement);
    SetLastErrorCode(code);
}

}  // namespace zeb
