// Writes the code-page dump of this build's conversions to the file named by its argument. Run the
// Windows build under wine to refresh tests/data/codepages-windows.txt:
//   wine build-windows/dump_codepages.exe Z:/path/to/tests/data/codepages-windows.txt
#include <cstdio>
#include <string>

#include "tests/codepages/CodePageDump.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dump_codepages OUTPUT\n");
        return 2;
    }
    const std::string dump = zeb::DumpCodePages();
    // Binary mode: the file has '\n' line ends on every system.
    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(dump.data(), 1, dump.size(), file) == dump.size();
    if (std::fclose(file) != 0 || !written) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
