// The chat panel's own timeline against the fake agent service: the session's
// messages show as keyed rows, a change rebuilds only the row that changed,
// and the banner reads the session's phase.
#include "vondi_common/widgets/chat/floating_chat_panel_transcript.h"

#include "testing/widgets.h"
#include "vondi_common/widgets/chat/chat_widgets_bubble.h"
#include "vondi_common/widgets/chat/chat_widgets_tool_entries.h"
#include "vondi_common/widgets/chat/tests/chat_panel_fixture.h"
#include "vondi_common/widgets/chat/tests/chat_widgets_tool_entries_texts.h"

#include <gtest/gtest.h>

namespace vondi {
namespace panel_content_tests {

using chat_panel_testing::ChatPanelTest;
using chat_panel_testing::labelTextOf;
using chat_panel_testing::said;


// Drives a mounted chat panel by pushing partial session states through the controller and pumping
// the main loop until the transcript list shows the result. The order matters: mount the panel,
// wait for the session to come up, look up the list, then push state, because the start brings
// updates of its own. Reuse of a row is judged in two ways: the widget behind a key must stay the
// same pointer, and the list's running count of built rows may grow only by the rows that are new.
TEST_F(ChatPanelTest, SessionMessagesShowAsKeyedRowsAndOnlyNewOnesAreBuilt) {
    addPanel({.sessionKey = "s1"});
    ASSERT_TRUE(waitFor([&] { return session("s1").isConnected; }));
    auto* list = dynamic_cast<ChatTranscriptList*>(&find("chat_transcript_list"));
    ASSERT_NE(list, nullptr);

    controller("s1")->copyState(
        {.messages = makeSharedList<ChatMessage>({said("u1", "user", "How many boards?"),
                                                   said("a1", "assistant", "Twelve.")})});
    // The push does not redraw at once, so the test waits for the last row of the batch before it
    // reads the others.
    ASSERT_TRUE(waitFor([&] { return list->widgetFor("chat_message_a1") != nullptr; }));
    Gtk::Widget* question = list->widgetFor("chat_message_u1");
    // A user's bubble sits in the box that takes the long press for a rewind.
    ASSERT_NE(question, nullptr);
    // A row's key and its widget's name can differ: the key stays chat_message_u1 while the widget
    // found under it is the wrapping box.
    EXPECT_EQ(question->get_name(), "chat_rewind_target_u1");
    EXPECT_NE(dynamic_cast<ChatMessageBubble*>(list->widgetFor("chat_message_a1")), nullptr);
    // Taken as a baseline because other rows, such as the history button, may have been built too;
    // the later checks compare against it, not against a fixed number.
    const std::size_t built = list->createdCount();

    // The whole list is sent again as new objects, so u1 and a1 can keep their rows only if they
    // are matched by key and content, not by the identity of the list.
    controller("s1")->copyState({.messages = makeSharedList<ChatMessage>(
                                     {said("u1", "user", "How many boards?"), said("a1", "assistant", "Twelve."),
                                      said("u2", "user", "And screws?")})});
    ASSERT_TRUE(waitFor([&] { return list->widgetFor("chat_message_u2") != nullptr; }));
    EXPECT_EQ(list->widgetFor("chat_message_u1"), question);
    EXPECT_EQ(list->createdCount(), built + 1);

    // Dropping u1 and a1 must build nothing. The count does not go down when rows leave, so it
    // stays at built + 1.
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
    // The payload has to exist before the two writes through the arrow below.
    tool.tool = ToolPartData{};
    tool.tool->toolCallId = "c1";
    tool.tool->name = "bash";
    answer.parts = makeSharedList<Part>({tool});
    // Let the start settle first: its own updates refresh the panel too.
    ASSERT_TRUE(waitFor([&] { return session("s1").phase == GoAgentSessionPhase::ready; }));
    testing_support::pumpUntilIdle();
    controller("s1")->copyState({.messages = makeSharedList<ChatMessage>({answer})});
    ASSERT_TRUE(waitFor([&] { return list->widgetFor("chat_message_a1") != nullptr; }));
    // An absence proves something only once the loop is idle; before that the entry could merely
    // be late.
    testing_support::pumpUntilIdle();
    // The key joins the message id and the tool call id, here a1 and c1. The answer's own row is
    // already there, so what is held back is the tool entry alone.
    EXPECT_EQ(list->widgetFor("tool_timeline_a1_c1"), nullptr);

    // Nothing else changes: the answer alone brings the entry in.
    setAdmin(true);
    testing_support::pumpUntilIdle();
    EXPECT_NE(list->widgetFor("tool_timeline_a1_c1"), nullptr);
}

// A run that grows while its fold is open (a running turn finishing another
// tool) keeps the fold open, and the new entry shows in it.
TEST_F(ChatPanelTest, AnOpenFoldStaysOpenAndShowsEntriesThatJoinItsRun) {
    addPanel({.sessionKey = "s1"});
    ASSERT_TRUE(waitFor([&] { return session("s1").phase == GoAgentSessionPhase::ready; }));
    // Set before any message arrives, so the tool entries are allowed from the first build and the
    // later changes come from the run alone.
    setAdmin(true);
    testing_support::pumpUntilIdle();
    auto* list = dynamic_cast<ChatTranscriptList*>(&find("chat_transcript_list"));
    ASSERT_NE(list, nullptr);
    // Both ids come from the call, so "c1" gives the part p_c1 and, under message a1, the entry
    // tool_timeline_a1_c1.
    auto tool = [](const std::string& call) {
        Part part;
        part.id = "p_" + call;
        part.type = PartType::tool;
        part.status = ToolPartState::completed;
        part.tool = ToolPartData{};
        part.tool->toolCallId = call;
        part.tool->name = "bash";
        return part;
    };
    // The message ids and texts stay fixed from push to push, so the list of parts is the one
    // thing that differs.
    auto answerWith = [&](std::vector<Part> parts) {
        ChatMessage answer = said("a1", "assistant", "Done.");
        answer.parts = makeSharedList<Part>(std::move(parts));
        return makeSharedList<ChatMessage>({said("u1", "user", "Count them."), answer});
    };
    // Being mapped is the test, not merely existing: an entry inside a closed fold must not count
    // as shown.
    auto shown = [&](const char* name) {
        Gtk::Widget* widget = testing_support::findByName(*window, name);
        return widget && widget->get_mapped();
    };
    controller("s1")->copyState({.messages = answerWith({tool("c1"), tool("c2")})});
    ASSERT_TRUE(waitFor([&] { return shown("chat_process_fold_header"); }));
    Gtk::Widget* header = testing_support::findByName(*window, "chat_process_fold_header");
    ChatProcessFold* fold = nullptr;
    // Climbs from the header to the nearest enclosing fold and ends with null if the top of the
    // tree is reached first.
    for (Gtk::Widget* w = header; w && !fold; w = w->get_parent()) fold = dynamic_cast<ChatProcessFold*>(w);
    ASSERT_NE(fold, nullptr);
    // The fold's name doubles as its key in the list, which lets the later checks ask the list for
    // the same row.
    const std::string key = fold->get_name();
    // Grown while closed, it opens to the run as it is now.
    controller("s1")->copyState({.messages = answerWith({tool("c1"), tool("c2"), tool("c3")})});
    ASSERT_TRUE(waitFor([&] {
        return chat_testing::drawnHeaderText(*window, "chat_process_fold_title") == "3 tool calls";
    }));
    // Growing from two tools to three must update this fold in place; the tap below also relies on
    // the pointer still being the listed one.
    ASSERT_EQ(list->widgetFor(key), fold);
    testing_support::tap(*testing_support::findByName(*fold, "chat_process_fold_header"));
    ASSERT_TRUE(waitFor([&] { return shown("tool_timeline_a1_c3"); }));

    controller("s1")->copyState({.messages = answerWith({tool("c1"), tool("c2"), tool("c3"), tool("c4")})});
    EXPECT_TRUE(waitFor([&] { return shown("tool_timeline_a1_c4"); }));
    // Seeing c4 is not enough, as a replacement fold could show it too. The same pointer, still
    // expanded, shows that the open state was carried through the growth.
    ASSERT_EQ(list->widgetFor(key), fold);
    EXPECT_TRUE(fold->expanded());
    EXPECT_EQ(chat_testing::drawnHeaderText(*fold, "chat_process_fold_title"), "4 tool calls");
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

    // Names just two fields. The messages are left out and so keep their value, which is why the
    // question's row is expected to survive.
    controller("s1")->copyState({.workerConnected = false, .phase = GoAgentSessionPhase::workerOffline});
    ASSERT_TRUE(waitFor([&] {
        // Looked up again on every poll because the banner may not exist yet; a missing widget
        // passes through the cast as null and counts as not ready.
        auto* label = dynamic_cast<Gtk::Label*>(testing_support::findByName(*window, "chat_connection_banner_label"));
        return label && label->get_text() == "Worker offline — start the worker to resume this session.";
    }));
    EXPECT_EQ(list->widgetFor("chat_message_u1"), question);
    EXPECT_EQ(list->createdCount(), built);
}

}  // namespace panel_content_tests
}  // namespace vondi
