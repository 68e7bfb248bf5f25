// The host-path workloads (set, build, read, attributes, one edit) that each side runs through its own
// API, interleaved in one case per workload, and the tally by which the sides show they did the same job.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zebbench {

// What a side did: elements touched, code points of the texts it read or wrote, and an order-dependent
// hash of those code points. Texts are counted in code points so that UTF-8 and UTF-16 sides compare.
// A quick tally (the timed runs) adds only each text's first unit to the hash, so that the texts are
// used without the hash costing more than the job.
struct HostTally {
    bool full = true;
    std::size_t elements = 0;
    std::size_t codePoints = 0;
    uint64_t hash = 14695981039346656037ull;
    std::size_t outputUnits = 0;  // size of the text handed out (units of the side's encoding; not compared)

    void Element() { ++elements; }
    void Text(std::string_view utf8);
    void Text(std::u16string_view utf16);
    void Text(const char* utf8) { Text(std::string_view(utf8 == nullptr ? "" : utf8)); }
    void Text(const char16_t* utf16) { Text(std::u16string_view(utf16 == nullptr ? u"" : utf16)); }
    bool SameJob(const HostTally& other) const {
        return elements == other.elements && codePoints == other.codePoints && hash == other.hash;
    }
    std::string Describe() const;
};

enum class HostWork {
    Set,            // parse a document handed over in memory (ours: UTF-16, the peers: UTF-8)
    Build,          // append `count` <clip> elements with a text to a <project> root, then hand out the text
    Read,           // read back the texts of the `count` clips built as above
    AttrsAppended,  // on `count` appended clips: set three attributes on each and read them back
    AttrsParsed,    // the same on the `count` <clip/> of a parsed <project>
    Edit,           // set the text of one leaf in the middle of a large document, then hand out the text
};

// Everything a workload hands the sides; made once per workload, outside any timed region.
struct HostInput {
    HostWork work = HostWork::Set;
    std::size_t count = 0;
    std::string utf8;      // Set, AttrsParsed, Edit: the document
    std::u16string utf16;  // the same document in UTF-16
    // Build, Read: the clip texts; AttrsAppended, AttrsParsed: the "name" attribute values (the appended
    // clips take them as texts too). Each holds '&' and so needs escaping.
    std::vector<std::string> values8;
    std::vector<std::u16string> values16;
    // Edit: the leaf as indices among element siblings from the top level down, its name (the first
    // element of that name among its siblings), and the two texts set in turn.
    std::vector<std::size_t> leafPath;
    std::string leafName;
    std::string edits8[2];
    std::u16string edits16[2];
};

// One side's state for one workload. Prepare runs before every timed Run (fresh state where the job
// needs one), untimed; Run is the timed job; Inspect, untimed, tallies the state a full Run left.
class HostJob {
  public:
    virtual ~HostJob() = default;
    virtual void Prepare(std::size_t iteration) { (void)iteration; }
    virtual void Run(std::size_t iteration, HostTally& tally) = 0;
    virtual void Inspect(HostTally& tally) { (void)tally; }
};

// Makes a side's job for a workload; null when the side has no such operation. An empty error means
// success.
using HostJobFactory = std::function<std::unique_ptr<HostJob>(const HostInput&, std::string& error)>;

// Records a side; call it from a namespace-scope initializer.
bool RegisterHostSide(std::string name, HostJobFactory factory);

// The attribute names the attribute workloads set: "id" and "start" as numbers, "name" as text.
inline constexpr const char* kHostAttrId = "id";
inline constexpr const char* kHostAttrName = "name";
inline constexpr const char* kHostAttrStart = "start";
inline int32_t HostStartValue(std::size_t i) {
    return static_cast<int32_t>((i * 25) % 2000000000);
}

}  // namespace zebbench
