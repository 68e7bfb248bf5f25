// The platform's logging library: one entry that takes a wide printf-style format (%d, %lld, %s as a
// UTF-16 string) and its arguments. Host text only ever travels as an argument, never as the format.
#pragma once

#include "platform/ComTypes.h"

#if defined(_WIN32) && defined(ZEB_BUILDING_TZLOG)
#define TZLOG_API  // tzlog.def lists the exports with their ordinals
#elif defined(_WIN32)
#define TZLOG_API __declspec(dllimport)
#else
#define TZLOG_API __attribute__((visibility("default")))
#endif

extern "C" {

TZLOG_API int TZ_Log(const ZChar* format, ...);

// Capture hook of this logging library: while a sink is set, each message goes to it (as UTF-16,
// without a line end) instead of standard error. A null sink restores the default.
typedef void (*TZ_LogSink)(const ZChar* message, void* context);
TZLOG_API void TZ_SetLogSink(TZ_LogSink sink, void* context);
}
