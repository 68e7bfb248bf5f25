// Finding, generating and loading the benchmark documents, and their UTF-16 form.
#include "Corpus.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <system_error>

#ifndef ZEBBENCH_DATA_DIR
// Used when the build sets no folder: documents are then looked for, and the missing ones written,
// relative to the current directory.
#define ZEBBENCH_DATA_DIR "."
#endif
#ifndef ZEBBENCH_GENERATOR
#define ZEBBENCH_GENERATOR ""
#endif
#ifndef ZEBBENCH_PYTHON
#define ZEBBENCH_PYTHON "python3"
#endif

namespace fs = std::filesystem;

namespace zebbench {

namespace {

// Real files are taken from these folders, in this size range, at most this many.
constexpr const char* kRealFileDirs[] = {"/usr/share/xml", "/usr/share/mime/packages",
                                         "/usr/share/iso-codes"};
constexpr std::uintmax_t kRealFileMin = 300'000;
constexpr std::uintmax_t kRealFileMax = 2'600'000;
constexpr std::size_t kRealFileCount = 4;

// Size of the project document generated when none is there.
constexpr int kFallbackProjectMb = 10;

// The documents are held by pointer because Corpus hands out references to them, which must stay
// valid while later AddDoc calls make the vector grow. Being local to the function, the vector is
// built on first use, whatever the order of static initialization.
std::vector<std::unique_ptr<CorpusDoc>>& Docs() {
    static std::vector<std::unique_ptr<CorpusDoc>> docs;
    return docs;
}

// Kept in step with Docs: AddDoc appends to both, so the same index means the same document.
std::vector<std::string>& Names() {
    static std::vector<std::string> names;
    return names;
}

// Opening at the end lets tellg give the size for one exact allocation. A read that comes up short
// fails the stream and returns false; an empty file returns true with `out` empty, which AddDoc
// turns away.
bool ReadFile(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    if (size < 0) return false;
    out.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    return static_cast<bool>(in.read(out.data(), size));
}

// Within single quotes the shell leaves every character but the quote itself as it is. A quote
// therefore closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

bool GenerateProjectDoc(const fs::path& out, int mb) {
    const std::string generator = ZEBBENCH_GENERATOR;
    if (generator.empty() || !fs::exists(generator)) {
        std::fprintf(stderr, "corpus: generator script not found, cannot make %s\n", out.c_str());
        return false;
    }
    std::fprintf(stderr,
                 "corpus: generating %s (%d MiB); for the full-size document run\n"
                 "        %s --mb 100 -o %s/project-100mb.xml\n",
                 out.c_str(), mb, generator.c_str(), ZEBBENCH_DATA_DIR);
    // The script's output is sent to stderr, since stdout carries the benchmark results, which may
    // be in a format another program reads.
    const std::string cmd = ShellQuote(ZEBBENCH_PYTHON) + " " + ShellQuote(generator) + " --mb " +
                            std::to_string(mb) + " -o " + ShellQuote(out.string()) + " >&2";
    // Success takes both a zero status and the file itself, so the caller never gets a path that
    // is not there.
    const int rc = std::system(cmd.c_str());
    if (rc != 0 || !fs::exists(out)) {
        std::fprintf(stderr, "corpus: generation failed (status %d)\n", rc);
        return false;
    }
    return true;
}

// The project document's path, generating the fallback one if needed; empty if there is none.
fs::path FindProjectDoc() {
    // A variable set to nothing counts as unset. A path that does not exist ends the search
    // instead of falling back, so a mistyped path cannot quietly measure another document.
    if (const char* env = std::getenv("ZEBXML_BENCH_PROJECT_DOC"); env && *env) {
        if (!fs::exists(env)) {
            std::fprintf(stderr, "corpus: ZEBXML_BENCH_PROJECT_DOC=%s does not exist\n", env);
            return {};
        }
        return env;
    }
    const fs::path dir = ZEBBENCH_DATA_DIR;
    if (fs::exists(dir / "project-100mb.xml")) return dir / "project-100mb.xml";
    const fs::path fallback = dir / ("project-" + std::to_string(kFallbackProjectMb) + "mb.xml");
    if (fs::exists(fallback)) return fallback;
    // The error is dropped here: without the folder, the generator's missing output reports the
    // failure.
    std::error_code ec;
    fs::create_directories(dir, ec);
    return GenerateProjectDoc(fallback, kFallbackProjectMb) ? fallback : fs::path{};
}

// Documents of tiny elements, where the cost of one element is all there is: a million empty siblings,
// and 300,000 siblings with two short attributes each. Written once into the data folder, so that the
// file cases read them as files too; empty when they cannot be written.
std::vector<fs::path> TinyElementDocs() {
    struct Shape {
        const char* file;
        int count;
        std::string (*element)(int);
    };
    static const Shape kShapes[] = {
        {"tiny-siblings.xml", 1000000, [](int) { return std::string("<a/>"); }},
        {"tiny-attributes.xml", 300000, [](int i) { return "<c i=\"" + std::to_string(i) + "\" s=\"x\"/>"; }},
    };
    const fs::path dir = ZEBBENCH_DATA_DIR;
    std::error_code ec;
    fs::create_directories(dir, ec);
    std::vector<fs::path> out;
    for (const Shape& shape : kShapes) {
        const fs::path path = dir / shape.file;
        // An existing file is taken by name alone, without a look at its content. Whoever changes
        // a shape must also rename its file or delete the old one, or the runs keep using the
        // former bytes.
        if (!fs::exists(path, ec)) {
            std::string bytes = "<r>";
            for (int i = 0; i < shape.count; ++i)
                bytes += shape.element(i);
            bytes += "</r>";
            // Written under another name and renamed when complete, so that an interrupted run
            // leaves no half document for the check above to accept.
            const fs::path partial = dir / (std::string(shape.file) + ".part");
            std::FILE* file = std::fopen(partial.c_str(), "wb");
            const bool written =
                file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
            // Closing flushes the buffered bytes and can fail even when fwrite did not, so its
            // result counts too. It comes before the test of `written` so that a short write also
            // closes the file.
            if (file != nullptr && std::fclose(file) != 0) continue;
            if (!written) continue;
            fs::rename(partial, path, ec);
            if (ec) continue;
        }
        out.push_back(path);
    }
    return out;
}

std::vector<fs::path> SplitPathList(const std::string& list) {
    std::vector<fs::path> out;
    std::size_t start = 0;
    // Empty entries are dropped: "a::b:" gives a and b, and an empty list gives nothing.
    while (start <= list.size()) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        if (end > start) out.emplace_back(list.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// XML files of the machine in the size range, largest first, each real file once (symbolic links
// and folders reached twice are folded).
std::vector<fs::path> FindRealFiles() {
    // Here a variable set to nothing still counts, unlike the project document's. Listed files
    // keep their order and bypass the size range, the extension test and the count limit.
    if (const char* env = std::getenv("ZEBXML_BENCH_FILES")) return SplitPathList(env);

    struct Found {
        std::uintmax_t size;
        fs::path path;
    };
    std::vector<Found> found;
    std::set<fs::path> seen;
    for (const char* root : kRealFileDirs) {
        std::error_code ec;
        if (!fs::is_directory(root, ec)) continue;
        // An error on one entry only skips it: `continue` goes through increment, which sets `ec`
        // anew before the condition reads it. An error from increment itself ends this folder, and
        // the next one is still searched.
        for (auto it =
                 fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            const fs::path& p = it->path();
            if (p.extension() != ".xml" || !it->is_regular_file(ec)) continue;
            const std::uintmax_t size = it->file_size(ec);
            if (ec || size < kRealFileMin || size > kRealFileMax) continue;
            const fs::path canonical = fs::canonical(p, ec);
            if (ec || !seen.insert(canonical).second) continue;
            found.push_back({size, canonical});
        }
    }
    // Equal sizes are ordered by path, because directory order is unspecified and the choice of
    // files should not vary between runs.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.size != b.size ? a.size > b.size : a.path < b.path;
    });
    std::vector<fs::path> out;
    for (std::size_t i = 0; i < found.size() && i < kRealFileCount; ++i)
        out.push_back(found[i].path);
    return out;
}

void AddDoc(const fs::path& path) {
    std::string bytes;
    if (!ReadFile(path, bytes) || bytes.empty()) {
        std::fprintf(stderr, "corpus: cannot read %s, skipped\n", path.c_str());
        return;
    }
    std::string name = path.stem().string();
    // Corpus returns the first match, so names must be unique. A second file with the stem "iso"
    // becomes "iso-2", a third "iso-3".
    for (int n = 2; std::find(Names().begin(), Names().end(), name) != Names().end(); ++n)
        name = path.stem().string() + "-" + std::to_string(n);
    std::fprintf(stderr, "corpus: %-16s %9zu bytes  %s\n", name.c_str(), bytes.size(), path.c_str());
    Names().push_back(name);
    Docs().push_back(std::make_unique<CorpusDoc>(name, path.string(), std::move(bytes)));
}

}  // namespace

CorpusDoc::CorpusDoc(std::string name, std::string path, std::string utf8)
    : name_(std::move(name)), path_(std::move(path)), utf8_(std::move(utf8)) {}

const std::u16string& CorpusDoc::Utf16() const {
    // The cache is filled without a lock, so the first request has to finish before threads share
    // the document.
    if (!converted_) {
        utf16_ = Utf8ToUtf16(utf8_);
        converted_ = true;
    }
    return utf16_;
}

bool LoadCorpus() {
    // A repeated call keeps what is loaded; after a load that found nothing, it searches again.
    if (!Docs().empty()) return true;
    if (const fs::path project = FindProjectDoc(); !project.empty())
        AddDoc(project);
    else
        std::fprintf(stderr, "corpus: no project document, its cases are left out\n");
    for (const fs::path& p : TinyElementDocs())
        AddDoc(p);
    const std::vector<fs::path> real = FindRealFiles();
    if (real.empty()) std::fprintf(stderr, "corpus: no real XML files found, their cases are left out\n");
    for (const fs::path& p : real)
        AddDoc(p);
    return !Docs().empty();
}

// Empty until LoadCorpus has run.
const std::vector<std::string>& CorpusNames() {
    return Names();
}

const CorpusDoc& Corpus(std::string_view name) {
    for (const auto& doc : Docs())
        if (doc->Name() == name) return *doc;
    std::fprintf(stderr, "corpus: no document named '%.*s'\n", static_cast<int>(name.size()), name.data());
    std::abort();
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    // Enough for any input: a sequence of one to three bytes gives one unit, four bytes give two,
    // and a malformed byte gives one.
    out.reserve(utf8.size());
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    // Checks the end before reading, so a sequence cut off by the end of the text counts as
    // malformed.
    auto cont = [&](std::size_t i) { return p + i < end && (p[i] & 0xC0) == 0x80; };
    while (p < end) {
        const unsigned c = *p;
        char32_t cp = 0xFFFD;
        // These defaults stand unless a branch accepts the whole sequence. Only one byte is then
        // consumed and decoding resumes at the next: a final E2 82 gives two U+FFFD.
        std::size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if (c >= 0xC2 && c < 0xE0 && cont(1)) {
            cp = ((c & 0x1Fu) << 6) | (p[1] & 0x3Fu);
            len = 2;
        } else if (c >= 0xE0 && c < 0xF0 && cont(1) && cont(2)) {
            const char32_t v = ((c & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
            // Refuses values that fit in fewer bytes, and surrogates: ED A0 80 would be D800 and
            // gives three U+FFFD instead.
            if (v >= 0x800 && (v < 0xD800 || v > 0xDFFF)) {
                cp = v;
                len = 3;
            }
        } else if (c >= 0xF0 && c < 0xF5 && cont(1) && cont(2) && cont(3)) {
            const char32_t v =
                ((c & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
            if (v >= 0x10000 && v <= 0x10FFFF) {
                cp = v;
                len = 4;
            }
        }
        if (cp >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600: its upper bits, 0x3D, give D83D and its lower ten,
            // 0x200, give DE00.
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        p += len;
    }
    return out;
}

}  // namespace zebbench
