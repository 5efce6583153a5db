#pragma once

#include "model/ProviderSnapshot.h"

#include <cstddef>
#include <string>
#include <string_view>

// Text and lists that come from a service, held to what a card can show. A server decides
// how long its labels are and what bytes they hold; a label of a hundred thousand
// characters freezes the panel's layout, and an escape sequence printed by --refresh can
// rewrite the user's terminal. Everything a service says passes through here once, where
// it enters (an adapter's snapshot, a cached snapshot, a service's error message).
namespace tallyglass::ServiceText {

// Characters, not bytes: a label, plan, account, title or table value.
inline constexpr std::size_t maxLabelLength = 200;
// A note, a detail line or a service's message.
inline constexpr std::size_t maxMessageLength = 2000;
inline constexpr std::size_t maxWindows = 32;
inline constexpr std::size_t maxNotes = 16;
inline constexpr std::size_t maxSections = 16;
inline constexpr std::size_t maxRows = 100;

// The text without control characters (line breaks and tabs become spaces, other C0/C1
// controls and DEL are dropped), cut at a character boundary to at most `maxCharacters`
// characters, the last of them "…" when it was cut. Applying it twice changes nothing.
std::string bounded(std::string_view text, std::size_t maxCharacters);

inline std::string label(std::string_view text) { return bounded(text, maxLabelLength); }
inline std::string message(std::string_view text) { return bounded(text, maxMessageLength); }

// The snapshot with every text bounded as above and its lists cut to the counts above
// (the first ones kept, in the service's order).
ProviderSnapshot bounded(ProviderSnapshot snapshot);

}  // namespace tallyglass::ServiceText
