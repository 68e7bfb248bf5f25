// The files the load and save cases read: each corpus document's own file, and two copies of the
// project document in other encodings (UTF-16LE with its mark, windows-1252), written on first use
// into the run's temporary folder.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Corpus.h"

namespace zebbench {

// How a file's content is encoded; one bit each, so that a side can name the forms it reads.
enum FileForm : unsigned {
    FormUtf8 = 0x1,         // the corpus file as it is
    FormUtf16Le = 0x2,      // FF FE, then UTF-16LE; the declaration says encoding="UTF-16"
    FormWindows1252 = 0x4,  // declares encoding="windows-1252"; characters it cannot hold are '?'
};

// One file to load. The copies exist only once Path() or Bytes() has been called.
class FileDoc {
  public:
    // A file of `source` in `form`; `path` empty means the copy is made on first use.
    FileDoc(std::string name, FileForm form, const CorpusDoc& source, std::string path);

    const std::string& Name() const { return name_; }
    FileForm Form() const { return form_; }
    const CorpusDoc& Source() const { return *source_; }
    const std::string& Path() const;
    std::size_t Bytes() const;

    // The text a reader that keeps UTF-16 holds after loading the file: its characters, without a
    // byte-order mark, line ends as they are. Built anew on each call (hundreds of MiB: not kept).
    std::u16string ExpectedText() const;

  private:
    std::string name_;
    FileForm form_;
    const CorpusDoc* source_;
    mutable std::string path_;
    mutable std::size_t bytes_ = 0;
};

// Every corpus document, each followed, when it is the project document, by its two copies. Call
// after LoadCorpus().
const std::vector<FileDoc>& FileDocs();

// True for the generated project document and its copies (the documents the save cases write).
bool IsProjectDoc(const FileDoc& doc);

// A path in the run's temporary folder (made on first use, removed with everything in it at exit).
std::string TempFilePath(const std::string& fileName);

}  // namespace zebbench
