// The payload subcommands: put-data stores a file's bytes under an element name (inline, or in a blob
// side file), get-data reads them back into a file.
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/ElementPath.h"
#include "cli/HostDocument.h"
#include "cli/Output.h"
#include "cli/Utf8Text.h"
#include "cli/XmlName.h"

namespace zebcli {

namespace fs = std::filesystem;

namespace {

// Inline payloads are zlib streams, and zlib packs at most about 1032 bytes into one.
constexpr uint64_t kMostInflation = 1032;
constexpr uint32_t kFirstCapacity = 1 << 16;
// An element text of this length or shorter is a blob index while a blob file is open.
constexpr size_t kLongestBlobIndex = 10;
// An empty name finds any element.
constexpr const ZChar* kAnyElement = ZEB_T("");

// Going through u8string makes the path class read the bytes as UTF-8. Built from a plain
// std::string, a name with non-ASCII characters would be read in the system's narrow encoding on
// Windows.
fs::path NativePath(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

ZString SlotPath(const fs::path& path) {
    const std::u16string units = path.u16string();
    return ZString(units.begin(), units.end());
}

ZString SlotPath(const std::string& utf8) {
    return SlotPath(NativePath(utf8));
}

// The payload element is the first the path's last step chooses on its level: `ordinal` among the
// elements of its name. Ordinal 0 goes through the slots for the first element, which add one when the
// level has none.
bool SetPayloadText(IZEBXml* xml, const ZString& name, uint32_t ordinal, const ZChar* text) {
    if (ordinal == 0) return xml->SetFirstValue(name.c_str(), text);
    StandBefore(xml, name, ordinal);
    return xml->SetNextValue(name.c_str(), text);
}

const ZChar* PayloadText(IZEBXml* xml, const ZString& name, uint32_t ordinal) {
    if (ordinal == 0) return xml->GetFirstValue(name.c_str());
    StandBefore(xml, name, ordinal);
    return xml->GetNextValue(name.c_str());
}

bool SetPayload(IZEBXml* xml, const ZString& name, uint32_t ordinal, const uint8_t* bytes, uint32_t count) {
    if (ordinal == 0) return xml->SetFirstDataEx(name.c_str(), bytes, count);
    StandBefore(xml, name, ordinal);
    return xml->SetNextDataEx(name.c_str(), bytes, count);
}

bool GetPayload(IZEBXml* xml, const ZString& name, uint32_t ordinal, uint8_t* buffer, uint32_t* size) {
    if (ordinal == 0) return xml->GetFirstDataEx(name.c_str(), buffer, size);
    StandBefore(xml, name, ordinal);
    return xml->GetNextDataEx(name.c_str(), buffer, size);
}

// Steps into the payload element's parent and finds the element's ordinal; nullopt when the path finds
// nothing. Without predicates the last step names an element that may be added: then ordinal 0.
std::optional<uint32_t> FindPayloadElement(IZEBXml* xml, const ElementPath& path) {
    if (!EnterFirstParent(xml, path)) return std::nullopt;
    const PathStep& last = path.steps.back();
    const std::vector<uint32_t> chosen = ChooseOnLevel(xml, last);
    if (chosen.empty()) {
        if (!last.predicates.empty()) return std::nullopt;
        return 0;
    }
    return chosen[0];
}

// Tells a missing file from a folder by one status query. The error code overload keeps a failing
// lookup from throwing.
bool CheckInputFile(const std::string& name, const char* role) {
    std::error_code error;
    const fs::file_status status = fs::status(NativePath(name), error);
    if (!fs::exists(status)) {
        PrintMessage(name + ": no such file (" + role + ")");
        return false;
    }
    if (fs::is_directory(status)) {
        PrintMessage(name + ": is a folder, not a file (" + role + ")");
        return false;
    }
    return true;
}

// Written beside the target and renamed over it, so a failed write leaves the old file.
bool WriteFileAtomically(const std::string& name, const std::vector<uint8_t>& bytes) {
    if (name == "-") {
        // A write may only fill the stream's buffer, so the closing flush belongs to the result: a
        // full disk or closed pipe can first show there.
        std::fflush(stdout);
        return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0;
    }
    const fs::path target = NativePath(name);
    std::error_code error;
    // A target that does not exist yet gives false here and goes on to be created.
    if (fs::is_directory(target, error)) {
        PrintMessage(name + ": is a folder, not a file");
        return false;
    }
    std::random_device seed;
    // The temporary file takes the target's full name plus a random suffix, so it lies in the same
    // folder and the rename stays within one file system.
    fs::path temporary = target;
    temporary += ".zebxml-" + std::to_string(seed());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing before the test flushes what is still buffered, so the one test below covers a
        // failed open, write or close. The file must also be closed before it can be renamed on
        // Windows.
        out.close();
        if (!out) {
            fs::remove(temporary, error);
            PrintMessage("cannot write " + name);
            return false;
        }
    }
    // The rename replaces an existing target; until it succeeds the old file is whole.
    fs::rename(temporary, target, error);
    if (error) {
        fs::remove(temporary, error);
        PrintMessage("cannot write " + name);
        return false;
    }
    return true;
}

// The index an element text stands for, when it is one as the library writes them: decimal digits (a
// number beyond the int32 range reads as its largest value, as the library reads it).
std::optional<int32_t> BlobIndexOf(ZStringView text) {
    if (text.empty() || text.size() > kLongestBlobIndex) return std::nullopt;
    int64_t value = 0;
    for (const ZChar c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = std::min<int64_t>(value * 10 + (c - '0'), std::numeric_limits<int32_t>::max());
    }
    return static_cast<int32_t>(value);
}

// The number of payloads a blob file holds, from its header: the little-endian count at byte 28 of the
// 36 header bytes. -1 when the header cannot be read.
int64_t BlobEntryCount(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char header[36];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return -1;
    const int32_t count = static_cast<int32_t>(uint32_t{header[28]} | uint32_t{header[29]} << 8 |
                                               uint32_t{header[30]} << 16 | uint32_t{header[31]} << 24);
    return std::max(count, 0);
}

// Reads payload `index` of the blob file open in `reader` (a scratch document) into `buffer`, which grows
// up to `most` bytes; false when the blob file has no readable payload of that index.
bool ReadBlobPayload(IZEBXml* reader, int32_t index, uint64_t most, std::vector<uint8_t>& buffer,
                     uint32_t& size) {
    const ZString markup = ZEB_T("<b>") + ToUtf16(std::to_string(index)) + ZEB_T("</b>");
    if (!reader->SetXmlText(markup.c_str())) return false;
    most = std::min<uint64_t>(std::max<uint64_t>(most, 1), std::numeric_limits<uint32_t>::max());
    for (uint64_t capacity = std::min<uint64_t>(std::max<uint64_t>(buffer.size(), kFirstCapacity), most);;
         capacity = std::min(capacity * 4, most)) {
        if (buffer.size() < capacity) buffer.resize(capacity);
        size = static_cast<uint32_t>(capacity);
        // Out of range and damaged entries answer true with 0 bytes.
        if (reader->GetFirstDataEx(ZEB_T("b"), buffer.data(), &size)) return size > 0;
        if (capacity >= most) return false;
    }
}

// Appends a payload to the blob file open for writing in `writer` (a scratch document); true when it
// got the index `expected`.
bool AppendBlobPayload(IZEBXml* writer, const uint8_t* bytes, uint32_t size, int32_t expected) {
    return writer->SetFirstDataEx(ZEB_T("b"), bytes, size) &&
           BlobIndexOf(writer->GetFirstValue(ZEB_T("b"))) == expected;
}

// A new file's name beside `target`; the file is removed on destruction unless released.
class SideFile {
  public:
    explicit SideFile(const fs::path& target) : path_(target) {
        std::random_device seed;
        path_ += ".zebxml-" + std::to_string(seed());
    }
    ~SideFile() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove(path_, ignored);
    }
    SideFile(const SideFile&) = delete;
    SideFile& operator=(const SideFile&) = delete;
    const fs::path& path() const { return path_; }
    void Release() { path_.clear(); }

