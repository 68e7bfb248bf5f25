// The check command. It answers two questions about each file: whether the engine reads it without
// repair, and whether it is well-formed XML 1.0, which libxml2 decides where the build has it.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

#include "cli/Commands.h"
#include "cli/HostDocument.h"
#include "cli/Output.h"
#include "cli/TextPosition.h"
#include "cli/Utf8Text.h"

#if ZEB_CLI_XML10
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#endif

namespace zebcli {

namespace {

namespace fs = std::filesystem;

// One problem, where it lies in the file's text.
struct Problem {
    size_t line = 1;
    size_t column = 1;
    std::string message;
};

void PrintVerdict(const std::string& shown, std::string_view verdict) {
    PrintLine(shown + ": " + std::string(verdict));
}

void PrintProblem(const std::string& shown, const Problem& problem) {
    PrintLine(shown + ":" + std::to_string(problem.line) + ":" + std::to_string(problem.column) + ": " +
              problem.message);
}

// The number after the first "at offset " of a record's message; none when the record names no offset.
std::optional<size_t> FirstOffset(std::string_view message) {
    constexpr std::string_view kAt = "at offset ";
    const size_t at = message.find(kAt);
    if (at == std::string_view::npos) return std::nullopt;
    size_t i = at + kAt.size(), offset = 0;
    if (i >= message.size() || message[i] < '0' || message[i] > '9') return std::nullopt;
    for (; i < message.size() && message[i] >= '0' && message[i] <= '9'; ++i)
        offset = offset * 10 + static_cast<size_t>(message[i] - '0');
    return offset;
}

ZString TrimmedMarkup(const ZChar* markup) {
    ZString text = markup;
    while (!text.empty() &&
           (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    return text;
}

// Where the second top-level element starts: its markup found after the first one's. The slots name no
// offsets, so markup of the same text in a comment before an element could be taken for it.
size_t SecondRootOffset(IZEBXml* xml, ZStringView text) {
    xml->RewindAll();
    if (!xml->LocateNth(nullptr, 0)) return text.size();
    const ZString first = TrimmedMarkup(xml->GetElementMarkup());
    if (!xml->LocateNth(nullptr, 1)) return text.size();
    const ZString second = TrimmedMarkup(xml->GetElementMarkup());
    const size_t firstAt = text.find(first);
    if (firstAt == ZStringView::npos) return text.size();
    const size_t secondAt = text.find(second, firstAt + first.size());
    return secondAt == ZStringView::npos ? text.size() : secondAt;
}

// The engine's first problem with the loaded document. The result text describes only the first of the
// parser's records, after the file layer's; parsing the loaded text once more (slot 4 over slot 7's own
// string, which takes no copy) leaves the parser's description alone in it.
Problem EngineProblem(IZEBXml* xml) {
    xml->SetXmlString(xml->GetXmlString());
    const ZStringView text = xml->GetXmlString();
    Problem problem;
    problem.message = ToUtf8(xml->GetResultText());
    size_t offset = text.size();
    if (problem.message.empty()) {
        problem.message = text.empty() ? "the text is empty" : "not well formed";
    } else if (const auto at = FirstOffset(problem.message)) {
        offset = *at;
    } else if (xml->CountNamed(nullptr) > 1) {
        offset = SecondRootOffset(xml, text);
    }
    const LineColumn position = LineColumnAt(text, offset);
    problem.line = position.line;
    problem.column = position.column;
    return problem;
}

// The result text without the parser's description at its end: what the file layer said.
std::string FileDescription(const std::string& resultText, const std::string& parserText) {
    const std::string tail = " " + parserText;
    if (!parserText.empty() && resultText.size() > tail.size() && resultText.ends_with(tail))
        return resultText.substr(0, resultText.size() - tail.size());
    return resultText;
}

#if ZEB_CLI_XML10

constexpr bool kXml10Available = true;

// The first error that makes the document not well formed. Namespace errors are left out (a prefix
// without its declaration is well-formed XML 1.0), and so are warnings.
struct FirstError {
    std::optional<Problem> problem;
};

void CollectFirstError(void* context, xmlErrorPtr error) {
    auto* first = static_cast<FirstError*>(context);
    if (first->problem || error == nullptr || error->level < XML_ERR_ERROR ||
        error->domain == XML_FROM_NAMESPACE)
        return;
    Problem problem;
    problem.line = error->line > 0 ? static_cast<size_t>(error->line) : 1;
    problem.column = error->int2 > 0 ? static_cast<size_t>(error->int2) : 1;  // libxml2 keeps it there
    for (const char* c = error->message != nullptr ? error->message : "not well formed"; *c != 0; ++c)
        problem.message.push_back(*c == '\n' || *c == '\r' ? ' ' : *c);
    while (!problem.message.empty() && problem.message.back() == ' ')
        problem.message.pop_back();
    first->problem = std::move(problem);
}

// Input handled safely: no document makes libxml2 read anything but the bytes given. Every external
// entity, DTD or other resource it would load is refused here, XML_PARSE_NONET keeps it off the
// network as well, and neither DTD loading nor entity substitution is asked for.
xmlParserInputPtr RefuseExternalInput(const char*, const char*, xmlParserCtxtPtr) {
    return nullptr;
}

// Whether `bytes` are well-formed XML 1.0; the first error when not. libxml2 parses with its own tree
// builder (its messages depend on the handlers it has), so a large file costs a tree's memory for the
// time of the parse. XML_PARSE_HUGE lifts libxml2's own limits on depth and text length, which are no
// rules of XML; without entity substitution nested entities are not expanded, so this opens no way to
// make the parse grow.
std::optional<Problem> Xml10Problem(const std::string& bytes) {
    xmlInitParser();
    const xmlExternalEntityLoader previousLoader = xmlGetExternalEntityLoader();
    xmlSetExternalEntityLoader(RefuseExternalInput);
    FirstError first;
    xmlSetStructuredErrorFunc(&first, CollectFirstError);
    bool wellFormed = false;
    if (xmlParserCtxtPtr context = xmlNewParserCtxt()) {
        // The engine refuses files of 2 GiB or more, so the size fits.
        xmlDocPtr document =
            xmlCtxtReadMemory(context, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr,
                              XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        wellFormed = context->wellFormed != 0;
        if (document != nullptr) xmlFreeDoc(document);
        xmlFreeParserCtxt(context);
    } else {
        first.problem = Problem{1, 1, "libxml2 could not start a parse"};
    }
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    xmlSetExternalEntityLoader(previousLoader);
    if (wellFormed) return std::nullopt;
    return first.problem ? first.problem : Problem{1, 1, "not well formed"};
}

#else

constexpr bool kXml10Available = false;

std::optional<Problem> Xml10Problem(const std::string&) {
    return std::nullopt;
}

#endif

std::optional<std::string> ReadFileBytes(const std::string& path) {
    std::ifstream in(fs::path(std::u8string(path.begin(), path.end())), std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

// Standard input read whole, then put back as standard input from a file of its own, so that the
// load reads the very bytes libxml2 is given. The file goes when the object does.
class ReplayedStandardInput {
  public:
    ReplayedStandardInput() {
        std::string bytes;
        char block[65536];
        size_t count;
        while ((count = std::fread(block, 1, sizeof block, stdin)) > 0)
            bytes.append(block, count);
        if (std::ferror(stdin)) return;
        std::random_device seed;
        std::error_code error;
        path_ = fs::temp_directory_path(error) / ("zebxml-check-" + std::to_string(seed()) + ".xml");
        if (error) return;
        {
            std::ofstream out(path_, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            if (!out) return;
        }
        if (std::freopen(path_.string().c_str(), "rb", stdin) == nullptr) return;
        bytes_ = std::move(bytes);
    }
    ~ReplayedStandardInput() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove(path_, ignored);
    }
    ReplayedStandardInput(const ReplayedStandardInput&) = delete;
    ReplayedStandardInput& operator=(const ReplayedStandardInput&) = delete;

    const std::optional<std::string>& bytes() const { return bytes_; }

  private:
    fs::path path_;
    std::optional<std::string> bytes_;
};

// Checks one file; false when it is not read or either answer is no.
bool CheckFile(const std::string& file, bool timed, bool askXml10) {
    HostDocument document(timed);
    if (!document.created()) return false;
    const std::string shown = ShownName(file);
    std::optional<ReplayedStandardInput> input;
    if (askXml10 && kXml10Available && file == "-") {
        input.emplace();
        if (!input->bytes()) {
            PrintMessage("cannot read standard input");
            return false;
        }
    }
    const LoadReport report = document.Load(file);
    if (!report.read) return false;

    std::optional<Problem> engineProblem;
    if (!report.wellFormed) engineProblem = EngineProblem(document.get());
    PrintLine(shown + ": " + (report.encoding.empty() ? "ANSI code page" : report.encoding) +
              (report.mark ? " with byte-order mark" : ", no byte-order mark") + "; " +
              FileDescription(report.resultText, engineProblem ? engineProblem->message : ""));
    PrintVerdict(shown, engineProblem ? "engine: repaired" : "engine: read without repair");
    if (engineProblem) PrintProblem(shown, *engineProblem);
    if (!askXml10) return !engineProblem;
    if (!kXml10Available) {
        PrintVerdict(shown, "XML 1.0: not checked (not available in this build)");
        return !engineProblem;
    }

    // A file is read again only once the engine has read it: a path it refuses (a pipe, a folder) is
    // never opened here.
    const std::optional<std::string> bytes = input ? input->bytes() : ReadFileBytes(file);
    if (!bytes) {
        PrintMessage(shown + ": cannot read the file again for the XML 1.0 check");
        return false;
    }
    const std::optional<Problem> xmlProblem = Xml10Problem(*bytes);
    PrintVerdict(shown, xmlProblem ? "XML 1.0: not well formed" : "XML 1.0: well formed");
    if (xmlProblem) PrintProblem(shown, *xmlProblem);
    return !engineProblem && !xmlProblem;
}

}  // namespace

int RunCheck(const Arguments& arguments) {
    const auto& files = arguments.positionals();
    if (files.empty()) return UsageError("check", "no file given");
    bool allHold = true;
    for (const std::string& file : files)
        allHold = CheckFile(file, arguments.Has("--time"), !arguments.Has("--engine")) && allHold;
    return allHold ? kExitOk : kExitNo;
}

}  // namespace zebcli
