// Loads the built library as a host does: by path, the factory by name (LibraryLoader.h does it the
// operating system's way). The directory comes from ZEBXML_LIBRARY_DIR when set, else from the build.
#pragma once

#include <cstdlib>
#include <string>

#include "component/IZEBXml.h"
#include "tests/host/LibraryLoader.h"

namespace host {

inline std::string LibraryDir() {
    const char* dir = std::getenv("ZEBXML_LIBRARY_DIR");
    return dir != nullptr && *dir != 0 ? dir : ZEB_LIBRARY_DIR;
}

inline std::string LibraryPath() {
    return LibraryDir() + "/" + loader::FileName("zebxml");
}

// The library stays loaded for the whole test run.
inline void* LibraryHandle() {
    static void* handle = loader::Open(LibraryPath());
    return handle;
}

inline CreateZEBXmlFunction Factory() {
    void* handle = LibraryHandle();
    return handle != nullptr ? reinterpret_cast<CreateZEBXmlFunction>(loader::Symbol(handle, "CreateZEBXml"))
                             : nullptr;
}

// The logging library the component loaded with it; its capture hook lets a test see messages.
typedef void (*LogSink)(const ZChar* message, void* context);
typedef void (*SetLogSinkFunction)(LogSink sink, void* context);
inline SetLogSinkFunction LogCapture() {
    LibraryHandle();
    void* handle = loader::Loaded(LibraryDir() + "/" + loader::FileName("tzlog"));
    return handle != nullptr ? reinterpret_cast<SetLogSinkFunction>(loader::Symbol(handle, "TZ_SetLogSink"))
                             : nullptr;
}

}  // namespace host
