/*
 * Checks the trigger manager from its text helpers up to the requests that its rows send. The
 * plain tests call the helpers directly with a hand-built trigger. The widget tests begin with
 * connect, which adds a panel and waits for its agent session, and then either pack the manager
 * into the host with show or open it in its frame. Triggers are planted in the fixture's agent
 * under that session's id, so connect has to come first. A choice made in the manager comes back
 * through the results list, while row actions are read from the requests the agent recorded.
 */
#include "vondi_common/providers/chat/chat_delivery_providers.h"
#include "vondi_common/providers/chat/go_agent_session_providers.h"
#include "vondi_common/providers/chat/go_agent_triggers_controller.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/widgets/chat/chat_trigger_manager.h"
#include "vondi_common/widgets/chat/tests/chat_panel_fixture.h"

#include <gtkmm/entry.h>
#include <gtkmm/textview.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/togglebutton.h>

namespace vondi::chat_panel_testing {
namespace {

// Fills only the id, type and state; each test sets the optional fields whose effect it checks.
AgentSessionTrigger trigger(AgentTriggerType type, AgentTriggerState state) {
    AgentSessionTrigger t;
    t.id = "t1";
    t.type = type;
    t.state = state;
    return t;
}

// Takes the place of the date formatter. The angle brackets prove that a subtitle used the
// function it was given and did not format the date by itself.
std::string at(const DateTime& d) { return "<" + d.toIso8601String() + ">"; }

TEST(ChatTriggerTexts, SubtitlesAndConditions) {
    // Without a run time the subtitle falls back to the word Scheduled; the paused trigger below
    // has one and says when it runs.
    auto scheduled = trigger(AgentTriggerType::delay, AgentTriggerState::active);
    EXPECT_EQ(chat_triggers::triggerSubtitle(scheduled, at), "Scheduled · active");
    auto paused = trigger(AgentTriggerType::delay, AgentTriggerState::paused);
    paused.runAt = DateTime::parse("2026-12-19T10:00:00Z");
    // The blanks and the line break around the error must be trimmed, so that the subtitle stays
    // on one line and ends in quota hit.
    paused.lastError = "  quota hit \n";
    EXPECT_EQ(chat_triggers::triggerSubtitle(paused, at), "Runs <" + paused.runAt->toIso8601String() + "> · paused · quota hit");
    auto files = trigger(AgentTriggerType::assessmentFileIndexFinished, AgentTriggerState::active);
    EXPECT_EQ(chat_triggers::triggerSubtitle(files, at), "When every file finishes indexing · active");
    // Progress, stalled files and the deadline show up only when their fields are set. Here 3
    // finished of 5 gives 3/5 done, and the one that timed out is reported apart from that count.
    files.filesTotal = 5;
    files.filesFinished = 3;
    files.filesTimedOut = 1;
    files.waitUntil = DateTime::parse("2026-12-20T08:00:00Z");
    EXPECT_EQ(chat_triggers::triggerSubtitle(files, at),
              "When every file finishes indexing (3/5 done) · 1 skipped after stalling · by <" +
                  files.waitUntil->toIso8601String() + "> at the latest · active");
}

TEST(ChatTriggerTexts, SeedDelays) {
    const DateTime now = DateTime::parse("2026-12-19T10:00:00Z");
    struct Case {
        std::optional<std::int64_t> secondsAhead;
        AgentTriggerDelay delay;
    };
    // 90 seconds become 1 minute, dropping the odd 30, while 5400 seconds stay 90 minutes because
    // they make no whole number of hours; 7200 do, and give 2 hours. Below a minute the seconds
    // are kept. A run time in the past, or none at all, gives the smallest delay, 1 second, so the
    // seeded value is still a positive one.
    for (const Case& c : std::vector<Case>{{90, {1, AgentTriggerDelayUnit::minutes}},
                                           {7200, {2, AgentTriggerDelayUnit::hours}},
                                           {5400, {90, AgentTriggerDelayUnit::minutes}},
                                           {45, {45, AgentTriggerDelayUnit::seconds}},
                                           {-30, {1, AgentTriggerDelayUnit::seconds}},
                                           {std::nullopt, {1, AgentTriggerDelayUnit::seconds}}}) {
        auto t = trigger(AgentTriggerType::delay, AgentTriggerState::active);
        // The offset is in microseconds: 90 seconds ahead adds 90,000,000. The case without a
        // value leaves runAt unset.
        if (c.secondsAhead) t.runAt = DateTime::fromMicrosecondsSinceEpoch(now.microsecondsSinceEpoch() + *c.secondsAhead * 1000000, true);
        EXPECT_EQ(chat_triggers::seedDelay(t, now), c.delay) << c.secondsAhead.value_or(0);
    }
}

// Both exception types carry more than a message; neither the code HTTP_409 nor the status 403 may
// show up in what the user reads.
TEST(ChatTriggerTexts, ErrorTextIsTheServersMessageOnly) {
    EXPECT_EQ(chat_triggers::errorText(std::make_exception_ptr(ApiError("Trigger is firing", "HTTP_409"))), "Trigger is firing");
    EXPECT_EQ(chat_triggers::errorText(std::make_exception_ptr(ApiException("Not allowed", 403))), "Not allowed");
}

// An adapter whose answer about pending indexing is set by the test and is the same for whichever
// ref it is asked about.
class IndexingAdapter final : public ChatDomainAdapter {
public:
    explicit IndexingAdapter(std::string key) : key_(std::move(key)) {}
    std::string sessionKey() const override { return key_; }
    ChatSessionParams sessionParams() const override { return {}; }
    bool eventTriggerPending(const engine::Ref&) const override { return pending; }
    // Changing this flag notifies nobody, so a provider that has already read it must be
    // invalidated to see the new value.
    bool pending = false;

private:
    std::string key_;
};

// Keeps the values the manager handed to its callback in order, so a refused choice is recognised
// by a results list that stays empty.
class ChatTriggerManagerTest : public ChatPanelTest {
protected:
    std::shared_ptr<IndexingAdapter> adapter = std::make_shared<IndexingAdapter>("s1");
    std::string sessionId;
    std::vector<std::optional<ChatDeliverySelection>> results;

