/*
 * Decodes one self-describing entry of the usage body's limits list and turns it into a label and
 * a percent quota window. label uses fixed wording for known kinds and otherwise spells the kind
 * out. window builds on label and on the scope's model name.
 */
#include "providers/claude/ClaudeLimitEntry.h"

#include "model/QuotaSeverity.h"
#include "providers/claude/ClaudeTextCase.h"

#include <algorithm>

namespace tallyglass {

std::optional<std::string> ClaudeLimitEntry::modelName() const {
    if (!scope || !scope->model) return std::nullopt;
    return scope->model->displayName;
}

std::string ClaudeLimitEntry::label() const {
    const std::optional<std::string> model = modelName();
    // An absent kind matches none of these literals, so it falls through to the generic wording.
    if (kind == "session") return "Current session";
    if (kind == "weekly_all") return "Weekly — all models";
    if (kind == "weekly_scoped") return "Weekly — " + model.value_or("scoped");

    // For generic wording, underscores become spaces before capitalizedWords. So kind
    // "monthly_cap" with model "Opus" gives its capitalized words plus " — Opus". With no kind,
    // the base word is "Limit".
    std::string words = kind.value_or("Limit");
    std::replace(words.begin(), words.end(), '_', ' ');
    std::string text = ClaudeTextCase::capitalizedWords(words);
    if (model) text += " — " + *model;
    return text;
}

std::optional<QuotaWindow> ClaudeLimitEntry::window() const {
    if (!percent) return std::nullopt;
    QuotaWindow w;
    w.label = label();
    // An absent or other group makes the window a full cycle.
    w.kind = group == "session" ? WindowKind::subcycle : WindowKind::cycle;
    // The bar is clamped but used keeps the raw figure: percent 130 gives usedFraction 1.0 and
    // used 130 of limit 100.
    w.usedFraction = std::clamp(*percent / 100.0, 0.0, 1.0);
    w.unit = QuotaUnit::percent;
    w.used = *percent;
    w.limit = 100;
    w.resetsAt = resetsAt;
    if (const auto model = modelName(); kind == "weekly_scoped" && model) {
        w.detail = "Model-specific allowance for " + *model;
    }
    w.isUnlimited = false;
    w.severity = quotaSeverity(severity);
    // An absent is_active counts as inactive.
    w.isActive = isActive == true;
    return w;
}

ClaudeLimitEntry::Scope::Model ClaudeLimitEntry::Scope::Model::decode(const Decoder& d) {
    Model model;
    model.id = d.optional<std::string>("id");
    model.displayName = d.optional<std::string>("display_name");
    return model;
}

ClaudeLimitEntry::Scope ClaudeLimitEntry::Scope::decode(const Decoder& d) {
    Scope scope;
    scope.model = d.optional<Model>("model");
    return scope;
}

ClaudeLimitEntry ClaudeLimitEntry::decode(const Decoder& d) {
    ClaudeLimitEntry entry;
    entry.kind = d.optional<std::string>("kind");
    entry.group = d.optional<std::string>("group");
    entry.percent = d.optional<double>("percent");
    entry.severity = d.optional<std::string>("severity");
    entry.scope = d.optional<Scope>("scope");
    entry.resetsAt = d.optional<Date>("resets_at");
    entry.isActive = d.optional<bool>("is_active");
    return entry;
}

}  // namespace tallyglass
