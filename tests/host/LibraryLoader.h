// The host side of loading a library, the one place the host tests know the operating system:
// LoadLibraryExW and GetProcAddress on Windows, dlopen and dlsym elsewhere. Paths are UTF-8 with '/'.
#pragma once

#include <set>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>

#include <cstdio>
#endif

namespace host::loader {

#ifdef _WIN32

inline std::string FileName(const std::string& name) {
    return name + ".dll";
}

inline std::wstring NativePath(const std::string& path) {
    std::wstring wide(path.size(), L'\0');
    const int length = MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()),
                                           wide.data(), static_cast<int>(wide.size()));
    wide.resize(length > 0 ? static_cast<size_t>(length) : 0);
    for (wchar_t& c : wide)
        if (c == L'/') c = L'\\';
    return wide;
}

// Loaded by full path; the libraries it imports are looked for next to it.
inline void* Open(const std::string& path) {
    return LoadLibraryExW(NativePath(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// A library already in the process, or null; it is not loaded.
inline void* Loaded(const std::string& path) {
    return GetModuleHandleW(NativePath(path).c_str());
}

inline void* Symbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

inline std::string LastError() {
    return "error " + std::to_string(GetLastError());
}

// Wine's ntdll exports its version; Windows' does not. Wine lacks some code-page tables of Windows.
inline bool UnderWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The export table of the loaded image: each name, and "#<ordinal>" for an entry without one.
inline bool ExportedNames(const std::string& path, std::set<std::string>& names) {
    const auto* base = static_cast<const unsigned char*>(Loaded(path));
    if (base == nullptr) return false;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (entry.VirtualAddress == 0) return true;
    const auto* table = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
    const auto* functions = reinterpret_cast<const DWORD*>(base + table->AddressOfFunctions);
    const auto* nameRvas = reinterpret_cast<const DWORD*>(base + table->AddressOfNames);
    const auto* nameIndexes = reinterpret_cast<const WORD*>(base + table->AddressOfNameOrdinals);
    std::set<DWORD> named;
    for (DWORD i = 0; i < table->NumberOfNames; ++i) {
        names.insert(reinterpret_cast<const char*>(base + nameRvas[i]));
        named.insert(nameIndexes[i]);
    }
    for (DWORD i = 0; i < table->NumberOfFunctions; ++i)
        if (functions[i] != 0 && named.count(i) == 0) names.insert("#" + std::to_string(table->Base + i));
    return true;
}

#else

inline std::string FileName(const std::string& name) {
    return "lib" + name + ".so";
}

inline void* Open(const std::string& path) {
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

inline void* Loaded(const std::string& path) {
    return dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
}

inline void* Symbol(void* library, const char* name) {
    return dlsym(library, name);
}

inline std::string LastError() {
    const char* error = dlerror();
    return error != nullptr ? error : "";
}

inline bool UnderWine() {
    return false;
}

// The dynamic symbol table's defined symbols, as nm lists them.
inline bool ExportedNames(const std::string& path, std::set<std::string>& names) {
    const std::string command = "nm -D --defined-only '" + path + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return false;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        size_t space = text.rfind(' ');
        if (space != std::string::npos) names.insert(text.substr(space + 1));
    }
    return pclose(pipe) == 0;
}

#endif

}  // namespace host::loader
