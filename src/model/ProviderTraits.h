#pragma once

#include "model/ProviderID.h"

#include <span>
#include <string>
#include <string_view>

namespace tallyglass {

// How a service lets us read its figures.
enum class SignInKind {
    // The user's web session: cookies from the sign-in window or an imported browser profile.
    webSession,
    // A token the user pastes into the panel, kept in the system keyring.
    token,
};

// Everything the program knows about a service apart from its adapter: one row per
// service. A question such as "does it sign in with a token?" or "which domains hold its
// session?" is answered here, never by comparing a service's id in a branch.
struct ProviderTraits {
    ProviderID id;
    // The identity in storage keys, file names and on the command line.
    std::string_view rawValue;
    // The name used in every user-facing text about the service.
    std::string_view displayName;
    // The maker's name shown on the provider card.
    std::string_view vendorName;
    // The short name in the tray's compact summary ("Cl 17% · 2h05m").
    std::string_view trayTag;
    // The symbol of the rail tab and the card's icon tile (a name of the panel's symbol table).
    std::string_view symbol;
    SignInKind signIn;
    // Where the adapter sends its requests (scheme and host, no trailing slash).
    std::string_view apiOrigin;
    // The service's web site: sign-in and dashboard pages live here.
    std::string_view webOrigin;
    // The domains whose cookies make up the web session (bare host names, lower case);
    // empty for a token service.
    std::span<const std::string_view> sessionDomains;
    // The cookies that carry a signed-in session, as the service names them.
    std::span<const std::string_view> sessionCookieNames;
    // The page the sign-in window opens (path on webOrigin); empty for a token service.
    std::string_view signInPath;
    // Pause between automatic refreshes before any failure lengthens it.
    int baseRefreshSeconds;
    // The service's own usage page (path on webOrigin).
    std::string_view dashboardPath;
    // Billing-cycle dates are the service's UTC calendar days, so they are shown in UTC.
    bool billingDatesInUTC;
    // Where the service's own tool's sign-in is read (Claude Code: the API origin); empty
    // when that is apiOrigin.
    std::string_view toolAPIOrigin = {};
    // How to sign in with the service's own tool, for a card with no usable sign-in
    // ("Sign in to Claude Code with `claude` — tallyglass picks it up").
    std::string_view toolSignInHint = {};

    std::string signInURL() const;
    std::string dashboardURL() const;
    // True when a cookie named `name` is one of sessionCookieNames, or one of the numbered
    // chunks a long one is split into ("name.0", "name.1", …).
    bool isSessionCookieName(std::string_view name) const;
};

// The row of a service.
const ProviderTraits& traits(ProviderID id);
// Every row, in the order of allProviderIDs.
std::span<const ProviderTraits> allProviderTraits();

// The services' raw values joined by `separator` ("claude, copilot, cursor, openai"),
// for help and error texts; only those that sign in with `kind` when one is given.
std::string providerRawValueList(std::string_view separator);
std::string providerRawValueList(std::string_view separator, SignInKind kind);

}  // namespace tallyglass
