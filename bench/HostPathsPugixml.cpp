// pugixml's side of the host-path workloads: load_buffer, append_child + text().set, child_value(),
// attribute set and read, and save with format_raw into a string.
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <string>

#include "HostPaths.h"

namespace {

using zebbench::HostInput;
using zebbench::HostJob;
using zebbench::HostTally;
using zebbench::HostWork;

// pugixml hands over its output in pieces, so write appends; the owner must empty `out` between
// two saves.
class StringWriter : public pugi::xml_writer {
  public:
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
    std::string out;
};

// Must visit and tally in the same order as our side's Walk, or the hashes differ: the name first,
// then either the child elements or the text. Comments and other nodes are skipped.
void Walk(const pugi::xml_node& node, HostTally& tally) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        tally.Element();
        tally.Text(child.name());
        if (child.find_child([](const pugi::xml_node& n) { return n.type() == pugi::node_element; }))
            Walk(child, tally);
        else
            tally.Text(child.child_value());
    }
}

// Starts from an empty document, whatever it held. Setting the text of a new element creates the
// text node below it.
void AppendClips(pugi::xml_document& d, const HostInput& in) {
    d.reset();
    pugi::xml_node project = d.append_child("project");
    for (std::size_t i = 0; i < in.count; ++i)
        project.append_child("clip").text().set(in.values8[i].c_str());
}

pugi::xml_attribute Attribute(pugi::xml_node node, const char* name) {
    // Looked up first, because append_attribute does not check for an existing name and would add
    // a second attribute.
    pugi::xml_attribute a = node.attribute(name);
    return a ? a : node.append_attribute(name);
}

class Set : public HostJob {
  public:
    explicit Set(const HostInput& in) : in_(in) {}
    void Run(std::size_t, HostTally&) override {
        pugi::xml_parse_result result =
            d_.load_buffer(in_.utf8.data(), in_.utf8.size(), pugi::parse_default, pugi::encoding_utf8);
        benchmark::DoNotOptimize(result);
    }
    void Inspect(HostTally& tally) override { Walk(d_, tally); }

  private:
    const HostInput& in_;
    pugi::xml_document d_;
};

class Build : public HostJob {
  public:
    explicit Build(const HostInput& in) : in_(in) {}
    void Prepare(std::size_t) override {
        d_.reset();
        // Swapping with a temporary gives the memory back, which clear() need not do; the growth
        // of the string is thus part of each timed run.
        std::string().swap(writer_.out);  // a new document's text starts empty
    }
    void Run(std::size_t, HostTally& tally) override {
        // The reset inside finds the document already empty, since Prepare did the costly teardown
        // untimed.
        AppendClips(d_, in_);
        d_.save(writer_, "", pugi::format_raw, pugi::encoding_utf8);
        tally.outputUnits = writer_.out.size();
    }
    void Inspect(HostTally& tally) override { Walk(d_, tally); }

  private:
    const HostInput& in_;
    pugi::xml_document d_;
    StringWriter writer_;
};

// Keeps no reference to the input, since the texts are copied into the document on construction.
// Nodes need no rewinding, so there is no Prepare.
class Read : public HostJob {
  public:
    explicit Read(const HostInput& in) { AppendClips(d_, in); }
    void Run(std::size_t, HostTally& tally) override {
        for (pugi::xml_node c = d_.child("project").child("clip"); c; c = c.next_sibling("clip")) {
            tally.Element();
            tally.Text(c.child_value());
        }
    }

  private:
    pugi::xml_document d_;
};

