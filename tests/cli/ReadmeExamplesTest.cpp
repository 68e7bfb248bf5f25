// The shell examples of the README's section on the zebxml tool, run in order as a user pastes them,
// so that an example the tool no longer answers fails the build. The README is read at run time.
#include <sys/wait.h>

#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ToolRunner.h"

namespace {

using namespace zebtest;

constexpr const char* kSection = "## The `zebxml` tool";
constexpr const char* kLeadIn = "The examples run in order on the files the demo writes";
constexpr std::size_t kNoLine = static_cast<std::size_t>(-1);

struct ExampleLine {
    std::size_t readmeLine;  // from 1
    std::string text;
};

struct ExampleBlock {
    bool found = false;
    std::string leadIn;  // the paragraph before the block, its lines joined by spaces
    std::vector<ExampleLine> lines;
};

// The ```sh block that follows the paragraph holding kLeadIn inside the tool's section; blank lines
// are left out. Fenced blocks do not count as paragraphs, and the section ends at the next "## ".
ExampleBlock FindToolExamples(const std::string& readme) {
    ExampleBlock block;
    std::istringstream in(readme);
    std::string line, paragraph, lastParagraph;
    bool inSection = false, inFence = false, collecting = false;
    for (std::size_t number = 1; std::getline(in, line); ++number) {
        if (!inFence && line.rfind("## ", 0) == 0) {
            if (inSection) break;
            inSection = line == kSection;
            continue;
        }
        if (!inSection) continue;
        if (line.rfind("```", 0) == 0) {
            if (inFence) {
                inFence = false;
                if (collecting) return block;
                continue;
            }
            inFence = true;
            if (!paragraph.empty()) lastParagraph = paragraph;
            paragraph.clear();
            if (line == "```sh" && Contains(lastParagraph, kLeadIn)) {
                block.found = collecting = true;
                block.leadIn = lastParagraph;
            }
            continue;
        }
        if (inFence) {
            if (collecting && line.find_first_not_of(" \t") != std::string::npos)
                block.lines.push_back({number, line});
            continue;
        }
        if (line.find_first_not_of(" \t") == std::string::npos) {
            if (!paragraph.empty()) lastParagraph = paragraph;
            paragraph.clear();
        } else {
            paragraph += (paragraph.empty() ? "" : " ") + line;
        }
    }
    block.found = false;  // the block never closed
    return block;
}

// The backquoted file names of a paragraph (words with a dot and no space).
std::vector<std::string> QuotedFileNames(const std::string& paragraph) {
    std::vector<std::string> names;
    for (std::size_t open = paragraph.find('`'); open != std::string::npos;) {
        const std::size_t close = paragraph.find('`', open + 1);
        if (close == std::string::npos) break;
        const std::string word = paragraph.substr(open + 1, close - open - 1);
        if (Contains(word, ".") && !Contains(word, " ")) names.push_back(word);
        open = paragraph.find('`', close + 1);
    }
    return names;
}

// A line as the shell splits it: simple commands of words with their quotes removed, split at
// unquoted |, &&, || and ;, up to an unquoted #. A redirection operator is a word of its own.
// `refused` names the first construct the test does not run (expansions, groups, background jobs).
struct SplitLine {
    std::vector<std::vector<std::string>> commands;
    std::string refused;
};

bool IsRedirection(const std::string& word) {
    return word == ">" || word == ">>" || word == "<" || word == "2>" || word == "2>>";
}

SplitLine Split(const std::string& line) {
    SplitLine split;
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, afterOperator = false;
    char quote = 0;
    const auto endWord = [&] {
        if (inWord) words.push_back(word);
        word.clear();
        inWord = false;
    };
    const auto endCommand = [&] {
        endWord();
        if (words.empty()) split.refused = "an empty command";
        split.commands.push_back(words);
        words.clear();
    };
    for (std::size_t i = 0; i < line.size() && split.refused.empty(); ++i) {
        const char c = line[i];
        const bool doubled = i + 1 < line.size() && line[i + 1] == c;
        if (quote == '\'') {
            if (c == '\'')
                quote = 0;
            else
                word += c;
        } else if (c == '$' || c == '`' || c == '\\') {
            split.refused = std::string("an expansion or escape (") + c + ")";
        } else if (quote == '"') {
            if (c == '"')
                quote = 0;
            else
                word += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            inWord = true;
        } else if (c == ' ' || c == '\t') {
            endWord();
        } else if (c == '#' && !inWord) {
            break;
        } else if (c == '&' && !doubled) {
            split.refused = "a background job (&)";
        } else if (c == '|' || c == '&' || c == ';') {
            if (c == ';' && doubled) split.refused = "a case terminator (;;)";
            if (doubled) ++i;
            endCommand();
            afterOperator = true;
            continue;
        } else if (c == '>' || c == '<') {
            std::string op;
            if (inWord && word == "2") {  // 2> and 2>>
                op = "2";
                word.clear();
                inWord = false;
            }
            endWord();
            op += c;
            if (doubled) {
                op += c;
                ++i;
            }
            if (i + 1 < line.size() && (line[i + 1] == '&' || line[i + 1] == '(' || line[i + 1] == '>'))
                split.refused = "a redirection to a descriptor or process";
            words.push_back(op);
        } else if (c == '(' || c == ')' || c == '{' || c == '}') {
            split.refused = "a group or subshell";
        } else {
            word += c;
            inWord = true;
        }
        afterOperator = false;
    }
    if (!split.refused.empty()) return split;
    if (quote != 0) {
        split.refused = "an unclosed quote";
        return split;
    }
    endWord();
    if (!words.empty() || afterOperator || split.commands.empty()) endCommand();
    return split;
}

// Whether a word names a place outside the working folder and the demo folder.
bool LeavesTheFolders(const std::string& word, const std::string& demo) {
    if (word.rfind("~", 0) == 0) return true;
    if (word == ".." || word.rfind("../", 0) == 0 || Contains(word, "/../") ||
        (word.size() >= 3 && word.compare(word.size() - 3, 3, "/..") == 0))
        return true;
    if (word.rfind("/", 0) != 0) return false;
    return demo.empty() || (word != demo && word.rfind(demo + "/", 0) != 0);
}

// Why the test will not run a line, or empty: every command is zebxml, cat, or a cd into the demo
// folder, and no word leaves the working folder but for the demo folder.
std::string Refusal(const std::string& line, const std::string& demo) {
    const SplitLine split = Split(line);
    if (!split.refused.empty()) return split.refused;
    for (const std::vector<std::string>& words : split.commands) {
        std::vector<std::string> arguments;  // the words that are not redirections or their targets
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (IsRedirection(words[i])) {
                if (i + 1 == words.size() || IsRedirection(words[i + 1]))
                    return "a redirection without a file";
                ++i;
                if (LeavesTheFolders(words[i], demo)) return "the path " + words[i] + " outside the folders";
                continue;
            }
            if (LeavesTheFolders(words[i], demo)) return "the path " + words[i] + " outside the folders";
            arguments.push_back(words[i]);
        }
        if (arguments.empty()) return "a redirection without a command";
        const std::string& name = arguments[0];
        if (name == "cd") {
            if (arguments.size() != 2 || arguments[1] != demo) return "a cd elsewhere than the demo folder";
        } else if (name != "zebxml" && name != "cat") {
            return "the command " + name;
        }
    }
    return "";
}

