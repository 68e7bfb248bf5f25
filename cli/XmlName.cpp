// The XML 1.0 Name production, and messages that show a bad character even when it prints as nothing.
#include "cli/XmlName.h"

#include <cstdio>

#include "cli/Utf8Text.h"

namespace zebcli {

namespace {

// The gaps matter: U+00D7, U+00F7 and U+037E lie between ranges and are refused, as are the
// surrogates, so a lone one never passes.
bool IsNameStartChar(char32_t c) {
    return c == ':' || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
           (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

// Contains every start character, so BadNameReason can test this set first and the narrower one
// only for the first character.
bool IsNameChar(char32_t c) {
    return IsNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Controls, spaces other than U+0020, and format characters: on a terminal they show nothing, or move
// the text around them.
bool IsInvisible(char32_t c) {
    // U+0020 is left out and so appears as itself in a quoted name. Surrogates are in, which keeps
    // ShownCharacter from encoding one as UTF-8.
    return c < 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0xAD || c == 0x34F || c == 0x61C || c == 0x115F ||
           c == 0x1160 || c == 0x1680 || c == 0x180E || (c >= 0x2000 && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202F) || (c >= 0x205F && c <= 0x206F) || c == 0x3000 || c == 0x3164 ||
           (c >= 0xD800 && c <= 0xDFFF) || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF ||
           (c >= 0xFFF0 && c <= 0xFFFB) || (c >= 0xE0000 && c <= 0xE0FFF);
}

std::string CodePoint(char32_t c) {
    char text[16];
    // Four digits at least, more when needed: U+000A, U+1F600. Even a full 32-bit value fits the
    // buffer.
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

std::string Character(char32_t c) {
    std::string utf8;
    AppendUtf8(utf8, c);
    return utf8;
}

}  // namespace

std::string ShownCharacter(char32_t c) {
    // The space is excluded here and falls to the last case, where its code is shown beside it.
    if (c > 0x20 && c < 0x7F) return "'" + Character(c) + "'";
    // Must come before the last case, which would put the raw character into the message.
    if (IsInvisible(c)) return CodePoint(c);
    return "'" + Character(c) + "' (" + CodePoint(c) + ")";
}

// One pass builds the quoted name and finds the first problem.
std::optional<std::string> BadNameReason(ZStringView name) {
    if (name.empty()) return std::string("bad name \"\": a name cannot be empty");
    std::string quoted;  // the name with its invisible characters written as [U+XXXX]
    std::optional<std::string> problem;
    for (size_t i = 0; i < name.size(); ++i) {
        // CodePointAt may advance `i` over a surrogate pair, so the start is kept; the substring
        // below is then one or two units long.
        const size_t at = i;
        const char32_t c = CodePointAt(name, i);
        quoted += IsInvisible(c) ? "[" + CodePoint(c) + "]" : ToUtf8(name.substr(at, i + 1 - at));
        // Only the first problem is reported; the loop goes on to complete the quoted name.
        if (problem) continue;
        // The order decides the wording: "1a" passes this test and reports that '1' cannot start a
        // name, while "/a" reports that '/' cannot be in a name at all.
        if (!IsNameChar(c)) {
            problem = ShownCharacter(c) + " cannot be in a name";
        } else if (at == 0 && !IsNameStartChar(c)) {
            problem = ShownCharacter(c) + " cannot start a name";
        }
    }
    if (!problem) return std::nullopt;
    return "bad name \"" + quoted + "\": " + *problem;
}

}  // namespace zebcli
