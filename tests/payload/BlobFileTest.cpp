// The blob side file: its byte layout checked against bytes built here by hand, reads by index, damaged
// and cut files, the size limit, and failures at the close, with the exact log messages.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <random>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "payload/BlobFile.h"
#include "platform/TZLog.h"
#include "platform/WideFile.h"

// While recording, the allocation hook keeps the largest request, and fails the next one when asked.
// Weak, so that a test of this binary that needs its own allocator takes precedence; the tests that
// need the hook find out whether it is the one in use and skip otherwise.
namespace {

std::atomic<bool> gRecording{false};
std::atomic<bool> gFailNext{false};
std::atomic<size_t> gLargestRequest{0};

void* HookedAllocate(std::size_t size, bool nothrow) {
    if (gRecording.load(std::memory_order_relaxed)) {
        size_t largest = gLargestRequest.load(std::memory_order_relaxed);
        while (size > largest && !gLargestRequest.compare_exchange_weak(largest, size)) {
        }
        if (gFailNext.exchange(false)) {
            if (nothrow) return nullptr;
            throw std::bad_alloc();
        }
    }
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    if (nothrow) return nullptr;
    throw std::bad_alloc();
}

}  // namespace

__attribute__((weak)) void* operator new(std::size_t size) {
    return HookedAllocate(size, false);
}
__attribute__((weak)) void* operator new[](std::size_t size) {
    return HookedAllocate(size, false);
}
__attribute__((weak)) void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return HookedAllocate(size, true);
}
__attribute__((weak)) void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return HookedAllocate(size, true);
}
__attribute__((weak)) void operator delete(void* block) noexcept {
    std::free(block);
}
__attribute__((weak)) void operator delete[](void* block) noexcept {
    std::free(block);
}
__attribute__((weak)) void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
__attribute__((weak)) void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
__attribute__((weak)) void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
__attribute__((weak)) void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}

