#pragma once

// The quota-card fixture: a snapshot with one window of each kind the card draws (a live
// session window near its reset, a window with a rising trend, a critical credits window
// with overage, a money window and an unlimited one) and their usage history. Its fetch
// time is the fixed "now" of the card tests.

#include "model/DateTexts.h"
#include "model/ProviderSnapshot.h"
#include "model/UsageHistory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tallyglass::test {

struct QuotaCardFixture {
    ProviderSnapshot snapshot;
    UsageHistory history;

    Date now() const { return snapshot.fetchedAt; }

    const QuotaWindow& window(std::string_view label) const {
        for (const QuotaWindow& w : snapshot.windows) {
            if (w.label == label) return w;
        }
        throw std::out_of_range("no window " + std::string(label));
    }
};

inline QuotaCardFixture quotaCardFixture() {
    std::ifstream file(std::string(TALLYGLASS_FIXTURES) + "/ui/quota-cards.json");
    std::stringstream text;
    text << file.rdbuf();
    const nlohmann::json json = nlohmann::json::parse(text.str());
    const auto snapshot = ProviderSnapshot::fromJSONText(json.at("snapshot").dump());
    if (!snapshot) throw std::runtime_error("unreadable quota-card fixture");
    return {*snapshot, UsageHistory::fromJSON(json.at("history"))};
}

// Dates written the same way on every machine.
class PinnedDateTexts : public ::testing::Test {
protected:
    void SetUp() override { DateTexts::setOverrides({"en_US", "UTC"}); }
    void TearDown() override { DateTexts::setOverrides({}); }
};

}  // namespace tallyglass::test
