// Hosts publishing through GlobalChatHost and the one overlay panel that
// follows the newest visible publication, the window width and open popups.

#include "vondi_common/widgets/chat/global_chat_overlay.h"

#include "engine/ui/widget_signals.h"
#include "vondi_common/navigation/layer_popups.h"
#include "vondi_common/navigation/popup_route_observer.h"
#include "vondi_common/widgets/chat/global_chat_host.h"
#include "vondi_common/widgets/chat/tests/chat_panel_fixture.h"

#include <gtkmm/label.h>

namespace vondi {
namespace {

using chat_panel_testing::ChatPanelTest;
using chat_panel_testing::TestAdapter;

// A host screen as far as publishing goes: its adapter and whether its route is the visible one.
struct Host {
    Host(const engine::Ref& ref, std::string key, GlobalChatHostOptions options = {})
        : adapter(std::make_shared<TestAdapter>(std::move(key))),
          chat(ref, [this] { return visible; }, std::move(options)) {}
    void sync(bool hidden = false) { chat.syncGlobalChat(adapter, hidden); }
    std::shared_ptr<TestAdapter> adapter;
    bool visible = true;
    GlobalChatHost chat;
};

class GlobalChatOverlayTest : public ChatPanelTest {
protected:
    engine::Subscription popups;

