#include "vondi_common/navigation/layer_popups.h"

#include "engine/ui/overlay_layer.h"
#include "testing/loop.h"
#include "testing/widgets.h"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

using namespace vondi;

TEST(LayerPopups, HasOpenPopupIsTrueExactlyWhileADialogOrPopoverIsOpen) {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    auto observer = std::make_shared<PopupRouteObserver>();
    auto reporting = reportLayerPopups(observer);
    Gtk::Window window;
    engine::ui::OverlayLayer layer;
    Gtk::Button content("content");
    layer.setContent(content);
    window.add(layer);
    window.show_all();

    EXPECT_FALSE(observer->hasOpenPopup().value());
    auto answer = engine::ui::showDialog<bool>(
        content, {.title = "Leave?", .buttons = {{"Stay", "dialog-stay", false}, {"Leave", "dialog-leave", true}}});
    EXPECT_TRUE(observer->hasOpenPopup().value());
    testing_support::click(window, "dialog-leave");
    EXPECT_FALSE(observer->hasOpenPopup().value());
    auto result = testing_support::runUntilComplete(answer);
    EXPECT_EQ(result, std::optional<bool>(true));

    Gtk::Label menu("menu");
    {
        auto open = engine::ui::showPopover(content, menu);
        EXPECT_TRUE(observer->hasOpenPopup().value());
    }
    EXPECT_FALSE(observer->hasOpenPopup().value());
}

TEST(LayerPopups, DialogsOpenedUnreportedNeverRaiseTheFlagNorLowerAnotherOnes) {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    auto observer = std::make_shared<PopupRouteObserver>();
    auto reporting = reportLayerPopups(observer);
    Gtk::Window window;
    engine::ui::OverlayLayer layer;
    Gtk::Button content("content");
    layer.setContent(content);
    window.add(layer);
    window.show_all();

    engine::Future<std::optional<bool>> own = [&] {
        UnreportedLayerPopups quiet;
        return engine::ui::showDialog<bool>(content, {.title = "Own", .buttons = {{"Ok", "own-ok", true}}});
    }();
    EXPECT_FALSE(observer->hasOpenPopup().value());
    // Another view's dialog over it counts; closing the unreported one leaves that flag raised.
    auto other = engine::ui::showDialog<bool>(content, {.title = "Other", .buttons = {{"Ok", "other-ok", true}}});
    EXPECT_TRUE(observer->hasOpenPopup().value());
    testing_support::click(window, "other-ok");
    EXPECT_FALSE(observer->hasOpenPopup().value());
    testing_support::click(window, "own-ok");
    EXPECT_FALSE(observer->hasOpenPopup().value());
    EXPECT_EQ(testing_support::runUntilComplete(own), std::optional<bool>(true));
}

// The router that reported a popup goes while the popup is still open (a
// window closed over an open menu): the next router's reporting starts with
// the flag down, so its pages do not start under a popup nobody can close.
TEST(LayerPopups, StoppedReportingLowersTheFlagOfPopupsStillOpen) {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    auto observer = std::make_shared<PopupRouteObserver>();
    auto reporting = reportLayerPopups(observer);
    Gtk::Window window;
    engine::ui::OverlayLayer layer;
    Gtk::Button content("content");
    layer.setContent(content);
    window.add(layer);
    window.show_all();

    Gtk::Label menu("menu");
    auto open = engine::ui::showPopover(content, menu);
    ASSERT_TRUE(observer->hasOpenPopup().value());
    reporting.cancel();
    auto again = reportLayerPopups(observer);
    EXPECT_FALSE(observer->hasOpenPopup().value());
    Gtk::Label other("other");
    {
        auto second = engine::ui::showPopover(content, other);
        EXPECT_TRUE(observer->hasOpenPopup().value());
    }
    EXPECT_FALSE(observer->hasOpenPopup().value());
}
