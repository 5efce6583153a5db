/*
 * Maps WindowKind to and from its stored strings, and decodes it from a Decoder, which reports
 * corrupted data for any unknown string.
 */
#include "model/WindowKind.h"

#include <string>

namespace tallyglass {

std::string_view rawValue(WindowKind kind) {
    switch (kind) {
        case WindowKind::subcycle: return "subcycle";
        case WindowKind::cycle: return "cycle";
    }
    // Reached only for a value outside the two enumerators, such as one cast from an integer; that
    // value is written as "cycle".
    return "cycle";
}

std::optional<WindowKind> windowKindFromRawValue(std::string_view raw) {
    // Matching is exact and case-sensitive, so "Cycle" gives nullopt.
    for (WindowKind kind : {WindowKind::subcycle, WindowKind::cycle}) {
        if (rawValue(kind) == raw) return kind;
    }
    return std::nullopt;
}

WindowKind Decodable<WindowKind>::decode(const Decoder& d) {
    const std::string raw = d.decode<std::string>();
    if (const auto kind = windowKindFromRawValue(raw)) return *kind;
    d.dataCorrupted("Cannot initialize WindowKind from invalid String value " + raw);
}

}  // namespace tallyglass