  private:
    fs::path path_;
};

// Puts the file's bytes on the disk before it is renamed into place.
bool SyncToDisk(const fs::path& path) {
#ifdef _WIN32
    const int file = _wopen(path.c_str(), _O_RDWR | _O_BINARY);
    if (file < 0) return false;
    const bool synced = _commit(file) == 0;
    _close(file);
#else
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return false;
    const bool synced = ::fsync(file) == 0;
    ::close(file);
#endif
    return synced;
}

// put-data --blob. The blob file is written anew beside itself: first every payload it holds, in order,
// so that each keeps its index, then the new one. The new file replaces the old only when complete, and
// before the document is saved: it serves every index the old file served, so the document as it was
// reads the same payloads as before, whether or not the save that follows succeeds. Any failure before
// the rename changes nothing.
int StoreInBlobFile(HostDocument& document, const std::vector<std::string>& words, const ElementPath& path,
                    uint32_t ordinal, const std::string& blob, const std::vector<uint8_t>& bytes,
                    const std::string& target) {
    IZEBXml* xml = document.get();
    const ZString& name = path.steps.back().name;
    const auto refuse = [](const std::string& why) {
        PrintMessage(why + "; nothing saved");
        return kExitNo;
    };
    Stopwatch watch;
    // Emptied first: an element with children cannot hold a payload.
    if (!SetPayloadText(xml, name, ordinal, ZEB_T("")))
        return refuse("cannot store the payload under " + words[1] + ": it has child elements");
    if (!xml->HasSingleRoot()) return refuse("a payload element beside the root element is refused");

    fs::path blobFile = NativePath(blob);
    std::error_code error;
    const fs::file_status status = fs::status(blobFile, error);
    const bool exists = fs::exists(status);
    if (exists && fs::is_directory(status)) return refuse(blob + ": is a folder, not a file");
    if (exists) {
        // A link is followed: the file it points to is the one replaced.
        const fs::path resolved = fs::canonical(blobFile, error);
        if (!error) blobFile = resolved;
        // As writable as it was: a file the user may not write is not replaced either.
        if (!std::ofstream(blobFile, std::ios::binary | std::ios::app)) return refuse("cannot write " + blob);
    }
    SideFile side(blobFile);
    HostDocument reader(false), writer(false);
    if (!reader.created() || !writer.created()) return kExitNo;
    uint64_t most = 0;
    if (exists) {
        if (!reader->OpenBlobFile(SlotPath(blobFile).c_str(), true))
            return refuse(blob + ": not a blob file, or a damaged one (one whose writer never closed it)");
        most = fs::file_size(blobFile, error);
    }
    if (!writer->SetXmlText(ZEB_T("<b/>")) || !writer->OpenBlobFile(SlotPath(side.path()).c_str(), false))
        return refuse("cannot create the blob file " + blob);

    int32_t count = 0;
    if (exists) {
        const int64_t entries = BlobEntryCount(blobFile);
        if (entries < 0) return refuse(blob + ": not a blob file");
        std::vector<uint8_t> buffer;
        for (uint32_t size = 0; count < entries; ++count) {
            // Every payload keeps its index, so one that cannot be read stops the copy.
            if (!ReadBlobPayload(reader.get(), count, most, buffer, size))
                return refuse("payload " + std::to_string(count) + " of " + blob +
                              " cannot be read (a damaged blob file), so it could not keep its index");
            if (!AppendBlobPayload(writer.get(), buffer.data(), size, count))
                return refuse("cannot write the blob file " + blob);
        }
    }
    const auto size = static_cast<uint32_t>(bytes.size());
    if (!AppendBlobPayload(writer.get(), bytes.data(), size, count))
        return refuse("cannot store the payload in " + blob);
    writer->OpenBlobFile(nullptr, false);  // closes the file, writing its index

    // The new file must read back complete, with the new payload as given.
    uint32_t readBack = 0;
    std::vector<uint8_t> buffer;
    const bool complete = reader->OpenBlobFile(SlotPath(side.path()).c_str(), true) &&
                          ReadBlobPayload(reader.get(), count, size, buffer, readBack) && readBack == size &&
                          std::equal(bytes.begin(), bytes.end(), buffer.begin());
    reader->OpenBlobFile(nullptr, true);  // closes it, so that it can be renamed
    if (!complete || !SyncToDisk(side.path())) return refuse("cannot write the blob file " + blob);
    if (exists) fs::permissions(side.path(), status.permissions(), error);

    const ZString indexText = ToUtf16(std::to_string(count));
    if (!EnterFirstParent(xml, path) || !SetPayloadText(xml, name, ordinal, indexText.c_str()))
        return refuse("cannot store the payload under " + words[1]);
    document.EditDone("put-data", watch.Seconds());
    fs::rename(side.path(), blobFile, error);
    if (error) return refuse("cannot replace " + blob + ": " + error.message());
    side.Release();
    if (!document.Save(target)) return kExitNo;
    if (target == "-") return kExitOk;
    PrintLine("stored " + std::to_string(bytes.size()) + " bytes under " + words[1] + " in " + blob +
              " (payload " + std::to_string(count) + "); saved " + target);
    return kExitOk;
}

}  // namespace

