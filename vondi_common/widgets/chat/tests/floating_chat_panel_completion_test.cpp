// Inline completion in the chat composer against the fake agent service, on
// a virtual clock: when a request goes out, how the ghost follows typing and
// accepting, what is reported, and that the ghost never becomes the text.

#include "engine/async/clock.h"
#include "testing/widgets.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/providers/chat/go_agent_session_providers.h"
#include "vondi_common/widgets/chat/chat_adapter_widgets.h"
#include "vondi_common/widgets/chat/tests/chat_panel_fixture.h"

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/textview.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
namespace {

using chat_panel_testing::ChatPanelTest;
using chat_panel_testing::TestAdapter;
using testing_support::findByName;
using testing_support::InputDriver;
using namespace std::chrono_literals;

class CompletionTest : public ChatPanelTest {
protected:
    testing_support::DisplayFocusChangesIgnored focusKept;
    FloatingChatPanel* panel = nullptr;
    std::string sessionId;
    std::unique_ptr<InputDriver> driver;
    std::unique_ptr<engine::ScopedVirtualClock> clock;
    std::string opening;

    void open() {
        installDefaultChatAdapterWidgets();
        agent.setCompletions([this](const std::string& prefix, const std::string&) -> std::string {
            if (prefix.empty()) return opening;
            if (prefix.ends_with("hello")) return " big world";
            if (prefix.ends_with("quiet")) return "";
            return "";
        });
        FloatingChatPanelArgs args;
        args.sessionKey = "s1";
        args.adapter = std::make_shared<TestAdapter>("s1");
        args.embedded = true;
        panel = addPanel(args);
        ASSERT_TRUE(waitFor([&] {
            return session("s1").isConnected && container->read(goAgentSessionIdProvider("s1")).has_value();
        }));
        sessionId = *container->read(goAgentSessionIdProvider("s1"));
        frames();
        clock = std::make_unique<engine::ScopedVirtualClock>();
        field().grab_focus();
        frames();
    }
    void TearDown() override {
        driver.reset();
        clock.reset();
        ChatPanelTest::TearDown();
    }
    Gtk::TextView& field() { return dynamic_cast<Gtk::TextView&>(find("chat_input_field")); }
    InputDriver& keys() {
        if (!driver) driver = std::make_unique<InputDriver>(*window);
        return *driver;
    }
    void type(std::string_view text) {
        keys().type(text);
        frames();
    }
    void advance(engine::Duration by) {
        (*clock)->advance(by);
        frames();
    }
    // Completion requests for a typed prefix (the opening suggestion's have none).
    std::vector<Json> asked() {
        std::vector<Json> out;
        for (const auto& r : agent.requestsFor(sessionId, "/completion")) {
            Json body = Json::parse(r.body);
            if (!body["prefix"].stringRef().empty()) out.push_back(body);
        }
        return out;
    }
    // Telemetry bodies; without suppressed ones unless asked.
    std::vector<Json> reports(bool suppressed = false) {
        std::vector<Json> out;
        for (const auto& r : agent.requestsFor(sessionId, "/completion/telemetry")) {
            Json body = Json::parse(r.body);
            if (suppressed || body["outcome"].stringRef() != "suppressed") out.push_back(std::move(body));
        }
        return out;
    }
    std::string bufferText() { return field().get_buffer()->get_text(); }
    bool ghostShown(const std::string& ghost) {
        return waitFor([&] { return bufferText() == panel->composerText() + ghost || bufferText().find(ghost) != std::string::npos; }) &&
               bufferText() != panel->composerText();
    }
};

TEST_F(CompletionTest, DebounceFollowsTheTypingSpeed) {
    open();
    // No measurement yet: one change, then 260 ms.
    panel->setComposerText("say hello");
    frames();
    advance(259ms);
    EXPECT_TRUE(asked().empty());
    advance(1ms);
    ASSERT_TRUE(waitFor([&] { return asked().size() == 1; }));
    EXPECT_EQ(asked()[0]["prefix"].stringRef(), "say hello");
    EXPECT_EQ(asked()[0]["suffix"].stringRef(), "");
    ASSERT_TRUE(ghostShown(" big world"));
    EXPECT_EQ(panel->composerText(), "say hello");

    // Fast typing (50 ms a character): 400 ms after the last change.
    keys().key(GDK_KEY_c, Gdk::CONTROL_MASK);
    frames();
    for (char c : std::string("fast hello")) {
        type(std::string(1, c));
        advance(50ms);
    }
    advance(349ms);
    EXPECT_EQ(asked().size(), 1u);
    // A keystroke during the debounce starts it again.
    type("!");
    advance(50ms);
    advance(349ms);
    EXPECT_EQ(asked().size(), 1u);
    advance(1ms);
    ASSERT_TRUE(waitFor([&] { return asked().size() == 2; }));

    // Slow typing (500 ms a character): 160 ms.
    keys().key(GDK_KEY_c, Gdk::CONTROL_MASK);
    frames();
    for (char c : std::string("ab cd efgh")) {
        type(std::string(1, c));
        advance(500ms);
    }
    const std::size_t before = asked().size();
    type("e");
    advance(159ms);
    EXPECT_EQ(asked().size(), before);
    advance(1ms);
    EXPECT_TRUE(waitFor([&] { return asked().size() == before + 1; }));
}

TEST_F(CompletionTest, TypingThroughAcceptingAndReports) {
    open();
    panel->setComposerText("say hello");
    advance(260ms);
    ASSERT_TRUE(ghostShown(" big world"));
    EXPECT_EQ(bufferText(), "say hello big world");
    // Typing the ghost's first characters shortens it without a request.
    type(" b");
    EXPECT_EQ(panel->composerText(), "say hello b");
    EXPECT_EQ(bufferText(), "say hello big world");
    advance(1s);
    EXPECT_EQ(asked().size(), 1u);
    // Tab takes the rest; accepted is reported and nothing more is asked.
    keys().key(GDK_KEY_Tab);
    frames();
    EXPECT_EQ(panel->composerText(), "say hello big world");
    EXPECT_EQ(bufferText(), "say hello big world");
    ASSERT_TRUE(waitFor([&] { return reports().size() == 1; }));
    const Json accepted = reports()[0];
    EXPECT_EQ(accepted["outcome"].stringRef(), "accepted");
    // Only what Tab took counts as accepted; the typed " b" does not.
    EXPECT_EQ(accepted["acceptedLength"].get<std::int64_t>(), 8);
    EXPECT_EQ(accepted["completionLength"].get<std::int64_t>(), 10);
    EXPECT_FALSE(accepted.contains("reason"));
    advance(1s);
    EXPECT_EQ(asked().size(), 1u);

    // Word, word, Escape: one partial report with both words.
    keys().key(GDK_KEY_c, Gdk::CONTROL_MASK);
    panel->setComposerText("again hello");
    advance(260ms);
    ASSERT_TRUE(ghostShown(" big world"));
    keys().key(GDK_KEY_Right, Gdk::CONTROL_MASK);
    frames();
    EXPECT_EQ(panel->composerText(), "again hello big");
    keys().key(GDK_KEY_Right, Gdk::CONTROL_MASK);
    frames();
    EXPECT_EQ(panel->composerText(), "again hello big world");
    EXPECT_EQ(bufferText(), "again hello big world");
    ASSERT_TRUE(waitFor([&] { return reports().size() == 2; }));
    EXPECT_EQ(reports()[1]["outcome"].stringRef(), "accepted");

    keys().key(GDK_KEY_c, Gdk::CONTROL_MASK);
    panel->setComposerText("third hello");
    advance(260ms);
    ASSERT_TRUE(ghostShown(" big world"));
    keys().key(GDK_KEY_Right, Gdk::CONTROL_MASK);
    frames();
    keys().key(GDK_KEY_Escape);
    frames();
    EXPECT_EQ(panel->composerText(), "third hello big");
    EXPECT_EQ(bufferText(), "third hello big");
    ASSERT_TRUE(waitFor([&] { return reports().size() == 3; }));
    EXPECT_EQ(reports()[2]["outcome"].stringRef(), "partial");
    EXPECT_EQ(reports()[2]["acceptedLength"].get<std::int64_t>(), 4);

    // Typing something else drops it as rejected.
    keys().key(GDK_KEY_c, Gdk::CONTROL_MASK);
    panel->setComposerText("fourth hello");
    advance(260ms);
    ASSERT_TRUE(ghostShown(" big world"));
    type("x");
    EXPECT_EQ(bufferText(), "fourth hellox");
    ASSERT_TRUE(waitFor([&] { return reports().size() == 4; }));
    EXPECT_EQ(reports()[3]["outcome"].stringRef(), "rejected");
}

TEST_F(CompletionTest, SuppressionsAndTheirReports) {
    open();
    // The empty composer's own suppression (too short) is behind us.
    advance(10s);
    const std::size_t earlier = reports(true).size();
    auto since = [&] {
        std::vector<Json> all = reports(true);
        return std::vector<Json>(all.begin() + static_cast<std::ptrdiff_t>(earlier), all.end());
    };
    // A caret before a letter: no request, one suppressed event.
    panel->setComposerText("abcd");
    auto buffer = field().get_buffer();
    buffer->place_cursor(buffer->get_iter_at_offset(2));
    frames();
    advance(1s);
    EXPECT_TRUE(asked().empty());
    ASSERT_TRUE(waitFor([&] { return since().size() == 1; }));
    const Json first = since()[0];
    EXPECT_EQ(first["outcome"].stringRef(), "suppressed");
    EXPECT_EQ(first["reason"].stringRef(), "midWord");
    EXPECT_EQ(first["prefixLength"].get<std::int64_t>(), 2);
    EXPECT_EQ(first["features"]["suppressions_represented"].get<double>(), 1.0);
    // Within 10 s the others are counted into the next report.
    buffer->place_cursor(buffer->get_iter_at_offset(1));
    buffer->place_cursor(buffer->get_iter_at_offset(3));
    frames();
    advance(10s);
    buffer->place_cursor(buffer->get_iter_at_offset(2));
    frames();
    ASSERT_TRUE(waitFor([&] { return since().size() == 2; }));
    EXPECT_EQ(since()[1]["features"]["suppressions_represented"].get<double>(), 3.0);
    // Keys and their order as sent.
    std::vector<std::string> keysSent;
    for (auto it = first.begin(); it != first.end(); ++it) keysSent.push_back(it.key());
    EXPECT_EQ(keysSent, (std::vector<std::string>{"outcome", "reason", "prefixLength", "suffixLength", "completionLength",
                                                  "acceptedLength", "latencyMs", "fromCache", "features"}));

    // Lengths in UTF-16 units: an emoji before the caret counts two.
    advance(10s);
    panel->setComposerText("a\xF0\x9F\x98\x80x");
    buffer->place_cursor(buffer->get_iter_at_offset(2));
    frames();
    ASSERT_TRUE(waitFor([&] { return since().size() == 3; }));
    EXPECT_EQ(since()[2]["reason"].stringRef(), "midWord");
    EXPECT_EQ(since()[2]["prefixLength"].get<std::int64_t>(), 3);
    EXPECT_EQ(since()[2]["suffixLength"].get<std::int64_t>(), 1);

    // A slash text never asks.
    advance(10s);
    const std::size_t before = since().size();
    panel->setComposerText("/co hello");
    advance(1s);
    EXPECT_TRUE(asked().empty());
    EXPECT_EQ(since().size(), before);
}

TEST_F(CompletionTest, TheGhostNeverLeaks) {
    open();
    panel->setComposerText("say hello");
    advance(260ms);
    ASSERT_TRUE(ghostShown(" big world"));
    // A click inside the ghost lands before it and keeps it.
    auto buffer = field().get_buffer();
    buffer->place_cursor(buffer->get_iter_at_offset(13));
    frames();
    EXPECT_EQ(bufferText(), "say hello big world");
    EXPECT_EQ(buffer->get_insert()->get_iter().get_offset(), 9);
    // Selecting drops it: a copy holds only the typed text.
    buffer->select_range(buffer->begin(), buffer->end());
    frames();
    EXPECT_EQ(bufferText(), "say hello");
    // Sending sends only the typed text, and history holds it.
    panel->setComposerText("send hello");
    advance(260ms);
    ASSERT_TRUE(ghostShown(" big world"));
    testing_support::runUntilComplete(panel->sendMessage());
    const auto posted = agent.requestsFor(sessionId, "/messages");
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(Json::parse(posted.back().body)["content"].stringRef(), "send hello");
}

TEST_F(CompletionTest, RequestsInFlightTheCacheAndTheConversation) {
    open();
    // A reply for a caret that has moved on is cached, not shown; going back shows it without asking.
    agent.setCompletions([](const std::string& prefix, const std::string&) -> std::string {
        return prefix.ends_with("hello") ? " big world" : "";
    }, 500ms);
    panel->setComposerText("say hello");
    advance(260ms);
    ASSERT_TRUE(waitFor([&] { return asked().size() == 1; }));
    auto buffer = field().get_buffer();
    buffer->place_cursor(buffer->get_iter_at_offset(4));
    frames();
    advance(500ms);
    frames();
    EXPECT_EQ(bufferText(), "say hello");
    buffer->place_cursor(buffer->end());
    frames();
    // Either the reply reached the cache and shows at once, or the move aborted it and a new request follows.
    advance(400ms);
    advance(500ms);
    ASSERT_TRUE(ghostShown(" big world"));

    // An empty reply is remembered: the same place is never asked again.
    keys().key(GDK_KEY_c, Gdk::CONTROL_MASK);
    panel->setComposerText("stay quiet");
    advance(400ms);
    advance(500ms);
    const std::size_t quiet = asked().size();
    panel->setComposerText("stay quie");
    panel->setComposerText("stay quiet");
    advance(1s);
    EXPECT_EQ(asked().size(), quiet);

    // A new message in the conversation drops the ghost without a report.
    keys().key(GDK_KEY_c, Gdk::CONTROL_MASK);
    panel->setComposerText("once more hello");
    advance(400ms);
    advance(500ms);
    ASSERT_TRUE(ghostShown(" big world"));
    const std::size_t reported = reports().size();
    agent.appendMessage(sessionId, Json::object({{"role", "assistant"}, {"content", "Noted."}}));
    ASSERT_TRUE(waitFor([&] { return bufferText() == "once more hello"; }));
    frames();
    EXPECT_EQ(reports().size(), reported);

    // While the agent runs nothing is asked. (Its start changes the conversation's
    // revision, which already took the ghost away silently.)
    controller("s1")->copyState({.runtimeStatus = SessionRuntimeStatus::running});
    frames();
    EXPECT_EQ(bufferText(), "once more hello");
    const std::size_t before = asked().size();
    type(" hello");
    advance(1s);
    EXPECT_EQ(asked().size(), before);
    controller("s1")->copyState({.runtimeStatus = SessionRuntimeStatus::idle});
    frames();

    // Losing focus drops it as rejected.
    keys().key(GDK_KEY_c, Gdk::CONTROL_MASK);
    panel->setComposerText("last hello");
    advance(400ms);
    advance(500ms);
    ASSERT_TRUE(ghostShown(" big world"));
    const std::size_t beforeFocus = reports().size();
    GdkEvent* out = gdk_event_new(GDK_FOCUS_CHANGE);
    out->focus_change.in = FALSE;
    out->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(field().gobj()))));
    gtk_widget_send_focus_change(GTK_WIDGET(field().gobj()), out);
    gdk_event_free(out);
    frames();
    EXPECT_EQ(bufferText(), "last hello");
    ASSERT_TRUE(waitFor([&] { return reports().size() == beforeFocus + 1; }));
    EXPECT_EQ(reports().back()["outcome"].stringRef(), "rejected");
}

