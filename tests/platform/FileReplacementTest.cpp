// Saves through a temporary file: the target changes only at the commit, and every failure leaves it
// byte for byte as it was, with no temporary file left behind. Saves in place where a rename would lose
// what the file had.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/FileReplacement.h"
#include "platform/LastError.h"
#include "platform/WideFile.h"

#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#endif

namespace zeb {
namespace {

namespace fs = std::filesystem;

const std::string kOld("old content\r\n\0with a zero", 25);

std::string ReadWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return "<not opened>";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Exact bytes; a mismatch shows the sizes and the first bytes only, as contents run to 256 KiB.
testing::AssertionResult HoldsExactly(const fs::path& file, const std::string& expected) {
    const std::string actual = ReadWhole(file);
    if (actual == expected) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << file << " holds " << actual.size() << " bytes starting "
           << testing::PrintToString(actual.substr(0, 40)) << ", not " << expected.size()
           << " bytes starting " << testing::PrintToString(expected.substr(0, 40));
}

void WriteWhole(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << file;
}

// Every entry below `top` (links not followed), as relative paths with '/'.
void AddTree(const fs::path& top, const fs::path& folder, std::set<std::string>& entries) {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        entries.insert(entry.path().lexically_relative(top).generic_string());
        if (entry.symlink_status().type() == fs::file_type::directory) AddTree(top, entry.path(), entries);
    }
}
std::set<std::string> Tree(const fs::path& folder) {
    std::set<std::string> entries;
    AddTree(folder, folder, entries);
    return entries;
}

// Whether the file system under `folder` creates unnamed files and /proc can name them: a save's
// temporary file then shows in the folder only once it is complete.
bool HasUnnamedFiles(const fs::path& folder) {
#ifdef _WIN32
    (void)folder;
    return false;
#else
    const int descriptor = open(folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (descriptor < 0) return false;
    close(descriptor);
    return access("/proc/self/fd", F_OK) == 0;
#endif
}

bool NoFaultsPending() {
    const FileFaults pending = PendingFileFaults();
    return pending.failOpen == 0 && pending.shortRead == 0 && pending.failWrite == 0 &&
           pending.failClose == 0 && pending.failRename == 0 && pending.failSync == 0;
}

class FileReplacementTest : public testing::Test {
  protected:
    void SetUp() override {
        std::random_device random;
        dir_ = fs::temp_directory_path() /
               ("zeb-replace-" + std::to_string(random()) + std::to_string(random()));
        ASSERT_TRUE(fs::create_directory(dir_));
        unnamed_ = HasUnnamedFiles(dir_);
    }
    void TearDown() override {
        SetFileFaults({});
        std::error_code ignored;
        // Read-only files cannot be removed on Windows.
        for (const std::string& entry : Tree(dir_)) {
            if (!fs::is_symlink(dir_ / entry))
                fs::permissions(dir_ / entry, fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        fs::remove_all(dir_, ignored);
    }

    // Built by concatenation, so that a name reaches the seam as it is written.
    ZString PathOf(const ZString& name) const {
        return dir_.string<ZChar>() + ZChar(fs::path::preferred_separator) + name;
    }
    fs::path Doc() const { return dir_ / "doc.xml"; }

    // What a save in progress shows in the folder: its temporary file, unless that has no name yet.
    std::set<std::string> Pending(const FileReplacement& replacement) const {
        if (unnamed_) return {};
        return {fs::path(replacement.temporary).filename().string()};
    }

    // The whole save: begin, write, commit. With `reserve`, the length is reserved after the first three
    // bytes, as a caller that writes a byte-order mark first does.
    static bool Save(const ZString& path, const std::string& content, bool reserve = false) {
        FileReplacement replacement;
        if (!BeginReplacement(path.c_str(), replacement)) return false;
        const size_t head = reserve ? std::min<size_t>(3, content.size()) : 0;
        bool written = WriteBytes(replacement.stream, content.data(), head) == head;
        if (written && reserve)
            written = ReserveReplacement(replacement, static_cast<int64_t>(content.size()));
        if (written) {
            const size_t rest = content.size() - head;
            written = WriteBytes(replacement.stream, content.data() + head, rest) == rest;
        }
        if (!written) {
            AbandonReplacement(replacement);
            return false;
        }
        return CommitReplacement(replacement);
    }

    fs::path dir_;
    bool unnamed_ = false;
};

TEST_F(FileReplacementTest, NewFileAppearsOnlyAtCommit) {
    const ZString path = PathOf(ZEB_T("doc.xml"));
#ifndef _WIN32
    const mode_t umaskBefore = umask(027);
#endif
    FileReplacement replacement;
    const bool begun = BeginReplacement(path.c_str(), replacement);
#ifndef _WIN32
    umask(umaskBefore);
#endif
    ASSERT_TRUE(begun);
    EXPECT_EQ(replacement.target, path);
    ASSERT_FALSE(replacement.temporary.empty());
    const fs::path temporary(replacement.temporary);
    EXPECT_TRUE(fs::equivalent(temporary.parent_path(), dir_));
    EXPECT_EQ(Tree(dir_), Pending(replacement));

    EXPECT_EQ(WriteBytes(replacement.stream, kOld.data(), kOld.size()), kOld.size());
    EXPECT_TRUE(CommitReplacement(replacement));
    EXPECT_EQ(replacement.stream, nullptr);
    EXPECT_TRUE(replacement.temporary.empty());
    EXPECT_EQ(Tree(dir_), std::set<std::string>{"doc.xml"});
    EXPECT_TRUE(HoldsExactly(Doc(), kOld));
#ifndef _WIN32
    struct stat status;
    ASSERT_EQ(stat(Doc().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);  // 0666 & ~umask, as a plain open gives
#endif
}

// Until the commit the target reads as it was; after it, exactly the new bytes, with its permission
// bits and owner.
TEST_F(FileReplacementTest, ReplacesKeepingModeAndOwner) {
    struct Case {
        const char* name;
        std::string before;
        std::string after;
        unsigned mode;       // elsewhere than Windows
        bool ownedByNobody;  // elsewhere than Windows, as root
    };
    const Case cases[] = {
        {"shorter", "a longer old content\r\n", "new", 0640, false},
        {"longer, with zero bytes", "old", std::string(100'000, '\0') + "tail", 0600, false},
        {"emptied", "old", "", 0755, false},
        {"read-only for its owner", "old", "new", 0444, false},
        {"owned by another user", "old", "new", 0664, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteWhole(Doc(), c.before);
#ifndef _WIN32
        const bool root = geteuid() == 0;
        if ((c.mode & 0200) == 0 && !root) continue;  // only root may save over it
        if (c.ownedByNobody && !root) continue;
        ASSERT_EQ(chmod(Doc().c_str(), c.mode), 0);
        if (c.ownedByNobody) {
            ASSERT_EQ(chown(Doc().c_str(), 65534, 65534), 0);
        }
        struct stat before;
        ASSERT_EQ(stat(Doc().c_str(), &before), 0);
#else
        if ((c.mode & 0200) == 0) continue;  // the read-only attribute refuses the save
#endif
        FileReplacement replacement;
        ASSERT_TRUE(BeginReplacement(PathOf(ZEB_T("doc.xml")).c_str(), replacement));
        EXPECT_EQ(WriteBytes(replacement.stream, c.after.data(), c.after.size()), c.after.size());
        EXPECT_TRUE(FlushFile(replacement.stream));
        EXPECT_TRUE(HoldsExactly(Doc(), c.before));
        EXPECT_TRUE(CommitReplacement(replacement));
        EXPECT_TRUE(HoldsExactly(Doc(), c.after));
        EXPECT_EQ(Tree(dir_), std::set<std::string>{"doc.xml"});
#ifndef _WIN32
        struct stat after;
        ASSERT_EQ(stat(Doc().c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_NE(after.st_ino, before.st_ino);  // a new file took the name; the old one was not rewritten
#endif
        fs::permissions(Doc(), fs::perms::owner_write, fs::perm_options::add);
    }
}

// A fault at any step: the step reports it, the target (or its absence) is as it was, nothing else is
// left in the folder, and the next save goes through.
TEST_F(FileReplacementTest, FaultsLeaveTheTargetAsItWas) {
    enum Step { kBegin, kWrite, kCommit };
    struct Case {
        const char* name;
        FileFaults faults;
        Step failing;
        uint32_t code;
    };
    const Case cases[] = {
        {"creating the temporary file", {.failOpen = 1}, kBegin, kErrorAccessDenied},
        {"writing", {.failWrite = 1}, kWrite, kErrorWriteFault},
        {"syncing", {.failSync = 1}, kCommit, kErrorWriteFault},
        {"closing", {.failClose = 1}, kCommit, kErrorWriteFault},
        {"renaming", {.failRename = 1}, kCommit, kErrorAccessDenied},
    };
    const std::string content(10'000, 'n');
    for (const Case& c : cases) {
        for (const bool existing : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (existing ? ", over a file" : ", new file"));
            if (existing) {
                WriteWhole(Doc(), kOld);
            }
            const std::set<std::string> before = Tree(dir_);
            SetFileFaults(c.faults);
            SetLastErrorCode(0);

            FileReplacement replacement;
            const bool begun = BeginReplacement(PathOf(ZEB_T("doc.xml")).c_str(), replacement);
            EXPECT_EQ(begun, c.failing != kBegin);
            if (begun) {
                const bool written =
                    WriteBytes(replacement.stream, content.data(), content.size()) == content.size();
                EXPECT_EQ(written, c.failing != kWrite);
                if (written) {
                    EXPECT_FALSE(CommitReplacement(replacement));
                } else {
                    AbandonReplacement(replacement);
                }
            }
            EXPECT_EQ(LastErrorCode(), c.code);
            EXPECT_EQ(replacement.stream, nullptr);
            EXPECT_TRUE(replacement.temporary.empty());
            EXPECT_TRUE(NoFaultsPending());
            EXPECT_EQ(Tree(dir_), before);
            if (existing) {
                EXPECT_TRUE(HoldsExactly(Doc(), kOld));
            }

            EXPECT_TRUE(Save(PathOf(ZEB_T("doc.xml")), content));
            EXPECT_TRUE(HoldsExactly(Doc(), content));
            fs::remove(Doc());
        }
    }
}

TEST_F(FileReplacementTest, StartFailuresCreateNothing) {
    struct Case {
        const char* name;
        const ZChar* file;  // in the test folder; null for a null path
        uint32_t code;      // 0: any code
    };
#ifdef _WIN32
    const uint32_t kMissingFolder = ERROR_PATH_NOT_FOUND, kFolder = ERROR_ACCESS_DENIED, kBelowFile = 0;
#else
    const uint32_t kMissingFolder = ENOENT, kFolder = EISDIR, kBelowFile = ENOTDIR;
#endif
    std::vector<Case> cases = {
        {"null path", nullptr, kErrorInvalidArgument},
        {"missing folder", ZEB_T("missing/doc.xml"), kMissingFolder},
        {"a folder", ZEB_T("sub"), kFolder},
        {"a folder, with a separator after it", ZEB_T("sub/"), kFolder},
        {"below a file", ZEB_T("doc.xml/x"), kBelowFile},
    };
#ifndef _WIN32
    const ZString unpaired = ZString(ZEB_T("a")) + ZChar(0xD800) + ZEB_T("b");
    cases.push_back({"an unpaired surrogate", unpaired.c_str(), kErrorInvalidArgument});
#endif
    fs::create_directory(dir_ / "sub");
    WriteWhole(dir_ / "sub" / "inner.xml", "inner");
    WriteWhole(Doc(), kOld);
    const std::set<std::string> before = Tree(dir_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastErrorCode(0);
        FileReplacement replacement;
        const ZString path = c.file == nullptr ? ZString() : PathOf(c.file);
        EXPECT_FALSE(BeginReplacement(c.file == nullptr ? nullptr : path.c_str(), replacement));
        if (c.code != 0) {
            EXPECT_EQ(LastErrorCode(), c.code);
        } else {
            EXPECT_NE(LastErrorCode(), 0u);
        }
        EXPECT_EQ(replacement.stream, nullptr);
        EXPECT_TRUE(replacement.temporary.empty());
        EXPECT_EQ(Tree(dir_), before);
        EXPECT_TRUE(HoldsExactly(Doc(), kOld));
    }
}

TEST_F(FileReplacementTest, AbandonRemovesOnlyTheTemporaryFile) {
    for (const bool existing : {true, false}) {
        SCOPED_TRACE(existing ? "over a file" : "new file");
        if (existing) {
            WriteWhole(Doc(), kOld);
        }
        const std::set<std::string> before = Tree(dir_);
        FileReplacement replacement;
        ASSERT_TRUE(BeginReplacement(PathOf(ZEB_T("doc.xml")).c_str(), replacement));
        EXPECT_EQ(WriteBytes(replacement.stream, "new", 3), 3u);
        EXPECT_EQ(Tree(dir_).size(), before.size() + Pending(replacement).size());

        // The caller's first failure survives the clean-up, also a second one.
        for (int round = 0; round < 2; ++round) {
            SetLastErrorCode(kErrorReadFault);
            AbandonReplacement(replacement);
            EXPECT_EQ(LastErrorCode(), kErrorReadFault);
            EXPECT_EQ(replacement.stream, nullptr);
            EXPECT_TRUE(replacement.temporary.empty());
        }
        EXPECT_EQ(Tree(dir_), before);
        if (existing) {
            EXPECT_TRUE(HoldsExactly(Doc(), kOld));
        }

        EXPECT_FALSE(CommitReplacement(replacement));
        EXPECT_EQ(LastErrorCode(), kErrorInvalidArgument);
        EXPECT_EQ(Tree(dir_), before);
    }
}

// Two saves to one target at once get their own temporary files; the last commit wins.
TEST_F(FileReplacementTest, ConcurrentSavesEachHaveTheirOwnFile) {
    WriteWhole(Doc(), kOld);
    FileReplacement first, second;
    ASSERT_TRUE(BeginReplacement(PathOf(ZEB_T("doc.xml")).c_str(), first));
    ASSERT_TRUE(BeginReplacement(PathOf(ZEB_T("doc.xml")).c_str(), second));
    EXPECT_NE(first.temporary, second.temporary);
    EXPECT_EQ(Tree(dir_).size(), 1 + Pending(first).size() + Pending(second).size());
    EXPECT_EQ(WriteBytes(first.stream, "first", 5), 5u);
    EXPECT_EQ(WriteBytes(second.stream, "second", 6), 6u);
    EXPECT_TRUE(CommitReplacement(second));
    EXPECT_TRUE(HoldsExactly(Doc(), "second"));
    EXPECT_TRUE(CommitReplacement(first));
    EXPECT_TRUE(HoldsExactly(Doc(), "first"));
    EXPECT_EQ(Tree(dir_), std::set<std::string>{"doc.xml"});
}

#ifndef _WIN32

// Runs `body` in a forked child; its failures are reported there and make it exit with 1.
int ExitOfChild(const std::function<void()>& body) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        body();
        std::fflush(nullptr);
        _exit(testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

constexpr uid_t kNobody = 65534;
constexpr uid_t kOtherUser = 65533;

// In a forked child run as root: takes on the user `uid`, with the group of the same number and no
// other.
void BecomeUser(uid_t uid) {
    if (uid == geteuid()) return;
    ASSERT_EQ(setgroups(0, nullptr), 0);
    ASSERT_EQ(setgid(uid), 0);
    ASSERT_EQ(setuid(uid), 0);
}

#endif

// A target the process may not write is refused before anything is created, although the folder
// would take the temporary file. Root passes every such check elsewhere than Windows, so there the
// save runs as nobody; on Windows the file has the read-only attribute.
TEST_F(FileReplacementTest, FileTheProcessMayNotWriteIsRefused) {
    WriteWhole(Doc(), kOld);
    const ZString path = PathOf(ZEB_T("doc.xml"));
    const auto refused = [&](const std::set<std::string>& before) {
        FileReplacement replacement;
        SetLastErrorCode(0);
        EXPECT_FALSE(BeginReplacement(path.c_str(), replacement));
        EXPECT_EQ(LastErrorCode(), kErrorAccessDenied);
        EXPECT_EQ(replacement.stream, nullptr);
        EXPECT_EQ(Tree(dir_), before);
    };
#ifdef _WIN32
    fs::permissions(Doc(), fs::perms::owner_write, fs::perm_options::remove);
    const std::set<std::string> before = Tree(dir_);
    refused(before);
#else
    ASSERT_EQ(chmod(Doc().c_str(), 0644), 0);
    ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
    const std::set<std::string> before = Tree(dir_);
    const bool root = geteuid() == 0;
    if (!root) {
        ASSERT_EQ(chmod(Doc().c_str(), 0444), 0);
    }
    const int exit = ExitOfChild([&] {
        if (root) {
            ASSERT_EQ(setgid(65534), 0);
            ASSERT_EQ(setuid(65534), 0);
        }
        refused(before);
    });
    EXPECT_EQ(exit, 0);
#endif
    EXPECT_EQ(Tree(dir_), before);
    EXPECT_TRUE(HoldsExactly(Doc(), kOld));
}

#ifndef _WIN32

// In a child: a file size limit stands in for a full disk, the signal that would end the process
// ignored.
void LimitFileSize(rlim_t bytes) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    limit.rlim_cur = bytes;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
}

// A file size limit stands in for a full disk: the system refuses the bytes past it, whether they
// failed in a write already or still wait in the stream's buffer for the commit's flush.
TEST_F(FileReplacementTest, FullDiskFailsTheCommit) {
    constexpr size_t kLimit = 64 * 1024;
    struct Case {
        const char* name;
        std::vector<size_t> writes;
        uint32_t code;  // 0: any code
    };
    const Case cases[] = {
        {"one block past the limit", {4 * kLimit}, 0},
        {"the tail in the buffer", {kLimit, 100}, kErrorFileTooLarge},
    };
    WriteWhole(Doc(), kOld);
    const std::set<std::string> before = Tree(dir_);
    const ZString path = PathOf(ZEB_T("doc.xml"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int exit = ExitOfChild([&] {
            LimitFileSize(kLimit);
            FileReplacement replacement;
            ASSERT_TRUE(BeginReplacement(path.c_str(), replacement));
            const std::string bytes(4 * kLimit, 'x');
            for (const size_t size : c.writes)
                WriteBytes(replacement.stream, bytes.data(), size);
            SetLastErrorCode(0);
            EXPECT_FALSE(CommitReplacement(replacement));
            if (c.code != 0) {
                EXPECT_EQ(LastErrorCode(), c.code);
            } else {
                EXPECT_NE(LastErrorCode(), 0u);
            }
        });
        EXPECT_EQ(exit, 0);
        EXPECT_EQ(Tree(dir_), before);
        EXPECT_TRUE(HoldsExactly(Doc(), kOld));
    }
}

// Links in the path's last part lead to the file that takes the content, and the temporary file goes
// beside that file; the links stay as they were. '@' at the start of a link stands for the test folder.
TEST_F(FileReplacementTest, SymbolicLinksSaveToTheFileTheyName) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> links;  // where, what it says
        const char* file;                                        // null: not there before
        const char* save;
        const char* written;
    };
    const Case cases[] = {
        {"same folder", {{"A/link", "real"}}, "A/real", "A/link", "A/real"},
        {"relative, another folder", {{"A/link", "../B/real"}}, "B/real", "A/link", "B/real"},
        {"a chain with an absolute step", {{"A/l1", "l2"}, {"A/l2", "@/B/real"}}, "B/real", "A/l1", "B/real"},
        {"through a linked folder", {{"C", "B"}, {"B/link", "../A/real"}}, "A/real", "C/link", "A/real"},
        {"to a file not there yet", {{"A/link", "../B/new.xml"}}, nullptr, "A/link", "B/new.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "A");
        fs::create_directories(dir_ / "B");
        std::vector<std::pair<fs::path, std::string>> links;
        for (const auto& [where, what] : c.links) {
            std::string text = what;
            if (text[0] == '@') text = dir_.string() + text.substr(1);
            fs::create_symlink(text, dir_ / where);
            links.emplace_back(dir_ / where, text);
        }
        const fs::path written = dir_ / c.written;
        if (c.file != nullptr) {
            WriteWhole(dir_ / c.file, kOld);
            fs::permissions(dir_ / c.file, fs::perms(0640));
        }
        std::set<std::string> expected = Tree(dir_);
        expected.insert(c.written);

        FileReplacement replacement;
        const ZString path = PathOf(fs::path(c.save).u16string());
        ASSERT_TRUE(BeginReplacement(path.c_str(), replacement));
        EXPECT_EQ(fs::weakly_canonical(fs::path(replacement.target)), fs::weakly_canonical(written));
        EXPECT_TRUE(fs::equivalent(fs::path(replacement.temporary).parent_path(), written.parent_path()));
        EXPECT_EQ(WriteBytes(replacement.stream, "new", 3), 3u);
        EXPECT_TRUE(CommitReplacement(replacement));

        EXPECT_TRUE(HoldsExactly(written, "new"));
        EXPECT_EQ(fs::symlink_status(written).type(), fs::file_type::regular);
        if (c.file != nullptr) {
            EXPECT_EQ(fs::status(written).permissions(), fs::perms(0640));
        }
        for (const auto& [where, text] : links) {
            EXPECT_TRUE(fs::is_symlink(where)) << where;
            EXPECT_EQ(fs::read_symlink(where).string(), text);
        }
        EXPECT_EQ(Tree(dir_), expected);
    }
}

TEST_F(FileReplacementTest, LinkLoopFails) {
    fs::create_symlink("b", dir_ / "a");
    fs::create_symlink("a", dir_ / "b");
    FileReplacement replacement;
    EXPECT_FALSE(BeginReplacement(PathOf(ZEB_T("a")).c_str(), replacement));
    EXPECT_EQ(LastErrorCode(), static_cast<uint32_t>(ELOOP));
    EXPECT_EQ(Tree(dir_), (std::set<std::string>{"a", "b"}));
}

// A FIFO cannot be renamed over: it takes the content in place and stays a FIFO.
TEST_F(FileReplacementTest, FifoIsWrittenInPlace) {
    const fs::path pipe = dir_ / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // A reader that is there before the writer, so that the open does not wait for one.
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    FileReplacement replacement;
    const ZString path = PathOf(ZEB_T("pipe"));
    ASSERT_TRUE(BeginReplacement(path.c_str(), replacement));
    EXPECT_TRUE(replacement.temporary.empty());
    EXPECT_EQ(replacement.target, path);
    EXPECT_EQ(Tree(dir_), std::set<std::string>{"pipe"});
    EXPECT_EQ(WriteBytes(replacement.stream, kOld.data(), kOld.size()), kOld.size());
    EXPECT_TRUE(CommitReplacement(replacement));

    std::string received;
    char chunk[256];
    for (ssize_t count; (count = read(reader, chunk, sizeof chunk)) > 0;)
        received.append(chunk, static_cast<size_t>(count));
    close(reader);
    EXPECT_EQ(received, kOld);
    EXPECT_EQ(fs::symlink_status(pipe).type(), fs::file_type::fifo);
    EXPECT_EQ(Tree(dir_), std::set<std::string>{"pipe"});
}

// Where a rename would give the name a new file without what the old one had, the save writes the old
// file in place: the same file, owner, group and mode, the new bytes for every hard link, nothing else in
// the folder. With and without a reservation, and over a longer old content.
TEST_F(FileReplacementTest, WritesInPlaceWhereARenameWouldLoseSomething) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to save as another user";
    struct Case {
        const char* name;
        uid_t saver;
        mode_t folderMode;
        bool hardLink;
    };
    const Case cases[] = {
        {"a second hard link", 0, 0755, true},
        {"a folder the saver may not write", kNobody, 0755, false},
        {"another user's file the saver may write", kNobody, 0777, false},
    };
    const fs::path folder = dir_ / "f";
    const fs::path file = folder / "doc.xml";
    const ZString path = PathOf(ZEB_T("f/doc.xml"));
    const std::string content = "\xEF\xBB\xBFnew";
    for (const Case& c : cases) {
        for (const bool reserve : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (reserve ? ", reserved" : ""));
            fs::remove_all(folder);
            fs::create_directory(folder);
            ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
            WriteWhole(file, "a longer old content\r\n");
            ASSERT_EQ(chmod(file.c_str(), 0666), 0);
            ASSERT_EQ(chown(file.c_str(), 0, 4242), 0);
            if (c.hardLink) fs::create_hard_link(file, folder / "link");
            struct stat before;
            ASSERT_EQ(stat(file.c_str(), &before), 0);
            const std::set<std::string> entries = Tree(dir_);

            const int exit = ExitOfChild([&] {
                BecomeUser(c.saver);
                EXPECT_TRUE(Save(path, content, reserve)) << LastErrorCode();
            });
            EXPECT_EQ(exit, 0);
            EXPECT_TRUE(HoldsExactly(file, content));
            if (c.hardLink) {
                EXPECT_TRUE(HoldsExactly(folder / "link", content));
            }
            struct stat after;
            ASSERT_EQ(stat(file.c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_uid, before.st_uid);
            EXPECT_EQ(after.st_gid, before.st_gid);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(Tree(dir_), entries);
        }
    }
}

// An ACL as the kernel keeps it in an extended attribute: the version, then (tag, permissions, id)
// entries in the order of their tags. The owner may read and write, `user` and the group read.
std::string AclValue(uint32_t user) {
    struct Entry {
        uint16_t tag;
        uint16_t permissions;
        uint32_t id;
    };
    constexpr uint32_t kNoId = ~0u;
    const Entry entries[] = {
        {0x01, 6, kNoId}, {0x02, 4, user}, {0x04, 4, kNoId}, {0x10, 4, kNoId}, {0x20, 0, kNoId}};
    std::string value("\x02\0\0\0", 4);
    for (const Entry& entry : entries)
        value.append(reinterpret_cast<const char*>(&entry), sizeof entry);
    return value;
}

std::optional<std::string> AttributeOf(const fs::path& file, const char* name) {
    char value[1024];
    const ssize_t size = getxattr(file.c_str(), name, value, sizeof value);
    if (size < 0) return std::nullopt;
    return std::string(value, static_cast<size_t>(size));
}

// A replaced file keeps its extended attributes and its ACL, and takes no ACL from a folder that hands
// one down to new files. Rows the file system cannot hold are skipped.
TEST_F(FileReplacementTest, KeepsExtendedAttributesAndAcls) {
    struct Case {
        const char* name;
        const char* attribute;
        std::string value;
        bool onFolder;  // the value is the folder's default ACL; the file has none
    };
    const Case cases[] = {
        {"a user attribute", "user.project", "zeb-demo", false},
        {"an ACL", "system.posix_acl_access", AclValue(kNobody), false},
        {"no ACL, in a folder that hands one down", "system.posix_acl_access", AclValue(kNobody), true},
    };
    const fs::path folder = dir_ / "f";
    const fs::path file = folder / "doc.xml";
    int held = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        fs::create_directory(folder);
        WriteWhole(file, kOld);
        const fs::path holder = c.onFolder ? folder : file;
        const char* const attribute = c.onFolder ? "system.posix_acl_default" : c.attribute;
        if (setxattr(holder.c_str(), attribute, c.value.data(), c.value.size(), 0) != 0) {
            ASSERT_EQ(errno, ENOTSUP) << attribute;
            continue;
        }
        ++held;
        const std::optional<std::string> expected = AttributeOf(file, c.attribute);
        ASSERT_EQ(expected.has_value(), !c.onFolder);
        struct stat before;
        ASSERT_EQ(stat(file.c_str(), &before), 0);

        EXPECT_TRUE(Save(PathOf(ZEB_T("f/doc.xml")), "new"));
        EXPECT_TRUE(HoldsExactly(file, "new"));
        EXPECT_EQ(AttributeOf(file, c.attribute), expected);
        struct stat after;
        ASSERT_EQ(stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(Tree(folder), std::set<std::string>{"doc.xml"});
    }
    if (held == 0) GTEST_SKIP() << "no extended attributes on this file system";
}

// A file size limit stands in for a full disk: a save in place whose reservation cannot be met fails
// before the target changes, also by the byte-order mark written ahead of the reservation.
TEST_F(FileReplacementTest, ReservationThatCannotBeMetChangesNothing) {
    constexpr int64_t kLimit = 64 * 1024;
    WriteWhole(Doc(), kOld);
    fs::create_hard_link(Doc(), dir_ / "link");  // so that the save is in place
    const std::set<std::string> before = Tree(dir_);
    const ZString path = PathOf(ZEB_T("doc.xml"));
    const int exit = ExitOfChild([&] {
        LimitFileSize(kLimit);
        FileReplacement replacement;
        ASSERT_TRUE(BeginReplacement(path.c_str(), replacement));
        EXPECT_TRUE(replacement.temporary.empty());
        EXPECT_EQ(WriteBytes(replacement.stream, "\xEF\xBB\xBF", 3), 3u);
        SetLastErrorCode(0);
        EXPECT_FALSE(ReserveReplacement(replacement, 4 * kLimit));
        EXPECT_EQ(LastErrorCode(), kErrorFileTooLarge);
        AbandonReplacement(replacement);
    });
    EXPECT_EQ(exit, 0);
    EXPECT_EQ(Tree(dir_), before);
    EXPECT_TRUE(HoldsExactly(Doc(), kOld));
    EXPECT_TRUE(HoldsExactly(dir_ / "link", kOld));
}

// A save killed before its commit leaves nothing in the folder, where the file system can create the
// temporary file unnamed.
TEST_F(FileReplacementTest, KilledSaveLeavesNothingBehind) {
    if (!unnamed_) GTEST_SKIP() << "no unnamed files on this file system";
    const ZString path = PathOf(ZEB_T("doc.xml"));
    for (const bool existing : {true, false}) {
        SCOPED_TRACE(existing ? "over a file" : "new file");
        if (existing) {
            WriteWhole(Doc(), kOld);
        }
        const std::set<std::string> before = Tree(dir_);
        const int exit = ExitOfChild([&] {
            FileReplacement replacement;
            ASSERT_TRUE(BeginReplacement(path.c_str(), replacement));
            const std::string bytes(1 << 20, 'n');
            EXPECT_EQ(WriteBytes(replacement.stream, bytes.data(), bytes.size()), bytes.size());
            EXPECT_TRUE(FlushFile(replacement.stream));
            kill(getpid(), SIGKILL);
        });
        EXPECT_EQ(exit, 128 + SIGKILL);
        EXPECT_EQ(Tree(dir_), before);
        if (existing) {
            EXPECT_TRUE(HoldsExactly(Doc(), kOld));
        }
        fs::remove(Doc());
    }
}

// An unnamed temporary file takes its name only at the commit. A file that took that name meanwhile is
// another's: the commit names its file afresh and leaves that one alone.
TEST_F(FileReplacementTest, NameTakenBeforeTheCommitIsLeftAlone) {
    if (!unnamed_) GTEST_SKIP() << "no unnamed files on this file system";
    WriteWhole(Doc(), kOld);
    FileReplacement replacement;
    ASSERT_TRUE(BeginReplacement(PathOf(ZEB_T("doc.xml")).c_str(), replacement));
    const fs::path taken(replacement.temporary);
    WriteWhole(taken, "another's");
    EXPECT_EQ(WriteBytes(replacement.stream, "new", 3), 3u);
    EXPECT_TRUE(CommitReplacement(replacement));
    EXPECT_TRUE(HoldsExactly(Doc(), "new"));
    EXPECT_TRUE(HoldsExactly(taken, "another's"));
    EXPECT_EQ(Tree(dir_), (std::set<std::string>{"doc.xml", taken.filename().string()}));
}

// A link in a sticky folder that anyone may write (as /tmp) leads a save only where the kernel would
// follow it: when it belongs to the saver or to the folder's owner. Each step of a chain is held to
// that; a refused save creates and changes nothing. '@' at the start of a link stands for the test
// folder.
TEST_F(FileReplacementTest, LinkInAStickyFolderIsFollowedOnlyAsTheKernelWould) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to plant links of other users";
    struct Link {
        const char* name;
        const char* text;
        uid_t owner;
    };
    struct Case {
        const char* name;
        std::vector<Link> links;  // in the sticky folder
        bool followed;
    };
    const Case cases[] = {
        {"another user's link", {{"link", "@/victim/doc.xml", kNobody}}, false},
        {"the saver's own link", {{"link", "@/victim/doc.xml", kOtherUser}}, true},
        {"the folder owner's link", {{"link", "@/victim/doc.xml", 0}}, true},
        {"the saver's link to another user's",
         {{"link", "second", kOtherUser}, {"second", "@/victim/doc.xml", kNobody}},
         false},
    };
    const fs::path shared = dir_ / "shared";
    const fs::path victim = dir_ / "victim";
    const fs::path file = victim / "doc.xml";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(shared);
        fs::remove_all(victim);
        fs::create_directory(shared);
        ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
        fs::create_directory(victim);
        ASSERT_EQ(chown(victim.c_str(), kOtherUser, kOtherUser), 0);
        WriteWhole(file, kOld);
        ASSERT_EQ(chown(file.c_str(), kOtherUser, kOtherUser), 0);
        for (const Link& link : c.links) {
            std::string text = link.text;
            if (text[0] == '@') text = dir_.string() + text.substr(1);
            fs::create_symlink(text, shared / link.name);
            ASSERT_EQ(lchown((shared / link.name).c_str(), link.owner, link.owner), 0);
        }
        const std::set<std::string> before = Tree(dir_);

        const ZString path = PathOf(ZEB_T("shared/link"));
        const int exit = ExitOfChild([&] {
            BecomeUser(kOtherUser);
            SetLastErrorCode(0);
            EXPECT_EQ(Save(path, "new"), c.followed);
            if (!c.followed) {
                EXPECT_EQ(LastErrorCode(), kErrorAccessDenied);
            }
        });
        EXPECT_EQ(exit, 0);
        EXPECT_TRUE(HoldsExactly(file, c.followed ? "new" : kOld));
        EXPECT_EQ(Tree(dir_), before);
        for (const Link& link : c.links)
            EXPECT_TRUE(fs::is_symlink(shared / link.name)) << link.name;
    }
}

#endif

}  // namespace
}  // namespace zeb
