// Overlay dialogs, the confirmation card, the archive question and the daily mascot.
#include "engine/async/clock.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/lifecycle.h"
#include "engine/ui/overlay_layer.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/navigation/layer_popups.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/widgets/confirmation_dialogs.h"
#include "vondi_common/widgets/daily_oxa.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <string>

using namespace vondi;
using testing_support::findByName;
using testing_support::pumpUntilIdle;

namespace {

class LayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        window.set_default_size(640, 480);
        layer.setContent(screen);
        window.add(layer);
        window.show_all();
    }
    Gtk::Widget& named(const char* name) {
        pumpUntilIdle();
        auto* widget = findByName(window, name);
        if (!widget) throw std::logic_error(std::string("no widget ") + name);
        return *widget;
    }

    Gtk::Window window;
    engine::ui::OverlayLayer layer;
    Gtk::Button screen{"screen"};
};

}  // namespace

TEST_F(LayerTest, ConfirmationCardAnswersOnceAndIsAPopupExactlyWhileOpen) {
    auto observer = std::make_shared<PopupRouteObserver>();
    auto reporting = reportLayerPopups(observer);
    const OverlayConfirmation rewind{"Rewind to here?", "Later messages are removed.", "history", "Rewind"};

    auto tapped = showOverlayConfirmation(screen, rewind);
    EXPECT_TRUE(observer->hasOpenPopup().value());
    EXPECT_EQ(testing_support::findLabelByText(window, "Rewind to here?") != nullptr, true);
    // The card's corners are the medium shape token.
    GValue radius = G_VALUE_INIT;
    gtk_style_context_get_property(named("overlay_confirmation").get_style_context()->gobj(),
                                   GTK_STYLE_PROPERTY_BORDER_RADIUS, GTK_STATE_FLAG_NORMAL, &radius);
    EXPECT_EQ(g_value_get_int(&radius), static_cast<int>(AppShape::md));
    g_value_unset(&radius);
    testing_support::tap(named("overlay_confirmation_dialog"));  // on the card: nothing
    EXPECT_TRUE(observer->hasOpenPopup().value());
    // Beside the card, on the scrim.
    auto input = testing_support::InputDriver::of(window);
    input.click(input.at(named("overlay_confirmation_dialog-scrim"), 5, 5));
    EXPECT_FALSE(observer->hasOpenPopup().value());
    EXPECT_FALSE(testing_support::runUntilComplete(tapped));

    auto confirmed = showOverlayConfirmation(screen, rewind);
    testing_support::click(window, "overlay_confirmation_confirm");
    EXPECT_FALSE(observer->hasOpenPopup().value());
    EXPECT_TRUE(testing_support::runUntilComplete(confirmed));

    auto cancelled = showOverlayConfirmation(screen, {"Clear chat?", "All messages go.", "delete", "Clear"});
    testing_support::click(window, "overlay_confirmation_cancel");
    EXPECT_FALSE(testing_support::runUntilComplete(cancelled));
}

TEST_F(LayerTest, OverlayDialogKeepsTheFirstResultAndMayIgnoreTheBarrier) {
    std::function<void(std::optional<std::string>)> complete;
    auto result = showOverlayDialog<std::string>(
        screen,
        [&](std::function<void(std::optional<std::string>)> done) {
            complete = done;
            return Gtk::manage(new Gtk::Label("plan"));
        },
        {.barrierDismissible = false, .name = "plan"});
    auto input = testing_support::InputDriver::of(window);
    input.click(input.at(named("plan-scrim"), 5, 5));
    EXPECT_EQ(layer.openDialogs(), 1u);
    EXPECT_FALSE(screen.is_sensitive());
    complete("first");
    complete("second");
    complete(std::nullopt);
    EXPECT_EQ(layer.openDialogs(), 0u);
    EXPECT_EQ(testing_support::runUntilComplete(result), "first");

    // A builder that answers at once leaves no barrier behind.
    auto atOnce = showOverlayDialog<int>(screen, [](auto done) {
        done(7);
        return Gtk::manage(new Gtk::Label("answered"));
    });
    EXPECT_EQ(layer.openDialogs(), 0u);
    EXPECT_TRUE(screen.is_sensitive());
    EXPECT_EQ(testing_support::runUntilComplete(atOnce), 7);

    Gtk::Label outside("no layer above");
    auto nowhere = showOverlayDialog<int>(outside, [](auto) { return Gtk::manage(new Gtk::Label("lost")); });
    EXPECT_EQ(testing_support::runUntilComplete(nowhere), std::nullopt);
}