    void SetUp() override {
        ChatPanelTest::SetUp();
        if (IsSkipped()) return;
        popups = reportLayerPopups(popupRouteObserver());
        auto* routed = Gtk::make_managed<Gtk::Label>("page");
        routed->set_name("routed_content");
        host->pack_start(*Gtk::make_managed<GlobalChatOverlay>(scope->ref(), *routed), true, true);
        window->show_all();
    }
    void TearDown() override {
        popups = {};
        ChatPanelTest::TearDown();
    }
    std::shared_ptr<GlobalChatContext> context() { return container->read(globalChatContextProvider.notifier()); }
    const std::optional<GlobalChatContextState>& published() { return container->read(globalChatContextProvider); }
    Gtk::Widget* panel() { return testing_support::findByName(*window, "global_chat_panel"); }
    bool shown() {
        Gtk::Widget* card = testing_support::findByName(*window, "floating_chat_panel_card");
        Gtk::Widget* bubble = testing_support::findByName(*window, "floating_chat_panel_bubble");
        return (card && card->is_visible()) || (bubble && bubble->is_visible());
    }
    int padding() { return find("global_chat_router_padding").get_margin_end(); }
    FloatingChatPanelArgs argsOf(Gtk::Widget* widget) { return dynamic_cast<FloatingChatPanel&>(*widget).args(); }
};

TEST_F(GlobalChatOverlayTest, NewestHostWinsAndCoveredHostsWithdraw) {
    Host a(scope->ref(), "a");
    Host b(scope->ref(), "b");
    a.sync();
    ASSERT_TRUE(waitFor([&] { return panel() && shown(); }));
    Gtk::Widget* first = panel();
    EXPECT_EQ(argsOf(first).sessionKey, "a");

    // Navigating from A to B: A's deferred release leaves B's publication visible.
    b.sync();
    a.chat.deactivate();
    frames();
    ASSERT_TRUE(published());
    EXPECT_EQ(published()->sessionKey, "b");
    EXPECT_TRUE(published()->visible);
    EXPECT_EQ(panel(), first);  // the same panel object, now on the new key
    EXPECT_EQ(argsOf(panel()).sessionKey, "b");
    EXPECT_TRUE(shown());

    // Covered by another route: the next sync withdraws; shown again, it republishes.
    b.visible = false;
    b.sync();
    frames();
    EXPECT_FALSE(published()->visible);
    EXPECT_EQ(panel(), first);
    EXPECT_FALSE(shown());
    b.visible = true;
    b.sync();
    frames();
    EXPECT_TRUE(published()->visible);
    EXPECT_TRUE(shown());

    // A stale lease or a host without an adapter (the reports list) changes nothing.
    context()->release(1);
    b.chat.syncGlobalChat(nullptr, false);
    Host reports(scope->ref(), "reports");
    reports.chat.syncGlobalChat(nullptr, false);
    EXPECT_FALSE(published()->visible);  // b withdrew itself with its own lease
    b.sync();
    reports.chat.syncGlobalChat(nullptr, false);
    EXPECT_TRUE(published()->visible);

    // A scheduled sync from before a deactivation is dropped by its generation.
    const std::int64_t before = b.chat.globalChatLifecycleGeneration();
    b.chat.deactivate();
    b.chat.activate();
    a.sync();
    b.chat.syncGlobalChat(b.adapter, false, before);
    EXPECT_EQ(published()->sessionKey, "a");
}

TEST_F(GlobalChatOverlayTest, NarrowWindowsAndShellHostedContextsDrawAndPadNothing) {
    Host a(scope->ref(), "a");
    a.sync();
    ASSERT_TRUE(waitFor([&] { return panel() && shown(); }));
    container->read(floatingChatPanelControllerProvider.notifier())->toggleDocked();
    frames();
    const int docked = static_cast<int>(container->read(floatingChatPanelControllerProvider).dockedWidth);
    EXPECT_EQ(padding(), docked);

    window->resize(700, 720);
    ASSERT_TRUE(waitFor([&] { return panel() == nullptr; }));
    EXPECT_EQ(padding(), 0);
    window->resize(1280, 720);
    ASSERT_TRUE(waitFor([&] { return panel() && shown(); }));
    EXPECT_EQ(padding(), docked);

    Host files(scope->ref(), "files", {.hostedByShell = true});
    files.sync();
    frames();
    EXPECT_EQ(panel(), nullptr);
    EXPECT_EQ(padding(), 0);
}

TEST_F(GlobalChatOverlayTest, OtherViewsPopupsHideThePanelButItsOwnConfirmationDoesNot) {
    Host a(scope->ref(), "a");
    a.sync();
    ASSERT_TRUE(waitFor([&] { return panel() && shown() && session("a").isConnected; }));
    frames();
    const ObservedRoute menu{this, 1, RouteKind::popupMenu};
    popupRouteObserver()->didPush(menu);
    frames();
    EXPECT_FALSE(shown());
    EXPECT_TRUE(published()->visible);  // hidden, not withdrawn
    popupRouteObserver()->didPop(menu);
    frames();
    EXPECT_TRUE(shown());

    testing_support::click(*window, "chat_clear_button");
    ASSERT_TRUE(waitFor([&] { return testing_support::findLabelByText(*window, "Clear chat?") != nullptr; }));
    EXPECT_FALSE(popupRouteObserver()->hasOpenPopup().value());
    EXPECT_TRUE(shown());
    layer->closeTop();
    frames();
    // A dialog of another view does count.
    layer->showDialog<bool>(find("routed_content"), {.title = "Other", .message = "", .buttons = {}});
    frames();
    EXPECT_TRUE(popupRouteObserver()->hasOpenPopup().value());
    EXPECT_FALSE(shown());
    layer->closeTop();
    frames();
    EXPECT_TRUE(shown());
}

TEST_F(GlobalChatOverlayTest, APopupClosingWhileTheOverlayIsTakenDownTouchesNoPanel) {
    Host a(scope->ref(), "a");
    a.sync();
    ASSERT_TRUE(waitFor([&] { return panel() && shown(); }));
    const ObservedRoute menu{this, 1, RouteKind::popupMenu};
    popupRouteObserver()->didPush(menu);
    frames();
    // As a popup inside the panel does when its window goes: it closes while the
    // panel is being destroyed.
    engine::Subscription closing = engine::ui::onWidgetDestroy(
        find("floating_chat_panel_card"), [&] { popupRouteObserver()->didPop(menu); });
    // Destroyed in place, as a window's teardown destroys it: still parented and shown.
    gtk_widget_destroy(find("global_chat_overlay").gobj());
    frames();
    EXPECT_EQ(panel(), nullptr);
    EXPECT_FALSE(popupRouteObserver()->hasOpenPopup().value());
}

TEST_F(GlobalChatOverlayTest, HidingHostHidesOnShowAndReactivationOnly) {
    Host a(scope->ref(), "a");
    a.sync();
    Host inspection(scope->ref(), "");
    inspection.chat.hideGlobalChat(inspection.chat.globalChatLifecycleGeneration());
    EXPECT_FALSE(published()->visible);
    a.sync();
    // A hide scheduled before a re-activation is dropped; the next one hides again.
    const std::int64_t scheduled = inspection.chat.globalChatLifecycleGeneration();
    inspection.chat.activate();
    inspection.chat.hideGlobalChat(scheduled);
    EXPECT_TRUE(published()->visible);
    inspection.chat.hideGlobalChat(inspection.chat.globalChatLifecycleGeneration());
    EXPECT_FALSE(published()->visible);
    // Off the visible route it leaves the context alone.
    a.sync();
    inspection.visible = false;
    inspection.chat.hideGlobalChat();
    EXPECT_TRUE(published()->visible);
}

}  // namespace
}  // namespace vondi