    // The flag is set before the panel exists, so the panel's own reads already see it. The
    // session id is known only after the agent session has been opened, hence the wait before it
    // is read.
    void connect(bool indexing) {
        adapter->pending = indexing;
        addPanel({.sessionKey = "s1", .adapter = adapter, .embedded = true});
        ASSERT_TRUE(waitFor([&] { return container->read(goAgentSessionIdProvider("s1")).has_value(); }));
        sessionId = *container->read(goAgentSessionIdProvider("s1"));
        // Makes the pending state be worked out again from the adapter, in case it was read and
        // kept while the panel was connecting.
        container->invalidate(chatFileIndexPendingProvider("s1"));
    }
    // Packs the manager straight into the host, without the frame that showChatTriggerManager puts
    // around it. The question flag tells it that the agent is still waiting for an answer. Frames
    // are run at the end so that the widgets are laid out before a test clicks on them.
    void show(ChatDeliverySelection delivery, bool question = false) {
        host->pack_start(*makeChatTriggerManager(scope->ref(), {"s1", delivery, question,
                                                                [this](std::optional<ChatDeliverySelection> r) { results.push_back(r); }}),
                         true, true);
        window->show_all();
        frames();
    }
    Gtk::Entry& delay() { return dynamic_cast<Gtk::Entry&>(find("trigger_delay_value")); }
    // Serves the radio buttons too, since in GTK a radio button is a toggle button. The cast to a
    // reference throws if the named widget is of some other kind.
    bool active(const char* name) { return dynamic_cast<Gtk::ToggleButton&>(find(name)).get_active(); }
    // A missing label and an empty one read the same, so this can be asked before the first error
    // as well as after one was cleared.
    std::string error() {
        auto* w = findByName(*window, "chat_trigger_error");
        return w ? dynamic_cast<Gtk::Label&>(*w).get_text() : "";
    }
};

TEST_F(ChatTriggerManagerTest, NewViewSeedsAndRefusals) {
    connect(false);
    show(ChatDeliveryImmediate{});
    // Immediate delivery brings no delay of its own, so the view opens on its default of 15
    // minutes. Nothing is being indexed, so the file index option is not offered.
    EXPECT_TRUE(active("trigger_choice_delay"));
    EXPECT_EQ(delay().get_text(), "15");
    EXPECT_TRUE(active("trigger_delay_unit_minutes"));
    EXPECT_FALSE(findByName(*window, "trigger_choice_file_index"));
    // The last text has 25 digits, more than a 64-bit integer can hold. It must be refused just
    // like an empty text or a zero, not wrap around into some number that would pass.
    for (const char* bad : {"", "0", "1234567890123456789012345"}) {
        delay().set_text(bad);
        testing_support::click(*window, "chat_trigger_use");
        EXPECT_EQ(error(), "Enter a positive delay.") << bad;
    }
    EXPECT_TRUE(results.empty());
    // Changing the unit clears the error; "5" seconds is returned.
    testing_support::click(*window, "trigger_delay_unit_seconds");
    EXPECT_EQ(error(), "");
    delay().set_text("5");
    testing_support::click(*window, "chat_trigger_use");
    ASSERT_EQ(results.size(), 1u);
    // The amount comes from the entry and the unit from the pressed toggle, without conversion: 5
    // and seconds.
    EXPECT_EQ(results[0], ChatDeliverySelection(ChatDeliveryDelay{{5, AgentTriggerDelayUnit::seconds}}));
}

TEST_F(ChatTriggerManagerTest, FileIndexChoiceAndPendingQuestion) {
    // No file is pending, yet the manager is opened on the file index delivery, as with a choice
    // made while indexing was still running.
    connect(false);
    show(ChatDeliveryFileIndex{});
    // Indexing finished: the option is gone, the choice stays and is refused.
    EXPECT_FALSE(findByName(*window, "trigger_choice_file_index"));
    testing_support::click(*window, "chat_trigger_use");
    EXPECT_EQ(error(), "Every file on this assessment has already been indexed.");
    EXPECT_TRUE(results.empty());
}

TEST_F(ChatTriggerManagerTest, PendingQuestionDisablesUse) {
    connect(true);
    show(ChatDeliveryDelay{{2, AgentTriggerDelayUnit::hours}}, true);
    // A given delay is shown in its own unit: 2 hours stays 2 with hours pressed, and does not
    // become 120 minutes.
    EXPECT_EQ(delay().get_text(), "2");
    EXPECT_TRUE(active("trigger_delay_unit_hours"));
    EXPECT_TRUE(testing_support::findLabelByText(*window, "Send once every file on this assessment is indexed"));
    EXPECT_TRUE(testing_support::findLabelByText(*window, "Answer the agent question before creating a trigger."));
    // Here the button itself is insensitive, so the reason has to be on screen from the start; the
    // other refusals appear only after a click.
    EXPECT_FALSE(find("chat_trigger_use").get_sensitive());
}

TEST_F(ChatTriggerManagerTest, ActiveListRowsMenusAndActions) {
    connect(false);
    // Plants a trigger in the JSON form the server sends, with its state in upper case. run_at is
    // left out altogether when there is none, which is what makes the first row read Scheduled.
    auto add = [&](std::string id, std::string state, Json message, std::optional<std::string> runAt) {
        Json t = Json::object({{"id", id}, {"type", "delay"}, {"state", state}, {"message", message},
                               {"created_at", "2026-12-19T09:00:00Z"}, {"updated_at", "2026-12-19T09:00:00Z"}});
        if (runAt) t["run_at"] = *runAt;
        agent.addTrigger(sessionId, t);
    };
    show(ChatDeliveryImmediate{});
    // With no triggers the tab carries no count, not even a zero.
    EXPECT_EQ(dynamic_cast<Gtk::ToggleButton&>(find("chat_trigger_view_active")).get_label(), "Active");
    add("t-a", "ACTIVE", Json::object({{"content", "Check again"}}), std::nullopt);
    add("t-p", "PAUSED", Json::object({{"content", "Owned"}, {"label", "Nightly summary"}}), "2026-12-19T10:00:00Z");
    // The triggers were planted after the manager was shown, behind the controller's back, so the
    // list has to be loaded again before the tab can count them.
    container->read(goAgentTriggersControllerProvider("s1").notifier())->reload();
    ASSERT_TRUE(waitFor([&] {
        return dynamic_cast<Gtk::ToggleButton&>(find("chat_trigger_view_active")).get_label() == "Active 2";
    }));
    testing_support::click(*window, "chat_trigger_view_active");
    frames();
    // From here on this name hides the fixture's active() helper for the rest of the test.
    auto& active = find("trigger_row_t-a");
    EXPECT_EQ(labelTextOf(*findByName(active, "trigger_row_title")), "Check again");
    EXPECT_EQ(labelTextOf(*findByName(active, "trigger_row_subtitle")), "Scheduled · active");
    auto& paused = find("trigger_row_t-p");
    // A label in the message takes precedence over its content as the title: Nightly summary, not
    // Owned.
    EXPECT_EQ(labelTextOf(*findByName(paused, "trigger_row_title")), "Nightly summary");
    // Menus: edit only for a trigger the user typed; pause or resume by state.
    EXPECT_TRUE(findByName(active, "trigger_row_edit"));
    EXPECT_TRUE(findByName(active, "trigger_row_pause"));
    EXPECT_FALSE(findByName(active, "trigger_row_resume"));
    EXPECT_FALSE(findByName(paused, "trigger_row_edit"));
    EXPECT_TRUE(findByName(paused, "trigger_row_resume"));
    EXPECT_TRUE(findByName(paused, "trigger_row_delete"));

    // Pause sends the action alone.
    dynamic_cast<Gtk::Button*>(findByName(active, "trigger_row_pause"))->clicked();
    // The click only starts the request, so the test waits until the agent has recorded it.
    // Comparing the whole body then catches a message or a delay that was sent along.
    ASSERT_TRUE(waitFor([&] { return !agent.requestsFor(sessionId, "/triggers/t-a").empty(); }));
    EXPECT_EQ(Json::parse(agent.requestsFor(sessionId, "/triggers/t-a").back().body), Json::parse(R"({"action":"pause"})"));
    // The pause has to be finished before the fault below is set up, or the fault could strike
    // requests that still belong to the pause.
    ASSERT_TRUE(waitFor([&] { return !findByName(*window, "trigger_row_busy"); }));
    frames();
    // A failed cancel shows the server's message only, and keeps the list.
    agent.addFault({.route = testing_support::AgentRoute::triggers, .count = 3, .status = 403, .body = "Trigger is locked"});
    // The row is looked up by name again, so this step does not depend on the earlier reference
    // outliving the list's updates.
    dynamic_cast<Gtk::Button*>(findByName(find("trigger_row_t-p"), "trigger_row_delete"))->clicked();
    ASSERT_TRUE(waitFor([&] { return !error().empty(); }));
    EXPECT_EQ(error(), "Trigger is locked");
    EXPECT_TRUE(findByName(*window, "trigger_row_t-p"));
}

TEST_F(ChatTriggerManagerTest, AStateChangeUpdatesOnlyItsRowInPlace) {
    connect(false);
    // Planted after connect, which supplies the session id, and before show, so no explicit reload
    // is needed here.
    for (const char* id : {"t-a", "t-b"}) {
        agent.addTrigger(sessionId, Json::object({{"id", id}, {"type", "delay"}, {"state", "ACTIVE"},
                                                  {"message", Json::object({{"content", std::string("Check ") + id}})},
                                                  {"created_at", "2026-12-19T09:00:00Z"}, {"updated_at", "2026-12-19T09:00:00Z"}}));
    }
    show(ChatDeliveryImmediate{});
    ASSERT_TRUE(waitFor([&] {
        return dynamic_cast<Gtk::ToggleButton&>(find("chat_trigger_view_active")).get_label() == "Active 2";
    }));
    testing_support::click(*window, "chat_trigger_view_active");
    frames();
    // The addresses are kept to compare identity: a rebuilt row could show the very same texts and
    // still be another widget, having lost its open menu or its focus.
    Gtk::Widget* rowA = &find("trigger_row_t-a");
    Gtk::Widget* rowB = &find("trigger_row_t-b");
    Gtk::Widget* menuB = findByName(*rowB, "trigger_row_menu");
    ASSERT_NE(menuB, nullptr);
    // The pause goes through the controller and not through the row's menu, so the row can change
    // only by following the controller's state.
    auto paused = container->read(goAgentTriggersControllerProvider("s1").notifier())
                      ->updateTrigger("t-a", AgentTriggerUpdateRequest{AgentTriggerUpdateAction::pause, {}, {}});
    testing_support::runUntilComplete(paused);
    frames();
    EXPECT_EQ(&find("trigger_row_t-a"), rowA);
    EXPECT_EQ(&find("trigger_row_t-b"), rowB);
    // The other row keeps its menu; the changed one offers what its new state allows.
    EXPECT_EQ(findByName(*rowB, "trigger_row_menu"), menuB);
    EXPECT_EQ(labelTextOf(*findByName(*rowA, "trigger_row_subtitle")), "Scheduled · paused");
    EXPECT_TRUE(findByName(*rowA, "trigger_row_resume"));
    EXPECT_FALSE(findByName(*rowA, "trigger_row_pause"));
    // Its menu's entries run the row's new actions: resume sends the action alone.
    dynamic_cast<Gtk::Button*>(findByName(*rowA, "trigger_row_resume"))->clicked();
    // Two requests in all: the controller's pause was the first, the menu's resume is the second.
    ASSERT_TRUE(waitFor([&] { return agent.requestsFor(sessionId, "/triggers/t-a").size() == 2; }));
    EXPECT_EQ(Json::parse(agent.requestsFor(sessionId, "/triggers/t-a").back().body), Json::parse(R"({"action":"resume"})"));
}

TEST_F(ChatTriggerManagerTest, FrameByWindowWidthAndTheBarrierClosesWithNone) {
    struct Case {
        int width;
        int expectedWidth;
    };
    // The frame changes at a width of 600. A window of 599 is filled from side to side, while one
    // of 600 gets a manager 560 wide with the barrier around it.
    for (const Case& c : std::vector<Case>{{599, 599}, {600, 560}}) {
        window->resize(c.width, 720);
        // A resize takes effect only with the next allocation, so the manager is not opened before
        // the window really has the new width.
        ASSERT_TRUE(waitFor([&] { return window->get_allocated_width() == c.width; })) << window->get_allocated_width();
        auto result = showChatTriggerManager(*host, scope->ref(), ChatDeliveryImmediate{}, false, "s1");
        ASSERT_TRUE(waitFor([&] { return findByName(*window, "chat_trigger_manager") != nullptr; }));
        frames();
        EXPECT_EQ(find("chat_trigger_manager").get_allocated_width(), c.expectedWidth) << c.width;
        EXPECT_LE(find("chat_trigger_manager").get_allocated_height(), 720) << c.width;
        // At full width no barrier is left at the sides, so the close button ends that case. In
        // the wide one the manager leaves 600 - 560 = 40 beside it, and the point 5, 5 falls
        // outside the manager.
        if (c.width < 600) {
            testing_support::click(*window, "chat_trigger_manager_close");
        } else {
            testing_support::InputDriver(*window).click({5, 5});  // the barrier
        }
        // Either way of closing must complete the future, and without a value, so that a caller
        // can tell it from a chosen delivery and does not wait forever.
        ASSERT_TRUE(waitFor([&] { return result.isDone(); })) << c.width;
        EXPECT_FALSE(result.value().has_value()) << c.width;
    }
}

TEST_F(ChatTriggerManagerTest, EditSendsTheNewContentWithTheOldMessageAndTheDelay) {
    connect(false);
    // The message holds more than its content, so that the update can show whether the other
    // fields survive an edit of the text. It has no label, and the row offers the edit entry.
    Json t = Json::object({{"id", "t-e"}, {"type", "delay"}, {"state", "ACTIVE"},
                           {"message", Json::object({{"content", "Old text"}, {"metadata", Json::object({{"k", "v"}})},
                                                     {"image_urls", Json::array({"https://img.example/1.png"})},
                                                     {"agent", "build"}})},
                           {"created_at", "2026-12-19T09:00:00Z"}, {"updated_at", "2026-12-19T09:00:00Z"}});
    agent.addTrigger(sessionId, t);
    show(ChatDeliveryImmediate{});
    // Settles for either view, the list or the new trigger form; the click that follows leads to
    // the list from both.
    ASSERT_TRUE(waitFor([&] { return findByName(*window, "trigger_row_t-e") != nullptr || active("chat_trigger_view_new"); }));
    testing_support::click(*window, "chat_trigger_view_active");
    ASSERT_TRUE(waitFor([&] { return findByName(*window, "trigger_row_t-e") != nullptr; }));
    // Dismissed: nothing is sent.
    dynamic_cast<Gtk::Button*>(findByName(find("trigger_row_t-e"), "trigger_row_edit"))->clicked();
    ASSERT_TRUE(waitFor([&] { return findByName(*window, "trigger_edit_dialog") != nullptr; }));
    testing_support::click(*window, "trigger_edit_cancel");
    frames();
    EXPECT_TRUE(agent.requestsFor(sessionId, "/triggers/t-e").empty());

    dynamic_cast<Gtk::Button*>(findByName(find("trigger_row_t-e"), "trigger_row_edit"))->clicked();
    ASSERT_TRUE(waitFor([&] { return findByName(*window, "trigger_edit_dialog") != nullptr; }));
    // The blanks around the text are there to be trimmed: what is sent must read New text.
    dynamic_cast<Gtk::TextView&>(find("trigger_edit_message")).get_buffer()->set_text("  New text ");
    dynamic_cast<Gtk::Entry&>(find("trigger_edit_delay_value")).set_text("3");
    testing_support::click(*window, "trigger_edit_save");
    ASSERT_TRUE(waitFor([&] { return !agent.requestsFor(sessionId, "/triggers/t-e").empty(); }));
    Json body = Json::parse(agent.requestsFor(sessionId, "/triggers/t-e").back().body);
    EXPECT_EQ(body["action"], Json("update"));
    EXPECT_EQ(body["message"]["content"], Json("New text"));
    EXPECT_EQ(body["message"]["metadata"], Json::object({{"k", "v"}}));
    EXPECT_EQ(body["message"]["agent"], Json("build"));
    // The delay is sent as a number although the entry holds a text: the typed 3 arrives as the
    // JSON value 3.
    EXPECT_EQ(body["delay"]["value"], Json(3));
}

}  // namespace
}  // namespace vondi::chat_panel_testing
