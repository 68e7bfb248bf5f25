// Opens arbitrary bytes as a blob file and reads every blob by index, and a few indices out of range,
// into buffers of exactly the capacity given, so that any read or write past them is caught. No read
// may return more than its capacity, and an opened file may hold no more entries than its bytes allow.
//
// Input layout: the whole input is the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "payload/BlobFile.h"
#include "platform/TZLog.h"
#include "platform/WideFile.h"

namespace {

void Check(bool holds) {
    if (!holds) std::abort();
}

void DropMessage(const ZChar*, void*) {}

// One scratch file for the whole run, rewritten for each input.
const ZString& ScratchPath() {
    static const ZString path = [] {
        TZ_SetLogSink(&DropMessage, nullptr);
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() / ("zeb-fuzz-blob-" + std::to_string(getpid()) + ".bin");
        static const std::string name = file.string();
        std::atexit([] { std::remove(name.c_str()); });
        return file.string<ZChar>();
    }();
    return path;
}

bool WriteScratch(const uint8_t* data, size_t size) {
    FILE* file = zeb::OpenWideFile(ScratchPath().c_str(), ZEB_T("wb"));
    if (file == nullptr) return false;
    const bool written = zeb::WriteBytes(file, data, size) == size;
    return zeb::CloseFile(file) && written;
}

// Reads blob `index` into a buffer of exactly `capacity` bytes.
uint32_t ReadInto(zeb::BlobFile& blobs, int32_t index, uint32_t capacity) {
    std::vector<uint8_t> buffer(capacity);
    const uint32_t count = blobs.ReadBlob(index, buffer.data(), capacity);
    Check(count <= capacity);
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16384 || !WriteScratch(data, size)) return 0;
    zeb::BlobFile blobs;
    if (!blobs.OpenForRead(ScratchPath().c_str())) return 0;
    const int32_t count = blobs.EntryCount();
    Check(count >= 0 && static_cast<size_t>(count) <= size / zeb::kBlobEntrySize);

    // Capacities of the file's size and beyond cannot be filled: a buffer of the file's size, shared by
    // every read, must hold them.
    std::vector<uint8_t> wholeFile(size);
    for (int32_t index = 0; index < count; ++index) {
        const uint32_t whole = blobs.ReadBlob(index, wholeFile.data(), static_cast<uint32_t>(size));
        Check(whole <= size);
        Check(blobs.ReadBlob(index, wholeFile.data(), 0xFFFFFFFF) == whole);
        Check(ReadInto(blobs, index, static_cast<uint32_t>(index % 7)) <= whole);
    }
    for (int32_t index : {-1, count, count + 1, INT32_MIN, INT32_MAX})
        Check(ReadInto(blobs, index, 16) == 0);
    Check(blobs.AppendBlob(data, 1) == -1);
    return 0;
}
