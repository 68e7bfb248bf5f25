// Test helpers for files, in the engine tests and the host tests alike: a path as the library's UTF-16
// text, and a file's bytes read and written whole.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/ComTypes.h"

namespace zeb::test {

inline ZString PathText(const std::filesystem::path& path) {
    const std::u16string units = path.u16string();
    return ZString(units.begin(), units.end());
}

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace zeb::test
