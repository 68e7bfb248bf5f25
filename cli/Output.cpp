// Writing answers and messages; standard output is flushed line by line so pipes see whole lines.
#include "cli/Output.h"

#include <cstdio>

#include "cli/Progress.h"

namespace zebcli {

// Sends answers to standard output and messages to standard error, with the progress line told
// first in both cases: answers call BeforeAnswer and messages pass through WriteMessage, so
// neither is written into a line still standing on the terminal.
void PrintLine(std::string_view line) {
    Progress::Line().BeforeAnswer();
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

void PrintText(std::string_view text) {
    Progress::Line().BeforeAnswer();
    std::fwrite(text.data(), 1, text.size(), stdout);
}

void PrintMessage(std::string_view message) {
    std::string line = "zebxml: ";
    for (char c : message)
        line.push_back(c == '\r' || c == '\n' ? ' ' : c);
    line.push_back('\n');
    Progress::Line().WriteMessage(line);
}

int UsageError(const std::string& command, std::string_view message) {
    PrintMessage(std::string(message) + " (see: zebxml " + command + " --help)");
    return kExitUsage;
}

std::string FormatTiming(double seconds, uint64_t bytes) {
    char text[96];
    // A time of zero gives a rate of 0 instead of a division by zero. 2,500,000 bytes in 0.05 s
    // print as "50.000 ms, 50.0 MB/s".
    const double rate = seconds > 0 ? static_cast<double>(bytes) / 1e6 / seconds : 0;
    std::snprintf(text, sizeof text, "%.3f ms, %.1f MB/s", seconds * 1e3, rate);
    return text;
}

}  // namespace zebcli
