#pragma once

#include <string_view>

namespace tallyglass {

// The one browser this program presents itself as. The sign-in browser's profile and
// every request to the services carry the same User-Agent, so a service sees one
// consistent client behind the web session it issued.
inline constexpr std::string_view userAgent =
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/143.0.0.0 Safari/537.36";

}  // namespace tallyglass
