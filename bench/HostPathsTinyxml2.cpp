// tinyxml2's side of the host-path workloads: Parse, NewElement + InsertEndChild + SetText, GetText(),
// SetAttribute and Attribute, and a compact XMLPrinter for the text handed out.
#include <benchmark/benchmark.h>
#include <tinyxml2.h>

#include <string>

#include "HostPaths.h"

namespace {

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;
using tinyxml2::XMLNode;
using zebbench::HostInput;
using zebbench::HostJob;
using zebbench::HostTally;
using zebbench::HostWork;

// Visits elements in the same order as our side's Walk, name first, then children or text, because
// the hash depends on order. GetText returns null for an element without text, which the tally
// counts as empty.
void Walk(const XMLNode* node, HostTally& tally) {
    for (const XMLElement* e = node->FirstChildElement(); e; e = e->NextSiblingElement()) {
        tally.Element();
        tally.Text(e->Name());
        if (e->FirstChildElement())
            Walk(e, tally);
        else
            tally.Text(e->GetText());
    }
}

// Clear drops the earlier content, so the function can be called again on the same document. The
// document owns the nodes it creates; SetText stores the raw text, and '&' is escaped when
// printing.
void AppendClips(XMLDocument& d, const HostInput& in) {
    d.Clear();
    XMLElement* project = d.NewElement("project");
    d.InsertEndChild(project);
    for (std::size_t i = 0; i < in.count; ++i) {
        XMLElement* clip = d.NewElement("clip");
        project->InsertEndChild(clip);
        clip->SetText(in.values8[i].c_str());
    }
}

std::size_t Print(XMLDocument& d) {
    // With a null file the printer writes to memory; true selects compact output, without line
    // breaks or indentation.
    tinyxml2::XMLPrinter printer(nullptr, true);
    d.Print(&printer);
    // CStrSize counts the terminating zero, so it is taken off to leave the length of the text.
    return static_cast<std::size_t>(printer.CStrSize() - 1);
}

// Parse discards the previous document and works on its own copy of the text, so in_.utf8 can be
// parsed again in each Run without a Prepare.
class Set : public HostJob {
  public:
    explicit Set(const HostInput& in) : in_(in) {}
    void Run(std::size_t, HostTally&) override {
        tinyxml2::XMLError result = d_.Parse(in_.utf8.data(), in_.utf8.size());
        benchmark::DoNotOptimize(result);
    }
    void Inspect(HostTally& tally) override { Walk(&d_, tally); }

  private:
    const HostInput& in_;
    XMLDocument d_;
};

class Build : public HostJob {
  public:
    explicit Build(const HostInput& in) : in_(in) {}
    // Frees the last run's nodes untimed, which leaves the Clear inside AppendClips with nothing
    // to do in the timed part.
    void Prepare(std::size_t) override { d_.Clear(); }
    void Run(std::size_t, HostTally& tally) override {
        AppendClips(d_, in_);
        tally.outputUnits = Print(d_);
    }
    void Inspect(HostTally& tally) override { Walk(&d_, tally); }

  private:
    const HostInput& in_;
    XMLDocument d_;
};

// Needs the input only during construction, since the document keeps its own copies of the texts.
class Read : public HostJob {
  public:
    explicit Read(const HostInput& in) { AppendClips(d_, in); }
    void Run(std::size_t, HostTally& tally) override {
        XMLElement* project = d_.FirstChildElement("project");
        for (const XMLElement* c = project->FirstChildElement("clip"); c; c = c->NextSiblingElement("clip")) {
            tally.Element();
            tally.Text(c->GetText());
        }
    }

  private:
    XMLDocument d_;
};

class Attrs : public HostJob {
  public:
    explicit Attrs(const HostInput& in) : in_(in) {}
    // Starts from clips without attributes, or from an empty root, so that SetAttribute creates
    // attributes in each Run rather than overwriting them.
    void Prepare(std::size_t) override {
        if (in_.work == HostWork::AttrsParsed) {
            d_.Parse(in_.utf8.data(), in_.utf8.size());
        } else {
            d_.Clear();
            d_.InsertEndChild(d_.NewElement("project"));
        }
    }
    // Appended: each clip is added with its text and then given its attributes.
    void Run(std::size_t, HostTally& tally) override {
        XMLElement* project = d_.FirstChildElement("project");
        const bool append = in_.work == HostWork::AttrsAppended;
        XMLElement* c = append ? nullptr : project->FirstChildElement("clip");
        // When appending, c is replaced in the body; otherwise it moves to the next clip. The
        // parsed case relies on the document holding at least in_.count clips, as c is used
        // without a null test.
        for (std::size_t i = 0; i < in_.count; ++i, c = append ? c : c->NextSiblingElement("clip")) {
            if (append) {
                c = d_.NewElement("clip");
                project->InsertEndChild(c);
                c->SetText(in_.values8[i].c_str());
            }
            tally.Element();
            c->SetAttribute(zebbench::kHostAttrId, static_cast<int>(i));
            c->SetAttribute(zebbench::kHostAttrName, in_.values8[i].c_str());
            c->SetAttribute(zebbench::kHostAttrStart, zebbench::HostStartValue(i));
            // Attribute returns the stored text, so the numbers set above are compared in decimal
            // form with the other sides.
            tally.Text(c->Attribute(zebbench::kHostAttrId));
            tally.Text(c->Attribute(zebbench::kHostAttrName));
            tally.Text(c->Attribute(zebbench::kHostAttrStart));
        }
    }
    void Inspect(HostTally& tally) override { Walk(&d_, tally); }

  private:
    const HostInput& in_;
    XMLDocument d_;
};

class Edit : public HostJob {
  public:
    explicit Edit(const HostInput& in) : in_(in) {
        d_.Parse(in.utf8.data(), in.utf8.size());
        XMLNode* node = &d_;
        // Follows sibling indices through the whole path, leaf included: for 0, 3 it takes the
        // first top-level element, then its fourth child element. A missing element ends the
        // search with a null node.
        for (std::size_t index : in.leafPath) {
            XMLElement* e = node->FirstChildElement();
            for (std::size_t k = 0; e && k < index; ++k)
                e = e->NextSiblingElement();
            node = e;
            if (node == nullptr) break;
        }
        // An empty path leaves node at the document, for which ToElement gives null, so that too
        // counts as not found.
        leaf_ = node == nullptr ? nullptr : node->ToElement();
    }
    void Run(std::size_t iteration, HostTally& tally) override {
        const std::string& value = in_.edits8[iteration % 2];
        // Uses leaf_ without a test; Job checks Found first and reports an error, which keeps the
        // workload from running.
        leaf_->SetText(value.c_str());
        // The whole document is printed again for one changed leaf, and that is part of the timed
        // job.
        tally.outputUnits = Print(d_);
        tally.Element();
        tally.Text(value);
    }
    void Inspect(HostTally& tally) override { Walk(&d_, tally); }
    bool Found() const { return leaf_ != nullptr; }

  private:
    const HostInput& in_;
    XMLDocument d_;
    XMLElement* leaf_ = nullptr;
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
            // The job is still returned, but Activate looks at the error first, drops the job and
            // skips the workload for all sides.
            if (!job->Found()) error = "the leaf's path does not exist";
            return job;
        }
    }
    return nullptr;
}

[[maybe_unused]] const bool kRegistered = zebbench::RegisterHostSide("tinyxml2", Job);

}  // namespace
