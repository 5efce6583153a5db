#pragma once

#include "auth/tools/ToolCredential.h"
#include "model/Date.h"

#include <optional>

namespace tallyglass::ToolExpiry {

// Marks a usable credential whose own expiry has come as unusable ("Claude Code's sign-in
// expired at 14:05; it renews the next time you run claude") and drops its secret: an
// expired token is never sent, and never renewed by us (that would rotate the tool's
// refresh token and sign the user out of the tool).
ToolCredential judged(ToolCredential credential, Date now);

// An expiry a tool's file gives in seconds since 1970, as a date. None when it is not a
// number or lies past the year 9999: no date a token could expire on, so none is known (a
// reading from a file could otherwise print as an empty date). One long past stays, and
// reads as expired.
std::optional<Date> fromSeconds(double seconds);

}  // namespace tallyglass::ToolExpiry