// The text with every `from` that ends a word or a path step replaced by `to`.
std::string ReplacedPath(const std::string& text, const std::string& from, const std::string& to) {
    std::string result;
    std::size_t start = 0;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1)) {
        const std::size_t end = at + from.size();
        const char next = end < text.size() ? text[end] : ' ';
        if (std::isalnum(static_cast<unsigned char>(next)) || next == '-' || next == '_' || next == '.')
            continue;
        result += text.substr(start, at - start) + to;
        start = end;
    }
    return result + text.substr(start);
}

struct ScriptRun {
    int exit = 0;
    std::size_t started = 0;       // lines begun
    std::size_t failed = kNoLine;  // index of the line that exited non-zero
    std::string out, err;          // of the last line begun
};

std::string Marker(std::size_t index) {
    return "@@ readme example " + std::to_string(index) + " @@\n";
}

// What follows the last marker of a stream, and how many markers it holds.
std::string AfterLastMarker(const std::string& stream, std::size_t& markers) {
    std::size_t at = 0, from = std::string::npos;
    for (markers = 0;; ++markers) {
        const std::size_t next = stream.find(Marker(markers), at);
        if (next == std::string::npos) break;
        from = next + Marker(markers).size();
        at = from;
    }
    return from == std::string::npos ? stream : stream.substr(from);
}

