// What the tool writes: answers as UTF-8 lines on standard output, messages and timings on standard error.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace zebcli {

// Exit codes: the answer is yes, the answer is no (or an operation failed), the command line is wrong.
enum ExitCode : int { kExitOk = 0, kExitNo = 1, kExitUsage = 2 };

void PrintLine(std::string_view line);
// Text on standard output as it is, without a line break.
void PrintText(std::string_view text);
// One line on standard error, "zebxml: " first; line breaks inside become spaces.
void PrintMessage(std::string_view message);
// A usage error: the message, a pointer to the help, and kExitUsage.
int UsageError(const std::string& command, std::string_view message);

class Stopwatch {
  public:
    Stopwatch() : start_(std::chrono::steady_clock::now()) {}
    double Seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

  private:
    std::chrono::steady_clock::time_point start_;
};

// "12.345 ms, 67.8 MB/s" for `bytes` moved in `seconds` (MB = 10^6 bytes).
std::string FormatTiming(double seconds, uint64_t bytes);

}  // namespace zebcli
