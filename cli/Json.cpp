// Escaping strings for JSON output.
#include "cli/Json.h"

#include <cstdio>

#include "cli/Utf8Text.h"

namespace zebcli {

// Converts the text to UTF-8 first and then appends it byte by byte between quotes, behind
// whatever `out` already holds.
void AppendJsonString(std::string& out, ZStringView text) {
    out.push_back('"');
    for (const char c : ToUtf8(text)) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
                    out += escaped;
                } else {
                    out.push_back(c);
                }
        }
    }
    out.push_back('"');
}

}  // namespace zebcli
