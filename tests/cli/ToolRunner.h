// Running the built zebxml tool as a user does, in a fresh folder of its own: words quoted for the shell,
// standard input from a file, and what it wrote and its exit code read back.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace zebtest {

namespace fs = std::filesystem;

inline std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string Quote(const std::string& word) {
    std::string quoted = "'";
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

struct Outcome {
    int exit = -1;
    std::string out, err;
};

class ToolFolder : public testing::Test {
  protected:
    void SetUp() override {
        std::random_device seed;
        folder_ = fs::temp_directory_path() / ("zebxml-tool-" + std::to_string(seed()));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        for (const char* name : {"stdin", "stdout", "stderr"})
            fs::remove(scratch(name), ignored);
    }

    // The tool's words after `prefix` (e.g. "VAR=1 " or a wrapper), run in the folder.
    Outcome Run(const std::vector<std::string>& words, const std::string& input = "",
                const std::string& prefix = "") {
        std::string command = prefix + Quote(ZEB_CLI_PATH);
        for (const std::string& word : words)
            command += " " + Quote(word);
        return RunShell(command, input);
    }

    // A shell command line run in the folder; $ZEBXML names the tool.
    Outcome RunShell(const std::string& line, const std::string& input = "") {
        WriteBytes(scratch("stdin"), input);
        const std::string command =
            "cd " + Quote(folder_.string()) + " && export ZEBXML=" + Quote(ZEB_CLI_PATH) + " && { " + line +
            "; } <" + Quote(scratch("stdin").string()) + " >" + Quote(scratch("stdout").string()) + " 2>" +
            Quote(scratch("stderr").string());
        const int status = std::system(command.c_str());
        Outcome outcome;
        outcome.exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        outcome.out = ReadBytes(scratch("stdout"));
        outcome.err = ReadBytes(scratch("stderr"));
        return outcome;
    }

    // Every file of the folder with its bytes.
    std::map<std::string, std::string> Snapshot() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder_))
            files[entry.path().lexically_relative(folder_).string()] =
                entry.is_regular_file() ? ReadBytes(entry.path()) : "<not a file>";
        return files;
    }

    fs::path path(const std::string& name) const { return folder_ / name; }
    void Write(const std::string& name, const std::string& bytes) const { WriteBytes(path(name), bytes); }
    std::string Read(const std::string& name) const { return ReadBytes(path(name)); }

  private:
    fs::path scratch(const std::string& name) const {
        return fs::temp_directory_path() / (folder_.filename().string() + "." + name);
    }
    fs::path folder_;
};

// Exactly one line, the tool's.
inline bool OneMessageLine(const std::string& text) {
    return text.rfind("zebxml: ", 0) == 0 && text.size() > 8 && text.find('\n') == text.size() - 1;
}

inline bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace zebtest
