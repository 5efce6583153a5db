#include "model/DecodingError.h"

#include <utility>

namespace tallyglass {

DecodingError::DecodingError(Kind kind, std::vector<std::string> codingPath, std::string debugDescription)
    : kind_(kind), codingPath_(std::move(codingPath)), debugDescription_(std::move(debugDescription)) {
    const std::string path = codingPathText();
    what_ = path.empty() ? debugDescription_ : debugDescription_ + " (at " + path + ")";
}

std::string DecodingError::codingPathText() const {
    std::string text;
    for (const std::string& component : codingPath_) {
        // An empty member key ("" is a valid JSON key) still gets its separator.
        const bool isIndex = !component.empty() && component.front() == '[';
        if (!text.empty() && !isIndex) text += '.';
        text += component;
    }
    return text;
}

}  // namespace tallyglass
