// The tool's document object: loading, saving and timing through the IZEBXml slots only.
#include "cli/HostDocument.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string_view>
#include <system_error>

#include "cli/LostCharacters.h"
#include "cli/Output.h"
#include "cli/Progress.h"
#include "cli/TextPosition.h"
#include "cli/Utf8Text.h"

namespace zebcli {

namespace fs = std::filesystem;

namespace {

// Wraps one library document and turns its results into messages and flags. Load settles which
// file to read, copying standard input to a temporary file for "-", refuses missing files and
// folders, times the slot call and parses the result text to tell a read failure from a malformed
// document; LoadWellFormed adds the demand for well-formedness. Save and EditDone report their
// times in the same form, and the rate of an edit uses the size that Load stored. Callers check
// created() first, as Load, Save and ResultText use the object pointer without a test.
fs::path NativePath(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

ZString SlotPath(const fs::path& path) {
    const std::u16string units = path.u16string();
    return ZString(units.begin(), units.end());
}

// A stream (standard input, a FIFO) copied to a file of its own, removed when the load is done: the
// library reads files whose size it can take.
class StreamCopy {
  public:
    explicit StreamCopy(FILE* from) {
        std::random_device seed;
        std::error_code error;
        path_ = fs::temp_directory_path(error) / ("zebxml-stream-" + std::to_string(seed()) + ".xml");
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        char block[65536];
        size_t count;
        while ((count = std::fread(block, 1, sizeof block, from)) > 0)
            out.write(block, static_cast<std::streamsize>(count));
        out.close();
        ok_ = !error && out && !std::ferror(from);
    }
    ~StreamCopy() {
        std::error_code ignored;
        fs::remove(path_, ignored);
    }
    StreamCopy(const StreamCopy&) = delete;
    StreamCopy& operator=(const StreamCopy&) = delete;
    bool ok() const { return ok_; }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
    bool ok_ = false;
};

FILE* OpenForReading(const fs::path& path) {
#ifdef _WIN32
    return _wfopen(path.c_str(), L"rb");
#else
    return std::fopen(path.c_str(), "rb");
#endif
}

// A successful read is described first, as "[BOM + ][ENCODING ]length N ...": sets `mark` and
// `encoding` from it, false when the text does not begin so (a file error is described instead).
bool ParseReadDescription(std::string_view text, bool& mark, std::string& encoding) {
    constexpr std::string_view kMark = "BOM + ", kLength = "length ";
    mark = text.substr(0, kMark.size()) == kMark;
    if (mark) text.remove_prefix(kMark.size());
    encoding.clear();
    // With "BOM + UTF-8 length 120" the mark is already cut off, the encoding becomes UTF-8 and a
    // digit follows "length ". With "length 120" the encoding stays empty. A text such as "open
    // failed" is refused at the second test for "length ", when the encoding already holds "open",
    // so that value counts only if the result is true.
    if (text.substr(0, kLength.size()) != kLength) {
        const size_t space = text.find(' ');
        if (space == 0 || space == std::string_view::npos) return false;
        encoding = text.substr(0, space);
        text.remove_prefix(space + 1);
        if (text.substr(0, kLength.size()) != kLength) return false;
    }
    text.remove_prefix(kLength.size());
    return !text.empty() && text[0] >= '0' && text[0] <= '9';
}

}  // namespace

std::string ShownName(const std::string& path) {
    return path == "-" ? "standard input" : path;
}

HostDocument::HostDocument(bool timed) : timed_(timed) {
    if (CreateZEBXml(&xml_) != S_OK) {
        xml_ = nullptr;
        PrintMessage("cannot create the document object");
    }
}

HostDocument::~HostDocument() {
    if (xml_ != nullptr) xml_->Release();
}

// A load that runs out of memory leaves the empty document and says nothing of why: its result text
// holds only what the file's first bytes told (a mark) when the read itself failed, or the read's
// records without any parser record when the parse did. A file with bytes whose load left no text,
// with no file error noted, is taken for that.
bool HostDocument::RanOutOfMemory(bool read) const {
    if (fileBytes_ == 0 || !xml_->GetXmlString().empty()) return false;
    std::string text = ResultText();
    if (read) {
        // The read's last record ends "length N", the units it gave the parser.
        const size_t length = text.rfind("length ");
        return length != std::string::npos && std::strtoull(text.c_str() + length + 7, nullptr, 10) > 0;
    }
    for (const char* note : {"BOM +", "(used mark-less detection)"}) {
        const size_t at = text.find(note);
        if (at != std::string::npos) text.erase(at, std::string(note).size());
    }
    if (const size_t declared = text.find("(declared "); declared != std::string::npos) {
        const size_t end = text.find("ignored)", declared);
        if (end != std::string::npos) text.erase(declared, end + 8 - declared);
    }
    return text.find_first_not_of(' ') == std::string::npos;
}

std::string HostDocument::ResultText() const {
    return ToUtf8(xml_->GetResultText());
}

LoadReport HostDocument::Load(const std::string& path) {
    LoadReport report;
    const std::string shown = ShownName(path);
    std::optional<StreamCopy> input;
    fs::path file = NativePath(path);
    fromStream_ = path == "-";
    if (path == "-") {
        input.emplace(stdin);
    } else {
        std::error_code error;
        const fs::file_status status = fs::status(file, error);
        if (!fs::exists(status)) {
            PrintMessage(shown + ": no such file");
            return report;
        }
        if (fs::is_directory(status)) {
            PrintMessage(shown + ": is a folder, not a file");
            return report;
        }
        if (!fs::is_regular_file(status)) {
            // A FIFO or a device: read to its end, as standard input is.
            FILE* stream = OpenForReading(file);
            if (stream == nullptr) {
                PrintMessage(shown + ": cannot open it: " + std::strerror(errno));
                return report;
            }
            input.emplace(stream);
            std::fclose(stream);
            fromStream_ = true;
        }
    }
    if (input) {
        if (!input->ok()) {
            PrintMessage("cannot read " + shown);
            return report;
        }
        file = input->path();
    }
    std::error_code error;
    fileBytes_ = fs::file_size(file, error);
    if (error) fileBytes_ = 0;
    if (!error && fileBytes_ == 0) {
        PrintMessage(shown + (path == "-" ? ": empty, no document" : ": empty file, no document"));
        return report;
    }

    Stopwatch watch;
    {
        // One slot call: the line can tell only how long it has run.
        char size[32];
        std::snprintf(size, sizeof size, "%.1f MB", static_cast<double>(fileBytes_) / 1e6);
        ProgressStep step("load " + shown + ", " + size);
        report.wellFormed = xml_->LoadFromFile(SlotPath(file).c_str());
    }
    const double seconds = watch.Seconds();
    report.resultText = ResultText();
    report.read = ParseReadDescription(report.resultText, report.mark, report.encoding);
    if (!report.wellFormed && RanOutOfMemory(report.read)) {
        report.read = report.wellFormed = false;
        char size[32];
        std::snprintf(size, sizeof size, "%.1f MB", static_cast<double>(fileBytes_) / 1e6);
        PrintMessage(shown + ": out of memory while loading it (" + size + ")");
        return report;
    }
    if (!report.read) {
        report.wellFormed = false;
        PrintMessage(shown + ": cannot read: " + report.resultText);
        return report;
    }
    if (timed_) PrintMessage("load " + shown + ": " + FormatTiming(seconds, fileBytes_));
    return report;
}

bool HostDocument::LoadWellFormed(const std::string& path) {
    const LoadReport report = Load(path);
    if (!report.read) return false;
    if (!report.wellFormed) {
        const std::string shown = ShownName(path);
        PrintMessage(shown + ": not a well-formed document: " +
                     WithLineColumns(report.resultText, xml_->GetXmlString(), shown));
        return false;
    }
    return true;
}

bool HostDocument::SaveTo(const fs::path& file, bool& lost) {
    const bool saved = xml_->SaveToFile(SlotPath(file).c_str());
    lost = saved && SaveLostCharacters(ResultText());
    return saved;
}

bool HostDocument::MayLose() const {
    for (const ZChar c : xml_->GetXmlString())
        if (c >= 0x80) return true;
    return false;
}

void HostDocument::ReportLoss(const std::string& shown, bool saved) {
    const std::string loss = DescribeLoss(xml_->GetXmlString(), SavedEncoding(ResultText()));
    if (saved) {
        PrintMessage(shown + ": saved with " + loss + " (replaced)");
    } else {
        PrintMessage(shown + ": " + loss + "; nothing saved (--allow-loss saves them replaced)");
    }
}

bool HostDocument::Save(const std::string& path) {
    ProgressStep step("save " + ShownName(path));
    if (path == "-") return SaveToStandardOutput();
    const fs::path file = NativePath(path);
    std::error_code error;
    if (fs::is_directory(file, error)) {
        PrintMessage(path + ": is a folder, not a file");
        return false;
    }
    // The library tells of replaced characters only once it has saved: a document that may lose some is
    // saved first into a probe beside the target (or, where that folder takes no new file, among the
    // temporary files) and the target is saved only when nothing was lost, by the library's own save,
    // which keeps the target's owner, links and permissions.
    if (MayLose()) {
        std::random_device seed;
        const std::string suffix = ".zebxml-probe-" + std::to_string(seed());
        fs::path beside = file;
        beside += suffix;
        for (const fs::path& probe : {beside, fs::temp_directory_path(error) / ("zebxml" + suffix)}) {
            bool lost = false;
            const bool saved = SaveTo(probe, lost);
            std::error_code ignored;
            fs::remove(probe, ignored);
            if (!saved) continue;
            if (lost && !allowLoss_) {
                ReportLoss(path, false);
                return false;
            }
            break;
        }
    }
    Stopwatch watch;
    bool lost = false;
    const bool saved = SaveTo(file, lost);
    const double seconds = watch.Seconds();
    if (!saved) {
        PrintMessage("cannot save " + path + ": " + ResultText());
        return false;
    }
    if (lost) ReportLoss(path, true);
    if (timed_) {
        const uint64_t bytes = fs::file_size(file, error);
        PrintMessage("save " + path + ": " + FormatTiming(seconds, error ? 0 : bytes));
    }
    return true;
}

bool HostDocument::SaveToStandardOutput() {
    std::error_code error;
    std::random_device seed;
    const fs::path file =
        fs::temp_directory_path(error) / ("zebxml-stdout-" + std::to_string(seed()) + ".xml");
    Stopwatch watch;
    bool lost = false;
    const bool saved = !error && SaveTo(file, lost);
    if (!saved || (lost && !allowLoss_)) {
        if (!saved) PrintMessage("cannot write the document for standard output: " + ResultText());
        if (saved) ReportLoss("standard output", false);
        fs::remove(file, error);
        return false;
    }
    if (lost) ReportLoss("standard output", true);
    bool copied = false;
    {
        std::ifstream in(file, std::ios::binary);
        std::fflush(stdout);
        char block[65536];
        copied = true;
        while (in && copied) {
            in.read(block, sizeof block);
            const auto count = static_cast<size_t>(in.gcount());
            copied = std::fwrite(block, 1, count, stdout) == count;
        }
        copied = copied && in.eof() && std::fflush(stdout) == 0;
    }
    const uint64_t bytes = fs::file_size(file, error);
    fs::remove(file, error);
    if (!copied) {
        PrintMessage("cannot write the document to standard output");
        return false;
    }
    if (timed_) PrintMessage("save standard output: " + FormatTiming(watch.Seconds(), bytes));
    return true;
}

void HostDocument::EditDone(const std::string& what, double seconds) const {
    if (timed_) PrintMessage(what + ": " + FormatTiming(seconds, fileBytes_));
}

}  // namespace zebcli
