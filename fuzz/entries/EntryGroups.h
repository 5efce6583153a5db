#pragma once

#include "FuzzEntries.h"

#include "model/DecodingError.h"
#include "net/DecodingStyle.h"

#include <optional>
#include <span>
#include <string_view>

// The entries of each input surface, gathered by fuzzEntries().
namespace tallyglass::fuzz {

std::span<const FuzzEntry> claudeEntries();
std::span<const FuzzEntry> openAIEntries();
std::span<const FuzzEntry> cursorEntries();
std::span<const FuzzEntry> copilotEntries();
std::span<const FuzzEntry> localStateEntries();
std::span<const FuzzEntry> netEntries();
std::span<const FuzzEntry> commandLineEntries();

// The body decoded exactly as the service's HTTP client decodes it; none when the
// decoder rejects it (which the client reports as a changed format: no finding).
template <class T>
std::optional<T> decodeBody(const DecodingStyle& style, std::string_view bytes) {
    try {
        return style.makeDecoder().template decode<T>(bytes);
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

}  // namespace tallyglass::fuzz
