#include "auth/tools/HostsYAML.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tallyglass {
namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\r')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// A scalar as written: quoted ('…' with '' for a quote, "…" with backslash escapes of
// quotes and backslashes) or plain up to a comment.
std::optional<std::string> scalar(std::string_view text) {
    text = trimmed(text);
    if (text.empty()) return std::string();
    const char quote = text.front();
    if (quote == '\'' || quote == '"') {
        std::string result;
        for (std::size_t i = 1; i < text.size(); ++i) {
            const char c = text[i];
            if (c == quote) {
                if (quote == '\'' && i + 1 < text.size() && text[i + 1] == '\'') {
                    result += '\'';
                    ++i;
                    continue;
                }
                const std::string_view rest = trimmed(text.substr(i + 1));
                if (!rest.empty() && rest.front() != '#') return std::nullopt;
                return result;
            }
            if (quote == '"' && c == '\\' && i + 1 < text.size()) {
                const char next = text[++i];
                if (next != '"' && next != '\\') return std::nullopt;
                result += next;
                continue;
            }
            result += c;
        }
        return std::nullopt;  // no closing quote
    }
    if (const auto comment = text.find(" #"); comment != std::string_view::npos)
        text = trimmed(text.substr(0, comment));
    // Flow collections, anchors, aliases, tags, block scalars: not what the CLI writes.
    if (text.find_first_of("[]{}&*!|>") == 0) return std::nullopt;
    return std::string(text);
}

}  // namespace

const HostsYAML* HostsYAML::child(std::string_view key) const {
    const auto found = children.find(key);
    return found == children.end() ? nullptr : &found->second;
}

std::optional<std::string> HostsYAML::text(std::string_view key) const {
    const HostsYAML* node = child(key);
    if (!node || !node->value || node->value->empty()) return std::nullopt;
    return node->value;
}

std::optional<HostsYAML> HostsYAML::parse(std::string_view text) {
    HostsYAML root;
    // The open maps: the indentation of their keys (-1 until their first key is seen) and
    // of the line that opened them, which their keys must be deeper than.
    struct Open {
        HostsYAML* node;
        int keyIndent;
        int above;
    };
    std::vector<Open> open{{&root, -1, -1}};
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;

        int indent = 0;
        while (std::size_t(indent) < line.size() && line[std::size_t(indent)] == ' ') ++indent;
        const std::string_view content = trimmed(line.substr(std::size_t(indent)));
        if (content.empty() || content.front() == '#' || content == "---") continue;
        if (content.front() == '-' || content.front() == '\t') return std::nullopt;  // lists, tabs

        // Close the maps this line is not inside of.
        while (open.size() > 1) {
            const Open& top = open.back();
            if (top.keyIndent >= 0 ? indent < top.keyIndent : indent <= top.above) {
                open.pop_back();
            } else {
                break;
            }
        }
        Open& parent = open.back();
        if (parent.keyIndent < 0) parent.keyIndent = indent;
        if (indent != parent.keyIndent) return std::nullopt;

        const std::size_t colon = content.find(": ") != std::string_view::npos ? content.find(": ") : content.find(':');
        if (colon == std::string_view::npos || (colon + 1 < content.size() && content[colon + 1] != ' ')) {
            return std::nullopt;
        }
        const auto key = scalar(content.substr(0, colon));
        const auto value = scalar(content.substr(colon + 1));
        if (!key || key->empty() || !value) return std::nullopt;

        HostsYAML& node = parent.node->children[*key];
        if (value->empty()) {
            // A map follows (or nothing: an empty value, as `octocat:` under `users:`).
            open.push_back(Open{&node, -1, indent});
        } else {
            node.value = *value;
        }
        if (end == text.size()) break;
    }
    return root;
}

}  // namespace tallyglass
