#pragma once

#include "activity/JsonLine.h"
#include "activity/UsageCall.h"

#include <optional>
#include <string_view>

namespace tallyglass {

// One line of a Claude Code transcript (projects/<folder>/<session>.jsonl): an API call
// when it is an assistant line with a message id, a usage block and a real model; none
// for every other line (user turns, tool results, summaries, "<synthetic>" replies,
// damaged lines). `line` must be followed by lineReadPadding readable bytes.
//
// The key is the message id with the request id: one response is written as a line per
// content block, and resumed or forked sessions copy old lines into their new file, so
// the index counts each key once, keeping each field's largest value.
std::optional<UsageCall> readClaudeTranscriptLine(JsonLineParser& parser, std::string_view line);

}  // namespace tallyglass
