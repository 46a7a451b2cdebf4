// The newest end of the chat panel's transcript against the fake agent
// service: the empty state, the streaming message and thinking indicator, the
// pending triggers with send-now and cancel, the history button and rewind.
#include "vondi_common/widgets/chat/floating_chat_panel_transcript.h"

#include "testing/widgets.h"
#include "vondi_common/providers/chat/go_agent_session_providers.h"
#include "vondi_common/widgets/chat/chat_widgets_bubble.h"
#include "vondi_common/widgets/chat/chat_widgets_bubble_frame.h"
#include "vondi_common/widgets/chat/chat_widgets_indicators.h"
#include "vondi_common/widgets/chat/floating_chat_panel_content.h"
#include "vondi_common/widgets/chat/tests/chat_panel_fixture.h"

#include <gtest/gtest.h>
#include <gtkmm/label.h>

namespace vondi {
namespace panel_newest_tests {

using chat_panel_testing::ChatPanelTest;
using chat_panel_testing::labelTextOf;
using chat_panel_testing::said;
using testing_support::FakeAgentService;
using testing_support::findByName;
using testing_support::AgentFault;
using testing_support::AgentRoute;



// Prepares the panel for tests of the newest end of the transcript and holds what they share: the
// list and the server's id for the session. A test calls open() first, because both are unset
// before it. From then on there are two ways in: session state pushed through the controller, and
// triggers, replies and faults placed in the fake service. Results are read back from the rows by
// key, from the requests the backend recorded, and from the notices collected by the adapter.
class ChatPanelNewestEndTest : public ChatPanelTest {
protected:
    ChatTranscriptList* list = nullptr;
    std::string serverId;