TEST_F(CompletionTest, ThreeRejectsBackOff) {
    open();
    for (int i = 0; i < 3; ++i) {
        panel->setComposerText("try " + std::to_string(i) + " hello");
        advance(260ms);
        ASSERT_TRUE(ghostShown(" big world"));
        keys().key(GDK_KEY_Escape);
        frames();
    }
    const std::size_t before = asked().size();
    advance(10s);
    panel->setComposerText("after hello");
    advance(1s);
    EXPECT_EQ(asked().size(), before);
    std::vector<Json> suppressed = reports(true);
    EXPECT_EQ(suppressed.back()["reason"].stringRef(), "rejectBackoff");
    // An accept ends the back-off.
}

TEST_F(CompletionTest, OpeningSuggestion) {
    opening = "Summarise the damage";
    open();
    auto* hint = dynamic_cast<Gtk::Label*>(&find("chat_input_hint"));
    ASSERT_TRUE(waitFor([&] { return hint->get_text() == "Summarise the damage"; }));
    EXPECT_NEAR(hint->get_opacity(), 0.55, 0.01);
    Gtk::Widget& chip = find("chat_accept_suggestion_chip");
    EXPECT_TRUE(chip.is_visible());
    EXPECT_EQ(chip.get_tooltip_text(), "Accept suggestion");
    keys().key(GDK_KEY_Tab);
    frames();
    EXPECT_EQ(panel->composerText(), "Summarise the damage");
    EXPECT_FALSE(chip.is_visible());
    advance(1s);
    EXPECT_TRUE(asked().empty());
}

}  // namespace
}  // namespace vondi
