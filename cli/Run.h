// The tool's entry point after the arguments are UTF-8: picks the subcommand and runs it.
#pragma once

#include <string>
#include <vector>

namespace zebcli {

// `words` excludes the program name. Returns the exit code.
int Run(const std::vector<std::string>& words);

}  // namespace zebcli
