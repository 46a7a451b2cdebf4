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

// The reporting ends (the router that reported is gone) while a popover is
// still open, and its window closes only afterwards: the observer, which
// outlives them, no longer counts it, so the next router's page shows as a page.
TEST(LayerPopups, PopupsStillOpenWhenTheReportingEndsAreNoLongerCounted) {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    auto observer = std::make_shared<PopupRouteObserver>();
    auto reporting = reportLayerPopups(observer);
    auto window = std::make_unique<Gtk::Window>();
    auto* layer = Gtk::make_managed<engine::ui::OverlayLayer>();
    auto* content = Gtk::make_managed<Gtk::Button>("content");
    layer->setContent(*content);
    window->add(*layer);
    window->show_all();
    Gtk::Label menu("menu");
    auto open = engine::ui::showPopover(*content, menu);
    auto dialog = engine::ui::showDialog<bool>(*content, {.title = "Leave?", .buttons = {{"Stay", "stay", false}}});
    ASSERT_TRUE(observer->hasOpenPopup().value());

    reporting.cancel();
    EXPECT_FALSE(observer->hasOpenPopup().value());
    window.reset();
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(observer->hasOpenPopup().value());
    auto again = reportLayerPopups(observer);
    EXPECT_FALSE(observer->hasOpenPopup().value());
}
