// Loads the built library as a host does: dlopen by path, the factory by name. The directory comes
// from ZEBXML_LIBRARY_DIR when set, else from the build.
#pragma once

#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "component/IZEBXml.h"

namespace host {

inline std::string LibraryDir() {
    const char* dir = std::getenv("ZEBXML_LIBRARY_DIR");
    return dir != nullptr && *dir != 0 ? dir : ZEB_LIBRARY_DIR;
}

inline std::string LibraryPath() {
    return LibraryDir() + "/libzebxml.so";
}

// The library stays loaded for the whole test run.
inline void* LibraryHandle() {
    static void* handle = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    return handle;
}

inline CreateZEBXmlFunction Factory() {
    void* handle = LibraryHandle();
    return handle != nullptr ? reinterpret_cast<CreateZEBXmlFunction>(dlsym(handle, "CreateZEBXml"))
                             : nullptr;
}

// The logging library the component loaded with it; its capture hook lets a test see messages.
typedef void (*LogSink)(const ZChar* message, void* context);
typedef void (*SetLogSinkFunction)(LogSink sink, void* context);
inline SetLogSinkFunction LogCapture() {
    LibraryHandle();
    void* handle = dlopen((LibraryDir() + "/libtzlog.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    return handle != nullptr ? reinterpret_cast<SetLogSinkFunction>(dlsym(handle, "TZ_SetLogSink")) : nullptr;
}

}  // namespace host
