// The subcommands of the tool: their names, help texts and entry points.
#pragma once

#include <string>
#include <vector>

#include "cli/Arguments.h"

namespace zebcli {

struct Command {
    const char* name;
    const char* usage;    // the line after "usage: zebxml "
    const char* summary;  // one line for the overview
    const char* details;  // the rest of --help
    AcceptedOptions options;
    int (*run)(const Arguments& arguments);
};

const std::vector<Command>& Commands();

int RunCheck(const Arguments& arguments);
int RunTree(const Arguments& arguments);
int RunGet(const Arguments& arguments);
int RunSet(const Arguments& arguments);
int RunSetAttribute(const Arguments& arguments);
int RunAdd(const Arguments& arguments);
int RunDelete(const Arguments& arguments);
int RunPutData(const Arguments& arguments);
int RunGetData(const Arguments& arguments);
int RunDemo(const Arguments& arguments);

}  // namespace zebcli