TEST_F(LayerTest, ArchiveQuestionIsTrueOnlyForArchive) {
    auto archived = showArchiveConfirmDialog(screen, "Report: Roof survey", "Archive report?");
    auto* message = dynamic_cast<Gtk::Label*>(&named("archive_dialog-message"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->get_text(),
              "Report: Roof survey\n\nIt will be hidden by default and can be found again using the Archived filter.");
    testing_support::click(window, "archive_confirm_button");
    EXPECT_TRUE(testing_support::runUntilComplete(archived));

    auto closed = showArchiveConfirmDialog(screen, "Project: Smith St", "Archive project?");
    pumpUntilIdle();
    layer.closeTop();  // closed from outside
    EXPECT_FALSE(testing_support::runUntilComplete(closed));
    auto cancelled = showArchiveConfirmDialog(screen, "Property: 1 Main Rd", "Archive assessment?");
    testing_support::click(window, "archive_cancel_button");
    EXPECT_FALSE(testing_support::runUntilComplete(cancelled));
}

TEST(DailyOxa, PicksThePictureByDayOfTheMonth) {
    const auto& paths = oxaAssetPaths();
    ASSERT_EQ(paths.size(), 11u);
    struct Case {
        int day;
        std::size_t index;
    };
    for (Case c : {Case{1, 1}, Case{11, 0}, Case{12, 1}, Case{22, 0}, Case{31, 9}, Case{10, 10}}) {
        EXPECT_EQ(dailyAssetPath(paths, DateTime::local(2026, 1, c.day, 15)), paths[c.index]) << c.day;
    }
    for (const auto& path : paths) {
        EXPECT_TRUE(Glib::file_test(std::string(QUILLORY_SOURCE_DATA_DIR) + "/" + path, Glib::FILE_TEST_IS_REGULAR))
            << path;
    }
}

namespace {

// A virtual clock starting at a chosen instant, in Berlin.
class MascotClock : public ::testing::Test {
protected:
    void SetUp() override {
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        DateTime::setLocalTimeZoneForTesting("Europe/Berlin");
    }
    void TearDown() override {
        engine::Clock::setCurrent(nullptr);
        DateTime::setLocalTimeZoneForTesting(std::nullopt);
    }
    engine::VirtualClock& startAt(const DateTime& local) {
        clock_ = std::make_shared<engine::VirtualClock>(local.microsecondsSinceEpoch());
        engine::Clock::setCurrent(clock_);
        return *clock_;
    }
    // Moves the clock to the local time, firing the timers due on the way.
    void advanceTo(int year, int month, int day, int hour, int minute, int second) {
        const DateTime target = DateTime::local(year, month, day, hour, minute, second);
        clock_->advance(target.difference(DateTime::now()));
        pumpUntilIdle();
    }

    std::shared_ptr<engine::VirtualClock> clock_;
};

}  // namespace

TEST_F(MascotClock, SwitchesAtEachMidnightAcrossBothDaylightSavingChanges) {
    struct Change {
        int month;
        int day;  // the Sunday the clocks change in 2026
    };
    for (Change change : {Change{3, 29}, Change{10, 25}}) {
        SCOPED_TRACE(change.month);
        startAt(DateTime::local(2026, change.month, change.day - 1, 10));
        engine::ProviderContainer container;
        engine::ListenerScope scope(container);
        Gtk::Window window;
        auto* avatar = Gtk::manage(new DailyOxaAvatar(scope.ref(), 48, QUILLORY_SOURCE_DATA_DIR));
        window.add(*avatar);
        window.show_all();
        pumpUntilIdle();
        const auto& paths = oxaAssetPaths();
        EXPECT_EQ(avatar->assetPath(), paths[static_cast<std::size_t>(change.day - 1) % 11]);

        advanceTo(2026, change.month, change.day - 1, 23, 59, 59);
        EXPECT_EQ(avatar->refreshes(), 0);
        advanceTo(2026, change.month, change.day, 0, 0, 1);
        EXPECT_EQ(avatar->assetPath(), paths[static_cast<std::size_t>(change.day) % 11]);
        EXPECT_EQ(avatar->refreshes(), 1);
        // The day of the change is 23 or 25 hours long; the next midnight comes exactly once.
        advanceTo(2026, change.month, change.day, 23, 59, 59);
        EXPECT_EQ(avatar->refreshes(), 1);
        EXPECT_EQ(avatar->assetPath(), paths[static_cast<std::size_t>(change.day) % 11]);
        advanceTo(2026, change.month, change.day + 1, 0, 0, 1);
        EXPECT_EQ(avatar->assetPath(), paths[static_cast<std::size_t>(change.day + 1) % 11]);
        EXPECT_EQ(avatar->refreshes(), 2);
        advanceTo(2026, change.month, change.day + 4, 12, 0, 0);
        EXPECT_EQ(avatar->refreshes(), 5);  // once a day
    }
}

TEST_F(MascotClock, LooksAtTheDayAgainOnResume) {
    startAt(DateTime::local(2026, 6, 11, 9));
    engine::ProviderContainer container;
    engine::ListenerScope scope(container);
    Gtk::Window window;
    auto* avatar = Gtk::manage(new DailyOxaAvatar(scope.ref(), 48, QUILLORY_SOURCE_DATA_DIR));
    window.add(*avatar);
    window.show_all();
    pumpUntilIdle();
    EXPECT_EQ(avatar->assetPath(), oxaAssetPaths()[0]);  // the 11th shows the first picture
    engine::ui::appLifecycle().set(engine::ui::AppLifecycleState::hidden);
    engine::ui::appLifecycle().set(engine::ui::AppLifecycleState::resumed);
    EXPECT_EQ(avatar->refreshes(), 1);
    advanceTo(2026, 6, 12, 0, 0, 1);
    EXPECT_EQ(avatar->assetPath(), oxaAssetPaths()[1]);
}

TEST_F(MascotClock, BuiltBeforeMidnightAndShownAfterItShowsTheNewDay) {
    startAt(DateTime::local(2026, 6, 10, 23, 59, 59));
    engine::ProviderContainer container;
    engine::ListenerScope scope(container);
    Gtk::Window window;
    auto* avatar = Gtk::manage(new DailyOxaAvatar(scope.ref(), 48, QUILLORY_SOURCE_DATA_DIR));
    EXPECT_EQ(avatar->assetPath(), oxaAssetPaths()[10]);
    advanceTo(2026, 6, 11, 0, 0, 1);
    window.add(*avatar);
    window.show_all();
    pumpUntilIdle();
    EXPECT_EQ(avatar->assetPath(), oxaAssetPaths()[0]);
    advanceTo(2026, 6, 11, 23, 59, 59);
    EXPECT_EQ(avatar->refreshes(), 0);  // the timer aims at the 12th, not at the midnight just gone
    advanceTo(2026, 6, 12, 0, 0, 1);
    EXPECT_EQ(avatar->assetPath(), oxaAssetPaths()[1]);
    EXPECT_EQ(avatar->refreshes(), 1);
}
