// The chat panel's own timeline against the fake agent service: the session's
// messages show as keyed rows, a change rebuilds only the row that changed,
// and the banner reads the session's phase.
#include "vondi_common/widgets/chat/floating_chat_panel_transcript.h"

#include "testing/widgets.h"
#include "vondi_common/widgets/chat/chat_widgets_bubble.h"
#include "vondi_common/widgets/chat/tests/chat_panel_fixture.h"

#include <gtest/gtest.h>

namespace vondi {
namespace panel_content_tests {

using chat_panel_testing::ChatPanelTest;
using chat_panel_testing::said;


TEST_F(ChatPanelTest, SessionMessagesShowAsKeyedRowsAndOnlyNewOnesAreBuilt) {
    addPanel({.sessionKey = "s1"});
    ASSERT_TRUE(waitFor([&] { return session("s1").isConnected; }));
    auto* list = dynamic_cast<ChatTranscriptList*>(&find("chat_transcript_list"));
    ASSERT_NE(list, nullptr);

    controller("s1")->copyState(
        {.messages = makeSharedList<ChatMessage>({said("u1", "user", "How many boards?"),
                                                   said("a1", "assistant", "Twelve.")})});
    ASSERT_TRUE(waitFor([&] { return list->widgetFor("chat_message_a1") != nullptr; }));
    Gtk::Widget* question = list->widgetFor("chat_message_u1");
    // A user's bubble sits in the box that takes the long press for a rewind.
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->get_name(), "chat_rewind_target_u1");
    EXPECT_NE(dynamic_cast<ChatMessageBubble*>(list->widgetFor("chat_message_a1")), nullptr);
    const std::size_t built = list->createdCount();

    controller("s1")->copyState({.messages = makeSharedList<ChatMessage>(
                                     {said("u1", "user", "How many boards?"), said("a1", "assistant", "Twelve."),
                                      said("u2", "user", "And screws?")})});
    ASSERT_TRUE(waitFor([&] { return list->widgetFor("chat_message_u2") != nullptr; }));
    EXPECT_EQ(list->widgetFor("chat_message_u1"), question);
    EXPECT_EQ(list->createdCount(), built + 1);

    controller("s1")->copyState({.messages = makeSharedList<ChatMessage>({said("u2", "user", "And screws?")})});
    ASSERT_TRUE(waitFor([&] { return list->widgetFor("chat_message_u1") == nullptr; }));
    EXPECT_EQ(list->createdCount(), built + 1);
}

TEST_F(ChatPanelTest, ToolEntriesAppearWhenTheAdministratorAnswerArrives) {
    addPanel({.sessionKey = "s1"});
    ASSERT_TRUE(waitFor([&] { return session("s1").isConnected; }));
    auto* list = dynamic_cast<ChatTranscriptList*>(&find("chat_transcript_list"));
    ASSERT_NE(list, nullptr);
    ChatMessage answer = said("a1", "assistant", "Done.");
    Part tool;
    tool.id = "p1";
    tool.type = PartType::tool;
    tool.status = ToolPartState::completed;
    tool.tool = ToolPartData{};
    tool.tool->toolCallId = "c1";
    tool.tool->name = "bash";
    answer.parts = makeSharedList<Part>({tool});
    // Let the start settle first: its own updates refresh the panel too.
    ASSERT_TRUE(waitFor([&] { return session("s1").phase == GoAgentSessionPhase::ready; }));
    testing_support::pumpUntilIdle();
    controller("s1")->copyState({.messages = makeSharedList<ChatMessage>({answer})});
    ASSERT_TRUE(waitFor([&] { return list->widgetFor("chat_message_a1") != nullptr; }));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(list->widgetFor("tool_timeline_a1_c1"), nullptr);

    // Nothing else changes: the answer alone brings the entry in.
    setAdmin(true);
    testing_support::pumpUntilIdle();
    EXPECT_NE(list->widgetFor("tool_timeline_a1_c1"), nullptr);
}

TEST_F(ChatPanelTest, BannerReadsThePhaseAndKeepsTheRows) {
    addPanel({.sessionKey = "s1"});
    ASSERT_TRUE(waitFor([&] { return session("s1").isConnected; }));
    auto* list = dynamic_cast<ChatTranscriptList*>(&find("chat_transcript_list"));
    ASSERT_NE(list, nullptr);
    controller("s1")->copyState({.messages = makeSharedList<ChatMessage>({said("u1", "user", "How many boards?")})});
    ASSERT_TRUE(waitFor([&] { return list->widgetFor("chat_message_u1") != nullptr; }));
    Gtk::Widget* question = list->widgetFor("chat_message_u1");
    const std::size_t built = list->createdCount();

    controller("s1")->copyState({.workerConnected = false, .phase = GoAgentSessionPhase::workerOffline});
    ASSERT_TRUE(waitFor([&] {
        auto* label = dynamic_cast<Gtk::Label*>(testing_support::findByName(*window, "chat_connection_banner_label"));
        return label && label->get_text() == "Worker offline — start the worker to resume this session.";
    }));
    EXPECT_EQ(list->widgetFor("chat_message_u1"), question);
    EXPECT_EQ(list->createdCount(), built);
}

}  // namespace panel_content_tests
}  // namespace vondi
