#include "auth/tools/ToolExpiry.h"

#include "model/DateTexts.h"

#include <cmath>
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

// 9999-12-31T23:59:59Z.
constexpr double lastWritableSecond = 253402300799.0;

}  // namespace

std::optional<Date> fromSeconds(double seconds) {
    if (!std::isfinite(seconds) || seconds > lastWritableSecond) return std::nullopt;
    return Date::fromTimeIntervalSince1970(seconds);
}

ToolCredential judged(ToolCredential credential, Date now) {
    SignInSource& source = credential.source;
    if (!source.usable() || !source.expiry || *source.expiry > now) return credential;
    const Date expiry = *source.expiry;
    const std::string name = capitalised(displayName(source.kind));
    // Today's expiry by its time alone, an older one with its date; one before 1970 (or too
    // far back to be written as a date) was never a real one, and gets no date.
    const std::string day = DateTexts::abbreviatedDate(expiry);
    const std::string dated = DateTexts::abbreviatedDateShortTime(expiry);
    if (expiry.timeIntervalSince1970() < 0 || day.empty() || dated.empty()) {
        source.unusableReason = name + "'s sign-in has expired; " + renewal(source.kind);
    } else {
        const std::string when =
            day == DateTexts::abbreviatedDate(now) ? "at " + DateTexts::shortTime(expiry) : "on " + dated;
        source.unusableReason = name + "'s sign-in expired " + when + "; " + renewal(source.kind);
    }
    credential.secret.clear();
    credential.accountID.reset();
    return credential;
}

}  // namespace tallyglass::ToolExpiry
