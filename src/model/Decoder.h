#pragma once

// Typed reading of JSON documents, field by field.
//
// A response or stored record declares how it is read with a static member
//
//     static ClaudeOrg decode(const Decoder& d) {
//         return {.uuid = d.optional<std::string>("uuid"),
//                 .name = d.optional<std::string>("name")};
//     }
//
// and is then read with decodeJSON<ClaudeOrg>(bytes, options), or nested inside
// other records (d.optional<std::vector<ClaudeOrg>>("orgs")). The rules:
//   - optional<T>(key): a missing key or a null value is absent; a value of the wrong
//     JSON type fails the whole record with a DecodingError naming its coding path;
//   - required<T>(key): a missing key or null fails as well;
//   - Date fields are read by the options' date strategy (default: a JSON number of
//     seconds since 2001-01-01T00:00:00Z, the form the program writes itself);
//   - d.dataCorrupted("...") lets a record reject a value with its own description.
// Supported value types: std::string, bool, double, int, int64_t, Date, nlohmann::json
// (any value, as is), std::vector<T>, std::optional<T>, std::map<std::string, T>, and
// any type with a static decode(const Decoder&). Others can specialise Decodable<T>.

#include "model/Date.h"
#include "model/DecodingError.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace tallyglass {

class Decoder;

struct DecoderOptions {
    // Match JSON keys after converting them from snake_case (quota_reset_date_utc is
    // found as quotaResetDateUtc).
    bool convertFromSnakeCase = false;
    // Reads a field of type Date; null means the default (seconds since 2001).
    Date (*readDate)(const Decoder&) = nullptr;
};

// The platform rule: words between underscores joined, the first lower-cased, each
// later one capitalised (first letter upper, rest lower); a key without an inner
// underscore is left as it is; leading and trailing underscores are kept.
std::string convertFromSnakeCase(std::string_view key);

template <class T, class = void>
struct Decodable;

class Decoder {
public:
    Decoder(const nlohmann::json& value, const DecoderOptions& options);

    const nlohmann::json& json() const { return *value_; }
    const DecoderOptions& options() const { return *options_; }
    std::vector<std::string> codingPath() const;
    bool isNull() const { return value_->is_null(); }

    // This value as T.
    template <class T>
    T decode() const {
        return Decodable<T>::decode(*this);
    }

    // --- members of an object (the value must be an object) ---
    bool contains(std::string_view key) const { return findMember(key) != nullptr; }
    template <class T>
    std::optional<T> optional(std::string_view key) const {
        const nlohmann::json* found = findMember(key);
        if (found == nullptr || found->is_null()) return std::nullopt;
        return child(*found, std::string(key)).template decode<T>();
    }
    template <class T>
    T required(std::string_view key) const {
        const nlohmann::json* found = findMember(key);
        if (found == nullptr) keyNotFound(key);
        if (found->is_null()) {
            child(*found, std::string(key)).valueNotFound();
        }
        return child(*found, std::string(key)).template decode<T>();
    }
    // The member under key; throws keyNotFound when it is missing.
    Decoder member(std::string_view key) const;
    // Every member, in the document's key order. Keys are taken exactly as sent: like the
    // platform decoders, snake-case conversion applies to record fields, not to map keys.
    std::vector<std::pair<std::string, Decoder>> members() const;

    // --- elements of an array (the value must be an array) ---
    std::size_t count() const;
    Decoder element(std::size_t index) const;

    // --- failures at this position ---
    [[noreturn]] void typeMismatch(std::string_view expected) const;
    [[noreturn]] void valueNotFound() const;
    [[noreturn]] void keyNotFound(std::string_view key) const;
    [[noreturn]] void dataCorrupted(std::string description) const;

    // Checks that this value is an object (records need one).
    void expectObject() const;

private:
    struct PathNode {
        std::shared_ptr<const PathNode> parent;
        std::string component;
    };
    using KeyIndex = std::map<std::string, const nlohmann::json*, std::less<>>;

    Decoder child(const nlohmann::json& value, std::string component) const;
    const nlohmann::json* findMember(std::string_view key) const;
    const KeyIndex& convertedKeys() const;

    const nlohmann::json* value_;
    const DecoderOptions* options_;
    std::shared_ptr<const PathNode> path_;
    mutable std::shared_ptr<const KeyIndex> convertedKeys_;
};

// Parses bytes as JSON (any top-level value). Malformed text, invalid UTF-8 and
// nesting deeper than maxJSONDepth fail with a dataCorrupted DecodingError.
inline constexpr int maxJSONDepth = 512;
nlohmann::json parseJSON(std::string_view bytes);

template <class T>
T decodeJSON(std::string_view bytes, const DecoderOptions& options = {}) {
    const nlohmann::json document = parseJSON(bytes);
    return Decoder(document, options).decode<T>();
}

// ---- value types ----

template <class T>
struct Decodable<T, std::void_t<decltype(T::decode(std::declval<const Decoder&>()))>> {
    static T decode(const Decoder& d) {
        d.expectObject();
        return T::decode(d);
    }
};

template <>
struct Decodable<std::string> {
    static std::string decode(const Decoder& d);
};
template <>
struct Decodable<bool> {
    static bool decode(const Decoder& d);
};
template <>
struct Decodable<double> {
    static double decode(const Decoder& d);
};
template <>
struct Decodable<int64_t> {
    static int64_t decode(const Decoder& d);
};
template <>
struct Decodable<int> {
    static int decode(const Decoder& d);
};
template <>
struct Decodable<Date> {
    static Date decode(const Decoder& d);
};
template <>
struct Decodable<nlohmann::json> {
    static nlohmann::json decode(const Decoder& d) { return d.json(); }
};

template <class T>
struct Decodable<std::optional<T>> {
    static std::optional<T> decode(const Decoder& d) {
        if (d.isNull()) return std::nullopt;
        return d.decode<T>();
    }
};

template <class T>
struct Decodable<std::vector<T>> {
    static std::vector<T> decode(const Decoder& d) {
        const std::size_t n = d.count();
        std::vector<T> result;
        result.reserve(n);
        for (std::size_t i = 0; i < n; ++i) result.push_back(d.element(i).template decode<T>());
        return result;
    }
};

template <class T>
struct Decodable<std::map<std::string, T>> {
    static std::map<std::string, T> decode(const Decoder& d) {
        std::map<std::string, T> result;
        for (auto& [key, value] : d.members()) result.emplace(key, value.template decode<T>());
        return result;
    }
};

}  // namespace tallyglass
