/*
 * Joins every group's entries into one list, built once on first use, and finds an entry by its
 * exact name.
 */
#include "FuzzEntries.h"

#include "EntryGroups.h"

#include <algorithm>
#include <vector>

namespace tallyglass::fuzz {

std::span<const FuzzEntry> fuzzEntries() {
    static const std::vector<FuzzEntry> all = [] {
        std::vector<FuzzEntry> entries;
        // Groups are appended in this order, so when a name is repeated findFuzzEntry returns the
        // earlier group's entry.
        for (const auto group : {claudeEntries(), openAIEntries(), cursorEntries(), copilotEntries(),
                                 localStateEntries(), netEntries(), commandLineEntries()}) {
            entries.insert(entries.end(), group.begin(), group.end());
        }
        return entries;
    }();
    return all;
}

const FuzzEntry* findFuzzEntry(std::string_view name) {
    const auto entries = fuzzEntries();
    const auto found =
        std::find_if(entries.begin(), entries.end(), [&](const FuzzEntry& entry) { return entry.name == name; });
    // Returns null for an unknown name. The pointer stays valid because the static vector is never
    // changed after it is built.
    return found == entries.end() ? nullptr : &*found;
}

}  // namespace tallyglass::fuzz
