#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tallyglass {

// Header fields in the order they were set. Names compare without regard to case, as
// HTTP defines them.
class HTTPHeaders {
public:
    using Field = std::pair<std::string, std::string>;

    // Replaces every field of the same name; a new name goes at the end.
    void set(std::string name, std::string value);
    // Appends a field, keeping earlier ones of the same name (a response may repeat one).
    void add(std::string name, std::string value);
    // The first field of that name.
    std::optional<std::string> value(std::string_view name) const;
    // One line of a response head as the server sent it: a status line starts a new
    // response (1xx, a redirect, a proxy's CONNECT answer) and drops the fields so far;
    // "Name: value" adds a field, both parts trimmed; anything else is ignored.
    void addResponseLine(std::string_view line);
    void clear() { fields_.clear(); }

    const std::vector<Field>& fields() const { return fields_; }

    static bool sameName(std::string_view a, std::string_view b);

private:
    std::vector<Field> fields_;
};

}  // namespace tallyglass
