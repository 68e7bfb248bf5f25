// The documents every parse benchmark runs on: the generated project document and a few real XML
// files of the machine. Each is read into memory once, before any benchmark runs; a case parses the
// same bytes every iteration.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zebbench {

// One corpus document. The UTF-8 bytes are exactly the file's; the UTF-16 form is converted on first
// request (call it before the timed loop) and kept for the rest of the run.
class CorpusDoc {
  public:
    CorpusDoc(std::string name, std::string path, std::string utf8);

    const std::string& Name() const { return name_; }
    const std::string& Path() const { return path_; }
    const std::string& Utf8() const { return utf8_; }
    const std::u16string& Utf16() const;

    // What throughput is measured against, whatever form a parser is handed: the UTF-8 size.
    std::size_t Bytes() const { return utf8_.size(); }

  private:
    std::string name_;
    std::string path_;
    std::string utf8_;
    mutable std::u16string utf16_;
    mutable bool converted_ = false;
};

// Finds, generates where needed, and reads the corpus. Returns false if no document could be had.
// Messages about what was found or skipped go to stderr.
//
//   ZEBXML_BENCH_PROJECT_DOC  path of the project document to use (it must exist). Without it the
//                             run uses <build>/bench/project-100mb.xml when present, else
//                             <build>/bench/project-10mb.xml, generated when missing.
//   ZEBXML_BENCH_FILES        colon-separated list of real files to use instead of the ones found
//                             under /usr/share; an empty value means none.
bool LoadCorpus();

// Names in benchmark order: the project document first, then the documents of tiny elements, then the
// real files, largest first.
const std::vector<std::string>& CorpusNames();

// The document of that name; aborts on an unknown name (a typo in a case, not a run-time condition).
const CorpusDoc& Corpus(std::string_view name);
inline const std::string& CorpusUtf8(std::string_view name) {
    return Corpus(name).Utf8();
}
inline const std::u16string& CorpusUtf16(std::string_view name) {
    return Corpus(name).Utf16();
}

// UTF-8 to UTF-16; a malformed sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);

}  // namespace zebbench
