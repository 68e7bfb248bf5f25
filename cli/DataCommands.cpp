// The payload subcommands: put-data stores a file's bytes under an element name (inline, or in a blob
// side file), get-data reads them back into a file.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/ElementPath.h"
#include "cli/HostDocument.h"
#include "cli/Output.h"
#include "cli/Utf8Text.h"

namespace zebcli {

namespace fs = std::filesystem;

namespace {

// Inline payloads are zlib streams, and zlib packs at most about 1032 bytes into one.
constexpr uint64_t kMostInflation = 1032;
// The first buffer for an inline payload is 65536 bytes; get-data enlarges it only when a payload
// does not fit, so common small ones cost one modest allocation.
constexpr uint32_t kFirstCapacity = 1 << 16;
// An element text of this length or shorter is a blob index while a blob file is open.
constexpr size_t kLongestBlobIndex = 10;

// Going through u8string makes the path class read the bytes as UTF-8. Built from a plain
// std::string, a name with non-ASCII characters would be read in the system's narrow encoding on
// Windows.
fs::path NativePath(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

ZString SlotPath(const std::string& utf8) {
    const std::u16string units = NativePath(utf8).u16string();
    return ZString(units.begin(), units.end());
}

// Steps into the first element of each leading step; the last step is the payload's element name.
bool EnterParent(IZEBXml* xml, const ElementPath& path) {
    // The rewind makes the path count from the top of the document, wherever earlier calls left
    // the cursor. On false the cursor may stand partway down.
    xml->RewindAll();
    // Written as i + 1 < size, so an empty path cannot wrap below zero. With the steps a, b, c the
    // loop enters a and then b, and leaves c to the caller; with one step it does nothing.
    for (size_t i = 0; i + 1 < path.steps.size(); ++i)
        if (!xml->LocateFirst(path.steps[i].c_str()) || !xml->StepInto()) return false;
    return true;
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

}  // namespace

// Works on a document in memory and writes FILE or -o OUT only as its last step, so each refusal
// before that leaves the XML on disk as it was.
int RunPutData(const Arguments& arguments) {
    const auto& words = arguments.positionals();
    if (words.size() != 3)
        return UsageError("put-data",
                          words.size() < 3 ? "FILE, NAME and INPUT are needed" : "too many arguments");
    const auto path = ParseElementPath(words[1]);
    if (!path || !path->attribute.empty()) return UsageError("put-data", "not an element name: " + words[1]);
    const auto blob = arguments.Value("--blob");
    const std::string target = arguments.Value("-o").value_or(words[0]);
    if (!CheckInputFile(words[2], "INPUT")) return kExitNo;
    std::ifstream in(NativePath(words[2]), std::ios::binary);
    // Stream buffer iterators copy raw bytes without skipping white space. The extra parentheses
    // keep the line from being parsed as a function declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.eof() && in.fail()) {
        PrintMessage("cannot read " + words[2]);
        return kExitNo;
    }
    if (bytes.empty()) {
        PrintMessage(words[2] + ": is empty; a payload holds at least one byte");
        return kExitNo;
    }
    // The payload call takes a 32-bit size; this bound keeps the cast further down exact, up to
    // 4294967295 bytes.
    if (bytes.size() > std::numeric_limits<uint32_t>::max()) {
        PrintMessage(words[2] + ": too large for a payload");
        return kExitNo;
    }

    HostDocument document(arguments.Has("--time"));
    if (!document.created() || !document.LoadWellFormed(words[0])) return kExitNo;
    IZEBXml* xml = document.get();
    if (!EnterParent(xml, *path)) {
        PrintMessage(words[1] + ": finds nothing in " + words[0] + "; nothing saved");
        return kExitNo;
    }
    const ZString& name = path->steps.back();
    // A blob file that cannot be created leaves none open, and the payload would go inline.
    if (blob) xml->OpenBlobFile(SlotPath(*blob).c_str(), false);
    Stopwatch watch;
    const bool stored = xml->SetFirstDataEx(name.c_str(), bytes.data(), static_cast<uint32_t>(bytes.size()));
    document.EditDone("put-data", watch.Seconds());
    if (!stored) {
        PrintMessage("cannot store the payload under " + words[1] + "; nothing saved");
        return kExitNo;
    }
    // An index has at most ten characters, as 4294967295 does. Inline text is longer: one byte
    // makes about 9 zlib bytes, or 12 characters at four per three bytes. A long text therefore
    // shows that no blob file was open.
    if (blob && ZString(xml->GetFirstValue(name.c_str())).size() > kLongestBlobIndex) {
        PrintMessage("cannot create the blob file " + *blob + "; nothing saved");
        return kExitNo;
    }
    // With a path of one step the payload goes to the top level, where a name other than the
    // root's would make a second root.
    if (!xml->HasSingleRoot()) {
        PrintMessage("a payload element beside the root element is refused; nothing saved");
        return kExitNo;
    }
    if (!document.Save(target)) return kExitNo;
    PrintLine("stored " + std::to_string(bytes.size()) + " bytes under " + words[1] +
              (blob ? " in " + *blob : std::string(" inline")) + "; saved " + target);
    return kExitOk;
}

// The length of the element text decides the way: a short text is an index into the blob file, a
// longer one the payload itself. A --blob given for an inline payload is checked for existence but
// not opened.
int RunGetData(const Arguments& arguments) {
    const auto& words = arguments.positionals();
    if (words.size() != 3)
        return UsageError("get-data",
                          words.size() < 3 ? "FILE, NAME and OUTPUT are needed" : "too many arguments");
    const auto path = ParseElementPath(words[1]);
    if (!path || !path->attribute.empty()) return UsageError("get-data", "not an element name: " + words[1]);
    const auto blob = arguments.Value("--blob");
    if (blob && !CheckInputFile(*blob, "blob file")) return kExitNo;

    HostDocument document(arguments.Has("--time"));
    if (!document.created() || !document.LoadWellFormed(words[0])) return kExitNo;
    IZEBXml* xml = document.get();
    const ZString& name = path->steps.back();
    if (!EnterParent(xml, *path) || !xml->LocateFirst(name.c_str())) {
        PrintMessage(words[1] + ": finds nothing in " + ShownName(words[0]));
        return kExitNo;
    }
    const size_t textLength = ZString(xml->GetFirstValue(name.c_str())).size();
    if (textLength == 0) {
        PrintMessage(words[1] + ": holds no payload");
        return kExitNo;
    }
    const bool blobIndex = textLength <= kLongestBlobIndex;
    if (blobIndex && !blob) {
        PrintMessage(words[1] + ": holds a blob index; give its blob file with --blob BLOBFILE");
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
        // Four characters carry three bytes, and the 1 makes up for rounding down: 12 characters
        // give 10 bytes and a ceiling of 10320. The cast comes first so that the product is worked
        // out in 64 bits.
        most = (static_cast<uint64_t>(textLength) * 3 / 4 + 1) * kMostInflation;
    }
    // At least 1, so that the buffer is not empty, and at most what the 32-bit size can carry.
    most = std::min<uint64_t>(std::max<uint64_t>(most, 1), std::numeric_limits<uint32_t>::max());
    std::vector<uint8_t> bytes;
    bool read = false;
    Stopwatch watch;
    // A blob gets a single try at the full ceiling. An inline payload is tried at 65536, 262144,
    // 1048576 and so on, with the last try at exactly the ceiling.
    for (uint64_t capacity = blobIndex ? most : std::min<uint64_t>(kFirstCapacity, most);;
         capacity = std::min(capacity * 4, most)) {
        bytes.resize(capacity);
        // The size goes in as the capacity and comes back as the payload's length, so it is set
        // afresh for each try.
        uint32_t size = static_cast<uint32_t>(capacity);
        read = xml->GetFirstDataEx(name.c_str(), bytes.data(), &size) && size > 0;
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
    // With "-" the payload itself went to standard output, and a message there would mix with its
    // bytes.
    if (words[2] != "-") PrintLine("wrote " + std::to_string(bytes.size()) + " bytes to " + words[2]);
    return kExitOk;
}

}  // namespace zebcli
