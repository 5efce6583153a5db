#include "auth/tools/ToolExpiry.h"

#include "model/DateTexts.h"

#include <string>

namespace tallyglass::ToolExpiry {
namespace {

// What the user does to get a fresh token: the tool renews its own sign-in when used.
std::string renewal(SignInSourceKind kind) {
    switch (kind) {
        case SignInSourceKind::claudeCode: return "it renews the next time you run claude";
        case SignInSourceKind::codexCLI: return "it renews the next time you run codex";
        case SignInSourceKind::cursorEditor: return "it renews the next time you open Cursor";
        default: return "sign in with the tool again";
    }
}

std::string capitalised(std::string_view name) {
    std::string text(name);
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = char(text[0] - 'a' + 'A');
    return text;
}

}  // namespace

ToolCredential judged(ToolCredential credential, Date now) {
    SignInSource& source = credential.source;
    if (!source.usable() || !source.expiry || *source.expiry > now) return credential;
    const Date expiry = *source.expiry;
    // Today's expiry by its time alone, an older one with its date.
    const std::string when = DateTexts::abbreviatedDate(expiry) == DateTexts::abbreviatedDate(now)
                                 ? "at " + DateTexts::shortTime(expiry)
                                 : "on " + DateTexts::abbreviatedDateShortTime(expiry);
    source.unusableReason =
        capitalised(displayName(source.kind)) + "'s sign-in expired " + when + "; " + renewal(source.kind);
    credential.secret.clear();
    credential.accountID.reset();
    return credential;
}

}  // namespace tallyglass::ToolExpiry
