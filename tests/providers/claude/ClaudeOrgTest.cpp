#include "providers/claude/ClaudeOrg.h"

#include <gtest/gtest.h>

namespace tallyglass {
namespace {

TEST(ClaudeOrg, PlanLabel) {
    struct Case {
        const char* org;
        std::optional<std::string> plan;
    };
    const std::vector<Case> cases{
        {R"({"rate_limit_tier": "default_claude_max_5x"})", "Max 5×"},
        {R"({"rate_limit_tier": "default_claude_max_20x"})", "Max 20×"},
        {R"({"rate_limit_tier": "claude_pro"})", "Pro"},
        {R"({"rate_limit_tier": "default_raven"})", "Raven"},
        {R"({"rate_limit_tier": "max"})", "Max"},                  // "ma" is no number
        {R"({"rate_limit_tier": "CLAUDE_TEAM"})", "Claude Team"},  // only the exact prefixes go
        {R"({"rate_limit_tier": "claude_enterprise__10x_x"})", "Enterprise 10× X"},
        {R"({"rate_limit_tier": "claude_max_99999999999999999999x"})", "Max 99999999999999999999x"},
        // A tier that reduces to nothing decides alone: the capabilities are not asked.
        {R"({"rate_limit_tier": "default_", "capabilities": ["claude_max"]})", std::nullopt},
        {R"({"rate_limit_tier": "", "capabilities": ["chat", "claude_max"]})", "Max"},
        {R"({"capabilities": ["chat", "claude_max"]})", "Max"},
        {R"({"capabilities": ["chat", "claude_pro"]})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.org);
        EXPECT_EQ(decodeJSON<ClaudeOrg>(c.org).planLabel(), c.plan);
    }
}

TEST(ClaudeOrg, CapabilityChipsFollowTheListedOrder) {
    const ClaudeOrg org =
        decodeJSON<ClaudeOrg>(R"({"capabilities": ["chat", "claude_max", "raven", "api", "claude_pro", "chat"]})");
    EXPECT_EQ(org.capabilityChips(), (std::vector<ProviderCapability>{
                                         {"Chat", "bubble.left", true},
                                         {"Max", "crown", true},
                                         {"API", "network", true},
                                         {"Pro", "star", true},
                                         {"Chat", "bubble.left", true},
                                     }));
    EXPECT_TRUE(decodeJSON<ClaudeOrg>("{}").capabilityChips().empty());
}

}  // namespace
}  // namespace tallyglass
