// Saves through a temporary file beside the target, renamed over it once the content is on disk, or in
// place where a rename would lose what the file had: the system calls of both platforms, and the
// commit and abandon steps they share.
#ifdef _WIN32
#define _CRT_RAND_S  // rand_s, declared by stdlib.h only when asked for before its first inclusion
#endif

#include "platform/FileReplacement.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/LastError.h"
#include "platform/WideFile.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

// Fills `letters` (kRandomLetters of them) with random letters and digits: 62^12 choices, so that nobody
// can create a temporary name ahead of the save. Allocates nothing.
void RandomLetters(char* letters) {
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
    for (size_t i = 0; i < kRandomLetters; ++i)
        letters[i] = kLetters[bytes[i] % (sizeof kLetters - 1)];
}

constexpr char kNamePrefix[] = ".save-";

// A fresh temporary name.
std::string TemporaryName() {
    std::string name = std::string(kNamePrefix) + std::string(kRandomLetters, '\0') + ".tmp";
    RandomLetters(name.data() + sizeof kNamePrefix - 1);
    return name;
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

// Every save of a disk file goes through a temporary file here, which needs no room reserved: a full
// disk fails its commit.
bool ReserveOnSystem(FileReplacement&, int64_t) {
    return true;
}

// A device or a pipe takes the content as it comes.
bool CommitInPlace(FILE* stream, const FileReplacement&) {
    if (FlushFile(stream) && NoStreamError(stream)) return CloseFile(stream);
    DiscardStream(stream);
    return false;
}

void DropPendingBytes(const FileReplacement&) {}

// The temporary file has its name from the start.
bool NameTemporary(FILE*, FileReplacement&) {
    return true;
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
constexpr char kAccessAcl[] = "system.posix_acl_access";

bool RandomBytes(unsigned char* bytes, size_t count) {
    return getrandom(bytes, count, GRND_NONBLOCK) == static_cast<ssize_t>(count);
}

// The length of the folder part of `name`, its last separator included.
template <typename Text>
size_t FolderLength(const Text& name) {
    const size_t separator = name.find_last_of('/');
    return separator == Text::npos ? 0 : separator + 1;
}

// Closes the descriptor it still holds when it goes.
struct Descriptor {
    int value = -1;
    Descriptor() = default;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { Close(); }
    void Close() {
        if (value >= 0) close(value);
        value = -1;
    }
    int Release() {
        const int released = value;
        value = -1;
        return released;
    }
};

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

// The kernel follows a link that sits in a sticky folder anyone may write only for the link's owner
// or the folder's (fs.protected_symlinks, set by default), so that a link another user planted in /tmp
// cannot lead a victim's open elsewhere. The save follows links by hand and renames onto what they
// name, which the kernel's check never sees: it makes the same check, whatever the setting says.
int MayFollow(const std::string& link, const struct stat& status) {
    const std::string folder = link.substr(0, FolderLength(link));
    struct stat folderStatus;
    if (stat(folder.empty() ? "." : folder.c_str(), &folderStatus) != 0) return errno;
    if ((folderStatus.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return 0;
    return status.st_uid == geteuid() || status.st_uid == folderStatus.st_uid ? 0 : EACCES;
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
        if (const int error = MayFollow(name, status)) return error;
        std::string link;
        if (const int error = ReadLink(name, link)) return error;
        if (link.empty()) return ENOENT;
        name = link[0] == '/' ? link : name.substr(0, FolderLength(name)) + link;
        followed = true;
    }
}

struct Attribute {
    std::string name;
    std::string value;
};

// One extended attribute's value; false when it cannot be read.
bool ReadAttribute(int descriptor, const char* name, std::string& value) {
    for (;;) {
        const ssize_t size = fgetxattr(descriptor, name, nullptr, 0);
        if (size < 0) return false;
        value.resize(static_cast<size_t>(size));
        const ssize_t read = fgetxattr(descriptor, name, value.data(), value.size());
        if (read >= 0) {
            value.resize(static_cast<size_t>(read));
            return true;
        }
        if (errno != ERANGE) return false;  // else it grew in between
    }
}

// Every extended attribute of the replaced file, ACLs among them, read before the temporary file
// exists (nothing after its creation allocates). False when one cannot be read (the user may write the
// file but not read it): the new file could not have it.
bool ReadAttributes(int descriptor, std::vector<Attribute>& attributes) {
    std::string names;
    for (;;) {
        const ssize_t size = flistxattr(descriptor, nullptr, 0);
        if (size < 0) return errno == ENOTSUP;  // a file system without extended attributes
        names.resize(static_cast<size_t>(size));
        const ssize_t listed = size == 0 ? 0 : flistxattr(descriptor, names.data(), names.size());
        if (listed >= 0) {
            names.resize(static_cast<size_t>(listed));
            break;
        }
        if (errno != ERANGE) return false;
    }
    for (size_t at = 0; at < names.size();) {
        const char* const name = names.c_str() + at;
        at += std::strlen(name) + 1;
        Attribute attribute{name, {}};
        if (!ReadAttribute(descriptor, name, attribute.value)) return false;
        attributes.push_back(std::move(attribute));
    }
    return true;
}

// Gives the temporary file all of the replaced file that a rename would otherwise lose: its owner and
// group, extended attributes and permission bits. False when it does not hold them all afterwards.
bool KeepAttributes(int descriptor, const struct stat& status, const std::vector<Attribute>& attributes) {
    // The owner first: a change of owner clears the set-ID bits and a file's capabilities.
    if (fchown(descriptor, status.st_uid, status.st_gid) != 0) return false;
    bool acl = false;
    for (const Attribute& attribute : attributes) {
        if (fsetxattr(descriptor, attribute.name.c_str(), attribute.value.data(), attribute.value.size(),
                      0) != 0)
            return false;
        acl = acl || attribute.name == kAccessAcl;
    }
    // A folder with a default ACL hands one to every new file, also where the replaced file had none.
    if (!acl && fremovexattr(descriptor, kAccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP)
        return false;
    // Some file systems (FAT) have no permission bits to set, and a set-group-ID bit the process may not
    // give is dropped without a word: the new file's own status decides.
    static_cast<void>(fchmod(descriptor, status.st_mode & 07777));
    struct stat kept;
    return fstat(descriptor, &kept) == 0 && kept.st_uid == status.st_uid && kept.st_gid == status.st_gid &&
           (kept.st_mode & 07777) == (status.st_mode & 07777);
}

// The name of an open file under /proc, through which anyone may give an unnamed file a name.
void ProcName(int descriptor, char (&name)[32]) {
    std::snprintf(name, sizeof name, "/proc/self/fd/%d", descriptor);
}

// Creates an unnamed file in `folder`; -1 where the file system has none, or where it could not be
// named later (no /proc), and the caller falls back to a named file. `error` is set for a failure that
// a named file would meet too (a folder the process may not write).
int CreateUnnamed(const std::string& folder, mode_t mode, int& error) {
    error = 0;
    const int descriptor =
        open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (descriptor < 0) {
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) error = errno;
        return -1;
    }
    char name[32];
    ProcName(descriptor, name);
    struct stat named, opened;
    if (stat(name, &named) == 0 && fstat(descriptor, &opened) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino)
        return descriptor;
    close(descriptor);
    return -1;
}

// Fresh random letters for both temporary names, in place.
void RenewTemporaryName(FileReplacement& replacement) {
    char letters[kRandomLetters];
    RandomLetters(letters);
    const size_t system = FolderLength(replacement.systemTemporary) + sizeof kNamePrefix - 1;
    const size_t wide = FolderLength(replacement.temporary) + sizeof kNamePrefix - 1;
    for (size_t i = 0; i < kRandomLetters; ++i) {
        replacement.systemTemporary[system + i] = letters[i];
        replacement.temporary[wide + i] = static_cast<ZChar>(letters[i]);
    }
}

// Writes a regular file in place through `descriptor`, the target opened for writing.
uint32_t BeginInPlace(Descriptor& descriptor, const struct stat& status, FileReplacement& replacement) {
    // Opened without waiting only for the check.
    const int flags = fcntl(descriptor.value, F_GETFL);
    if (flags < 0 || fcntl(descriptor.value, F_SETFL, flags & ~O_NONBLOCK) != 0) return errno;
    // fdopen neither empties nor moves: the content goes from the file's first byte.
    FILE* const stream = fdopen(descriptor.value, "wb");
    if (stream == nullptr) return errno != 0 ? errno : EIO;
    descriptor.Release();
    replacement.stream = stream;
    replacement.oldLength = status.st_size;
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
    Descriptor existing;
    std::vector<Attribute> attributes;
    bool inPlace = false;
    if (exists) {
        // The check a plain open for writing makes, without emptying the file. Root passes it. A save
        // in place writes through this descriptor.
        existing.value = open(name.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (existing.value < 0) return errno;
        if (fstat(existing.value, &status) != 0) return errno;
        inPlace = status.st_nlink != 1 || !ReadAttributes(existing.value, attributes);
    } else {
        struct stat folderStatus;
        if (stat(folder.empty() ? "." : folder.c_str(), &folderStatus) != 0) return errno;
        if (!S_ISDIR(folderStatus.st_mode)) return ENOTDIR;
        if (name.size() == folder.size()) return name.empty() ? ENOENT : EISDIR;
    }

    if (TakeFileFault(&FileFaults::failOpen)) return kErrorAccessDenied;
    if (!inPlace) {
        // Both names are made before the file exists, so that nothing after its creation can run out of
        // memory and leave it behind. The mode is that of a plain open for a new file; a replaced file's
        // bits follow at once, and until then nobody but the owner can open it.
        const ZString targetFolder = target.substr(0, FolderLength(target));
        const mode_t mode = exists ? 0600 : 0666;
        std::string temporary = folder + TemporaryName();
        ZString wideTemporary = targetFolder + ZString(temporary.begin() + folder.size(), temporary.end());
        int error = 0;
        Descriptor created;
        created.value = CreateUnnamed(folder, mode, error);
        const bool unnamed = created.value >= 0;
        for (int attempt = 0; created.value < 0 && error == 0; ++attempt) {
            if (attempt > 0) {
                temporary = folder + TemporaryName();
                wideTemporary = targetFolder + ZString(temporary.begin() + folder.size(), temporary.end());
            }
            // O_EXCL fails on any name that is taken, a symbolic link's included; O_NOFOLLOW says so
            // twice.
            created.value =
                open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            if (created.value < 0 && (errno != EEXIST || attempt + 1 == kNameAttempts)) error = errno;
        }
        const auto drop = [&] {
            created.Close();
            if (!unnamed) unlink(temporary.c_str());
        };
        if (error != 0) {
            // A folder the process may not write still lets it write a file there in place.
            if (!exists || (error != EACCES && error != EPERM)) return error;
            inPlace = true;
        } else if (exists && !KeepAttributes(created.value, status, attributes)) {
            drop();
            inPlace = true;
        } else {
            FILE* const stream = fdopen(created.value, "wb");
            if (stream == nullptr) {
                error = errno != 0 ? errno : EIO;
                drop();
                return error;
            }
            created.Release();
            replacement.stream = stream;
            replacement.temporary = std::move(wideTemporary);
            replacement.systemTemporary = std::move(temporary);
            replacement.unnamed = unnamed;
        }
    }
    if (inPlace) {
        if (const uint32_t error = BeginInPlace(existing, status, replacement)) return error;
    }
    replacement.target = std::move(target);
    replacement.systemTarget = std::move(name);
    return 0;
}

bool ReserveOnSystem(FileReplacement& replacement, int64_t length) {
    if (replacement.oldLength < 0 || length == 0) return true;
    const int descriptor = fileno(replacement.stream);
    int result;
    do {
        result = fallocate(descriptor, 0, 0, length);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        replacement.grown = replacement.grown || length > replacement.oldLength;
        return true;
    }
    const int error = errno;
    // Such a file system writes as it always did.
    if (error == EOPNOTSUPP || error == ENOSYS) return true;
    // A reservation that failed part of the way may have made the file longer.
    if (ftruncate(descriptor, replacement.oldLength) != 0) {
    }
    return Fail(error);
}

// A regular file takes the length written, and is synced as a temporary file would be.
bool CommitInPlace(FILE* stream, const FileReplacement& replacement) {
    bool done = FlushFile(stream) && NoStreamError(stream);
    if (done && replacement.oldLength >= 0) {
        const off_t length = ftello(stream);
        done = length >= 0 && ftruncate(fileno(stream), length) == 0;
        if (!done) Fail(errno);
        done = done && SyncFile(stream);
    }
    if (done) return CloseFile(stream);
    DiscardStream(stream);
    return false;
}

// In place, what the stream still holds never reaches the target, and a reservation's room goes.
void DropPendingBytes(const FileReplacement& replacement) {
    if (replacement.oldLength < 0) return;
    __fpurge(replacement.stream);
    if (replacement.grown && ftruncate(fileno(replacement.stream), replacement.oldLength) != 0) {
    }
}

// An unnamed temporary file takes its name, a fresh one where another file has taken it meanwhile.
bool NameTemporary(FILE* stream, FileReplacement& replacement) {
    if (!replacement.unnamed) return true;
    char name[32];
    ProcName(fileno(stream), name);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        if (linkat(AT_FDCWD, name, AT_FDCWD, replacement.systemTemporary.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            replacement.unnamed = false;
            return true;
        }
        if (errno != EEXIST) return Fail(errno);
        RenewTemporaryName(replacement);
    }
    return Fail(EEXIST);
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
    replacement.unnamed = false;
}

// An unnamed file went with its descriptor, and its name may be another's.
void RemoveTemporary(FileReplacement& replacement) {
    const int code = errno;
    if (!replacement.unnamed) unlink(replacement.systemTemporary.c_str());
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

bool ReserveReplacement(FileReplacement& replacement, int64_t length) {
    if (replacement.stream == nullptr || length < 0) return Fail(kErrorInvalidArgument);
    return ReserveOnSystem(replacement, length);
}

bool CommitReplacement(FileReplacement& replacement) {
    FILE* const stream = replacement.stream;
    if (stream == nullptr) return Fail(kErrorInvalidArgument);
    replacement.stream = nullptr;
    if (replacement.temporary.empty()) return CommitInPlace(stream, replacement);
    bool done =
        FlushFile(stream) && NoStreamError(stream) && SyncFile(stream) && NameTemporary(stream, replacement);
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
    DropPendingBytes(replacement);
    std::fclose(replacement.stream);
    replacement.stream = nullptr;
    if (!replacement.temporary.empty()) RemoveTemporary(replacement);
    SetLastErrorCode(code);
}

}  // namespace zeb
