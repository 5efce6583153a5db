#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace tallyglass::bench {

// A recorded-style response body from the tests' fixtures; a missing one ends the row.
inline std::string fixture(const std::string& name) {
    std::ifstream file(std::string(TALLYGLASS_FIXTURES) + "/" + name, std::ios::binary);
    if (!file) throw std::runtime_error("missing fixture " + name);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace tallyglass::bench
