/*
 * Checks that chat request ids have a fixed length and alphabet and do not repeat, and that
 * trigger delays keep their wire spelling.
 */
#include "vondi_common/models/chat/agent_trigger_delay.h"
#include "vondi_common/services/chat/request_id.h"

#include <gtest/gtest.h>

#include <set>

using namespace vondi;

TEST(ChatRequestId, TwentyTwoUrlSafeCharactersDrawnAfresh) {
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string id = newChatRequestId();
        // Fatal on purpose: a wrong length ends the test at the first bad id.
        ASSERT_EQ(id.size(), 22u) << id;
        EXPECT_EQ(id.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                  std::string::npos)
            << id;
        seen.insert(id);
    }
    // The set drops duplicates, so one repeated id would leave 199.
    EXPECT_EQ(seen.size(), 200u);
}

TEST(AgentTriggerDelay, WireForms) {
    EXPECT_EQ(AgentTriggerDelay({3, AgentTriggerDelayUnit::hours}).toJson().dump(), R"({"value":3,"unit":"hours"})");
    EXPECT_EQ(AgentTriggerDelayUnit::fromWire("seconds"), AgentTriggerDelayUnit::seconds);
    // Wire names match by exact case; "Minutes" is the label of minutes, not its wire form.
    EXPECT_EQ(AgentTriggerDelayUnit::fromWire("Minutes"), std::nullopt);
    EXPECT_EQ(AgentTriggerDelayUnit(AgentTriggerDelayUnit::minutes).label(), "Minutes");
}