namespace zeb {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Recording for one scope; `Active` tells whether the hook above is the allocator in use.
struct AllocationRecorder {
    AllocationRecorder() {
        gLargestRequest = 0;
        gRecording = true;
    }
    ~AllocationRecorder() {
        gRecording = false;
        gFailNext = false;
    }
    static bool Active() {
        AllocationRecorder probe;
        void* volatile block = ::operator new(1 << 20);
        ::operator delete(block);
        return gLargestRequest >= (1u << 20);
    }
};

void PutU32(Bytes& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// The header as a reader expects it, built without the code under test.
Bytes Header(int32_t version, int32_t count, uint32_t indexOffset) {
    Bytes out;
    for (char c : std::string("Brindlefast")) {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(0);
    }
    out.insert(out.end(), {0, 0});
    PutU32(out, static_cast<uint32_t>(version));
    PutU32(out, static_cast<uint32_t>(count));
    PutU32(out, indexOffset);
    return out;
}

void PutEntry(Bytes& out, uint32_t offset, int32_t size, uint32_t reserved = 0) {
    PutU32(out, offset);
    PutU32(out, static_cast<uint32_t>(size));
    for (int i = 0; i < 3; ++i)
        PutU32(out, reserved);
}

Bytes Sequence(size_t count, uint8_t first) {
    Bytes out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<uint8_t>(first + i);
    return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

struct CapturedLog {
    std::vector<ZString> messages;
    static void Sink(const ZChar* message, void* context) {
        static_cast<CapturedLog*>(context)->messages.emplace_back(message);
    }
};

ZString Wide(const std::string& ascii) {
    return ZString(ascii.begin(), ascii.end());
}

ZString InvalidEntryMessage(int32_t size, int32_t offset) {
    return Wide("Invalid blob size:" + std::to_string(size) +
                " or invalid offset: " + std::to_string(offset));
}

class BlobFileTest : public testing::Test {
  protected:
    void SetUp() override {
        std::random_device random;
        dir_ = fs::temp_directory_path() /
               ("zeb-blobfile-" + std::to_string(random()) + std::to_string(random()));
        ASSERT_TRUE(fs::create_directory(dir_));
        TZ_SetLogSink(&CapturedLog::Sink, &log_);
    }
    void TearDown() override {
        TZ_SetLogSink(nullptr, nullptr);
        SetFileFaults({});
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    fs::path FilePath() const { return dir_ / fs::path(u8"blobs-\u00e9\u65e5.bin"); }
    ZString Path() const { return FilePath().string<ZChar>(); }
    Bytes FileBytes() const {
        std::ifstream in(FilePath(), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void WriteFileBytes(const Bytes& bytes) const {
        std::ofstream out(FilePath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good());
    }
    // Writes the blobs through a BlobFile and closes it.
    void WriteBlobs(const std::vector<Bytes>& blobs) const {
        BlobFile file;
        ASSERT_TRUE(file.OpenForWrite(Path().c_str()));
        for (size_t i = 0; i < blobs.size(); ++i)
            ASSERT_EQ(file.AppendBlob(blobs[i].data(), static_cast<uint32_t>(blobs[i].size())),
                      static_cast<int32_t>(i));
        file.CloseBlobFile();
    }
    // Blob `index` read with a buffer of exactly `capacity` bytes, so that a read past it is caught.
    static Bytes Read(BlobFile& file, int32_t index, uint32_t capacity) {
        Bytes buffer(capacity);
        const uint32_t count = file.ReadBlob(index, buffer.data(), capacity);
        EXPECT_LE(count, capacity);
        buffer.resize(count);
        return buffer;
    }

    fs::path dir_;
    CapturedLog log_;
};

// The two blobs of 10 and 5 bytes, as the file holds them when closed.
const Bytes kTenBytes = Sequence(10, 0xA0);
const Bytes kFiveBytes = Sequence(5, 0x10);
Bytes TwoBlobFile() {
    Bytes file = Concat({Header(1, 2, 51), kTenBytes, kFiveBytes});
    PutEntry(file, 36, 10);
    PutEntry(file, 46, 5);
    return file;
}

TEST(BlobRecords, LittleEndianFieldByField) {
    BlobFileHeader header;
    for (size_t i = 0; i < 12; ++i)
        header.signature[i] = static_cast<uint16_t>(0x0100 * i + 0x41);
    header.version = -2;
    header.entryCount = 0x04030201;
    header.indexOffset = 0xF4F3F2F1;
    Bytes bytes(kBlobHeaderSize);
    header.Store(bytes.data());
    Bytes expected;
    for (size_t i = 0; i < 12; ++i)
        expected.insert(expected.end(), {static_cast<uint8_t>(0x41), static_cast<uint8_t>(i)});
    expected.insert(expected.end(), {0xFE, 0xFF, 0xFF, 0xFF, 0x01, 0x02, 0x03, 0x04, 0xF1, 0xF2, 0xF3, 0xF4});
    EXPECT_EQ(bytes, expected);
    const BlobFileHeader loaded = BlobFileHeader::Load(bytes.data());
    EXPECT_TRUE(std::equal(std::begin(loaded.signature), std::end(loaded.signature), header.signature));
    EXPECT_EQ(loaded.version, -2);
    EXPECT_EQ(loaded.entryCount, 0x04030201);
    EXPECT_EQ(loaded.indexOffset, 0xF4F3F2F1u);
    EXPECT_FALSE(loaded.HasSignature());

    const Bytes entryBytes = {0x01, 0x02, 0x03, 0x84, 0xFF, 0xFF, 0xFF, 0xFF, 0x11, 0x12,
                              0x13, 0x14, 0x21, 0x22, 0x23, 0x24, 0x31, 0x32, 0x33, 0x34};
    const BlobEntry entry = BlobEntry::Load(entryBytes.data());
    EXPECT_EQ(entry.offset, 0x84030201u);
    EXPECT_EQ(entry.size, -1);
    EXPECT_EQ(entry.reserved[0], 0x14131211u);
    EXPECT_EQ(entry.reserved[2], 0x34333231u);
    Bytes stored(kBlobEntrySize);
    entry.Store(stored.data());
    EXPECT_EQ(stored, entryBytes);
}

TEST_F(BlobFileTest, EmptyFileIsHeaderAlone) {
    WriteBlobs({});
    EXPECT_EQ(FileBytes(), Header(1, 0, 36));
    BlobFile file;
    ASSERT_TRUE(file.OpenForRead(Path().c_str()));
    EXPECT_EQ(file.EntryCount(), 0);
    EXPECT_TRUE(log_.messages.empty());
}

TEST_F(BlobFileTest, TwoBlobsByteByByte) {
    WriteBlobs({kTenBytes, kFiveBytes});
    const Bytes bytes = FileBytes();
    EXPECT_EQ(bytes.size(), 91u);
    EXPECT_EQ(bytes, TwoBlobFile());
    EXPECT_TRUE(log_.messages.empty());
}

// Reads in an order that leaves the stream elsewhere each time; every capacity at or above the blob's
// size, 2 GiB and more included, reads the whole blob into a buffer of exactly that many bytes.
TEST_F(BlobFileTest, ReadByIndexAndCapacity) {
    WriteFileBytes(TwoBlobFile());
    BlobFile file;
    ASSERT_TRUE(file.OpenForRead(Path().c_str()));
    EXPECT_FALSE(file.ForWriting());
    ASSERT_EQ(file.EntryCount(), 2);
    struct Case {
        const char* name;
        int32_t index;
        uint32_t capacity;
        Bytes expected;
    };
    const Case cases[] = {
        {"second whole", 1, 5, kFiveBytes},
        {"first cut to capacity", 0, 4, Bytes(kTenBytes.begin(), kTenBytes.begin() + 4)},
        {"second cut to one", 1, 1, {0x10}},
        {"first exact", 0, 10, kTenBytes},
        {"capacity 0", 0, 0, {}},
        {"index -1", -1, 100, {}},
        {"index of the count", 2, 100, {}},
        {"lowest index", INT32_MIN, 100, {}},
        {"highest index", INT32_MAX, 100, {}},
    };
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(Read(file, c.index, c.capacity), c.expected);
        }
    }
    for (uint32_t capacity : {0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(capacity);
        Bytes buffer(10);
        EXPECT_EQ(file.ReadBlob(0, buffer.data(), capacity), 10u);
        EXPECT_EQ(buffer, kTenBytes);
        buffer.assign(5, 0);
        EXPECT_EQ(file.ReadBlob(1, buffer.data(), capacity), 5u);
        EXPECT_EQ(buffer, kFiveBytes);
    }
    EXPECT_EQ(file.ReadBlob(0, nullptr, 10), 0u);
    EXPECT_EQ(
        std::vector<uint32_t>({file.BlobSize(-1), file.BlobSize(0), file.BlobSize(1), file.BlobSize(2)}),
        std::vector<uint32_t>({0, 10, 5, 0}));
    file.CloseBlobFile();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(Read(file, 0, 10), Bytes());
    EXPECT_EQ(file.BlobSize(0), 0u);
}

TEST_F(BlobFileTest, ManyBlobsRoundTrip) {
    std::mt19937 random(9);
    std::vector<Bytes> blobs;
    for (int i = 0; i < 300; ++i) {
        const size_t size = i == 150 ? (1u << 20) : 1 + random() % 3000;
        Bytes blob(size);
        for (uint8_t& byte : blob)
            byte = static_cast<uint8_t>(random());
        blobs.push_back(std::move(blob));
    }
    WriteBlobs(blobs);
    BlobFile file;
    ASSERT_TRUE(file.OpenForRead(Path().c_str()));
    ASSERT_EQ(file.EntryCount(), 300);
    for (int i = 299; i >= 0; i -= 7) {
        SCOPED_TRACE(i);
        const Bytes& blob = blobs[static_cast<size_t>(i)];
        EXPECT_EQ(Read(file, i, static_cast<uint32_t>(blob.size())), blob);
    }
    EXPECT_TRUE(log_.messages.empty());
}

// Every unit of the signature, its 0 unit included, in its low and in its high byte.
TEST_F(BlobFileTest, SignatureMustMatchInEveryUnit) {
    for (size_t byte = 0; byte < 24; ++byte) {
        SCOPED_TRACE(byte);
        Bytes bytes = TwoBlobFile();
        bytes[byte] ^= byte % 2 == 0 ? 0x20 : 0x01;
        WriteFileBytes(bytes);
        BlobFile file;
        EXPECT_FALSE(file.OpenForRead(Path().c_str()));
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(file.EntryCount(), 0);
    }
    EXPECT_TRUE(log_.messages.empty());
}

TEST_F(BlobFileTest, VersionIsNotExamined) {
    for (int32_t version : {7, 0, -1}) {
        SCOPED_TRACE(version);
        Bytes bytes = TwoBlobFile();
        const Bytes header = Header(version, 2, 51);
        std::copy(header.begin(), header.end(), bytes.begin());
        WriteFileBytes(bytes);
        BlobFile file;
        ASSERT_TRUE(file.OpenForRead(Path().c_str()));
        EXPECT_EQ(Read(file, 1, 5), kFiveBytes);
    }
}

// An invalid entry is logged and reads as nothing, and every later entry keeps its own index. An entry
// that ends exactly at the end of the file is valid; one a byte further is not.
TEST_F(BlobFileTest, InvalidEntriesKeepTheirPlace) {
    const Bytes data = Concat({Header(1, 8, 42), Bytes{'a', 'b', 'c', 'd', 'e', 'f'}});
    const uint32_t fileLength = 42 + 8 * 20;
    Bytes bytes = data;
    PutEntry(bytes, 36, 3, 0xDEADBEEF);    // 0: "abc"
    PutEntry(bytes, 39, 0);                // 1: size 0
    PutEntry(bytes, 0x80000000, 2);        // 2: negative offset
    PutEntry(bytes, 39, -1);               // 3: negative size
    PutEntry(bytes, 39, 3);                // 4: "def"
    PutEntry(bytes, 40, 1000);             // 5: past the end
    PutEntry(bytes, fileLength - 19, 20);  // 6: one byte past the end
    PutEntry(bytes, fileLength - 20, 20);  // 7: its own bytes, up to the end
    ASSERT_EQ(bytes.size(), fileLength);
    WriteFileBytes(bytes);

    BlobFile file;
    ASSERT_TRUE(file.OpenForRead(Path().c_str()));
    ASSERT_EQ(file.EntryCount(), 8);
    const std::vector<ZString> expectedLog = {InvalidEntryMessage(0, 39), InvalidEntryMessage(2, INT32_MIN),
                                              InvalidEntryMessage(-1, 39), InvalidEntryMessage(1000, 40),
                                              InvalidEntryMessage(20, static_cast<int32_t>(fileLength - 19))};
    EXPECT_EQ(log_.messages, expectedLog);
    const Bytes lastEntry(bytes.end() - 20, bytes.end());
    const Bytes expected[] = {{'a', 'b', 'c'}, {}, {}, {}, {'d', 'e', 'f'}, {}, {}, lastEntry};
    for (int32_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Read(file, i, 2000), expected[i]);
        EXPECT_EQ(file.BlobSize(i), expected[i].size());
    }
}

// A header whose count or index offset the file cannot hold fails before the count sizes anything.
TEST_F(BlobFileTest, DamagedIndexFailsWithoutAllocatingFromTheCount) {
    struct Case {
        const char* name;
        int32_t count;
        uint32_t indexOffset;
        bool opens;
        int32_t entries;
    };
    const Case cases[] = {
        {"largest count", INT32_MAX, 51, false, 0},
        {"largest count from the header on", INT32_MAX, 36, false, 0},
        {"one entry more than the file holds", 3, 51, false, 0},
        {"index offset past the end", 0, 92, false, 0},
        {"largest index offset", 1, 0xFFFFFFFF, false, 0},
        {"index offset at 2 GiB", 2, 0x80000000, false, 0},
        {"index offset at the end, no entries", 0, 91, true, 0},
        {"one entry of two", 1, 51, true, 1},
        {"negative count", -5, 51, true, 0},
    };
    const bool recorded = AllocationRecorder::Active();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = TwoBlobFile();
        const Bytes header = Header(1, c.count, c.indexOffset);
        std::copy(header.begin(), header.end(), bytes.begin());
        WriteFileBytes(bytes);
        BlobFile file;
        {
            AllocationRecorder recorder;
            EXPECT_EQ(file.OpenForRead(Path().c_str()), c.opens);
            if (recorded) {
                EXPECT_LE(gLargestRequest.load(), 64u * 1024);
            }
        }
        EXPECT_EQ(file.IsOpen(), c.opens);
        EXPECT_EQ(file.EntryCount(), c.entries);
        if (c.entries == 1) {
            EXPECT_EQ(Read(file, 0, 10), kTenBytes);
        }
    }
    EXPECT_TRUE(log_.messages.empty());
    if (!recorded) GTEST_SKIP() << "another allocator is in use: allocation sizes not checked";
}

// The header OpenForWrite leaves until the close: with blobs behind it the index is lost, and the file
// is refused with a message rather than read as empty.
TEST_F(BlobFileTest, NeverClosedFileIsRefused) {
    WriteFileBytes(Concat({Header(1, 0, 0), kTenBytes, kFiveBytes}));
    BlobFile file;
    EXPECT_FALSE(file.OpenForRead(Path().c_str()));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(log_.messages, std::vector<ZString>{Wide("blob file was never closed, no index: ") + Path()});

    // Nothing was ever appended to this one: it holds no blob to lose.
    log_.messages.clear();
    WriteFileBytes(Header(1, 0, 0));
    EXPECT_TRUE(file.OpenForRead(Path().c_str()));
    EXPECT_EQ(file.EntryCount(), 0);
    WriteFileBytes(Header(1, 0, 36));
    EXPECT_TRUE(file.OpenForRead(Path().c_str()));
    EXPECT_EQ(file.EntryCount(), 0);
    EXPECT_TRUE(log_.messages.empty());
}

// Only the whole file opens (its index is at the end); no cut crashes or reads wrong bytes.
TEST_F(BlobFileTest, CutAtEveryLength) {
    const std::vector<Bytes> blobs = {Sequence(10, 1), Sequence(1, 0x55), Sequence(7, 0x80)};
    WriteBlobs(blobs);
    const Bytes whole = FileBytes();
    ASSERT_EQ(whole.size(), 36u + 18 + 3 * 20);
    for (size_t length = 0; length <= whole.size(); ++length) {
        SCOPED_TRACE(length);
        WriteFileBytes(Bytes(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(length)));
        BlobFile file;
        const bool opened = file.OpenForRead(Path().c_str());
        EXPECT_EQ(opened, length == whole.size());
        for (int32_t i = -1; i <= file.EntryCount(); ++i) {
            const Bytes read = Read(file, i, 10);
            if (!read.empty()) {
                EXPECT_EQ(read, blobs[static_cast<size_t>(i)]);
            }
        }
    }
    EXPECT_TRUE(log_.messages.empty());
}

TEST_F(BlobFileTest, OpenFailures) {
    const ZString file = Path();
    const ZString missingFolder = (dir_ / "missing" / "blobs.bin").string<ZChar>();
    const ZString folder = dir_.string<ZChar>();
    struct Case {
        const char* name;
        const ZChar* path;
        bool forWriting;
        FileFaults faults;
    };
    const Case cases[] = {
        {"null path, reading", nullptr, false, {}},
        {"null path, writing", nullptr, true, {}},
        {"missing folder, reading", missingFolder.c_str(), false, {}},
        {"missing folder, writing", missingFolder.c_str(), true, {}},
        {"a folder, reading", folder.c_str(), false, {}},
        {"a folder, writing", folder.c_str(), true, {}},
        {"failed open, reading", file.c_str(), false, {.failOpen = 1}},
        {"failed open, writing", file.c_str(), true, {.failOpen = 1}},
        {"header not written", file.c_str(), true, {.failWrite = 1}},
        {"short header read", file.c_str(), false, {.shortRead = 1}},
        {"short index read", file.c_str(), false, {.shortRead = 1, .passReads = 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(TwoBlobFile());
        BlobFile blobs;
        SetFileFaults(c.faults);
        EXPECT_FALSE(c.forWriting ? blobs.OpenForWrite(c.path) : blobs.OpenForRead(c.path));
        SetFileFaults({});
        EXPECT_FALSE(blobs.IsOpen());
        EXPECT_EQ(blobs.AppendBlob(kTenBytes.data(), 10), -1);
        EXPECT_EQ(Read(blobs, 0, 10), Bytes());
    }
    EXPECT_TRUE(log_.messages.empty());
}

// A file opened for reading takes no blob and stays as it was, still readable.
TEST_F(BlobFileTest, AppendToFileOpenedForReadingFails) {
    WriteFileBytes(TwoBlobFile());
    BlobFile file;
    ASSERT_TRUE(file.OpenForRead(Path().c_str()));
    EXPECT_EQ(file.AppendBlob(kFiveBytes.data(), 5), -1);
    EXPECT_EQ(file.EntryCount(), 2);
    EXPECT_EQ(Read(file, 0, 10), kTenBytes);
    file.CloseBlobFile();
    EXPECT_EQ(FileBytes(), TwoBlobFile());
    EXPECT_TRUE(log_.messages.empty());
}

// The size test is made in 64 bits: sizes of 2 GiB and more are refused, not wrapped. A refused blob
// attempts no write, so the pending write fault is left; a blob just below the limit reaches the write.
TEST_F(BlobFileTest, SizeLimit) {
    struct Case {
        const char* name;
        bool tenBytesFirst;
        uint32_t size;
        bool refused;
    };
    const Case cases[] = {
        {"one below the limit", false, 0x7FFFFFFE - 36 - 1, false},
        {"reaching the limit", false, 0x7FFFFFFE - 36, true},
        {"reaching the limit after a blob", true, 0x7FFFFFFE - 46, true},
        {"one below after a blob", true, 0x7FFFFFFE - 46 - 1, false},
        {"2 GiB", false, 0x80000000, true},
        {"largest size", false, 0xFFFFFFFF, true},
        {"largest size after a blob", true, 0xFFFFFFFF, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_.messages.clear();
        BlobFile file;
        ASSERT_TRUE(file.OpenForWrite(Path().c_str()));
        if (c.tenBytesFirst) {
            ASSERT_EQ(file.AppendBlob(kTenBytes.data(), 10), 0);
        }
        SetFileFaults({.failWrite = 1});
        // The source is never read: either the size is refused or the write fails at once.
        EXPECT_EQ(file.AppendBlob(kFiveBytes.data(), c.size), -1);
        EXPECT_EQ(PendingFileFaults().failWrite, c.refused ? 1 : 0);
        SetFileFaults({});
        const std::string offset = c.tenBytesFirst ? "46" : "36";
        EXPECT_EQ(log_.messages,
                  c.refused
                      ? std::vector<ZString>{Wide("blob file overflow, current offset : " + offset + " ")}
                      : std::vector<ZString>{});
        // The file goes on as if the refused blob had never been offered.
        EXPECT_EQ(file.AppendBlob(kFiveBytes.data(), 5), c.tenBytesFirst ? 1 : 0);
        file.CloseBlobFile();
        EXPECT_EQ(FileBytes().size(), 36u + 5 + 20 + (c.tenBytesFirst ? 30u : 0u));
    }
}

TEST_F(BlobFileTest, ZeroSizeOrNullSourceAddsNoEntry) {
    BlobFile file;
    ASSERT_TRUE(file.OpenForWrite(Path().c_str()));
    EXPECT_EQ(file.AppendBlob(kTenBytes.data(), 0), -1);
    EXPECT_EQ(file.AppendBlob(nullptr, 10), -1);
    EXPECT_EQ(file.EntryCount(), 0);
    file.CloseBlobFile();
    EXPECT_EQ(FileBytes(), Header(1, 0, 36));
}

// A read attempted on the file being written gives nothing and does not spoil the file.
// The blobs appended so far read back while the file is written, between appends; the file comes out
// byte for byte as without the reads.
TEST_F(BlobFileTest, ReadWhileWritingGivesTheBlobs) {
    BlobFile file;
    ASSERT_TRUE(file.OpenForWrite(Path().c_str()));
    EXPECT_TRUE(file.ForWriting());
    ASSERT_EQ(file.AppendBlob(kTenBytes.data(), 10), 0);
    EXPECT_EQ(Read(file, 0, 10), kTenBytes);
    EXPECT_EQ(file.BlobSize(0), 10u);
    ASSERT_EQ(file.AppendBlob(kFiveBytes.data(), 5), 1);
    EXPECT_EQ(Read(file, 1, 5), kFiveBytes);
    EXPECT_EQ(Read(file, 0, 4), Bytes(kTenBytes.begin(), kTenBytes.begin() + 4));
    EXPECT_EQ(file.BlobSize(2), 0u);
    file.CloseBlobFile();
    EXPECT_EQ(FileBytes(), TwoBlobFile());
    EXPECT_TRUE(log_.messages.empty());
}

// A file made complete is a whole file on disk as it stands: a writer that is killed afterwards leaves
// every blob appended up to then readable; blobs appended later go behind that index, and the close
// writes the final one.
TEST_F(BlobFileTest, MadeCompleteFilesSurviveTheirWriter) {
    const ZString path = Path();
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        BlobFile file;
        if (!file.OpenForWrite(path.c_str()) || file.AppendBlob(kTenBytes.data(), 10) != 0 ||
            file.AppendBlob(kFiveBytes.data(), 5) != 1 || !file.MakeComplete())
            _exit(2);
        // More after the index, never closed: the buffered bytes are lost with the process.
        if (file.AppendBlob(kTenBytes.data(), 3) != 2) _exit(3);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(FileBytes(), TwoBlobFile());
    BlobFile reader;
    ASSERT_TRUE(reader.OpenForRead(path.c_str()));
    EXPECT_EQ(reader.EntryCount(), 2);
    EXPECT_EQ(Read(reader, 1, 5), kFiveBytes);
    reader.CloseBlobFile();

    BlobFile file;
    ASSERT_TRUE(file.OpenForWrite(path.c_str()));
    ASSERT_EQ(file.AppendBlob(kTenBytes.data(), 10), 0);
    ASSERT_TRUE(file.MakeComplete());
    const size_t completeLength = FileBytes().size();
    ASSERT_TRUE(file.MakeComplete());  // nothing new: nothing written
    EXPECT_EQ(FileBytes().size(), completeLength);
    ASSERT_EQ(file.AppendBlob(kFiveBytes.data(), 5), 1);
    EXPECT_EQ(Read(file, 0, 10), kTenBytes);
    file.CloseBlobFile();
    ASSERT_TRUE(reader.OpenForRead(path.c_str()));
    EXPECT_EQ(reader.EntryCount(), 2);
    EXPECT_EQ(Read(reader, 0, 10), kTenBytes);
    EXPECT_EQ(Read(reader, 1, 5), kFiveBytes);
    EXPECT_TRUE(log_.messages.empty());
}

// A file that cannot be made complete, or whose final index cannot be written, keeps the header of its
// last complete index: its blobs up to then stay readable.
TEST_F(BlobFileTest, AFailureKeepsTheLastCompleteIndex) {
    {
        BlobFile file;
        ASSERT_TRUE(file.OpenForWrite(Path().c_str()));
        ASSERT_EQ(file.AppendBlob(kTenBytes.data(), 10), 0);
        ASSERT_TRUE(file.MakeComplete());
        ASSERT_EQ(file.AppendBlob(kFiveBytes.data(), 5), 1);
        SetFileFaults({.failSync = 1});
        EXPECT_FALSE(file.MakeComplete());
        ASSERT_EQ(file.AppendBlob(kFiveBytes.data(), 5), 2);
        SetFileFaults({.failWrite = 1});
    }
    SetFileFaults({});
    BlobFile reader;
    ASSERT_TRUE(reader.OpenForRead(Path().c_str()));
    // The failed sync still wrote the index of two; the close that could not write the third kept it.
    EXPECT_EQ(reader.EntryCount(), 2);
    EXPECT_EQ(Read(reader, 1, 5), kFiveBytes);
}

// Destroying the object, or opening another file with it, finishes the file it was writing.
TEST_F(BlobFileTest, DestructionAndReopeningFinishTheFile) {
    {
        BlobFile file;
        ASSERT_TRUE(file.OpenForWrite(Path().c_str()));
        ASSERT_EQ(file.AppendBlob(kTenBytes.data(), 10), 0);
        ASSERT_EQ(file.AppendBlob(kFiveBytes.data(), 5), 1);
    }
    EXPECT_EQ(FileBytes(), TwoBlobFile());

    const ZString other = (dir_ / "other.bin").string<ZChar>();
    BlobFile file;
    ASSERT_TRUE(file.OpenForWrite(other.c_str()));
    ASSERT_EQ(file.AppendBlob(kFiveBytes.data(), 5), 0);
    ASSERT_TRUE(file.OpenForRead(Path().c_str()));
    EXPECT_EQ(Read(file, 1, 5), kFiveBytes);
    ASSERT_TRUE(file.OpenForRead(other.c_str()));
    EXPECT_EQ(file.EntryCount(), 1);
    EXPECT_EQ(Read(file, 0, 5), kFiveBytes);
    EXPECT_TRUE(log_.messages.empty());
}

// A write or close that fails at the close is logged; an index that was not written leaves the
// placeholder header, so readers refuse the file instead of reading it as empty.
TEST_F(BlobFileTest, FailureAtCloseIsLogged) {
    struct Case {
        const char* name;
        bool twoBlobs;
        FileFaults faults;
        bool readable;
    };
    const Case cases[] = {
        {"index not written", true, {.failWrite = 1}, false},
        {"close failed", true, {.failClose = 1}, true},
        // Without entries the header is the only write; the placeholder alone reads as empty.
        {"header not written, no blobs", false, {.failWrite = 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_.messages.clear();
        {
            BlobFile file;
            ASSERT_TRUE(file.OpenForWrite(Path().c_str()));
            if (c.twoBlobs) {
                ASSERT_EQ(file.AppendBlob(kTenBytes.data(), 10), 0);
                ASSERT_EQ(file.AppendBlob(kFiveBytes.data(), 5), 1);
            }
            SetFileFaults(c.faults);
        }
        SetFileFaults({});
        EXPECT_EQ(log_.messages,
                  std::vector<ZString>{Wide("blob file index not written at close, entry count : ") +
                                       (c.twoBlobs ? ZEB_T("2") : ZEB_T("0"))});
        log_.messages.clear();
        BlobFile reader;
        EXPECT_EQ(reader.OpenForRead(Path().c_str()), c.readable);
        if (c.readable) {
            EXPECT_EQ(reader.EntryCount(), c.twoBlobs ? 2 : 0);
        }
    }
}

// A file size limit makes the buffered writes of the close fail as a full disk does. In a child
// process, so that the limit and the ignored signal stay there.
TEST_F(BlobFileTest, FullDiskAtCloseIsLogged) {
    const ZString path = Path();
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        static int messages = 0;
        TZ_SetLogSink([](const ZChar*, void*) { ++messages; }, nullptr);
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit = {60, 60};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
        BlobFile file;
        if (!file.OpenForWrite(path.c_str()) || file.AppendBlob(kTenBytes.data(), 10) != 0 ||
            file.AppendBlob(kFiveBytes.data(), 5) != 1)
            _exit(3);
        file.CloseBlobFile();
        _exit(messages == 1 ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_LE(FileBytes().size(), 60u);
    BlobFile reader;
    EXPECT_FALSE(reader.OpenForRead(path.c_str()));
}

// A failed allocation for the index in memory leaves neither an entry nor the blob's bytes behind.
TEST_F(BlobFileTest, FailedAllocationAddsNothing) {
    if (!AllocationRecorder::Active()) GTEST_SKIP() << "another allocator is in use";
    std::vector<Bytes> blobs;
    int failures = 0;
    BlobFile file;
    ASSERT_TRUE(file.OpenForWrite(Path().c_str()));
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        const Bytes blob = Sequence(static_cast<size_t>(i + 1), static_cast<uint8_t>(i));
        const uint32_t size = static_cast<uint32_t>(blob.size());
        const int32_t next = static_cast<int32_t>(blobs.size());
        int32_t index = -1;
        bool threw = false;
        {
            AllocationRecorder recorder;
            gFailNext = true;
            try {
                index = file.AppendBlob(blob.data(), size);
            } catch (const std::bad_alloc&) {
                threw = true;
            }
        }
        if (threw) {
            ++failures;
            EXPECT_EQ(file.EntryCount(), next);
            index = file.AppendBlob(blob.data(), size);
        }
        ASSERT_EQ(index, next);
        blobs.push_back(blob);
    }
    EXPECT_GE(failures, 2);
    file.CloseBlobFile();

    Bytes contents;
    Bytes index;
    for (const Bytes& blob : blobs) {
        PutEntry(index, static_cast<uint32_t>(36 + contents.size()), static_cast<int32_t>(blob.size()));
        contents.insert(contents.end(), blob.begin(), blob.end());
    }
    EXPECT_EQ(FileBytes(),
              Concat({Header(1, 40, static_cast<uint32_t>(36 + contents.size())), contents, index}));
}

}  // namespace
}  // namespace zeb
