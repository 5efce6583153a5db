/*
 * Decides whether two cookie records are the same stored cookie: name and path must match exactly,
 * and domains must match byte for byte apart from ASCII letter case.
 */
#include "auth/CookieIdentity.h"

#include <algorithm>
#include <cctype>

namespace tallyglass {

bool sameCookieIdentity(const Cookie& a, const Cookie& b) {
    return a.name == b.name && a.path == b.path && a.domain.size() == b.domain.size() &&
           std::equal(a.domain.begin(), a.domain.end(), b.domain.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace tallyglass