    // A fatal assertion in here returns from this helper only, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well. The server's id is read last, once the
    // session is ready and the fake service knows it.
    void open() {
        addPanel({.sessionKey = "s1"});
        ASSERT_TRUE(waitFor([&] { return session("s1").phase == GoAgentSessionPhase::ready; }));
        testing_support::pumpUntilIdle();
        list = dynamic_cast<ChatTranscriptList*>(&find("chat_transcript_list"));
        ASSERT_NE(list, nullptr);
        serverId = agent.sessionIds().front();
    }
    // The rows from the top of the list down, as the widgets of the keys.
    std::vector<Gtk::Widget*> rowsTopDown() { return list->widgetsTopDown(); }
    // A key without a row yields null instead of being skipped, so a missing row makes the
    // comparison with the real order fail.
    std::vector<Gtk::Widget*> widgetsOf(std::initializer_list<const char*> keys) {
        std::vector<Gtk::Widget*> widgets;
        for (const char* key : keys) widgets.push_back(list->widgetFor(key));
        return widgets;
    }
    // Built from the server's id, not from the local key "s1", because requests are recorded under
    // the path the server sees.
    std::string triggerPath(const std::string& trigger) {
        return std::string(FakeAgentService::kBase) + "/sessions/" + serverId + "/triggers/" + trigger;
    }
    chat_panel_testing::TestAdapter* adapter() {
        // The reference cast throws if the widget is of another type, while the pointer cast below
        // gives null, which callers must check. The panel holds its adapter as const, so that has
        // to be cast away before the pointer is returned.
        auto& panel = dynamic_cast<FloatingChatPanel&>(find("floating_chat_panel"));
        return dynamic_cast<chat_panel_testing::TestAdapter*>(const_cast<ChatDomainAdapter*>(panel.args().adapter.get()));
    }
    // Puts the trigger into the fake service, not into the session state, so the panel has to
    // learn of it from the server and callers wait for the row. The creation time is the same by
    // default, which leaves the run time as what tells triggers apart.
    void addTrigger(const std::string& id, const std::string& content, std::optional<std::string> runAt,
                    std::string createdAt = "2026-12-19T09:00:00Z") {
        Json trigger = Json::object({{"id", id},
                                     {"type", "delay"},
                                     {"state", "ACTIVE"},
                                     {"message", Json::object({{"content", content}})},
                                     {"created_at", createdAt},
                                     {"updated_at", createdAt}});
        // Without a run time the field is absent from the JSON, not null.
        if (runAt) trigger["run_at"] = *runAt;
        agent.addTrigger(serverId, trigger);
    }
};

TEST_F(ChatPanelNewestEndTest, EmptyStateGivesWayToAnyOfWhatTheTranscriptShows) {
    ASSERT_NO_FATAL_FAILURE(open());
    // The empty state and the list both stay in the tree and swap visibility, so the checks ask
    // what is visible, not what exists.
    ASSERT_TRUE(waitFor([&] { return find("chat_empty_state").get_visible(); }));
    EXPECT_FALSE(list->get_visible());
    EXPECT_EQ(labelTextOf(find("chat_empty_state")), "How can I help? Ask questions or request assistance.");

    struct Case {
        const char* name;
        GoAgentSessionStateChanges changes;
    };
    // Each row sets a single field, so each reason to show the transcript has to be enough by
    // itself. Streaming text counts even though nothing marks the session as streaming.
    const Case cases[] = {
        {"streaming text only", {.streamingMessage = std::string("Count")}},
        {"processing", {.runtimeStatus = SessionRuntimeStatus::running}},
        {"compacting", {.agentStatus = AgentStatus::compacting}},
        {"a message", {.messages = makeSharedList<ChatMessage>({said("u1", "user", "Hello")})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller("s1")->copyState(c.changes);
        EXPECT_TRUE(waitFor([&] { return list->get_visible() && !find("chat_empty_state").get_visible(); }));
        // Resets every field the cases touch. One left out would keep its value, and the next case
        // could then pass on what this one left behind.
        controller("s1")->copyState({.messages = makeSharedList<ChatMessage>({}),
                                     .runtimeStatus = SessionRuntimeStatus::idle,
                                     .streamingMessage = std::string(),
                                     .agentStatus = AgentStatus::idle});
        EXPECT_TRUE(waitFor([&] { return find("chat_empty_state").get_visible(); }));
    }
    // Only a pending trigger.
    addTrigger("t1", "Check again", "2026-12-19T10:00:00Z");
    // The session holds no messages and is idle at this point, so the trigger's row alone has to
    // bring the list back.
    EXPECT_TRUE(waitFor([&] { return list->widgetFor("pending_trigger_t1") != nullptr && list->get_visible(); }));
}

TEST_F(ChatPanelNewestEndTest, TokensUpdateOnlyTheStreamingBubbleBelowTheThinkingIndicatorAndTriggers) {
    ASSERT_NO_FATAL_FAILURE(open());
    controller("s1")->copyState({.messages = makeSharedList<ChatMessage>({said("u1", "user", "How many boards?")}),
                                 .runtimeStatus = SessionRuntimeStatus::running,
                                 .agentStatus = AgentStatus::thinking});
    ASSERT_TRUE(waitFor([&] { return list->widgetFor("chat_thinking_indicator") != nullptr; }));
    auto* indicator = dynamic_cast<ChatThinkingIndicator*>(list->widgetFor("chat_thinking_indicator"));
    ASSERT_NE(indicator, nullptr);
    // Triggers read in display order downwards: by run time, then the one without.
    addTrigger("late", "Later", "2026-12-19T10:05:00Z");
    addTrigger("none", "Whenever", std::nullopt);
    addTrigger("early", "Sooner", "2026-12-19T10:00:00Z");
    // The three are added out of order and this one comes last, so the test waits for it before
    // comparing the whole order.
    ASSERT_TRUE(waitFor([&] { return list->widgetFor("pending_trigger_early") != nullptr; }));
    // The history button comes first and the triggers last, so the indicator stands between the
    // question and the triggers. Among these, 10:00 precedes 10:05 and the one without a run time
    // closes the list.
    EXPECT_EQ(rowsTopDown(), widgetsOf({"chat_history_transcript_button", "chat_message_u1", "chat_thinking_indicator",
                                        "pending_trigger_early", "pending_trigger_late", "pending_trigger_none"}));

    // The first token replaces the indicator with the streaming message.
    controller("s1")->copyState({.streamingMessage = std::string("Twel"), .isStreaming = true});
    ASSERT_TRUE(waitFor([&] { return list->widgetFor("chat_streaming_message") != nullptr; }));
    EXPECT_EQ(list->widgetFor("chat_thinking_indicator"), nullptr);
    Gtk::Widget* streaming = list->widgetFor("chat_streaming_message");
    Gtk::Widget* question = list->widgetFor("chat_message_u1");
    // Counted after the streaming bubble exists, so its own creation is not blamed on the tokens
    // that follow.
    const std::size_t built = list->createdCount();
    // The field carries the whole text so far, not the added piece. Nothing is pumped between the
    // pushes, so the intermediate texts may never be drawn and just the last one is waited for.
    for (const char* text : {"Twelve", "Twelve boards", "Twelve boards."}) {
        controller("s1")->copyState({.streamingMessage = std::string(text)});
    }
    // Reads through the pointer taken before the tokens, so the text has to arrive in that very
    // bubble and not in a replacement.
    ASSERT_TRUE(waitFor([&] { return labelTextOf(*streaming).find("Twelve boards.") != std::string::npos; }));
    EXPECT_NE(labelTextOf(*streaming).find("Twelve boards."), std::string::npos);
    EXPECT_EQ(list->widgetFor("chat_streaming_message"), streaming);
    EXPECT_EQ(list->widgetFor("chat_message_u1"), question);
    EXPECT_EQ(list->createdCount(), built);
}

TEST_F(ChatPanelNewestEndTest, AnAppendedMessageBuildsOnlyItsRowAndKeepsEveryOther) {
    ASSERT_NO_FATAL_FAILURE(open());
    std::vector<ChatMessage> messages;
    // Even numbers speak as the user and odd ones as the assistant, so both kinds of row are among
    // those that must be kept.
    for (int i = 0; i < 12; ++i) {
        messages.push_back(said("m" + std::to_string(i), i % 2 ? "assistant" : "user", "Line " + std::to_string(i)));
    }
    controller("s1")->copyState({.messages = makeSharedList<ChatMessage>(messages)});
    ASSERT_TRUE(waitFor([&] { return list->widgetFor("chat_message_m11") != nullptr; }));
    testing_support::pumpUntilIdle();
    // Taken once the loop is idle, so no late row can slip in between this snapshot and the
    // comparison.
    const std::vector<Gtk::Widget*> before = rowsTopDown();
    const std::size_t built = list->createdCount();

    messages.push_back(said("m12", "user", "And the skirting?"));
    // The full list of thirteen is sent, not just the addition; finding the one new message is the
    // panel's work.
    controller("s1")->copyState({.messages = makeSharedList<ChatMessage>(messages)});
    ASSERT_TRUE(waitFor([&] { return list->widgetFor("chat_message_m12") != nullptr; }));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(list->createdCount(), built + 1);
    std::vector<Gtk::Widget*> after = rowsTopDown();
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(after.back(), list->widgetFor("chat_message_m12"));
    // With the new row taken off, the two lists must match pointer by pointer, which covers both
    // the reuse of the rows and their order.
    after.pop_back();
    EXPECT_EQ(after, before);
}

// Tokens leave the listed rows untouched, but a listed message edited or
// taken away between tokens shows at once, the streaming bubble staying.
TEST_F(ChatPanelNewestEndTest, ListedMessagesChangedBetweenTokensShowAtOnce) {
    ASSERT_NO_FATAL_FAILURE(open());
    std::vector<ChatMessage> messages = {said("u1", "user", "How many boards?"), said("a1", "assistant", "Ten")};
    // The listed answer and the streaming text are there together, which gives the later pushes
    // two separate things to change.
    controller("s1")->copyState({.messages = makeSharedList<ChatMessage>(messages),
                                 .runtimeStatus = SessionRuntimeStatus::running,
                                 .streamingMessage = std::string("Twel"),
                                 .isStreaming = true,
                                 .agentStatus = AgentStatus::thinking});
    ASSERT_TRUE(waitFor([&] { return list->widgetFor("chat_streaming_message") != nullptr; }));
    Gtk::Widget* streaming = list->widgetFor("chat_streaming_message");
    for (const char* edited : {"Ten, edited", "Eleven"}) {
        SCOPED_TRACE(edited);
        // Token, edit and token follow one another without pumping, so they can reach the panel as
        // one refresh. A panel that took such a refresh for mere token growth would miss the edit
        // in the middle.
        controller("s1")->copyState({.streamingMessage = std::string("Twelve")});
        messages[1].content = edited;
        controller("s1")->copyState({.messages = makeSharedList<ChatMessage>(messages)});
        controller("s1")->copyState({.streamingMessage = std::string("Twelve boards")});
        // Both texts are asked for in one condition. In the second round the bubble may still show
        // "Twelve boards" from the first, so there it is the edited answer that proves the
        // refresh.
        EXPECT_TRUE(waitFor([&] {
            Gtk::Widget* answer = list->widgetFor("chat_message_a1");
            return answer && labelTextOf(*answer).find(edited) != std::string::npos &&
                   labelTextOf(*streaming).find("Twelve boards") != std::string::npos;
        }));
    }
    // The same squeeze for a removal: a1 leaves the list and a token follows before anything is
    // drawn.
    controller("s1")->copyState({.messages = makeSharedList<ChatMessage>({messages[0]})});
    controller("s1")->copyState({.streamingMessage = std::string("Twelve boards.")});
    EXPECT_TRUE(waitFor([&] { return list->widgetFor("chat_message_a1") == nullptr; }));
    EXPECT_EQ(list->widgetFor("chat_streaming_message"), streaming);
}

TEST_F(ChatPanelNewestEndTest, HistoryButtonNeedsTheServerIdAndOpensIt) {
    std::vector<std::string> opened;
    // Replaces the opener for the whole program, and the lambda refers to a local vector. It goes
    // in before the panel opens, and the last line swaps it for one that does nothing, so that
    // later calls do not reach the dead vector.
    setChatHistoryOpener([&](Gtk::Widget&, const std::string& id) { opened.push_back(id); });
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(waitFor([&] { return list->widgetFor("chat_history_transcript_button") != nullptr; }));
    Gtk::Widget* button = list->widgetFor("chat_history_transcript_button");
    EXPECT_NE(labelTextOf(*button).find("View full history"), std::string::npos);
    EXPECT_TRUE(button->get_sensitive());
    // Without a message the empty state hides the list and the button with it, so a row is needed
    // before the button can be tapped.
    controller("s1")->copyState({.messages = makeSharedList<ChatMessage>({said("u1", "user", "Hi")})});
    ASSERT_TRUE(waitFor([&] { return list->get_visible(); }));
    testing_support::tap(*button);
    // The opener gets the server's id and not the key "s1", and exactly once for one tap.
    EXPECT_EQ(opened, std::vector<std::string>{serverId});
    setChatHistoryOpener([](Gtk::Widget&, const std::string&) {});
}

TEST_F(ChatPanelNewestEndTest, SendNowAndCancelReachTheServerAndFailuresAreNoticed) {
    ASSERT_NO_FATAL_FAILURE(open());
    addTrigger("t1", "Check again", "2026-12-19T10:00:00Z");
    ASSERT_TRUE(waitFor([&] { return findByName(*window, "deferred_bubble_send_now") != nullptr; }));
    // The local name hides the method of the same name, hence the explicit this.
    chat_panel_testing::TestAdapter* adapter = this->adapter();
    ASSERT_NE(adapter, nullptr);

    struct Case {
        const char* name;
        const char* control;
        const char* method;
        bool fails;
        const char* notice;
    };
    const Case cases[] = {
        // Failures first: a successful change reloads the list, which a fault would hit instead.
        {"send now fails", "deferred_bubble_send_now", "PATCH", true, "Failed to send the scheduled message now."},
        {"cancel fails", "deferred_bubble_cancel", "DELETE", true, "Failed to cancel the scheduled trigger."},
        {"send now", "deferred_bubble_send_now", "PATCH", false, nullptr},
        {"cancel", "deferred_bubble_cancel", "DELETE", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests and notices pile up over the cases, which share one trigger, so each case
        // compares with the counts taken just before its own tap.
        const std::size_t before = backend.requestsTo(c.method, triggerPath("t1")).size();
        const std::size_t notices = adapter->notices.size();
        // A refusal, not a server error: a delete would be tried again after one.
        if (c.fails) agent.addFault(AgentFault{.route = AgentRoute::triggers, .status = 400});
        // The list's reload after a change rebuilds the bubble's controls: tap a laid-out one.
        frames();
        // GTK gives a widget a width of 1 until it has been laid out, so anything wider means the
        // tap has a real target. The lookup is repeated on each poll because a reload can replace
        // the control.
        ASSERT_TRUE(waitFor([&] {
            Gtk::Widget* w = findByName(*window, c.control);
            return w && w->get_mapped() && w->get_allocated_width() > 1;
        }));
        testing_support::tap(*findByName(*window, c.control));
        // Either sign will do here: the request was recorded or a notice was raised. What the case
        // expects is sorted out below.
        ASSERT_TRUE(waitFor([&] {
            return backend.requestsTo(c.method, triggerPath("t1")).size() > before ||
                   adapter->notices.size() > notices;
        }));
        // Gives an unwanted notice the time to appear before a successful case checks that there
        // is none.
        testing_support::pumpUntilIdle();
        if (c.notice) {
            ASSERT_TRUE(waitFor([&] { return adapter->notices.size() > notices; }));
            EXPECT_EQ(adapter->notices.back(), std::make_pair(ChatNotifyLevel::error, std::string(c.notice)));
        } else {
            EXPECT_EQ(adapter->notices.size(), notices);
        }
    }
    // Sending now leaves t1 listed, since the cancel case after it taps the same bubble. It is
    // therefore the cancel that takes the row away.
    EXPECT_TRUE(waitFor([&] { return list->widgetFor("pending_trigger_t1") == nullptr; }));
    // The refused attempt may be in this list too, so the last entry is read, which belongs to the
    // send that succeeded.
    const auto runs = backend.requestsTo("PATCH", triggerPath("t1"));
    ASSERT_FALSE(runs.empty());
    EXPECT_NE(runs.back().body.find("run_now"), std::string::npos);
}

TEST_F(ChatPanelNewestEndTest, LongPressOnAUserBubbleRewindsOnlyWhenConfirmed) {
    ASSERT_NO_FATAL_FAILURE(open());
    // Prepares the server's answer in advance; the fault added near the end takes its place for
    // one later rewind.
    agent.setReply("POST", "/rewind", Json::object({{"success", true}}));
    controller("s1")->copyState({.messages = makeSharedList<ChatMessage>(
                                     {said("u1", "user", "How many boards?"), said("a1", "assistant", "Twelve.")})});
    ASSERT_TRUE(waitFor([&] { return list->widgetFor("chat_message_a1") != nullptr; }));
    testing_support::pumpUntilIdle();
    // Only the user's bubble takes a long press.
    EXPECT_EQ(findByName(*list, "chat_rewind_target_a1"), nullptr);
    const std::string rewindPath = std::string(FakeAgentService::kBase) + "/sessions/" + serverId + "/rewind";
    chat_panel_testing::TestAdapter* adapter = this->adapter();
    ASSERT_NE(adapter, nullptr);

    // The button has to stay down until the dialog appears, because an early release would end the
    // gesture as a tap. It is released even if the wait fails, so no press is left hanging. The
    // target is looked up on each call, as an earlier rewind may have rebuilt it.
    auto holdOnQuestion = [&] {
        Gtk::Widget& target = find("chat_rewind_target_u1");
        auto driver = testing_support::InputDriver::of(target);
        const auto at = driver.at(target);
        driver.press(at);
        const bool asked = waitFor([&] { return findByName(*window, "overlay_confirmation") != nullptr; });
        driver.release(at);
        return asked;
    };
    // Pumping after the dialog has gone lets whatever the answer set off run, so a check that
    // nothing was sent is meaningful right after the call.
    auto answer = [&](const char* button) {
        testing_support::tap(find(button));
        EXPECT_TRUE(waitFor([&] { return findByName(*window, "overlay_confirmation") == nullptr; }));
        testing_support::pumpUntilIdle();
    };

    // The pointer over the question reaches its bubble: it is hovered and its copy mark comes in.
    {
        // Two widgets are nested here: the outer box that takes the long press and, inside it, the
        // bubble that reacts to the pointer. The search starts at the box to show that it does not
        // keep the pointer from the bubble.
        auto* question = dynamic_cast<ChatMessageBubble*>(findByName(find("chat_rewind_target_u1"), "chat_message_u1"));
        ASSERT_NE(question, nullptr);
        auto* frame = testing_support::findByType<ChatBubbleFrame>(*question);
        ASSERT_NE(frame, nullptr);
        // The bubble's area is known only after layout, so frames have to pass before it is read.
        ASSERT_TRUE(testing_support::letFramesPass(*question));
        const Gdk::Rectangle box = frame->bubbleArea();
        auto driver = testing_support::InputDriver::of(*question);
        // Aims at the middle of the drawn bubble, not of the frame: the area's left edge plus half
        // its width, and the same downwards. The frame may be larger than the bubble it draws.
        const auto over = driver.at(*frame, box.get_x() + box.get_width() / 2.0, box.get_y() + box.get_height() / 2.0);
        driver.move(over);
        EXPECT_TRUE(question->hovered());
        // The hover is set by the move itself, but the mark fades in, so its opacity is awaited
        // until it is full.
        EXPECT_TRUE(testing_support::pumpUntil([&] { return frame->copyOpacity() == 1.0; }));
        driver.move(driver.at(*window, 1, 1));
        EXPECT_FALSE(question->hovered());
    }

    ASSERT_TRUE(holdOnQuestion());
    EXPECT_EQ(labelTextOf(find("overlay_confirmation_title")), "Rewind to here?");
    EXPECT_EQ(labelTextOf(find("overlay_confirmation_message")),
              "The conversation after this message will be removed and you can continue from there. This cannot "
              "be undone from the UI.");
    EXPECT_EQ(labelTextOf(find("overlay_confirmation_confirm")), "Rewind");
    answer("overlay_confirmation_cancel");
    // Cancelling must leave the server untouched; the dialog has closed and the loop is idle by
    // now.
    EXPECT_TRUE(backend.requestsTo("POST", rewindPath).empty());

    ASSERT_TRUE(holdOnQuestion());
    answer("overlay_confirmation_confirm");
    ASSERT_TRUE(waitFor([&] { return backend.requestsTo("POST", rewindPath).size() == 1; }));
    // The request names the message that was held, so the server knows where to cut.
    EXPECT_NE(backend.requestsTo("POST", rewindPath).front().body.find("\"fromMessageId\":\"u1\""), std::string::npos);

    // Rewind has no route of its own among the faults used here, so the fault goes on the general
    // one.
    agent.addFault(AgentFault{.route = AgentRoute::other, .status = 500, .body = "nope"});
    const std::size_t notices = adapter->notices.size();
    // The question can be held again because a rewind removes what comes after the message and
    // keeps the message itself.
    ASSERT_TRUE(holdOnQuestion());
    answer("overlay_confirmation_confirm");
    ASSERT_TRUE(waitFor([&] { return adapter->notices.size() > notices; }));
    EXPECT_EQ(adapter->notices.back().first, ChatNotifyLevel::error);
    // Asking rfind for a match at position 0 tests the beginning of the text; what follows the
    // prefix depends on the error.
    EXPECT_EQ(adapter->notices.back().second.rfind("Failed to rewind: ", 0), 0u);
    // The failure is reported twice, as a notice that passes and as a system message that stays in
    // the transcript, and both must carry the same text.
    const auto& messages = *session("s1").messages;
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().role, "system");
    EXPECT_EQ(messages.back().content, adapter->notices.back().second);
    // One rewind that worked and one that failed make two. A third request would mean the failed
    // rewind had been tried again without a new confirmation.
    EXPECT_EQ(backend.requestsTo("POST", rewindPath).size(), 2u);
}

}  // namespace panel_newest_tests
}  // namespace vondi
