/*
 * Checks that the large seeded data really has the sizes and unique ids that tests relying on it
 * expect, and that its chat can be reached through the agent service. The first two tests count
 * what the builders return in memory: the assessments with their items, photos and marks, then the
 * chat messages. The last one puts the transcript in a store, attaches that store to a fake agent
 * service and reads it back through the REST client, so the session id has to survive the whole
 * path.
 */
#include "testing/fake_estate_large.h"

#include "testing/fake_agent_service.h"
#include "testing/fake_estate.h"
#include "testing/fake_store.h"
#include "testing/loop.h"
#include "vondi_common/models/chat/session_state_buffer.h"
#include "vondi_common/services/chat/go_agent_rest_service.h"
#include "vondi_common/uploads/tests/client_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <set>
#include <string>

namespace fake_estate_large_testing {

using testing_support::runUntilComplete;
using vondi::Json;

TEST(LargeEstate, HoldsTheSizesOfABigJob) {
    testing_support::FakeEstate estate = testing_support::FakeEstate::seeded();
    // The estate is counted before the large data goes in, so the check below holds however many
    // assessments the seeded one has.
    const std::size_t before = estate.assessments.size();
    testing_support::addLargeEstate(estate);
    EXPECT_EQ(estate.assessments.size(), before + 2 + 2000) << "asm-large, its tender and 2,000 dashboard assessments";
    std::set<std::string> ids;
    for (const auto& assessment : estate.assessments) ids.insert(assessment.id);
    EXPECT_EQ(ids.size(), estate.assessments.size()) << "no id repeats one of the seeded estate's";

    const testing_support::EstateAssessment* large = estate.find(testing_support::largeAssessmentId);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->category, "DAMAGEASSESSMENT");
    ASSERT_EQ(large->lineItems.size(), 500u);
    // The 500 line items are groups; the items proper are their children, which comes to 20 a
    // group on average for 10,000.
    std::size_t items = 0;
    for (const auto& group : large->lineItems) items += group.children.size();
    EXPECT_EQ(items, 10000u);
    EXPECT_EQ(large->photos.size(), 300u);

    ASSERT_EQ(large->drawings.size(), 1u);
    const auto& pages = large->drawings.front().pages;
    ASSERT_EQ(pages.size(), 60u);
    EXPECT_EQ(pages.front().marks.size(), 2500u);
    std::set<std::string> marks;
    // Page 0 carries 2,500 marks by itself and is left out of the spread. The search starts from
    // the last page's count and from 0, so both ends settle on real pages. With 2,500 marks left
    // for 59 pages, an even share is 42 or 43: 22 pages of 43 and 37 of 42.
    std::size_t fewest = pages.back().marks.size(), most = 0;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        for (const auto& mark : pages[p].marks) {
            marks.insert(mark.id);
            // Mark edges are fractions of the sheet, so each has to lie between 0 and 1 whatever
            // the page's size.
            EXPECT_TRUE(mark.left >= 0 && mark.right <= 1 && mark.top >= 0 && mark.bottom <= 1) << mark.id << " on the sheet";
        }
        if (p == 0) continue;
        fewest = std::min(fewest, pages[p].marks.size());
        most = std::max(most, pages[p].marks.size());
    }
    EXPECT_EQ(marks.size(), 5000u) << "5,000 marks, each id once";
    EXPECT_LE(most - fewest, 1u) << "the other pages share the rest evenly";

    // The tender holds the same sizes under ids of its own (the store keys records by kind and id).
    const testing_support::EstateAssessment* tender = estate.find(testing_support::largeTenderId);
    ASSERT_NE(tender, nullptr);
    EXPECT_EQ(tender->category, "TENDERASSESSMENT");
    ASSERT_EQ(tender->lineItems.size(), 500u);
    EXPECT_NE(tender->lineItems.front().id, large->lineItems.front().id);
    ASSERT_EQ(tender->drawings.size(), 1u);
    EXPECT_EQ(tender->drawings.front().pages.front().marks.size(), 2500u);
    EXPECT_NE(tender->drawings.front().pages.front().id, pages.front().id);
    // Calling rfind with position 0 can match only at the start, so a result of 0 means the id
    // begins with the prefix. It ties the mark to the tender's own items rather than to those of
    // the other assessment.
    EXPECT_EQ(tender->drawings.front().pages.front().marks.front().lineItemIds.front().rfind("li-lgt-", 0), 0u)
        << "the tender's marks back the tender's items";
}

TEST(LargeEstate, ChatHasTwoThousandMessagesAndFiveHundredToolEntries) {
    const auto messages = testing_support::largeChatTranscript();
    ASSERT_EQ(messages.size(), 2000u);
    std::size_t tools = 0;
    std::set<std::string> ids;
    for (const Json& message : messages) {
        ids.insert(message.value("id", ""));
        // The comparison adds 1 for a tool part and 0 for another. A message without parts falls
        // back to an empty array and adds nothing.
        for (const Json& part : message.value("parts", Json::array())) tools += part.value("type", "") == "tool";
    }
    EXPECT_EQ(tools, 500u);
    EXPECT_EQ(ids.size(), messages.size());
}

// The damage page's chat creates its session with the assessment's id: the agent
// service hands it the seeded one, transcript and all, not an empty new one.
class LargeChatSession : public vondi::client_testing::ClientTest {};

TEST_F(LargeChatSession, TheAssessmentsChatFindsTheSeededTranscript) {
    auto store = std::make_shared<testing_support::FakeStore>();
    testing_support::seedLargeChat(*store);
    // Seeding again must leave the one session in place, so a store that already holds the chat
    // can be seeded without a check first.
    testing_support::seedLargeChat(*store);
    EXPECT_EQ(store->count("agent-session"), 1u) << "seeded once";
    testing_support::FakeAgentService agent(backend);
    agent.keepSessionsIn(store);
    // Reuse is switched on before the first create: the session asked for with the large
    // assessment's id has to be matched to the stored one.
    agent.setReuseSessionsOnCreate(true);
    vondi::GoAgentRestService rest(http);
    const auto session = runUntilComplete(
        rest.createSession(vondi::AgentType::build, std::nullopt, {.assessmentUid = testing_support::largeAssessmentId}));
    EXPECT_EQ(session.sessionId, "sess-large");
    const auto state = runUntilComplete(rest.getState(session.sessionId));
    EXPECT_EQ(state.messages.size(), 2000u);
    // Another assessment's chat is a session of its own.
    const auto other = runUntilComplete(rest.createSession(vondi::AgentType::build, std::nullopt, {.assessmentUid = "asm-damage"}));
    EXPECT_NE(other.sessionId, "sess-large");
}

}  // namespace fake_estate_large_testing
