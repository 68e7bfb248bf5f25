// Dispatch to the subcommands, the overview and each subcommand's --help.
#include "cli/Run.h"

#include <exception>
#include <new>

#include "cli/Commands.h"
#include "cli/Output.h"
#include "cli/Progress.h"

namespace zebcli {

namespace {

// Turns the command line into one call of a command's run function and passes its exit code on.
// Help and version are answered from the first word alone; other words are looked up in the table
// Commands(), whose entries also supply the options to parse by and the texts the help prints. For
// a command, parsing comes first, then --help, then the progress setting, then the run itself.
constexpr const char* kOptionsNote =
    "Options may stand anywhere among the arguments; -- ends them, so that a word after it is an\n"
    "argument even when it starts with '-'. A word of '-' and a digit (-6, -0.5) is an argument, a value.";

void PrintOverview() {
    PrintLine("usage: zebxml COMMAND [ARGUMENTS] [--time] [--quiet]");
    PrintLine("       zebxml --version");
    PrintLine("");
    PrintLine("Reads, edits and writes XML documents and their binary payloads through the ZEBXml library.");
    PrintLine("");
    for (const Command& command : Commands()) {
        std::string line = std::string("  ") + command.name;
        // Pads the name so that the summaries line up: "tree" is followed by 6 spaces. A name over
        // 10 characters would be cut, as resize also shortens.
        line.resize(12, ' ');
        PrintLine(line + command.summary);
    }
    PrintLine("");
    PrintLine(
        "--time prints the time and MB/s of each load, edit and save on standard error. A command that");
    PrintLine("works on a document for more than a second shows its progress there when it is a terminal;");
    PrintLine("--quiet silences that. A FILE of - is standard input; an edit of it, and -o -, write the");
    PrintLine("document to standard output.");
    PrintLine(kOptionsNote);
    PrintLine("zebxml COMMAND --help tells more. Exit codes: 0 yes or done, 1 no or failed, 2 usage error.");
}

void PrintHelp(const Command& command) {
    PrintLine(std::string("usage: zebxml ") + command.usage + " [--time] [--quiet]");
    PrintLine("");
    PrintLine(command.summary);
    PrintLine(command.details);
    PrintLine("--time prints the time of each load, edit and save on standard error; --quiet silences the");
    PrintLine("progress shown there on a terminal.");
    PrintLine(kOptionsNote);
}

}  // namespace

int Run(const std::vector<std::string>& words) {
    if (words.empty()) {
        PrintMessage("no command given (see: zebxml --help)");
        return kExitUsage;
    }
    if (words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
        PrintOverview();
        return kExitOk;
    }
    if (words[0] == "--version") {
        // The library has no slot that tells its version: the tool and the library are built from one
        // project, and the tool reports the project version it was built with, for both.
        PrintLine("zebxml " ZEB_VERSION);
        PrintLine("library: ZEBXml " ZEB_VERSION " (the version the tool was built with)");
        return kExitOk;
    }
    for (const Command& command : Commands()) {
        if (words[0] != command.name) continue;
        Arguments arguments;
        std::string error;
        if (!arguments.Parse(std::vector<std::string>(words.begin() + 1, words.end()), command.options,
                             error))
            return UsageError(command.name, error);
        // Asked after parsing, so arguments that do not parse are a usage error even with --help
        // among them.
        if (arguments.Has("--help")) {
            PrintHelp(command);
            return kExitOk;
        }
        // Has to come before the run: until the line is enabled, Begin returns at once and no step
        // shows.
        Progress::Line().Enable(arguments.Has("--quiet"));
        try {
            return command.run(arguments);
        } catch (const std::bad_alloc&) {
            // bad_alloc is itself a std::exception, so its handler has to stand before the general
            // one, which would print an implementation-defined text.
            PrintMessage("out of memory");
        } catch (const std::exception& failure) {
            PrintMessage(failure.what());
        }
        // Both handlers end here, with the code for a failed operation. The command's locals are
        // destroyed before a handler runs, so a ProgressStep has already cleared its line when the
        // message is written.
        return kExitNo;
    }
    PrintMessage("unknown command " + words[0] + " (see: zebxml --help)");
    return kExitUsage;
}

}  // namespace zebcli
