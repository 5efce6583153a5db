#include "model/Decoder.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

namespace tallyglass {
namespace {

std::string describeType(const nlohmann::json& value) {
    switch (value.type()) {
        case nlohmann::json::value_t::null: return "null";
        case nlohmann::json::value_t::object: return "a dictionary";
        case nlohmann::json::value_t::array: return "an array";
        case nlohmann::json::value_t::string: return "a string";
        case nlohmann::json::value_t::boolean: return "bool";
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
        case nlohmann::json::value_t::number_float: return "number";
        default: return "an unsupported value";
    }
}

std::string numberText(const nlohmann::json& value) { return value.dump(); }

// Rejects documents nested deeper than maxJSONDepth before the parser sees them, so that
// no later recursive walk over the document can exhaust the stack.
bool nestingWithinLimit(std::string_view bytes) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : bytes) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"': inString = true; break;
            case '[':
            case '{':
                if (++depth > maxJSONDepth) return false;
                break;
            case ']':
            case '}': --depth; break;
            default: break;
        }
    }
    return true;
}

template <class Int>
Int integerValue(const Decoder& d, std::string_view typeName) {
    const nlohmann::json& v = d.json();
    if (!v.is_number()) d.typeMismatch(typeName);
    const auto doesNotFit = [&]() {
        d.dataCorrupted("Parsed JSON number <" + numberText(v) + "> does not fit in " + std::string(typeName) + ".");
    };
    if (v.is_number_unsigned()) {
        const auto u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<Int>::max())) doesNotFit();
        return static_cast<Int>(u);
    }
    if (v.is_number_integer()) {
        const auto i = v.get<int64_t>();
        if (i < static_cast<int64_t>(std::numeric_limits<Int>::min()) ||
            i > static_cast<int64_t>(std::numeric_limits<Int>::max())) {
            doesNotFit();
        }
        return static_cast<Int>(i);
    }
    // A float is accepted when it holds a whole number inside the type's range.
    const double f = v.get<double>();
    if (!std::isfinite(f) || std::trunc(f) != f || f < static_cast<double>(std::numeric_limits<Int>::min()) ||
        f >= -static_cast<double>(std::numeric_limits<Int>::min())) {
        doesNotFit();
    }
    return static_cast<Int>(f);
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string convertFromSnakeCase(std::string_view key) {
    const auto first = key.find_first_not_of('_');
    if (first == std::string_view::npos) return std::string(key);
    const auto last = key.find_last_not_of('_');
    const std::string_view core = key.substr(first, last - first + 1);

    std::vector<std::string_view> words;
    std::size_t start = 0;
    while (start <= core.size()) {
        const auto end = core.find('_', start);
        const auto word = core.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!word.empty()) words.push_back(word);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }

    std::string joined;
    if (words.size() <= 1) {
        joined = std::string(core);
    } else {
        for (std::size_t w = 0; w < words.size(); ++w) {
            for (std::size_t i = 0; i < words[w].size(); ++i) {
                const char c = words[w][i];
                joined += (w > 0 && i == 0) ? asciiUpper(c) : asciiLower(c);
            }
        }
    }
    return std::string(key.substr(0, first)) + joined + std::string(key.substr(last + 1));
}

nlohmann::json parseJSON(std::string_view bytes) {
    if (nestingWithinLimit(bytes)) {
        nlohmann::json document = nlohmann::json::parse(bytes, nullptr, false);
        if (!document.is_discarded()) return document;
    }
    throw DecodingError(DecodingError::Kind::dataCorrupted, {}, "The given data was not valid JSON.");
}

Decoder::Decoder(const nlohmann::json& value, const DecoderOptions& options) : value_(&value), options_(&options) {}

Decoder Decoder::child(const nlohmann::json& value, std::string component) const {
    Decoder d(value, *options_);
    d.path_ = std::make_shared<const PathNode>(PathNode{path_, std::move(component)});
    return d;
}

