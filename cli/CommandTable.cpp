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
         "tree FILE [--depth N|all] [--json]",
         "an indented outline of the elements",
         "One line per element: its name, its attributes and a short preview of its text, indented by\n"
         "its depth (up to depth 40; deeper lines stay at that indent and start with [DEPTH]). Shows 8\n"
         "levels; --depth N shows N (1: the root only), --depth all every one. An element whose children\n"
         "are not shown ends with their number. FILE may be - for standard input. --json prints one array\n"
         "instead, an object per element in document order: {\"name\": ..., \"depth\": 1 for the root,\n"
         "\"attributes\": {name: value, ...}, \"text\": the whole decoded text (\"\" for an element with\n"
         "child elements), \"children\": the number of its child elements}.",
         {{"--json"}, {"--depth"}},
         RunTree},
        {"get",
         "get FILE PATH [--attr NAME] [--markup] [--json | -0]",
         "the text of every element a path finds",
         "PATH is a list of element names separated by '/', e.g. project/tracks/track/clip. A step may\n"
         "choose among the elements of its name on each level, as in XPath: clip[2] is the second clip\n"
         "(from 1), clip[@gain] every clip with a gain attribute, clip[@name=\"Theme\"] (or 'Theme') every\n"
         "clip whose name is Theme. Brackets stack, each choosing among what the ones before it left:\n"
         "clip[@gain][2] is the second of the clips with a gain. Any other bracket is a usage error.\n"
         "Every command that takes a PATH reads it so. A final /@NAME or --attr NAME prints that attribute\n"
         "of each element that has it; --markup prints each element's markup. One result a line; with -0\n"
         "each is followed by a NUL instead, and with --json they are one JSON array of strings (UTF-8,\n"
         "[] when none). FILE may be - for standard input. Exit 1 when the path finds nothing.",
         {{"--markup", "--json", "-0"}, {"--attr"}},
         RunGet},
        {"set",
         "set FILE PATH VALUE [-o OUT] [--allow-loss]",
         "set the text of every element a path finds",
         "Sets the text of each element the path finds (a final /@NAME sets that attribute instead; NAME\n"
         "must be an XML name) and saves in place, atomically and in the file's encoding and mark, or to\n"
         "OUT. An element with child elements cannot take a text: then nothing is saved. FILE may be -\n"
         "for standard input, and OUT - for standard output; an edit of standard input without -o\n"
         "writes the document to standard output. VALUE may start with '-' (-6). A save that would lose\n"
         "characters the file's encoding cannot hold (e.g. Japanese in an ISO-8859-1 file) saves\n"
         "nothing, names them and where they stand (line:column), and exits 1; --allow-loss saves them\n"
         "replaced, as the encoding replaces them.",
         {{"--allow-loss"}, {"-o"}},
         RunSet},
        {"set-attr",
         "set-attr FILE PATH NAME VALUE [-o OUT] [--allow-loss]",
         "set an attribute of every element a path finds",
         "Sets attribute NAME to VALUE on each element the path finds and saves in place or to OUT. NAME\n"
         "must be an XML name. PATH as in get; FILE, OUT, VALUE and --allow-loss as in set.",
         {{"--allow-loss"}, {"-o"}},
         RunSetAttribute},
        {"add",
         "add FILE PATH MARKUP [--before] [-o OUT] [--allow-loss]",
         "insert markup after (before) elements",
         "Inserts MARKUP, which must be one well-formed element, after each element the path finds (with\n"
         "--before: in front of it) and saves in place or to OUT. PATH as in get; FILE, OUT and --allow-loss "
         "as in set.",
         {{"--before", "--allow-loss"}, {"-o"}},
         RunAdd},
        {"delete",
         "delete FILE PATH [-o OUT] [--allow-loss]",
         "remove every element a path finds",
         "Removes each element the path finds and saves in place or to OUT. Removing the root element\n"
         "is refused. PATH as in get; FILE, OUT and --allow-loss as in set.",
         {{"--allow-loss"}, {"-o"}},
         RunDelete},
        {"put-data",
         "put-data FILE NAME INPUT [--blob BLOBFILE] [-o OUT] [--allow-loss]",
         "store a file's bytes under an element",
         "Stores the bytes of INPUT as the payload of the first element NAME (a path as in get: the\n"
         "leading steps lead to its parent, the first each chooses; a last step without brackets must be\n"
         "an XML name, and its element is added when there is none; one with brackets must find one):\n"
         "compressed as Base64 text in the element, or with --blob in BLOBFILE (the element then holds\n"
         "the payload's index). BLOBFILE is written anew beside itself and renamed into place before FILE\n"
         "is saved: every payload it held keeps its index, and one that cannot be read (a damaged file)\n"
         "changes nothing. Saves in place or to OUT. FILE, OUT and --allow-loss as in set; INPUT may be -\n"
         "for standard input when FILE is not.",
         {{"--allow-loss"}, {"--blob", "-o"}},
         RunPutData},
        {"get-data",
         "get-data FILE NAME OUTPUT [--blob BLOBFILE]",
         "write an element's payload to a file",
         "Reads the payload of the first element NAME into OUTPUT (- for standard output); a payload kept\n"
         "in a blob file (an element text of 1 to 10 characters is its index) needs that file given with\n"
         "--blob. A damaged payload is an error and leaves OUTPUT as it was. NAME is a path as in get;\n"
         "FILE may be - for standard input.",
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
