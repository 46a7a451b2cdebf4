/*
 * Drives the mini recorder bar through a scripted recording state and reads the result back from
 * its widgets, found by name. The fixture replaces the voice recording provider, puts the bar on a
 * dashboard page inside a real router view, and shows that page in a window. A test then sets a
 * status with its seconds, or publishes a location, and pumps the main loop before it looks at the
 * bar. Time comes from a virtual clock, so the blinking dot moves only when a test advances it.
 * The text and opacity helpers are checked directly, without a window.
 */
#include "app/widgets/mini_recorder_bar/mini_recorder_bar.h"

#include "app/services/providers/route_providers.h"
#include "app/services/providers/voice_recording_provider.h"
#include "engine/async/clock.h"
#include "engine/embedding/fl_binary_messenger.h"
#include "engine/embedding/method_channel.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/state/state.h"
#include "testing/loop.h"
#include "testing/widgets.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>
#include <vector>

namespace quillory {
namespace {

using testing_support::findByName;
using testing_support::pumpUntilIdle;

// The recorder's state as the test sets it; nothing of the real capture runs.
class ScriptedVoice : public VoiceRecordingNotifier {
public:
    // Status and seconds change in one setState, so the bar is not shown a new status together
    // with the seconds of the old one.
    void show(VoiceRecordingStatus status, int durationSec) {
        setState(state().copyWith(status, durationSec));
    }

protected:
    VoiceRecordingState build() override { return {}; }
};

// SetUp builds from the bottom up: messenger, container, scope, router, window. TearDown takes the
// window down first, because its widgets use the scope and the container.
class MiniRecorderBarTest : public ::testing::Test {
protected:
    // Declared first, so it is in place before the other members are created and is destroyed
    // after them.
    engine::ScopedVirtualClock clock;
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> scope;
    std::shared_ptr<engine::Router> router;
    std::unique_ptr<Gtk::Window> window;
    // Written by the dashboard builder and owned by its page, so it is only valid while that page
    // exists.
    Gtk::Widget* bar = nullptr;
    // The recorder talks to its plug-ins over the view's messenger, which nobody answers here.
    FlBinaryMessenger* platformEnd = nullptr;
    FlBinaryMessenger* appEnd = nullptr;

    void SetUp() override {
        fl_binary_messenger_new_pair(&platformEnd, &appEnd);
        engine::setDefaultBinaryMessenger(appEnd);
        engine::ProviderContainerOptions options;
        // The override has to be in the options before the container is built from them; voice()
        // relies on it for its cast.
        options.overrides.push_back(voiceRecordingProvider.overrideWith([] { return std::make_shared<ScriptedVoice>(); }));
        container = std::make_shared<engine::ProviderContainer>(std::move(options));
        scope = std::make_unique<engine::ListenerScope>(*container);
        std::vector<engine::RouteNode> routes;
        // The builder runs when the router view builds the page, not here, and it needs the scope
        // to exist by then.
        routes.push_back(engine::Route{.path = "/dashboard", .builder = [this](const engine::PageContext&) {
                                           auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
                                           page->set_name("dashboard");
                                           bar = makeMiniRecorderBar(scope->ref());
                                           page->pack_start(*bar, false, false);
                                           page->show();
                                           return page;
                                       }});
        routes.push_back(engine::Route{.path = "/voice-recording", .builder = [](const engine::PageContext&) {
                                           auto* label = Gtk::make_managed<Gtk::Label>("recorder");
                                           label->set_name("recorder");
                                           label->show();
                                           return label;
                                       }});
        router = std::make_shared<engine::Router>(
            engine::RouterConfig{.routes = std::move(routes), .initialLocation = "/dashboard"});
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(600, 200);
        auto* view = Gtk::make_managed<engine::RouterView>(router, scope->ref());
        window->add(*view);
        view->show();
        window->show();
        // The bar learns where it is from this provider, not from the router. The fixture
        // publishes the location by hand, so a test can claim another screen while the dashboard
        // page stays up.
        publishLocation("/dashboard");
        pumpUntilIdle();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests may use bar
        // without checking it.
        ASSERT_NE(bar, nullptr);
    }

