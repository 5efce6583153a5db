#include "tools/BuildVersion.h"

// Set by CMake on this file only (see CMakeLists.txt); the fallbacks keep other builds working.
#ifndef TALLYGLASS_VERSION
#define TALLYGLASS_VERSION ""
#endif
#ifndef TALLYGLASS_BUILD_ID
#define TALLYGLASS_BUILD_ID ""
#endif

namespace tallyglass::BuildVersion {

std::string text() { return text(TALLYGLASS_VERSION, TALLYGLASS_BUILD_ID); }

std::string text(std::string_view shortVersion, std::string_view buildIdentifier) {
    const auto orUnknown = [](std::string_view part) { return std::string(part.empty() ? "?" : part); };
    return orUnknown(shortVersion) + " (" + orUnknown(buildIdentifier) + ")";
}

}  // namespace tallyglass::BuildVersion
