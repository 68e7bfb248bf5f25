// The load and save cases' files: the corpus files themselves and the encoded copies of the project
// document, with the text each one should load as.
#include "FileCorpus.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace zebbench {

namespace {

// windows-1252 at 0x80-0x9F; 0 where the code page defines no character.
constexpr char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The byte windows-1252 has for `c`, or '?'.
char To1252(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == c) return static_cast<char>(0x80 + i);
    return '?';
}

// The text with the declaration's encoding set to `encoding` (a declaration is added when there is
// none).
std::u16string WithDeclaredEncoding(std::u16string text, const std::u16string& encoding) {
    if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
    if (text.rfind(u"<?xml", 0) != 0)
        return u"<?xml version=\"1.0\" encoding=\"" + encoding + u"\"?>\n" + text;
    const std::size_t end = text.find(u"?>");
    const std::size_t at = text.find(u"encoding=", 0);
    if (end == std::u16string::npos || at == std::u16string::npos || at > end) {
        text.insert(5, u" encoding=\"" + encoding + u"\"");
        return text;
    }
    const std::size_t open = at + 9, close = text.find(text[open], open + 1);
    text.replace(open + 1, close - open - 1, encoding);
    return text;
}

// The text of the copy in `form`, before encoding.
std::u16string CopyText(const CorpusDoc& source, FileForm form) {
    if (form == FormUtf16Le) return WithDeclaredEncoding(source.Utf16(), u"UTF-16");
    std::u16string text = WithDeclaredEncoding(source.Utf16(), u"windows-1252");
    // One '?' a character: a surrogate pair gives one.
    std::size_t out = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
            ++i, c = u'?';
        text[out++] = To1252(c) == '?' ? u'?' : c;
    }
    text.resize(out);
    return text;
}

// The copy's bytes: UTF-16LE after FF FE, or windows-1252 (the text holds only what it can hold).
std::string EncodeText(const std::u16string& text, FileForm form) {
    std::string out;
    if (form == FormUtf16Le) {
        out.reserve(2 + 2 * text.size());
        out += "\xFF\xFE";
        for (char16_t c : text) {
            out += static_cast<char>(c & 0xFF);
            out += static_cast<char>(c >> 8);
        }
    } else {
        out.reserve(text.size());
        for (char16_t c : text)
            out += To1252(c);
    }
    return out;
}

class TempDir {
  public:
    ~TempDir() {
        if (path_.empty()) return;
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const std::string& Path() {
        if (path_.empty()) {
            std::error_code ec;
            fs::path base = fs::temp_directory_path(ec);
            if (ec) base = "/tmp";
            std::string pattern = (base / "zebxml-bench-XXXXXX").string();
            if (mkdtemp(pattern.data()) == nullptr) {
                std::perror("bench: mkdtemp");
                std::abort();
            }
            path_ = pattern;
        }
        return path_;
    }

  private:
    std::string path_;
};

TempDir& Temp() {
    static TempDir dir;
    return dir;
}

}  // namespace

FileDoc::FileDoc(std::string name, FileForm form, const CorpusDoc& source, std::string path)
    : name_(std::move(name)), form_(form), source_(&source), path_(std::move(path)) {}

const std::string& FileDoc::Path() const {
    if (path_.empty()) {
        const std::string path = TempFilePath(name_ + ".xml");
        const std::string bytes = EncodeText(CopyText(*source_, form_), form_);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush()) {
            std::fprintf(stderr, "bench: cannot write %s\n", path.c_str());
            std::abort();
        }
        std::fprintf(stderr, "corpus: %-16s %9zu bytes  %s\n", name_.c_str(), bytes.size(), path.c_str());
        path_ = path;
    }
    return path_;
}

std::size_t FileDoc::Bytes() const {
    if (bytes_ == 0) {
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(Path(), ec);
        bytes_ = ec ? 0 : static_cast<std::size_t>(size);
    }
    return bytes_;
}

std::u16string FileDoc::ExpectedText() const {
    if (form_ != FormUtf8) return CopyText(*source_, form_);
    std::u16string text = source_->Utf16();
    if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
    return text;
}

const std::vector<FileDoc>& FileDocs() {
    static const std::vector<FileDoc> docs = [] {
        std::vector<FileDoc> out;
        for (const std::string& name : CorpusNames()) {
            const CorpusDoc& doc = Corpus(name);
            out.emplace_back(name, FormUtf8, doc, doc.Path());
            if (name.rfind("project", 0) == 0) {
                out.emplace_back(name + "-utf16le", FormUtf16Le, doc, "");
                out.emplace_back(name + "-1252", FormWindows1252, doc, "");
            }
        }
        return out;
    }();
    return docs;
}

bool IsProjectDoc(const FileDoc& doc) {
    return doc.Source().Name().rfind("project", 0) == 0;
}

std::string TempFilePath(const std::string& fileName) {
    return (fs::path(Temp().Path()) / fileName).string();
}

}  // namespace zebbench
