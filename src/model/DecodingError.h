#pragma once

#include <exception>
#include <string>
#include <vector>

namespace tallyglass {

// Why a JSON value could not be read as the record asked for. codingPath names where:
// member keys, and "[N]" for array elements.
class DecodingError : public std::exception {
public:
    enum class Kind { typeMismatch, valueNotFound, keyNotFound, dataCorrupted };

    DecodingError(Kind kind, std::vector<std::string> codingPath, std::string debugDescription);

    Kind kind() const { return kind_; }
    const std::vector<std::string>& codingPath() const { return codingPath_; }
    const std::string& debugDescription() const { return debugDescription_; }
    // "limits[0].resets_at"; empty at the top level.
    std::string codingPathText() const;
    const char* what() const noexcept override { return what_.c_str(); }

private:
    Kind kind_;
    std::vector<std::string> codingPath_;
    std::string debugDescription_;
    std::string what_;
};

}  // namespace tallyglass