int RunPutData(const Arguments& arguments) {
    const auto& words = arguments.positionals();
    if (words.size() != 3)
        return UsageError("put-data",
                          words.size() < 3 ? "FILE, NAME and INPUT are needed" : "too many arguments");
    std::string pathError;
    const auto path = ParseElementPath(words[1], pathError);
    if (!path) return UsageError("put-data", pathError);
    if (!path->attribute.empty()) return UsageError("put-data", "not an element name: " + words[1]);
    // The leading steps only find elements; the last one, without predicates, names the element that
    // may be added.
    if (path->steps.back().predicates.empty())
        if (const auto reason = BadNameReason(path->steps.back().name))
            return UsageError("put-data", *reason);
    const auto blob = arguments.Value("--blob");
    const auto output = arguments.Value("-o");
    if (output && output->empty()) return UsageError("put-data", "-o needs a file name");
    if (words[0] == "-" && words[2] == "-")
        return UsageError("put-data", "FILE and INPUT cannot both be standard input");
    std::vector<uint8_t> bytes;
    if (words[2] == "-") {
        char block[65536];
        size_t count;
        while ((count = std::fread(block, 1, sizeof block, stdin)) > 0)
            bytes.insert(bytes.end(), block, block + count);
        if (std::ferror(stdin)) {
            PrintMessage("cannot read standard input (INPUT)");
            return kExitNo;
        }
    } else {
        if (!CheckInputFile(words[2], "INPUT")) return kExitNo;
        std::ifstream in(NativePath(words[2]), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!in.eof() && in.fail()) {
            PrintMessage("cannot read " + words[2]);
            return kExitNo;
        }
    }
    if (bytes.empty()) {
        PrintMessage(words[2] + ": is empty; a payload holds at least one byte");
        return kExitNo;
    }
    if (bytes.size() > std::numeric_limits<uint32_t>::max()) {
        PrintMessage(words[2] + ": too large for a payload");
        return kExitNo;
    }

    HostDocument document(arguments.Has("--time"));
    document.AllowLoss(arguments.Has("--allow-loss"));
    if (!document.created() || !document.LoadWellFormed(words[0])) return kExitNo;
    const std::string target = output.value_or(document.fromStream() ? "-" : words[0]);
    IZEBXml* xml = document.get();
    const auto ordinal = FindPayloadElement(xml, *path);
    if (!ordinal) {
        PrintMessage(words[1] + ": finds nothing in " + words[0] + "; nothing saved");
        return kExitNo;
    }
    if (blob) return StoreInBlobFile(document, words, *path, *ordinal, *blob, bytes, target);
    const ZString& name = path->steps.back().name;
    Stopwatch watch;
    const bool stored = SetPayload(xml, name, *ordinal, bytes.data(), static_cast<uint32_t>(bytes.size()));
    document.EditDone("put-data", watch.Seconds());
    if (!stored) {
        PrintMessage("cannot store the payload under " + words[1] + "; nothing saved");
        return kExitNo;
    }
    if (!xml->HasSingleRoot()) {
        PrintMessage("a payload element beside the root element is refused; nothing saved");
        return kExitNo;
    }
    if (!document.Save(target)) return kExitNo;
    if (target == "-") return kExitOk;  // standard output holds the document
    PrintLine("stored " + std::to_string(bytes.size()) + " bytes under " + words[1] + " inline; saved " +
              target);
    return kExitOk;
}

