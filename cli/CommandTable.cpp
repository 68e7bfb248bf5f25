// The table of subcommands with their help texts.
#include "cli/Commands.h"

namespace zebcli {

const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {"check",
         "check FILE... [--engine]",
         "say whether the engine reads each file without repair and whether it is XML 1.0",
         "Answers two questions per file. First whether the engine reads it without repair (\"engine: read\n"
         "without repair\" or \"engine: repaired\", then its first problem, the one the library describes);\n"
         "then whether the file is well-formed XML 1.0, as libxml2 finds on the same bytes (\"XML 1.0: well\n"
         "formed\" or \"XML 1.0: not well formed\", then libxml2's first error). A problem is shown as\n"
         "FILE:LINE:COLUMN: MESSAGE, columns counted in characters. libxml2 reads nothing but the file: no\n"
         "DTD, no external entity, no network. Before the answers a line tells the detected encoding and\n"
         "byte-order mark and the library's result text. --engine asks the first question only. FILE may\n"
         "be - for standard input. Exit 0 only if every answer for every file is yes.",
         {{"--engine"}, {}},
         RunCheck},
        {"tree",
         "tree FILE [--depth N]",
         "an indented outline of the elements",
         "One line per element: its name, its attributes and a short preview of its text. --depth N shows\n"
         "N levels (1: the root only). FILE may be - for standard input.",
         {{}, {"--depth"}},
         RunTree},
        {"get",
         "get FILE PATH [--attr NAME] [--markup]",
         "the text of every element a path finds",
         "PATH is a list of element names separated by '/', e.g. project/tracks/track/clip; every step\n"
         "goes to the library's element search as written (a predicate such as clip[2] is accepted but,\n"
         "like there, does not narrow the match). A final /@NAME or --attr NAME prints that attribute of\n"
         "each element that has it; --markup prints each element's markup. One result a line. FILE may\n"
         "be - for standard input. Exit 1 when the path finds nothing.",
         {{"--markup"}, {"--attr"}},
         RunGet},
        {"set",
         "set FILE PATH VALUE [-o OUT]",
         "set the text of every element a path finds",
         "Sets the text of each element the path finds (a final /@NAME sets that attribute instead; NAME\n"
         "must be an XML name) and saves in place, atomically and in the file's encoding and mark, or to\n"
         "OUT. An element with child elements cannot take a text: then nothing is saved.",
         {{}, {"-o"}},
         RunSet},
        {"set-attr",
         "set-attr FILE PATH NAME VALUE [-o OUT]",
         "set an attribute of every element a path finds",
         "Sets attribute NAME to VALUE on each element the path finds and saves in place or to OUT. NAME\n"
         "must be an XML name.",
         {{}, {"-o"}},
         RunSetAttribute},
        {"add",
         "add FILE PATH MARKUP [--before] [-o OUT]",
         "insert markup after (before) elements",
         "Inserts MARKUP, which must be one well-formed element, after each element the path finds (with\n"
         "--before: in front of it) and saves in place or to OUT.",
         {{"--before"}, {"-o"}},
         RunAdd},
        {"delete",
         "delete FILE PATH [-o OUT]",
         "remove every element a path finds",
         "Removes each element the path finds and saves in place or to OUT. Removing the root element\n"
         "is refused.",
         {{}, {"-o"}},
         RunDelete},
        {"put-data",
         "put-data FILE NAME INPUT [--blob BLOBFILE] [-o OUT]",
         "store a file's bytes under an element",
         "Stores the bytes of INPUT as the payload of the first element NAME (a path: the leading steps\n"
         "lead to its parent; the last must be an XML name), adding the element when there is none:\n"
         "compressed as Base64 text in the element, or with --blob in BLOBFILE (the element then holds\n"
         "the payload's index). BLOBFILE is written anew beside itself and renamed into place before FILE\n"
         "is saved: every payload it held keeps its index, and one that cannot be read (a damaged file)\n"
         "changes nothing. Saves in place or to OUT.",
         {{}, {"--blob", "-o"}},
         RunPutData},
        {"get-data",
         "get-data FILE NAME OUTPUT [--blob BLOBFILE]",
         "write an element's payload to a file",
         "Reads the payload of the first element NAME into OUTPUT (- for standard output); a payload kept\n"
         "in a blob file (an element text of 1 to 10 characters is its index) needs that file given with\n"
         "--blob. A damaged payload is an error and leaves OUTPUT as it was.",
         {{}, {"--blob"}},
         RunGetData},
        {"demo",
         "demo [DIR]",
         "build, edit, save and reload a sample project",
         "Builds a project document from a sample bundled in the tool, edits it, stores a thumbnail\n"
         "inline and a waveform in a blob file, saves it as UTF-8 and as UTF-16, loads both back and\n"
         "checks that they agree, printing each step with the library's result text and its time. The\n"
         "files go to DIR (default: a new temporary folder). Exit 0 only if every check held.",
         {},
         RunDemo},
    };
    return commands;
}

}  // namespace zebcli
