// The zebxml tool's entry point where arguments arrive as UTF-8 bytes.
#include <string>
#include <vector>

#include "cli/Run.h"

int main(int argc, char** argv) {
    return zebcli::Run(std::vector<std::string>(argv + 1, argv + argc));
}
