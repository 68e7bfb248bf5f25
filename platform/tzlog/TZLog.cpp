// Stand-in for the platform's logging library: formats each message and writes it as one UTF-8 line to
// standard error, or hands it to the capture sink when one is set.
#include "platform/TZLog.h"

#include <cstdio>
#include <string>

#include "platform/WideFormat.h"

namespace {

TZ_LogSink gSink = nullptr;
void* gSinkContext = nullptr;

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string ToUtf8(const ZString& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = static_cast<uint16_t>(text[i]);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint16_t>(text[++i]) - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

}  // namespace

extern "C" {

// A C entry: a message that cannot be formatted for want of memory is dropped, and nothing is thrown.
TZLOG_API int TZ_Log(const ZChar* format, ...) {
    va_list args;
    va_start(args, format);
    int result = 0;
    try {
        ZString message = zeb::FormatWideV(format, args);
        if (gSink != nullptr) {
            gSink(message.c_str(), gSinkContext);
        } else {
            std::string line = ToUtf8(message);
            line.push_back('\n');
            std::fwrite(line.data(), 1, line.size(), stderr);
            std::fflush(stderr);
        }
    } catch (...) {
        result = -1;
    }
    va_end(args);
    return result;
}

TZLOG_API void TZ_SetLogSink(TZ_LogSink sink, void* context) {
    gSink = sink;
    gSinkContext = context;
}
}
