// The demo: a project document built from the bundled sample, edited, given payloads inline and in a
// blob file, saved as UTF-8 and as UTF-16, loaded back and compared; each step with its result text.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/DemoSample.h"
#include "cli/HostDocument.h"
#include "cli/Output.h"
#include "cli/Utf8Text.h"

namespace zebcli {

namespace fs = std::filesystem;

namespace {

// Keeps the tally for the whole demo. A failed step is counted and printed but does not stop the
// run, so later steps may work on a document that an earlier one left unfinished.
class DemoRun {
  public:
    // Runs one step: prints whether it held, the result text of `xml` afterwards, and its time.
    template <typename Step>
    bool Check(const std::string& what, IZEBXml* xml, Step step) {
        Stopwatch watch;
        // The clock is read right after the step, so converting and printing the result text is
        // not part of the shown time.
        const bool held = step();
        const double seconds = watch.Seconds();
        ++checks_;
        if (!held) ++failures_;
        // Read after the step, so it reflects the last calls the step made on this document; a
        // step that also uses another document shows nothing of that one.
        std::string result = ToUtf8(xml->GetResultText());
        if (result.empty()) result = "no records";
        char time[32];
        std::snprintf(time, sizeof time, "%.3f ms", seconds * 1e3);
        PrintLine(std::string(held ? "  ok    " : "  FAIL  ") + what + "  [" + result + "]  " + time);
        return held;
    }
    int checks() const { return checks_; }
    int failures() const { return failures_; }