    void TearDown() override {
        window.reset();
        scope.reset();
        container->dispose();
        pumpUntilIdle();
        // The default is cleared before the references go, so it does not keep pointing at a
        // released messenger.
        engine::setDefaultBinaryMessenger(nullptr);
        fl_binary_messenger_shutdown(platformEnd);
        g_object_unref(platformEnd);
        g_object_unref(appEnd);
    }

    // The static cast holds because the container's override creates a ScriptedVoice for this
    // provider.
    std::shared_ptr<ScriptedVoice> voice() {
        return std::static_pointer_cast<ScriptedVoice>(container->read(voiceRecordingProvider.notifier()));
    }
    void set(VoiceRecordingStatus status, int durationSec) {
        voice()->show(status, durationSec);
        pumpUntilIdle();
    }
    void publishLocation(const std::string& location) {
        container->read(activeRouteLocationProvider.notifier())->setState(location);
        pumpUntilIdle();
    }
    // A part that does not exist counts as not shown, and so does one inside a hidden bar.
    bool shown(const char* name) {
        Gtk::Widget* widget = findByName(*bar, name);
        return widget && widget->is_visible() && bar->is_visible();
    }
    std::string text(const char* name) {
        auto* label = dynamic_cast<Gtk::Label*>(findByName(*bar, name));
        return label ? std::string(label->get_text()) : "<none>";
    }
};

TEST_F(MiniRecorderBarTest, ShowsWhatTheRecordingIsDoing) {
    struct Case {
        VoiceRecordingStatus status;
        int durationSec;
        std::string location;
        bool visible;
        std::string label;
        std::string time;
        const char* mark;  // the dot or the icon
    };
    using S = VoiceRecordingStatus;
    // The rows run in order on the same bar, so each one also covers the change from the row
    // before. Idle appears twice: with 0 s there is nothing to save and the bar hides, with 5 s it
    // is ready to save. The recorder's own location hides the bar with a query string too. 3725 s
    // is 62 * 60 + 5, hence "62:05".
    const std::vector<Case> cases = {
        {S::idle, 0, "/dashboard", false, "", "", nullptr},
        {S::recording, 12, "/dashboard", true, "Recording", "00:12", "mini_recorder_bar_dot"},
        {S::paused, 3725, "/reports?tab=2", true, "Paused", "62:05", "mini_recorder_bar_icon"},
        // A stopped 5 s recording that is not saved yet.
        {S::idle, 5, "/dashboard", true, "Ready to save", "00:05", "mini_recorder_bar_icon"},
        {S::recording, 40, "/voice-recording", false, "", "", nullptr},
        {S::paused, 40, "/voice-recording?from=bar", false, "", "", nullptr},
        {S::saving, 40, "/dashboard", false, "", "", nullptr},
        {S::error, 40, "/dashboard", false, "", "", nullptr},
        {S::preparing, 0, "/dashboard", false, "", "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(voiceRecordingStatusName(c.status)) + " " + std::to_string(c.durationSec) + " " +
                     c.location);
        publishLocation(c.location);
        set(c.status, c.durationSec);
        EXPECT_EQ(bar->is_visible(), c.visible);
        // Hidden rows have a null mark, which must not reach the std::string made from it below.
        if (!c.visible) continue;
        EXPECT_EQ(text("mini_recorder_bar_label"), c.label);
        EXPECT_EQ(text("mini_recorder_bar_time"), c.time);
        EXPECT_TRUE(shown(c.mark));
        EXPECT_TRUE(shown("mini_recorder_bar_chevron"));
        const bool dot = std::string(c.mark) == "mini_recorder_bar_dot";
        // Looks for existence, not visibility: the dot and the icon must replace each other in the
        // tree, not merely hide.
        EXPECT_EQ(findByName(*bar, "mini_recorder_bar_dot") != nullptr, dot);
        EXPECT_EQ(findByName(*bar, "mini_recorder_bar_icon") != nullptr, !dot);
    }
}

TEST_F(MiniRecorderBarTest, AHiddenBarTakesNoSpace) {
    // The bar is the only child of its parent box, so the box's natural height is the bar's own
    // share. Measuring it while recording first shows that the later 0 comes from hiding.
    const auto pageHeight = [&] {
        int minimum = 0, natural = 0;
        bar->get_parent()->get_preferred_height(minimum, natural);
        return natural;
    };
    set(VoiceRecordingStatus::recording, 3);
    EXPECT_GT(pageHeight(), 10);
    set(VoiceRecordingStatus::idle, 0);
    EXPECT_FALSE(bar->is_visible());
    EXPECT_EQ(pageHeight(), 0);
}

TEST_F(MiniRecorderBarTest, TheDotBlinksOnTheClock) {
    set(VoiceRecordingStatus::recording, 1);
    Gtk::Widget* dot = findByName(*bar, "mini_recorder_bar_dot");
    ASSERT_NE(dot, nullptr);
    // Milliseconds since the dot appeared, and its opacity then (GTK keeps it in 1/255 steps).
    const std::vector<std::pair<int, double>> expected = {
        {0, 0.3}, {900, 1.0}, {1800, 0.3}, {2250, 0.65}, {2700, 1.0}};
    // The table holds absolute times but the clock moves by differences, so at remembers the last
    // one. 2250 ms is 450 ms into the second rise, halfway from 0.3 to 1.0, which gives 0.65. The
    // tolerance of 0.005 is just wider than one step of 1/255, about 0.0039.
    int at = 0;
    for (const auto& [ms, opacity] : expected) {
        clock->advance(std::chrono::milliseconds(ms - at));
        at = ms;
        pumpUntilIdle();
        EXPECT_NEAR(dot->get_opacity(), opacity, 0.005) << "at " << ms << " ms";
    }
    // Paused: the dot and its animation are gone.
    set(VoiceRecordingStatus::paused, 1);
    // Looked up again by name, since the old pointer may no longer be valid once the dot is gone.
    EXPECT_EQ(findByName(*bar, "mini_recorder_bar_dot"), nullptr);
}

TEST_F(MiniRecorderBarTest, ATapOpensTheRecorder) {
    set(VoiceRecordingStatus::paused, 9);
    testing_support::tap(*bar);
    pumpUntilIdle();
    // Only the router is asked here, because the tap may have replaced the page that owns the bar.
    EXPECT_EQ(router->location(), "/voice-recording");
}

TEST(MiniRecorderBarText, ElapsedTimeAndOpacity) {
    EXPECT_EQ(miniRecorderElapsedText(0), "00:00");
    EXPECT_EQ(miniRecorderElapsedText(59), "00:59");
    EXPECT_EQ(miniRecorderElapsedText(3725), "62:05");
    // 360,001 s is 6000 minutes and 1 s: the minutes are neither cut to two digits nor turned into
    // hours.
    EXPECT_EQ(miniRecorderElapsedText(6000 * 60 + 1), "6000:01");
    EXPECT_DOUBLE_EQ(miniRecorderDotOpacity(0), 0.3);
    EXPECT_DOUBLE_EQ(miniRecorderDotOpacity(900), 1.0);
    EXPECT_DOUBLE_EQ(miniRecorderDotOpacity(1800), 0.3);
    // One full blink takes 1800 ms, so 2700 ms falls at the same point as 900 ms.
    EXPECT_DOUBLE_EQ(miniRecorderDotOpacity(2700), 1.0);
}

}  // namespace
}  // namespace quillory
