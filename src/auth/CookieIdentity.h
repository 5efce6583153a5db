#pragma once

#include "auth/Cookie.h"

namespace tallyglass {

// Two records are the same cookie when name, domain and path agree, the way browsers and
// cookie storages key them: storing one replaces the other. Domains compare without regard
// to case; the leading dot counts (".claude.ai" and "claude.ai" are different cookies).
bool sameCookieIdentity(const Cookie& a, const Cookie& b);

}  // namespace tallyglass
