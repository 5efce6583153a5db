#pragma once

#include "auth/tools/ToolCredential.h"
#include "model/Date.h"

namespace tallyglass::ToolExpiry {

// Marks a usable credential whose own expiry has come as unusable ("Claude Code's sign-in
// expired at 14:05; it renews the next time you run claude") and drops its secret: an
// expired token is never sent, and never renewed by us (that would rotate the tool's
// refresh token and sign the user out of the tool).
ToolCredential judged(ToolCredential credential, Date now);

}  // namespace tallyglass::ToolExpiry