  private:
    int checks_ = 0;
    int failures_ = 0;
};

ZString SlotPath(const fs::path& path) {
    const std::u16string units = path.u16string();
    return ZString(units.begin(), units.end());
}

// The counterpart of building a path from UTF-8: the names printed, and those handed to Load, are
// UTF-8 on each platform.
std::string Utf8Name(const fs::path& path) {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

// Binary mode keeps line ends and the byte order mark as they are on disk. A file that cannot be
// opened gives an empty string, which then fails the comparisons of the file's start.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A 48x32 grey-scale PGM picture, so the thumbnail is a real image a user can open.
std::vector<uint8_t> Thumbnail() {
    // The header is 13 bytes and the picture 48 * 32 = 1536, so the payload has 1549 bytes.
    const std::string header = "P5\n48 32\n255\n";
    std::vector<uint8_t> bytes(header.begin(), header.end());
    // PGM wants the rows from top to bottom, hence x in the inner loop. The cast keeps the low
    // eight bits: x = 10, y = 2 gives 56 ^ 20 = 44.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x)
            bytes.push_back(static_cast<uint8_t>((x * 5 + y * 3) ^ (x * y)));
    return bytes;
}

// Bytes that do not compress: an audio waveform stand-in for the blob file.
std::vector<uint8_t> Waveform() {
    std::vector<uint8_t> bytes(96 * 1024);
    // The fixed seed and the standard's exact definition of this generator give the same 98304
    // bytes on each run.
    std::minstd_rand random(2024);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random() >> 7);
    return bytes;
}

// Needs the cursor on the level that holds the element, which is why callers run OnProject first.
// The 16 spare bytes let a slightly longer payload come back and fail the comparison by its
// length.
bool ReadPayload(IZEBXml* xml, const ZChar* name, const std::vector<uint8_t>& expected) {
    std::vector<uint8_t> buffer(expected.size() + 16);
    uint32_t size = static_cast<uint32_t>(buffer.size());
    if (!xml->GetFirstDataEx(name, buffer.data(), &size)) return false;
    buffer.resize(size);
    return buffer == expected;
}

// Starts from the top by itself and leaves the cursor elsewhere, so callers must find their place
// again afterwards.
uint32_t CountClips(IZEBXml* xml) {
    uint32_t clips = 0;
    xml->RewindAll();
    if (!xml->LocateFirst(ZEB_T("project")) || !xml->StepInto()) return 0;
    if (!xml->LocateFirst(ZEB_T("tracks")) || !xml->StepInto()) return 0;
    for (bool at = xml->LocateFirst(ZEB_T("track")); at; at = xml->LocateNext(ZEB_T("track"))) {
        // A track that cannot be entered counts as having no clips, and the loop still moves on to
        // the next one.
        if (!xml->StepInto()) continue;
        clips += xml->CountNamed(ZEB_T("clip"));
        // Back to the track itself, since LocateNext has to go on from there and not from among
        // the clips.
        xml->StepOut();
    }
    return clips;
}

// Moves into project/tracks and onto the track named `name`.
bool OnTrack(IZEBXml* xml, const ZChar* name) {
    // On success the cursor is on the track, not inside it: its attributes can be read at once,
    // but its clips need a StepInto first.
    xml->RewindAll();
    if (!xml->LocateFirst(ZEB_T("project")) || !xml->StepInto()) return false;
    if (!xml->LocateFirst(ZEB_T("tracks")) || !xml->StepInto()) return false;
    for (bool at = xml->LocateFirst(ZEB_T("track")); at; at = xml->LocateNext(ZEB_T("track")))
        if (ZString(xml->GetAttributeText(ZEB_T("name"))) == name) return true;
    return false;
}

// Leaves the cursor among the children of the root, the level where title, note, thumbnail and
// waveform live.
bool OnProject(IZEBXml* xml) {
    xml->RewindAll();
    return xml->LocateFirst(ZEB_T("project")) && xml->StepInto();
}

// Gives the root element without the XML declaration, so documents saved under different
// declarations can still be compared as text. Without a project element the result is empty.
ZString RootMarkup(IZEBXml* xml) {
    xml->RewindAll();
    return xml->LocateFirst(ZEB_T("project")) ? ZString(xml->GetElementMarkup()) : ZString();
}

fs::path NewTemporaryFolder() {
    std::random_device seed;
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    for (;;) {
        const fs::path folder = base / ("zebxml-demo-" + std::to_string(seed()));
        // A name already taken gives false without an error, and the loop draws another number. A
        // real error ends it with an empty path, which the caller reports.
        if (fs::create_directory(folder, error)) return folder;
        if (error) return {};
    }
}

}  // namespace

int RunDemo(const Arguments& arguments) {
    const auto& words = arguments.positionals();
    if (words.size() > 1) return UsageError("demo", "too many arguments");
    fs::path folder;
    std::error_code error;
    if (words.empty()) {
        folder = NewTemporaryFolder();
        if (folder.empty()) {
            PrintMessage("cannot create a temporary folder");
            return kExitNo;
        }
    } else {
        folder = fs::path(std::u8string(words[0].begin(), words[0].end()));
        // The return value is of no use here, as it is false for a folder that already exists too;
        // the test below asks what counts.
        fs::create_directories(folder, error);
        if (!fs::is_directory(folder, error)) {
            PrintMessage(words[0] + ": cannot be used as the demo's folder");
            return kExitNo;
        }
    }
    const bool timed = arguments.Has("--time");
    PrintLine("zebxml demo: the files go to " + Utf8Name(folder));
    DemoRun run;

    HostDocument project(timed);
    if (!project.created()) return kExitNo;
    IZEBXml* xml = project.get();
    const ZString sample = ToUtf16(kDemoSample);
    // Must match the title in kDemoSample character for character. The clapper board lies beyond
    // U+FFFF and takes two UTF-16 units, so surrogate pairs are tried as well.
    const ZString title = ToUtf16("Sommerfest am Fluss – Dokumentation · 夏祭り 🎬");

    PrintLine("build the project from the bundled sample");
    run.Check("parse the sample (" + std::to_string(sample.size()) + " UTF-16 units), one root", xml,
              [&] { return xml->SetXmlText(sample.c_str()) && xml->HasSingleRoot(); });
    run.Check("read the non-ASCII title", xml,
              [&] { return OnProject(xml) && ZString(xml->GetFirstValue(ZEB_T("title"))) == title; });
    // The two counts must stay in this order: CountChildren needs the cursor on tracks, and
    // CountClips moves it.
    run.Check("count 2 tracks and 4 clips", xml, [&] {
        return OnProject(xml) && xml->LocateFirst(ZEB_T("tracks")) && xml->CountChildren() == 2 &&
               CountClips(xml) == 4;
    });

    PrintLine("edit it");
    // Nothing is located between the count and the insertion, so the step relies on where
    // CountNamed leaves the cursor. It brings the clips from 4 to 5.
    run.Check("add a clip after the last clip of V1", xml, [&] {
        return OnTrack(xml, ZEB_T("V1")) && xml->StepInto() && xml->CountNamed(ZEB_T("clip")) == 3 &&
               xml->AddMarkupAfter(
                   ZEB_T("<clip name=\"Credits\" in=\"2400\" out=\"2650\" src=\"media/credits.mov\"/>"));
    });
    // Returns straight after deleting, so the loop never searches on from the removed clip. This
    // brings the clips back to 4.
    run.Check("delete the clip Interview", xml, [&] {
        if (!OnTrack(xml, ZEB_T("V1")) || !xml->StepInto()) return false;
        for (bool at = xml->LocateFirst(ZEB_T("clip")); at; at = xml->LocateNext(ZEB_T("clip")))
            if (ZString(xml->GetAttributeText(ZEB_T("name"))) == ZEB_T("Interview"))
                return xml->DeleteCurrent();
        return false;
    });
    // The number is read back as text, replacing the sample's -3. The sample has no note, so
    // setting it must also create the element, and the text must come back with its markup
    // characters unchanged.
    run.Check("set the gain of A1's clip to -6 and a note with markup characters", xml, [&] {
        const bool gain = OnTrack(xml, ZEB_T("A1")) && xml->StepInto() && xml->LocateFirst(ZEB_T("clip")) &&
                          xml->SetAttributeNumber(ZEB_T("gain"), -6) &&
                          ZString(xml->GetAttributeText(ZEB_T("gain"))) == ZEB_T("-6");
        return gain && OnProject(xml) && xml->SetFirstValue(ZEB_T("note"), ZEB_T("cut <v2> & \"final\"")) &&
               ZString(xml->GetFirstValue(ZEB_T("note"))) == ZEB_T("cut <v2> & \"final\"");
    });
    // Opening, Fireworks and Credits are left in V1 and Theme in A1.
    run.Check("still 4 clips, one root", xml, [&] { return CountClips(xml) == 4 && xml->HasSingleRoot(); });

    PrintLine("payloads");
    const std::vector<uint8_t> thumbnail = Thumbnail();
    const std::vector<uint8_t> waveform = Waveform();
    // Has to run before project.blob is opened: with a blob file open the payload would go there
    // and not inline.
    run.Check("store a " + std::to_string(thumbnail.size()) + "-byte thumbnail inline and read it back", xml,
              [&] {
                  return OnProject(xml) &&
                         xml->SetFirstDataEx(ZEB_T("thumbnail"), thumbnail.data(),
                                             static_cast<uint32_t>(thumbnail.size())) &&
                         ReadPayload(xml, ZEB_T("thumbnail"), thumbnail);
              });
    const fs::path blobPath = folder / "project.blob";
    run.Check("store a " + std::to_string(waveform.size()) + "-byte waveform in project.blob", xml, [&] {
        // False opens the blob file for writing, true in the next step for reading.
        xml->OpenBlobFile(SlotPath(blobPath).c_str(), false);
        // The element text must be the index 0, so the waveform has to be the first blob in the
        // file.
        return OnProject(xml) &&
               xml->SetFirstDataEx(ZEB_T("waveform"), waveform.data(),
                                   static_cast<uint32_t>(waveform.size())) &&
               ZString(xml->GetFirstValue(ZEB_T("waveform"))) == ZEB_T("0");
    });
    // The waveform does not compress, so the blob file must be larger than its 98304 bytes.
    run.Check("close project.blob, open it for reading and read the waveform back", xml, [&] {
        xml->OpenBlobFile(SlotPath(blobPath).c_str(), true);
        return OnProject(xml) && ReadPayload(xml, ZEB_T("waveform"), waveform) &&
               fs::file_size(blobPath, error) > waveform.size();
    });

    PrintLine("save and load back");
    const fs::path utf8Path = folder / "project-utf8.xml";
    const fs::path utf16Path = folder / "project-utf16.xml";
    run.Check("save as UTF-8 (declared, no mark)", xml, [&] {
        Stopwatch watch;
        const bool saved = xml->SaveToFile(SlotPath(utf8Path).c_str());
        if (timed)
            PrintMessage("save project-utf8.xml: " +
                         FormatTiming(watch.Seconds(), fs::file_size(utf8Path, error)));
        // Searching backwards from position 0 can match only at the very start, so a byte order
        // mark before the declaration would fail the step.
        return saved && ReadBytes(utf8Path).rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0) == 0;
    });
    // Taken after the last edit; both files are measured against this text once they are loaded
    // back.
    const ZString edited = RootMarkup(xml);
    HostDocument wide(timed);
    if (!wide.created()) return kExitNo;
    run.Check("save as UTF-16: declared UTF-16, saved with the mark FF FE", wide.get(), [&] {
        // The root markup brings no declaration of its own, so the new text has exactly one, and
        // that one names UTF-16.
        const ZString text = ZEB_T("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n") + edited;
        Stopwatch watch;
        const bool saved = wide->SetXmlText(text.c_str()) && wide->SaveToFile(SlotPath(utf16Path).c_str());
        if (timed)
            PrintMessage("save project-utf16.xml: " +
                         FormatTiming(watch.Seconds(), fs::file_size(utf16Path, error)));
        return saved && ReadBytes(utf16Path).rfind("\xFF\xFE<\0?\0x\0m\0l\0", 0) == 0;
    });
    // Two documents, so that both files are in memory at once for the comparison.
    HostDocument fromUtf8(timed), fromUtf16(timed);
    if (!fromUtf8.created() || !fromUtf16.created()) return kExitNo;
    LoadReport utf8Report, utf16Report;
    run.Check("load project-utf8.xml: UTF-8, well formed", fromUtf8.get(), [&] {
        utf8Report = fromUtf8.Load(Utf8Name(utf8Path));
        return utf8Report.wellFormed && utf8Report.encoding == "UTF-8" && !utf8Report.mark;
    });
    run.Check("load project-utf16.xml: UTF-16LE with its mark, well formed", fromUtf16.get(), [&] {
        utf16Report = fromUtf16.Load(Utf8Name(utf16Path));
        return utf16Report.wellFormed && utf16Report.encoding == "UTF-16LE" && utf16Report.mark;
    });
    run.Check("both files hold the edited project, title and clips alike", fromUtf16.get(), [&] {
        // RootMarkup leaves the cursor on the root element, hence the OnProject before the title
        // is read.
        return RootMarkup(fromUtf8.get()) == edited && RootMarkup(fromUtf16.get()) == edited &&
               OnProject(fromUtf16.get()) && ZString(fromUtf16->GetFirstValue(ZEB_T("title"))) == title &&
               CountClips(fromUtf8.get()) == 4 && CountClips(fromUtf16.get()) == 4;
    });
    run.Check(
        "the UTF-16 file's thumbnail and, with project.blob, the UTF-8 file's waveform", fromUtf8.get(), [&] {
            // Only the UTF-8 document gets the blob file. The thumbnail must come out of the
            // UTF-16 document without one, as it travels inside the XML, while the waveform's
            // element holds just an index.
            fromUtf8->OpenBlobFile(SlotPath(blobPath).c_str(), true);
            return OnProject(fromUtf16.get()) &&
                   ReadPayload(fromUtf16.get(), ZEB_T("thumbnail"), thumbnail) && OnProject(fromUtf8.get()) &&
                   ReadPayload(fromUtf8.get(), ZEB_T("waveform"), waveform);
        });

    // The exit code follows the failures alone. The files stay in the folder after the run.
    if (run.failures() == 0) {
        PrintLine("zebxml demo: all " + std::to_string(run.checks()) + " checks held");
        return kExitOk;
    }
    PrintLine("zebxml demo: " + std::to_string(run.failures()) + " of " + std::to_string(run.checks()) +
              " checks failed");
    return kExitNo;
}

}  // namespace zebcli
