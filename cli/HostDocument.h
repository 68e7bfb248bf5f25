// One IZEBXml object as the tool uses it: created from the library, loaded from a file or standard
// input, saved, with each step timed when --time asks for it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "component/IZEBXml.h"

namespace zebcli {

// What the load of a file found out, read from the library's result text.
struct LoadReport {
    bool read = false;  // the file was read (it may still not be well formed)
    bool wellFormed = false;
    bool mark = false;       // a byte-order mark was found
    std::string encoding;    // as detected; empty means the ANSI code page
    std::string resultText;  // slot 35 after the load
};

class HostDocument {
  public:
    // `timed`: print the time and rate of each load, edit and save on standard error.
    explicit HostDocument(bool timed);
    ~HostDocument();
    HostDocument(const HostDocument&) = delete;
    HostDocument& operator=(const HostDocument&) = delete;

    bool created() const { return xml_ != nullptr; }
    IZEBXml* operator->() const { return xml_; }
    IZEBXml* get() const { return xml_; }

    // Loads `path` (UTF-8; "-" reads standard input through a temporary file, so that the encoding is
    // detected as for any file). A missing file or a folder is refused before the library sees it.
    LoadReport Load(const std::string& path);
    // Loads and insists on a well-formed document; prints the one-line reason when not.
    bool LoadWellFormed(const std::string& path);
    // Saves through slot 6; prints the one-line reason on failure. "-" writes the document to standard
    // output (saved to a temporary file first, so that it is in the form a save gives it). A save that
    // would replace characters the file's encoding cannot hold saves nothing and names them, unless
    // AllowLoss was given; then it saves and names them.
    bool Save(const std::string& path);
    void AllowLoss(bool allow) { allowLoss_ = allow; }
    // The document came from a stream (standard input), so there is no file to save it in place.
    bool fromStream() const { return fromStream_; }
    // Reports an edit's time when timing is on; the rate counts the size of the document file.
    void EditDone(const std::string& what, double seconds) const;

    std::string ResultText() const;

  private:
    bool SaveToStandardOutput();
    // After a failed load: whether it ran out of memory (`read`: the result text describes a read).
    bool RanOutOfMemory(bool read) const;
    // Slot 6 to `file`; `lost` tells whether the library replaced characters.
    bool SaveTo(const std::filesystem::path& file, bool& lost);
    // The text holds characters beyond ASCII, which an encoding may not hold.
    bool MayLose() const;
    // After a save that lost characters: names them, as saved or as refused.
    void ReportLoss(const std::string& shown, bool saved);

    IZEBXml* xml_ = nullptr;
    bool fromStream_ = false;
    bool allowLoss_ = false;
    bool timed_;
    uint64_t fileBytes_ = 0;
};

// The name a path is shown under in messages: "-" is standard input.
std::string ShownName(const std::string& path);

}  // namespace zebcli