std::vector<std::string> Decoder::codingPath() const {
    std::vector<std::string> components;
    for (const PathNode* node = path_.get(); node != nullptr; node = node->parent.get()) {
        components.push_back(node->component);
    }
    return {components.rbegin(), components.rend()};
}

void Decoder::expectObject() const {
    if (!value_->is_object()) typeMismatch("Dictionary<String, Any>");
}

const Decoder::KeyIndex& Decoder::convertedKeys() const {
    if (!convertedKeys_) {
        auto index = std::make_shared<KeyIndex>();
        for (auto it = value_->begin(); it != value_->end(); ++it) {
            // The first JSON key that converts to a name wins.
            index->emplace(convertFromSnakeCase(it.key()), &it.value());
        }
        convertedKeys_ = std::move(index);
    }
    return *convertedKeys_;
}

const nlohmann::json* Decoder::findMember(std::string_view key) const {
    expectObject();
    if (options_->convertFromSnakeCase) {
        const KeyIndex& index = convertedKeys();
        const auto found = index.find(key);
        return found == index.end() ? nullptr : found->second;
    }
    const auto found = value_->find(key);
    return found == value_->end() ? nullptr : &*found;
}

Decoder Decoder::member(std::string_view key) const {
    const nlohmann::json* found = findMember(key);
    if (found == nullptr) keyNotFound(key);
    return child(*found, std::string(key));
}

std::vector<std::pair<std::string, Decoder>> Decoder::members() const {
    expectObject();
    std::vector<std::pair<std::string, Decoder>> result;
    for (auto it = value_->begin(); it != value_->end(); ++it) {
        result.emplace_back(it.key(), child(it.value(), it.key()));
    }
    return result;
}

std::size_t Decoder::count() const {
    if (!value_->is_array()) typeMismatch("Array<Any>");
    return value_->size();
}

Decoder Decoder::element(std::size_t index) const {
    if (!value_->is_array()) typeMismatch("Array<Any>");
    return child(value_->at(index), "[" + std::to_string(index) + "]");
}

void Decoder::typeMismatch(std::string_view expected) const {
    if (value_->is_null()) valueNotFound();
    throw DecodingError(
        DecodingError::Kind::typeMismatch, codingPath(),
        "Expected to decode " + std::string(expected) + " but found " + describeType(*value_) + " instead.");
}

void Decoder::valueNotFound() const {
    throw DecodingError(DecodingError::Kind::valueNotFound, codingPath(), "Expected a value but found null instead.");
}

void Decoder::keyNotFound(std::string_view key) const {
    throw DecodingError(DecodingError::Kind::keyNotFound, codingPath(),
                        "No value associated with key \"" + std::string(key) + "\".");
}

void Decoder::dataCorrupted(std::string description) const {
    throw DecodingError(DecodingError::Kind::dataCorrupted, codingPath(), std::move(description));
}

std::string Decodable<std::string>::decode(const Decoder& d) {
    if (!d.json().is_string()) d.typeMismatch("String");
    return d.json().get<std::string>();
}

bool Decodable<bool>::decode(const Decoder& d) {
    if (!d.json().is_boolean()) d.typeMismatch("Bool");
    return d.json().get<bool>();
}

double Decodable<double>::decode(const Decoder& d) {
    if (!d.json().is_number()) d.typeMismatch("Double");
    return d.json().get<double>();
}

int64_t Decodable<int64_t>::decode(const Decoder& d) { return integerValue<int64_t>(d, "Int"); }

int Decodable<int>::decode(const Decoder& d) { return integerValue<int>(d, "Int32"); }

Date Decodable<Date>::decode(const Decoder& d) {
    if (d.options().readDate != nullptr) return d.options().readDate(d);
    if (!d.json().is_number()) d.typeMismatch("Double");
    return Date{d.json().get<double>()};
}

}  // namespace tallyglass
