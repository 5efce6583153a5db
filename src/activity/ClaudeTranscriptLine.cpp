/*
 * Parses one Claude Code transcript line into a UsageCall, walking the top-level fields once and
 * the message object for its id, model and usage. A quick substring test rejects most lines before
 * parsing. A broken key or value drops the whole line, while a missing or mistyped optional string
 * just stays empty. The cache-write counts are reconciled between the flat and split forms, and
 * the call key hashes the message id with the request id.
 */
#include "activity/ClaudeTranscriptLine.h"

#include "activity/CallKey.h"
#include "activity/JsonLineImpl.h"
#include "activity/LogTime.h"

#include <cstring>

namespace tallyglass {

namespace {

using namespace simdjson;

// Raw usage figures as logged, before the flat and split cache-write counts are reconciled.
struct Usage {
    std::int64_t input = 0, output = 0, cacheWrite = 0, cacheRead = 0, write5m = 0, write1h = 0;
};

// Reads the usage block's known counts and ignores unknown keys. A key or value error stops
// reading, keeping the counts already seen and leaving the rest at 0.
Usage readUsage(ondemand::object usage) {
    Usage u;
    for (auto field : usage) {
        std::string_view key;
        if (field.unescaped_key().get(key) != SUCCESS) break;
        ondemand::value value;
        if (field.value().get(value) != SUCCESS) break;
        if (key == "input_tokens") {
            u.input = countOf(value);
        } else if (key == "output_tokens") {
            u.output = countOf(value);
        } else if (key == "cache_creation_input_tokens") {
            u.cacheWrite = countOf(value);
        } else if (key == "cache_read_input_tokens") {
            u.cacheRead = countOf(value);
        } else if (key == "cache_creation") {
            ondemand::object split;
            // A cache_creation that is not an object leaves both split counts at 0.
            if (value.get_object().get(split) != SUCCESS) continue;
            for (auto kind : split) {
                std::string_view name;
                ondemand::value n;
                if (kind.unescaped_key().get(name) != SUCCESS || kind.value().get(n) != SUCCESS) break;
                if (name == "ephemeral_5m_input_tokens") u.write5m = countOf(n);
                if (name == "ephemeral_1h_input_tokens") u.write1h = countOf(n);
            }
        }
    }
    return u;
}

}  // namespace

std::optional<UsageCall> readClaudeTranscriptLine(JsonLineParser& parser, std::string_view line) {
    // Most of a transcript's bytes are user turns and tool results; only assistant lines
    // count, and a line without the word cannot be one, so it costs one memmem.
    if (!memmem(line.data(), line.size(), "\"assistant\"", 11)) return std::nullopt;

    ondemand::document doc;
    if (parser.impl().iterate(line).get(doc) != SUCCESS) return std::nullopt;
    ondemand::object top;
    if (doc.get_object().get(top) != SUCCESS) return std::nullopt;

    UsageCall call;
    call.tool = ActivityTool::claude;
    call.origin = CallOrigin::claudeMessage;
    bool assistant = false, haveUsage = false, haveTime = false;
    std::string messageID, requestID;
    Usage usage;
    for (auto field : top) {
        std::string_view key;
        if (field.unescaped_key().get(key) != SUCCESS) return std::nullopt;
        ondemand::value value;
        if (field.value().get(value) != SUCCESS) return std::nullopt;
        std::string_view text;
        if (key == "type") {
            // Ends the parse as soon as the type is known not to be assistant; a line with no type
            // field at all is rejected at the end instead.
            assistant = value.get_string().get(text) == SUCCESS && text == "assistant";
            if (!assistant) return std::nullopt;
        } else if (key == "timestamp") {
            if (value.get_string().get(text) == SUCCESS) {
                if (auto t = parseLogTimestamp(text)) {
                    call.epochSeconds = *t;
                    haveTime = true;
                }
            }
        } else if (key == "sessionId") {
            if (value.get_string().get(text) == SUCCESS) call.session = text;
        } else if (key == "cwd") {
            if (value.get_string().get(text) == SUCCESS) call.project = text;
        } else if (key == "requestId") {
            if (value.get_string().get(text) == SUCCESS) requestID = text;
        } else if (key == "message") {
            ondemand::object message;
            if (value.get_object().get(message) != SUCCESS) return std::nullopt;
            for (auto part : message) {
                std::string_view name;
                if (part.unescaped_key().get(name) != SUCCESS) return std::nullopt;
                ondemand::value v;
                if (part.value().get(v) != SUCCESS) return std::nullopt;
                if (name == "id") {
                    if (v.get_string().get(text) == SUCCESS) messageID = text;
                } else if (name == "model") {
                    if (v.get_string().get(text) == SUCCESS) call.model = text;
                } else if (name == "usage") {
                    ondemand::object u;
                    if (v.get_object().get(u) == SUCCESS) {
                        usage = readUsage(u);
                        haveUsage = true;
                    }
                }
                // "content" (the reply's text and tool calls) is skipped unread.
            }
        }
    }
    // Each condition is required: an assistant line missing its timestamp, usage block, message id
    // or model still yields no call.
    if (!assistant || !haveUsage || !haveTime || messageID.empty() || call.model.empty()) return std::nullopt;
    // Replies the tool makes up itself (an interrupted turn, an error text) are not API calls.
    if (call.model == "<synthetic>") return std::nullopt;

    // Older transcripts have only the flat cache-write count, newer ones the split too;
    // whichever is larger is the truth, and what the split does not explain was written
    // with the default 5-minute lifetime.
    const std::int64_t split = usage.write5m + usage.write1h;
    call.tokens.input = usage.input;
    call.tokens.output = usage.output;
    call.tokens.cacheRead = usage.cacheRead;
    call.tokens.cacheWrite1h = usage.write1h;
    // For example, with a flat count of 100 and a split of 60/20, the split's 80 falls short, so
    // 5m gets 100 - 20 = 80. With a flat count of 50 and the same split, the split's 60 stands.
    call.tokens.cacheWrite5m = split >= usage.cacheWrite ? usage.write5m : usage.cacheWrite - usage.write1h;
    // The "claude" prefix keeps these keys apart from the Codex keys, which are built with other
    // prefixes.
    call.key = callKey({"claude", messageID, requestID});
    return call;
}

}  // namespace tallyglass
