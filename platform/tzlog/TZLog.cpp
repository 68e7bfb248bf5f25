// Stand-in for the platform's logging library: formats each message and writes it as one UTF-8 line to
// standard error, or hands it to the capture sink when one is set.
#include "platform/TZLog.h"

#include <cstdio>
#include <string>

#include "platform/Utf8Codec.h"
#include "platform/WideFormat.h"

namespace {

// Null means standard error. Otherwise the sink is called with gSinkContext, so TZ_SetLogSink
// replaces the two together.
TZ_LogSink gSink = nullptr;
void* gSinkContext = nullptr;

// UTF-16 to UTF-8 through the platform's converter; an unpaired surrogate becomes U+FFFD.
std::string ToUtf8(const ZString& text) {
    const auto count = static_cast<int32_t>(text.size());
    std::string out(static_cast<size_t>(zeb::Utf16ToUtf8(text.data(), count, nullptr, 0)), '\0');
    zeb::Utf16ToUtf8(text.data(), count, reinterpret_cast<uint8_t*>(out.data()),
                     static_cast<int32_t>(out.size()));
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

// A null sink brings back output to standard error.
TZLOG_API void TZ_SetLogSink(TZ_LogSink sink, void* context) {
    gSink = sink;
    gSinkContext = context;
}
}