int RunGetData(const Arguments& arguments) {
    const auto& words = arguments.positionals();
    if (words.size() != 3)
        return UsageError("get-data",
                          words.size() < 3 ? "FILE, NAME and OUTPUT are needed" : "too many arguments");
    std::string pathError;
    const auto path = ParseElementPath(words[1], pathError);
    if (!path) return UsageError("get-data", pathError);
    if (!path->attribute.empty()) return UsageError("get-data", "not an element name: " + words[1]);
    const auto blob = arguments.Value("--blob");
    if (blob && !CheckInputFile(*blob, "blob file")) return kExitNo;

    HostDocument document(arguments.Has("--time"));
    if (!document.created() || !document.LoadWellFormed(words[0])) return kExitNo;
    IZEBXml* xml = document.get();
    const ZString& name = path->steps.back().name;
    auto ordinal = FindPayloadElement(xml, *path);
    if (ordinal && *ordinal == 0 && !xml->LocateFirst(name.c_str())) ordinal.reset();
    if (!ordinal) {
        PrintMessage(words[1] + ": finds nothing in " + ShownName(words[0]));
        return kExitNo;
    }
    const ZString text = PayloadText(xml, name, *ordinal);
    const size_t textLength = text.size();
    if (textLength == 0) {
        PrintMessage(words[1] + ": holds no payload");
        return kExitNo;
    }
    // The library reads a short text as a blob index, and without a blob file as 0 bytes.
    const bool blobIndex = textLength <= kLongestBlobIndex;
    if (blobIndex && !blob) {
        const std::string shown = BlobIndexOf(text) ? ToUtf8(text) : "\"" + ToUtf8(text) + "\"";
        PrintMessage(words[1] + " holds blob index " + shown + ": give the blob file with --blob BLOBFILE");
        return kExitNo;
    }

    // The reading slot says only whether the payload fitted: the capacity grows up to what the stored
    // form can hold at most, and a payload that still does not come out is damaged.
    uint64_t most = 0;
    if (blobIndex) {
        std::error_code error;
        most = fs::file_size(NativePath(*blob), error);
        xml->OpenBlobFile(SlotPath(*blob).c_str(), true);
    } else {
        most = (static_cast<uint64_t>(textLength) * 3 / 4 + 1) * kMostInflation;
    }
    most = std::min<uint64_t>(std::max<uint64_t>(most, 1), std::numeric_limits<uint32_t>::max());
    std::vector<uint8_t> bytes;
    bool read = false;
    Stopwatch watch;
    for (uint64_t capacity = blobIndex ? most : std::min<uint64_t>(kFirstCapacity, most);;
         capacity = std::min(capacity * 4, most)) {
        bytes.resize(capacity);
        uint32_t size = static_cast<uint32_t>(capacity);
        read = GetPayload(xml, name, *ordinal, bytes.data(), &size) && size > 0;
        if (read) {
            bytes.resize(size);
            break;
        }
        if (capacity >= most) break;
    }
    document.EditDone("get-data", watch.Seconds());
    if (!read) {
        PrintMessage(words[1] +
                     (blobIndex ? ": its blob is not in " + *blob : std::string(": the payload is damaged")));
        return kExitNo;
    }
    if (!WriteFileAtomically(words[2], bytes)) return kExitNo;
    if (words[2] != "-") PrintLine("wrote " + std::to_string(bytes.size()) + " bytes to " + words[2]);
    return kExitOk;
}

}  // namespace zebcli
