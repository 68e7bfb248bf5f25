// Whole-file load and save cases: a reader registers one FileSide, and the run gets
// Load/<document>/<side> for every file in a form it reads and Save/<document>/<side> for every
// project document in a form it writes.
//
// A load iteration is: construct the side's document, read and parse the whole file, destroy the
// document. A save iteration writes a document loaded once beforehand (for saving) to a file in the
// run's temporary folder. Before timing, each case loads once, untimed, under a heap meter (kept and
// peak heap), counts the elements and runs the side's own checks; a save case saves once and loads
// the output back to check it holds as many elements.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "FileCorpus.h"

namespace zebbench {

// What a document is loaded for: a save case may need the reader to keep more of the file (comments,
// whitespace) than a plain load does.
enum class LoadPurpose { Load, Save };

// A document as one side loaded it.
class LoadedFile {
  public:
    virtual ~LoadedFile() = default;
    // The number of elements of its tree.
    virtual std::size_t Elements() = 0;
    // Any further proof that the load did its job: an error text, or empty.
    virtual std::string Verify(const FileDoc& doc) {
        (void)doc;
        return {};
    }
    // Shown next to the result, e.g. an option that differs from the side's usual one.
    virtual std::string Label() const { return {}; }
    // Writes the document to `path` in the form it was loaded from; false on failure.
    virtual bool Save(const std::string& path) {
        (void)path;
        return false;
    }
    // After the first save: a note on the file written compared with the source (e.g. "same bytes").
    virtual std::string CompareSaved(const FileDoc& source, const std::string& path) {
        (void)source;
        (void)path;
        return {};
    }
};

struct FileSide {
    std::string name;    // must not contain '/'
    unsigned loads = 0;  // the FileForm bits it reads
    unsigned saves = 0;  // the FileForm bits it writes
    // Loads the whole file; null with `error` set on failure. Runs in the timed loop.
    std::function<std::unique_ptr<LoadedFile>(const FileDoc&, LoadPurpose, std::string& error)> load;
};

// Records a side; call it from a namespace-scope initializer.
bool RegisterFileSide(FileSide side);

// Registers the load and save cases of every side: by document, the baseline side first, the others
// by name; loads first, then saves. Call after LoadCorpus().
void RegisterFileBenchmarks();

}  // namespace zebbench
