#pragma once

#include "model/ProviderID.h"

#include <span>
#include <string_view>

// The cookie that carries each web service's signed-in session, the one an import needs
// to find. Kept here in one table.
namespace tallyglass::SessionCookieNames {

// Names as the service sets them; none for services without a web session.
std::span<const std::string_view> names(ProviderID provider);

// True for a session cookie of the provider, including the chunked forms a large
// session token is split into ("__Secure-next-auth.session-token.0", ".1", …).
bool isSessionCookie(ProviderID provider, std::string_view name);

}  // namespace tallyglass::SessionCookieNames
