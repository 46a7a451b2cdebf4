// The pending trigger bubble: its footer texts, the countdown's compact
// times, when it ticks and that it redraws only on a changed text; and the
// deferred bubble's controls.

#include "vondi_common/widgets/chat/chat_widgets_trigger.h"

#include "vondi_common/widgets/chat/chat_widgets_bubble.h"
#include "vondi_common/widgets/chat/tests/chat_widgets_fixture.h"

namespace vondi {
namespace {

using chat_testing::ChatViewTest;
using namespace std::chrono;
using testing_support::findByName;

TEST(TriggerRemainingTest, CompactTimes) {
    const std::pair<microseconds, const char*> cases[] = {
        {seconds(42), "42s"},
        {seconds(60), "1 min"},
        {minutes(5) + seconds(59), "5 min"},
        {hours(1) + minutes(5), "1h 5m"},
        {hours(2) + seconds(40), "2h"},
        {hours(23) + minutes(59), "23h 59m"},
        {hours(24), "1d"},
        {hours(25) + minutes(30), "1d 1h"},
        {hours(48) + minutes(30), "2d"},
    };
    for (const auto& [remaining, text] : cases) EXPECT_EQ(formatTriggerRemaining(remaining), text) << text;
}

AgentSessionTrigger trigger(AgentTriggerType type, AgentTriggerState state, std::optional<microseconds> fromNow,
                            std::optional<std::string> lastError = {}) {
    AgentSessionTrigger t;
    t.id = "t1";
    t.type = type;
    t.state = state;
    t.message.content = "Check the totals";
    t.createdAt = DateTime::now();
    if (fromNow) t.runAt = DateTime::fromMicrosecondsSinceEpoch(engine::Clock::current().wallNowMicros() + fromNow->count());
    t.lastError = std::move(lastError);
    return t;
}

TEST(TriggerFooterTest, StateTypeRunTimeAndProcessing) {
    engine::ScopedVirtualClock clock;
    const auto delay = AgentTriggerType::delay;
    const auto files = AgentTriggerType::assessmentFileIndexFinished;
    struct Case {
        AgentSessionTrigger trigger;
        bool processing;
        std::string footer;
    };
    const Case cases[] = {
        {trigger(delay, AgentTriggerState::active, hours(3) + minutes(20) + seconds(30)), false, "Runs in 3h 20m"},
        {trigger(delay, AgentTriggerState::active, seconds(5)), false, "Waiting to start"},
        {trigger(delay, AgentTriggerState::active, seconds(5)), true, "After current turn"},
        {trigger(delay, AgentTriggerState::active, -minutes(3)), false, "Waiting to start"},
        {trigger(delay, AgentTriggerState::active, -minutes(3)), true, "After current turn"},
        {trigger(delay, AgentTriggerState::paused, seconds(42 + 6)), false, "Runs in 48s \u00B7 paused"},
        {trigger(files, AgentTriggerState::blocked, std::nullopt), false, "When every file finishes indexing \u00B7 blocked"},
        {trigger(delay, AgentTriggerState::error, std::nullopt, "  "), false, "Scheduled \u00B7 failed"},
        {trigger(files, AgentTriggerState::error, std::nullopt, " quota hit \n"), false,
         "When every file finishes indexing \u00B7 failed: quota hit"},
        {trigger(delay, AgentTriggerState::firing, seconds(30)), true, "Starting now"},
        {trigger(delay, AgentTriggerState::active, std::nullopt), false, "Scheduled"},
    };
    for (const Case& c : cases) EXPECT_EQ(describeTrigger(c.trigger, c.processing), c.footer) << c.footer;
}

class PendingTriggerTest : public ChatViewTest {
protected:
    ChatPendingTriggerBubble& bubble(AgentSessionTrigger t) {
        ChatPendingTriggerInputs inputs{std::move(t), false, [this] { ++cancels_; }, [this] { ++sends_; }};
        return show(new ChatPendingTriggerBubble(ref(), std::move(inputs)));
    }
    std::string footer(Gtk::Widget& root) {
        return dynamic_cast<Gtk::Label*>(findByName(root, "deferred_bubble_footer"))->get_text();
    }
    engine::ScopedVirtualClock clock_;
    int cancels_ = 0, sends_ = 0;
};

TEST_F(PendingTriggerTest, TicksOnlyWhileActiveAndRedrawsOnlyOnANewText) {
    auto& view = bubble(trigger(AgentTriggerType::delay, AgentTriggerState::active, hours(3) + minutes(20) + seconds(30)));
    EXPECT_TRUE(view.ticking());
    const int before = view.redraws();
    for (int i = 0; i < 120; ++i) clock_->advance(seconds(1));
    testing_support::pumpUntilIdle();
    // The minute changes twice in two minutes from 3h 20m 30s.
    EXPECT_EQ(view.redraws() - before, 2);
    EXPECT_EQ(footer(view), "Runs in 3h 18m");

    auto paused = trigger(AgentTriggerType::delay, AgentTriggerState::paused, hours(1));
    view.setInputs({paused, false, [this] { ++cancels_; }, [this] { ++sends_; }});
    EXPECT_FALSE(view.ticking());
    const std::string frozen = footer(view);
    clock_->advance(minutes(5));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(footer(view), frozen);
    EXPECT_EQ(frozen, "Runs in 1h \u00B7 paused");

    for (auto t : {trigger(AgentTriggerType::delay, AgentTriggerState::active, std::nullopt),
                   trigger(AgentTriggerType::assessmentFileIndexFinished, AgentTriggerState::active, hours(1))})
        EXPECT_FALSE(bubble(t).ticking());
}

TEST_F(PendingTriggerTest, ControlsOnlyForStatesThatCanChange) {
    for (auto state : {AgentTriggerState::active, AgentTriggerState::paused, AgentTriggerState::blocked,
                       AgentTriggerState::error}) {
        auto& view = bubble(trigger(AgentTriggerType::delay, state, hours(1)));
        auto* send = dynamic_cast<Gtk::Button*>(findByName(view, "deferred_bubble_send_now"));
        auto* cancel = dynamic_cast<Gtk::Button*>(findByName(view, "deferred_bubble_cancel"));
        ASSERT_NE(send, nullptr);
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(send->get_tooltip_text(), "Send now");
        EXPECT_EQ(cancel->get_tooltip_text(), "Cancel scheduled trigger");
    }
    for (auto state : {AgentTriggerState::firing, AgentTriggerState::disabled, AgentTriggerState::complete}) {
        auto& view = bubble(trigger(AgentTriggerType::delay, state, hours(1)));
        EXPECT_EQ(findByName(view, "deferred_bubble_send_now"), nullptr);
        EXPECT_EQ(findByName(view, "deferred_bubble_cancel"), nullptr);
    }
    auto& view = bubble(trigger(AgentTriggerType::delay, AgentTriggerState::active, hours(1)));
    testing_support::tap(*findByName(view, "deferred_bubble_send_now"));
    testing_support::tap(*findByName(view, "deferred_bubble_cancel"));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(sends_, 1);
    EXPECT_EQ(cancels_, 1);
}

TEST_F(PendingTriggerTest, DeferredBubbleIsDimmedAndCopiesSilently) {
    ChatDeferredBubbleInputs inputs;
    inputs.id = "d1";
    inputs.text = "Later";
    inputs.icon = "alarm-symbolic";
    inputs.footer = "Scheduled";
    auto& view = show(new ChatDeferredBubble(ref(), inputs));
    auto* bubble = testing_support::findByType<ChatMessageBubble>(view);
    ASSERT_NE(bubble, nullptr);
    EXPECT_DOUBLE_EQ(bubble->get_opacity(), 0.6);
    EXPECT_EQ(findByName(view, "deferred_bubble_send_now"), nullptr);
    EXPECT_EQ(findByName(view, "deferred_bubble_cancel"), nullptr);
    bubble->copy();
    testing_support::pumpUntilIdle();
    EXPECT_EQ(clipboard_->texts, std::vector<std::string>{"Later"});
}

}  // namespace
}  // namespace vondi
