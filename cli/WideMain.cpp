// The zebxml tool's entry point where arguments arrive as UTF-16 (the Windows build links with
// -municode); they are handed on as UTF-8.
#include <string>
#include <vector>

#include "cli/Run.h"
#include "cli/Utf8Text.h"

int wmain(int argc, ZChar** argv) {
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i)
        words.push_back(zebcli::ToUtf8(argv[i]));
    return zebcli::Run(words);
}
