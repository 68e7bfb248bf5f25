// Build vocabulary of the library: symbol visibility and branch hints.
#pragma once

#ifdef _WIN32
#define ZEB_EXPORT __declspec(dllexport)
#else
#define ZEB_EXPORT __attribute__((visibility("default")))
#endif

#define ZEB_LIKELY(x) __builtin_expect(!!(x), 1)
#define ZEB_UNLIKELY(x) __builtin_expect(!!(x), 0)
