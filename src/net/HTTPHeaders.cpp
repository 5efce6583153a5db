#include "net/HTTPHeaders.h"

#include <algorithm>

namespace tallyglass {

bool HTTPHeaders::sameName(std::string_view a, std::string_view b) {
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return lower(x) == lower(y); });
}

void HTTPHeaders::set(std::string name, std::string value) {
    auto same = [&](const Field& f) { return sameName(f.first, name); };
    auto first = std::find_if(fields_.begin(), fields_.end(), same);
    if (first == fields_.end()) {
        fields_.emplace_back(std::move(name), std::move(value));
        return;
    }
    // Keep the position of the first occurrence and drop any later repeats.
    fields_.erase(std::remove_if(std::next(first), fields_.end(), same), fields_.end());
    *first = Field(std::move(name), std::move(value));
}

void HTTPHeaders::add(std::string name, std::string value) {
    fields_.emplace_back(std::move(name), std::move(value));
}

std::optional<std::string> HTTPHeaders::value(std::string_view name) const {
    for (const Field& f : fields_) {
        if (sameName(f.first, name)) return f.second;
    }
    return std::nullopt;
}

}  // namespace tallyglass
