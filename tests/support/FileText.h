#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tallyglass::test {

// A file's bytes as they are; empty when it is missing or cannot be read.
inline std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace tallyglass::test