class Attrs : public HostJob {
  public:
    explicit Attrs(const HostInput& in) : in_(in) {}
    // As on our side, each run gets clips without attributes, so that appending them is what is
    // timed.
    void Prepare(std::size_t) override {
        if (in_.work == HostWork::AttrsParsed) {
            d_.load_buffer(in_.utf8.data(), in_.utf8.size(), pugi::parse_default, pugi::encoding_utf8);
        } else {
            d_.reset();
            d_.append_child("project");
        }
    }
    // Appended: each clip is added with its text and then given its attributes.
    void Run(std::size_t, HostTally& tally) override {
        pugi::xml_node project = d_.child("project");
        const bool append = in_.work == HostWork::AttrsAppended;
        pugi::xml_node c = append ? pugi::xml_node() : project.child("clip");
        // When appending, the step leaves c alone and the body replaces it; otherwise it moves to
        // the next parsed clip, of which the input holds `count`.
        for (std::size_t i = 0; i < in_.count; ++i, c = append ? c : c.next_sibling("clip")) {
            if (append) {
                c = project.append_child("clip");
                c.text().set(in_.values8[i].c_str());
            }
            tally.Element();
            // Searches before setting even on a clip just added, so the cost of the lookup is in
            // both workloads.
            Attribute(c, zebbench::kHostAttrId).set_value(static_cast<int>(i));
            Attribute(c, zebbench::kHostAttrName).set_value(in_.values8[i].c_str());
            Attribute(c, zebbench::kHostAttrStart).set_value(zebbench::HostStartValue(i));
            tally.Text(c.attribute(zebbench::kHostAttrId).value());
            tally.Text(c.attribute(zebbench::kHostAttrName).value());
            tally.Text(c.attribute(zebbench::kHostAttrStart).value());
        }
    }
    void Inspect(HostTally& tally) override { Walk(d_, tally); }

  private:
    const HostInput& in_;
    pugi::xml_document d_;
};

// Loaded with everything kept (declaration, comments, whitespace), so that the save writes the whole
// document as ours hands it out.
class Edit : public HostJob {
  public:
    // Finds the leaf once and keeps its handle, which stays valid because the document is never
    // loaded again; unlike ours, this side has no search left to do in Prepare.
    explicit Edit(const HostInput& in) : in_(in) {
        d_.load_buffer(in.utf8.data(), in.utf8.size(), pugi::parse_full | pugi::parse_ws_pcdata,
                       pugi::encoding_utf8);
        leaf_ = d_;
        for (std::size_t index : in.leafPath) {
            pugi::xml_node c = leaf_.first_child();
            // k goes up only on elements, as the path counts element siblings: among whitespace,
            // a, whitespace, b, index 1 selects b. If the siblings run out, c is null, the
            // remaining steps stay null, and Found reports it.
            for (std::size_t k = 0; c; c = c.next_sibling())
                if (c.type() == pugi::node_element && k++ == index) break;
            leaf_ = c;
        }
    }
    // Empties the text but normally keeps its memory, so after the first save the string rarely
    // has to grow, unlike in Build.
    void Prepare(std::size_t) override { writer_.out.clear(); }
    void Run(std::size_t iteration, HostTally& tally) override {
        const std::string& value = in_.edits8[iteration % 2];
        leaf_.text().set(value.c_str());
        d_.save(writer_, "", pugi::format_raw, pugi::encoding_utf8);
        tally.Element();
        // Tallies the value exactly as our side does, so that the check run covers the edit as
        // well as the tree.
        tally.Text(value);
        tally.outputUnits = writer_.out.size();
    }
    void Inspect(HostTally& tally) override { Walk(d_, tally); }
    bool Found() const { return static_cast<bool>(leaf_); }

  private:
    const HostInput& in_;
    pugi::xml_document d_;
    pugi::xml_node leaf_;
    StringWriter writer_;
};

std::unique_ptr<HostJob> Job(const HostInput& in, std::string& error) {
    switch (in.work) {
        case HostWork::Set:
            return std::make_unique<Set>(in);
        case HostWork::Build:
            return std::make_unique<Build>(in);
        case HostWork::Read:
            return std::make_unique<Read>(in);
        case HostWork::AttrsAppended:
        case HostWork::AttrsParsed:
            return std::make_unique<Attrs>(in);
        case HostWork::Edit: {
            auto job = std::make_unique<Edit>(in);
            // A non-empty error stops the whole workload in Activate, even though a job is
            // returned with it.
            if (!job->Found()) error = "the leaf's path does not exist";
            return job;
        }
    }
    return nullptr;
}

[[maybe_unused]] const bool kRegistered = zebbench::RegisterHostSide("pugixml", Job);

}  // namespace