// A temporary folder of the test's own: `work` where the lines start, `demo` for the demo's files
// (left for the demo to make, as it is for a user), `tmp` as TMPDIR, and `run` for the script and what
// it printed.
class ReadmeExamples : public testing::Test {
  protected:
    void SetUp() override {
        std::random_device seed;
        root_ = fs::temp_directory_path() / ("zebxml-readme-" + std::to_string(seed()));
        for (const char* name : {"work", "tmp", "run"})
            fs::create_directories(root_ / name);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // The lines as one bash script with set -e and pipefail, in `work`, the built tool first in PATH
    // and standard input empty. A marker on both streams before each line tells which line printed
    // what and which one stopped the script; the status is also checked after each line, since set -e
    // passes over a failure before && in a list.
    ScriptRun RunLines(const std::vector<std::string>& lines) const {
        std::string script =
            "set -e\nset -o pipefail\nexport PATH=" + Quote(fs::path(ZEB_CLI_PATH).parent_path().string()) +
            ":\"$PATH\"\nexport TMPDIR=" + Quote((root_ / "tmp").string()) + "\ncd " +
            Quote((root_ / "work").string()) + "\n";
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string marker = Quote(Marker(i));
            script += "printf %s " + marker + "\nprintf %s " + marker + " >&2\n" + lines[i] +
                      "\nzeb_status=$?; if [ \"$zeb_status\" -ne 0 ]; then exit \"$zeb_status\"; fi\n";
        }
        const fs::path run = root_ / "run";
        WriteBytes(run / "examples.sh", script);
        const std::string command = "bash " + Quote((run / "examples.sh").string()) + " </dev/null >" +
                                    Quote((run / "stdout").string()) + " 2>" +
                                    Quote((run / "stderr").string());
        const int status = std::system(command.c_str());
        ScriptRun result;
        result.exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::size_t outMarkers = 0;
        result.out = AfterLastMarker(ReadBytes(run / "stdout"), outMarkers);
        result.err = AfterLastMarker(ReadBytes(run / "stderr"), result.started);
        if (result.exit != 0 && result.started > 0) result.failed = result.started - 1;
        return result;
    }

    fs::path root_;
};

std::string Shown(const std::string& text) {
    constexpr std::size_t kMost = 4000;
    if (text.empty()) return "(nothing)\n";
    return text.size() > kMost ? text.substr(0, kMost) + "\n... (cut)\n" : text;
}

TEST_F(ReadmeExamples, ToolSectionRunsInOrderOnTheDemoFiles) {
    const std::string readme = ReadBytes(fs::path(ZEB_SOURCE_DIR) / "README.md");
    ASSERT_FALSE(readme.empty()) << "no README.md in " << ZEB_SOURCE_DIR;
    const ExampleBlock block = FindToolExamples(readme);
    ASSERT_TRUE(block.found) << "README.md has no ```sh block after \"" << kLeadIn << "\" in its section \""
                             << kSection << "\"";
    ASSERT_GE(block.lines.size(), 10u)
        << "the tool's example block holds only " << block.lines.size() << " lines";
    ASSERT_EQ(fs::path(ZEB_CLI_PATH).filename().string(), "zebxml")
        << "the lines call the tool by the name zebxml";

    // The first line writes the demo's files; a folder it names by absolute path becomes ours.
    const SplitLine firstLine = Split(block.lines[0].text);
    const std::vector<std::string> first =
        firstLine.commands.empty() ? std::vector<std::string>() : firstLine.commands.front();
    ASSERT_TRUE(first.size() >= 3 && first[0] == "zebxml" && first[1] == "demo")
        << "README.md:" << block.lines[0].readmeLine << ": the examples start with `zebxml demo DIR`, not `"
        << block.lines[0].text << "`";
    const std::string demo = first[2].rfind("/", 0) == 0 ? first[2] : "";
    const fs::path ours = demo.empty() ? root_ / "work" / first[2] : root_ / "demo";
    ASSERT_EQ(
        ours.string().find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._-"),
        std::string::npos)
        << "the temporary folder " << ours << " needs quoting the examples do not have";

    std::vector<std::string> lines;
    bool allRunnable = true;
    for (const ExampleLine& line : block.lines) {
        const std::string refusal = Refusal(line.text, demo);
        if (!refusal.empty()) {
            ADD_FAILURE() << "README.md:" << line.readmeLine << ": the test does not run " << refusal
                          << " in `" << line.text << "`";
            allRunnable = false;
        }
        lines.push_back(demo.empty() ? line.text : ReplacedPath(line.text, demo, ours.string()));
        EXPECT_FALSE(!demo.empty() && Contains(lines.back(), demo)) << lines.back();
    }
    if (!allRunnable) return;

    const ScriptRun run = RunLines(lines);
    if (run.failed != kNoLine) {
        const ExampleLine& line = block.lines[run.failed];
        ADD_FAILURE() << "README.md:" << line.readmeLine << ": example " << run.failed + 1 << " of "
                      << lines.size() << " exited with status " << run.exit << ":\n  " << line.text
                      << "\nran as\n  " << lines[run.failed] << "\nits standard error:\n"
                      << Shown(run.err) << "its standard output:\n"
                      << Shown(run.out);
        return;
    }
    ASSERT_EQ(run.exit, 0) << "the script stopped before its first example:\n" << Shown(run.err);
    EXPECT_EQ(run.started, lines.size());

    // The files the paragraph promises are where the examples worked.
    const std::vector<std::string> promised = QuotedFileNames(block.leadIn);
    EXPECT_FALSE(promised.empty()) << block.leadIn;
    for (const std::string& name : promised)
        EXPECT_TRUE(fs::is_regular_file(ours / name)) << name << " is not in the demo folder " << ours;
}

