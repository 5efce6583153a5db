#include "activity/CodexRolloutReader.h"

#include "activity/CallKey.h"
#include "activity/JsonLineImpl.h"
#include "activity/LogTime.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstring>

namespace tallyglass {

namespace {

using namespace simdjson;

struct CodexUsage {
    std::int64_t input = 0, cached = 0, output = 0, reasoning = 0, total = -1;
    bool present = false;

    std::int64_t totalOrSum() const { return total >= 0 ? total : input + output; }

    // input includes the cached input and output the reasoning: take them out, so no
    // token is counted in two kinds.
    TokenCounts counts() const {
        TokenCounts t;
        t.cacheRead = std::min(cached, input);
        t.input = input - t.cacheRead;
        t.reasoning = std::min(reasoning, output);
        t.output = output - t.reasoning;
        return t;
    }

    std::string fingerprint() const {
        return std::to_string(input) + "/" + std::to_string(cached) + "/" + std::to_string(output) + "/" +
               std::to_string(reasoning) + "/" + std::to_string(total);
    }
};

CodexUsage readUsage(ondemand::value value) {
    CodexUsage u;
    ondemand::object object;
    if (value.get_object().get(object) != SUCCESS) return u;
    u.present = true;
    for (auto field : object) {
        std::string_view key;
        ondemand::value v;
        if (field.unescaped_key().get(key) != SUCCESS || field.value().get(v) != SUCCESS) {
            u.present = false;
            return u;
        }
        if (key == "input_tokens")
            u.input = countOf(v);
        else if (key == "cached_input_tokens")
            u.cached = countOf(v);
        else if (key == "output_tokens")
            u.output = countOf(v);
        else if (key == "reasoning_output_tokens")
            u.reasoning = countOf(v);
        else if (key == "total_tokens")
            u.total = countOf(v);
    }
    return u;
}

bool contains(std::string_view text, std::string_view word) {
    return memmem(text.data(), text.size(), word.data(), word.size()) != nullptr;
}

// Most of a rollout's bytes are response items (the conversation itself) and events
// other than token counts. The CLI writes "timestamp", "type" and "payload" in that
// order, so the line's first bytes say what it is; anything the prefix does not rule out
// is parsed in full, so a different key order costs speed, never counts.
bool surelyUninteresting(std::string_view line) {
    const std::string_view head = line.substr(0, 200);
    if (contains(head, "\"type\":\"response_item\"") || contains(head, "\"type\":\"compacted\"")) return true;
    if (contains(head, "\"type\":\"event_msg\"")) {
        const auto at = head.find("\"payload\":{\"type\":\"");
        if (at == std::string_view::npos) return false;
        const std::string_view kind = head.substr(at + 19);
        return kind.substr(0, 12) != "token_count\"" && kind.substr(0, 19) != "token_usage_record\"";
    }
    return false;
}

}  // namespace

CodexRolloutReader::Step CodexRolloutReader::read(JsonLineParser& parser, std::string_view line) {
    Step step;
    if (surelyUninteresting(line)) return step;

    ondemand::document doc;
    if (parser.impl().iterate(line).get(doc) != SUCCESS) return step;
    ondemand::object top;
    if (doc.get_object().get(top) != SUCCESS) return step;

    std::string_view type, timestamp;
    std::string timestampCopy, typeCopy;
    // Values read from the payload before "type" is known (the usual order puts it
    // first, but a line may not).
    std::string payloadType, sessionID, cwd, model, responseID;
    CodexUsage total, last, recordUsage;
    bool haveInfo = false;
    for (auto field : top) {
        std::string_view key;
        ondemand::value value;
        if (field.unescaped_key().get(key) != SUCCESS || field.value().get(value) != SUCCESS) return step;
        if (key == "timestamp") {
            if (value.get_string().get(timestamp) == SUCCESS) timestampCopy = timestamp;
        } else if (key == "type") {
            if (value.get_string().get(type) == SUCCESS) typeCopy = type;
        } else if (key == "payload") {
            ondemand::object payload;
            if (value.get_object().get(payload) != SUCCESS) return step;
            for (auto part : payload) {
                std::string_view name, text;
                ondemand::value v;
                if (part.unescaped_key().get(name) != SUCCESS || part.value().get(v) != SUCCESS) return step;
                if (name == "type") {
                    if (v.get_string().get(text) == SUCCESS) payloadType = text;
                } else if (name == "id") {
                    if (v.get_string().get(text) == SUCCESS) sessionID = text;
                } else if (name == "cwd") {
                    if (v.get_string().get(text) == SUCCESS) cwd = text;
                } else if (name == "model") {
                    if (v.get_string().get(text) == SUCCESS) model = text;
                } else if (name == "response_id") {
                    if (v.get_string().get(text) == SUCCESS) responseID = text;
                } else if (name == "usage") {
                    recordUsage = readUsage(v);
                } else if (name == "info") {
                    ondemand::object info;
                    if (v.get_object().get(info) != SUCCESS) continue;  // null: nothing measured yet
                    haveInfo = true;
                    for (auto item : info) {
                        std::string_view which;
                        ondemand::value u;
                        if (item.unescaped_key().get(which) != SUCCESS || item.value().get(u) != SUCCESS) return step;
                        if (which == "total_token_usage")
                            total = readUsage(u);
                        else if (which == "last_token_usage")
                            last = readUsage(u);
                    }
                }
            }
        }
    }

    if (typeCopy == "session_meta") {
        // A forked rollout copies its parent's lines after its own meta: the first names it.
        if (state_.session.empty()) state_.session = sessionID;
        if (state_.project.empty()) state_.project = cwd;
        return step;
    }
    if (typeCopy == "turn_context") {
        if (!model.empty()) state_.model = model;
        if (!cwd.empty()) state_.project = cwd;
        return step;
    }

    const bool record = typeCopy == "token_usage_record" || payloadType == "token_usage_record";
    const bool totals = typeCopy == "event_msg" && payloadType == "token_count";
    if (!record && !totals) return step;
    const auto when = parseLogTimestamp(timestampCopy);
    if (!when) return step;

    UsageCall call;
    call.tool = ActivityTool::codex;
    call.epochSeconds = *when;
    call.project = state_.project;
    call.session = state_.session;
    call.model = state_.model.empty() ? std::string("unknown") : state_.model;

    if (record) {
        if (responseID.empty() || !recordUsage.present) return step;
        if (!state_.hasRecords) {
            state_.hasRecords = true;
            step.recordsBegan = true;
        }
        call.origin = CallOrigin::codexRecord;
        call.tokens = recordUsage.counts();
        call.key = callKey({"codex-response", responseID});
        step.call = std::move(call);
        return step;
    }

    if (!haveInfo || !total.present) return step;
    const std::int64_t now = total.totalOrSum();
    const std::int64_t before = state_.lastTotal;
    state_.lastTotal = now;
    // The same totals are sent again with every rate-limit update: only growth is a call.
    // Totals that fell belong to a new series (a fresh conversation in the same file).
    if (state_.hasRecords || now == before) return step;
    // Without the per-call figure there is nothing to count that would not guess.
    if (!last.present) return step;
    call.origin = CallOrigin::codexTotals;
    call.tokens = last.counts();
    if (call.tokens.empty()) return step;
    // A forked rollout repeats its parent's events word for word, time included: the
    // same key then, so the index counts them once.
    call.key = callKey({"codex-totals", timestampCopy, total.fingerprint(), last.fingerprint()});
    step.call = std::move(call);
    return step;
}

std::string CodexRolloutReader::encode(const State& state) {
    return nlohmann::json{{"session", state.session},
                          {"project", state.project},
                          {"model", state.model},
                          {"lastTotal", state.lastTotal},
                          {"hasRecords", state.hasRecords}}
        .dump();
}

CodexRolloutReader::State CodexRolloutReader::decode(std::string_view text) {
    State state;
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) return state;
    // A state of another shape (written by another version) starts the reader afresh.
    try {
        state.session = json.value("session", "");
        state.project = json.value("project", "");
        state.model = json.value("model", "");
        state.lastTotal = json.value("lastTotal", std::int64_t{-1});
        state.hasRecords = json.value("hasRecords", false);
    } catch (const nlohmann::json::exception&) {
        return State{};
    }
    return state;
}

}  // namespace tallyglass