// The runner's own verdicts: it names the first line that fails, however the line is built, shows that
// line's standard error, runs nothing after it, and finds the built tool as zebxml.
TEST_F(ReadmeExamples, RunnerNamesTheFirstLineThatFails) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::size_t failed;
        const char* err;  // in the failed line's standard error
    };
    const Case cases[] = {
        {"a plain command",
         {"zebxml --version", "zebxml get missing.xml a", "zebxml --version"},
         1,
         "missing.xml"},
        {"the left of an and-list",
         {"zebxml get missing.xml a && cd .", "zebxml --version"},
         0,
         "missing.xml"},
        {"the left of a pipe", {"zebxml get missing.xml a | cat", "zebxml --version"}, 0, "missing.xml"},
        {"a line after a cd", {"mkdir d && cd d", "zebxml --version > v.txt", "cat ../v.txt"}, 2, "v.txt"},
        {"none", {"zebxml --version > v.txt", "cat v.txt"}, kNoLine, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const ScriptRun run = RunLines(c.lines);
        EXPECT_EQ(run.failed, c.failed);
        EXPECT_EQ(run.started, c.failed == kNoLine ? c.lines.size() : c.failed + 1);
        EXPECT_EQ(run.exit != 0, c.failed != kNoLine) << run.exit;
        EXPECT_TRUE(Contains(run.err, c.err)) << run.err;
        EXPECT_FALSE(Contains(run.err, "@@")) << run.err;
    }
    const ScriptRun which = RunLines({"command -v zebxml"});
    EXPECT_EQ(which.out, std::string(ZEB_CLI_PATH) + "\n");
}

// Only lines of zebxml, cat and cd into the demo folder run, and no word reaches outside the folders.
TEST(ReadmeExampleLines, RefusesWhatTheTestCannotVouchFor) {
    const std::string demo = "/tmp/zebxml-demo";
    const char* const runnable[] = {
        "zebxml demo /tmp/zebxml-demo && cd /tmp/zebxml-demo",
        "cat project-utf8.xml | zebxml set - project/note \"from a pipe\" > piped.xml",
        "zebxml get f.xml 'a/b[@c=\"#$\"]' --json   # a comment; | rm",
        "zebxml tree /tmp/zebxml-demo/project-utf8.xml 2> err.txt",
    };
    for (const char* line : runnable)
        EXPECT_EQ(Refusal(line, demo), "") << line;
    const char* const refused[] = {
        "sudo zebxml check a.xml",
        "curl -s http://example.org/a.xml | zebxml check -",
        "zebxml check a.xml; rm -rf .",
        "zebxml check $(ls)",
        "zebxml check `ls`",
        "zebxml check \"$HOME/a.xml\"",
        "cd /etc",
        "cd ..",
        "cat ../secret.xml",
        "zebxml tree ~/a.xml",
        "zebxml demo /tmp/zebxml-demo-other",
        "zebxml check a.xml > /etc/motd",
        "zebxml demo d &",
        "zebxml check 'a.xml",
        "zebxml check a.xml |",
        "(cd sub && zebxml check a.xml)",
        "zebxml check a.xml 2>&1",
        "# only a comment",
        "X=1 zebxml check a.xml",
    };
    for (const char* line : refused)
        EXPECT_NE(Refusal(line, demo), "") << line;
}

}  // namespace
