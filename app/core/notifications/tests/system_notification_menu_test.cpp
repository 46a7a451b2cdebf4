// The bell, the notification list in its pop-over and dialog, and what
// tapping, "Clear all" and the preferences shortcut do, against a loopback
// backend in a window under Xvfb.
#include "app/core/notifications/system_notification_menu.h"

#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "plugins/url_launcher/client/url_launcher.h"
#include "testing/widgets.h"
#include "vondi_common/system_notifications/system_notification_service.h"
#include "vondi_common/system_notifications/tests/notification_fixture.h"
#include "vondi_common/theme/icons/material_icons.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {
namespace {

using namespace std::chrono_literals;
using testing_support::findByName;
using testing_support::findLabelByText;
using vondi::Json;
using vondi::notification_testing::LoggedRequest;
using vondi::notification_testing::Reply;

// Drives the notification bell through a real GTK window: a test sets what the loopback backend
// answers, loads it into the state, and acts on widgets found by name. The usual order is to
// assign `active` or `mine`, call refresh(), then show(), openList() and a tap or click, and
// afterwards check the router, the launcher, the posted paths, the toasts or the log. Backend
// replies arrive in real time while retries wait on a virtual clock, so the waiting helpers move
// both.
constexpr const char* kServerTime = "2030-06-01T00:00:00Z";

// Records what would be opened outside; no desktop handler runs.
class MenuLinkLauncher : public url_launcher::UrlLauncherPlatform {
public:
    // URLs in launch order. Tests read them through the fixture's shared pointer, so an empty
    // vector proves that a tap stayed inside the app.
    std::vector<std::string> launched;
    // Completes at once with success, so code waiting for the launch carries on without a desktop
    // handler.
    engine::Future<bool> launch(std::string url) override {
        launched.push_back(std::move(url));
        return engine::makeReadyFuture(true);
    }
    engine::Future<bool> canLaunch(std::string) override { return engine::makeReadyFuture(true); }
};

// The varying part of a notification. Designated initializers let a test name just the fields it
// cares about, as in {.id = "n1"}, which keeps the title "Title" and adds no extra members.
struct Item {
    std::string id;
    std::string title = "Title";
    std::string extra = "";  // more members, e.g. R"("assessmentId":"a1")"
};

// Pastes the fields in unescaped, so they must not hold quotes or backslashes, and `extra` must be
// bare members without a leading comma, since the comma is added here. The start time of January
// 2030 lies before kServerTime in June, so the notification has already started by the server's
// clock.
std::string itemJson(const Item& n) {
    return R"({"id":")" + n.id + R"(","type":"announcement","status":"published","displayStartAt":)"
           R"("2030-01-01T00:00:00Z","title":")" +
           n.title + R"(","message":"Message","timezone":"UTC","blocksApp":false)" +
           (n.extra.empty() ? "" : "," + n.extra) + "}";
}

std::string activeJson(const std::vector<Item>& items) {
    std::string list;
    // The comma goes before an item once the list has text, so no items give [] and two give [a,b]
    // with no trailing comma.
    for (const Item& n : items) list += (list.empty() ? "" : ",") + itemJson(n);
    return std::string(R"({"serverTime":")") + kServerTime + R"(","notifications":[)" + list + "]}";
}

// One delivery per item, with the given status.
std::string mineJson(const std::vector<std::pair<std::string, Item>>& deliveries, const std::string& status) {
    std::string list;
    for (const auto& [id, item] : deliveries) {
        list += (list.empty() ? "" : ",") + (R"({"id":")" + id + R"(","notificationId":")" + item.id +
                                             R"(","channel":"in_app","status":")" + status +
                                             R"(","notification":)" + itemJson(item) + "}");
    }
    return R"({"notifications":[)" + list + "]}";
}

// Holds the backend answers, the window and the router for one test. `toasts` and `layer` are
// managed by the widget tree under `window`, so they must not be used between window.reset() and
// the next show().
class MenuTest : public vondi::notification_testing::NotificationTest {
protected:
    std::shared_ptr<MenuLinkLauncher> launcher = std::make_shared<MenuLinkLauncher>();
    std::unique_ptr<Gtk::Window> window;
    engine::ui::ToastLayer* toasts = nullptr;
    engine::ui::OverlayLayer* layer = nullptr;
    std::shared_ptr<engine::Router> router;
    // Body served for the active list. The handler reads it when a request arrives, so assigning a
    // new value changes the next answer but not the state already loaded.
    std::string active = activeJson({});
    // Body served for the user's own deliveries, read per request just like `active`.
    std::string mine = R"({"notifications":[]})";

    void SetUp() override {
        // Skipping returns from SetUp before the base fixture is set up, which is why TearDown has
        // to cope with a missing container.
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        NotificationTest::SetUp();
        auto settings = vondi::Config::deploymentSettings();
        settings.prodWebAppUrl = "https://app.quillory.test";
        vondi::Config::setDeploymentSettings(settings);
        if (const char* fonts = std::getenv("QUILLORY_FONTS_DIR")) vondi::registerIconFonts(fonts);
        url_launcher::UrlLauncherPlatform::setInstance(launcher);
        backend.on("GET", "/go-api/notifications/active",
                   [this](const LoggedRequest&) { return Reply::text(200, active, "application/json"); });
        backend.on("GET", "/go-api/notifications/me",
                   [this](const LoggedRequest&) { return Reply::text(200, mine, "application/json"); });
    }

    // The order matters: the window goes first because its widgets were built with the router and
    // ref(), then pending main-loop work runs, and the router and the base fixture's container go
    // last.
    void TearDown() override {
        // TearDown also runs after a skipped SetUp, when there is nothing to take down.
        if (!container) return;
        window.reset();
        testing_support::pumpUntilIdle();
        router.reset();
        NotificationTest::TearDown();
    }

    // Loads what the backend now answers into the state.
    void refresh() {
        runUntil(container->read(vondi::systemNotificationControllerProvider.notifier())->refresh());
    }

    // Gives up after 100 rounds, which is about 5 seconds of real time and 500 seconds of virtual
    // time.
    void runUntil(const engine::Future<void>& future) {
        // Retries wait on the virtual clock.
        for (int i = 0; i < 100 && !future.isDone(); ++i) {
            testing_support::pumpUntil([&] { return future.isDone(); }, 50ms);
            clock->advance(5s);
        }
        // A failed ASSERT leaves just this helper. The test is marked as failed, but its body runs
        // on.
        ASSERT_TRUE(future.isDone());
        testing_support::pumpUntilIdle();
    }

    // Loopback replies take real time, retries virtual time.
    void waitFor(const std::function<bool()>& pred) {
        for (int i = 0; i < 100 && !pred(); ++i) {
            testing_support::pumpUntil(pred, 50ms);
            // Time moves on only while the condition is unmet, so a condition that already holds
            // leaves the virtual clock alone.
            if (!pred()) clock->advance(5s);
        }
        testing_support::pumpUntilIdle();
        ASSERT_TRUE(pred()) << "never happened";
    }

    // A shell frame holding the bell above its pages, in a width x height window.
    void show(const std::string& location, bool useDialog = false, int width = 1280, int height = 720) {
        // Each route shows its own URI as a label, which is enough here because the tests check
        // router->location() rather than page content.
        auto page = [](const engine::PageContext& context) -> Gtk::Widget* {
            auto* label = Gtk::manage(new Gtk::Label(context.state.uri));
            label->set_name("page");
            label->show();
            return label;
        };
        std::vector<engine::RouteNode> pages;
        // Covers the places the tests start from or navigate to inside the app; a new test that
        // opens another place needs its path added here.
        for (const char* path : {"/dashboard", "/records/:id", "/reports/:id", "/settings", "/assessments/:id",
                                 "/s/:ref", "/files"}) {
            pages.push_back(engine::Route{.path = path, .builder = page});
        }
        engine::ShellRoute shell;
        shell.routes = std::move(pages);
        shell.builder = [this, useDialog](const engine::ShellContext& context) -> Gtk::Widget* {
            auto* frame = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
            auto* bar = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
            bar->pack_end(*makeSystemNotificationMenuButton(ref(), 0xFF202020, useDialog), Gtk::PACK_SHRINK);
            frame->pack_start(*bar, Gtk::PACK_SHRINK);
            frame->pack_start(context.navigator, Gtk::PACK_EXPAND_WIDGET);
            frame->show_all();
            return frame;
        };
        router = std::make_shared<engine::Router>(
            engine::RouterConfig{.routes = {engine::RouteNode(std::move(shell))}, .initialLocation = location});
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, height);
        // From the outside in, the nesting is window, toast layer, overlay layer, router view.
        // Toasts therefore sit outside the layer whose top entry closeTop() closes.
        toasts = Gtk::manage(new engine::ui::ToastLayer());
        layer = Gtk::manage(new engine::ui::OverlayLayer());
        layer->setContent(*Gtk::manage(new engine::RouterView(router, ref())));
        toasts->setContent(*layer);
        window->add(*toasts);
        window->show_all();
        testing_support::pumpUntilIdle();
    }

    void openList() {
        testing_support::click(*window, "system_notification_menu_button");
        testing_support::pumpUntilIdle();
    }

    // Finds the open list in either form, or null when it is closed. Call it afresh after each
    // step instead of keeping the pointer, since closing the list removes the widget.
    Gtk::Widget* list() {
        if (auto* popover = findByName(*window, "system_notifications_popover")) return popover;
        return findByName(*window, "system_notifications_dialog");
    }
    bool shown(Gtk::Widget& root, std::string_view name) {
        Gtk::Widget* w = findByName(root, name);
        return w && w->is_visible();
    }
    // Throws rather than returning null, so a missing item or a closed list ends the test with the
    // id in the message.
    Gtk::Widget& item(const std::string& id) {
        Gtk::Widget* banner = list() ? findByName(*list(), "system_notification_item_" + id) : nullptr;
        if (!banner) throw std::logic_error("no list item " + id);
        return *banner;
    }
    // Gives "" both when there is no pill and when it exists but is hidden, so tests need not know
    // which way the bell shows a count of 0.
    std::string pillText() {
        auto* pill = findByName(*window, "system_notification_count_pill");
        if (!pill || !pill->is_visible()) return "";
        return dynamic_cast<Gtk::Label*>(findByName(*pill, "system_notification_count_pill_label"))->get_text();
    }
    std::vector<std::string> toastTexts() {
        std::vector<std::string> texts;
        for (Gtk::Widget* w : testing_support::findAllByName(*toasts, "toast-text")) {
            if (auto* label = dynamic_cast<Gtk::Label*>(w)) texts.push_back(label->get_text());
        }
        return texts;
    }
    // Keeps to POST because the backend also logs the GETs that load the lists. What remains is
    // what the user's action sent, in order.
    std::vector<std::string> postPaths() {
        std::vector<std::string> paths;
        for (const LoggedRequest& r : backend.requests()) {
            if (r.method == "POST") paths.push_back(r.path);
        }
        return paths;
    }
};

TEST_F(MenuTest, CountPillShowsDigitsUpTo99ThenCaps) {
    EXPECT_EQ(systemNotificationCountText(1), "1");
    EXPECT_EQ(systemNotificationCountText(99), "99");
    EXPECT_EQ(systemNotificationCountText(100), "99+");
    EXPECT_EQ(systemNotificationCountText(1000), "99+");

    show("/dashboard");
    EXPECT_EQ(pillText(), "") << "no pill at 0";
    std::vector<Item> items;
    // One hundred items is the smallest count that is capped: 99 would still show its digits.
    for (int i = 0; i < 100; ++i) items.push_back({.id = "n" + std::to_string(i)});
    active = activeJson(items);
    refresh();
    EXPECT_EQ(pillText(), "99+");
    // Read locally, one by one would take long: the server's list shrinks instead.
    active = activeJson({{.id = "n1"}, {.id = "n2"}});
    refresh();
    EXPECT_EQ(pillText(), "2");
    active = activeJson({});
    refresh();
    EXPECT_EQ(pillText(), "");
}

TEST_F(MenuTest, WideBellOpensAnAnchoredPopoverOfFixedWidth) {
    active = activeJson({{.id = "n1"}});
    refresh();
    show("/dashboard");
    openList();
    Gtk::Widget* popover = findByName(*window, "system_notifications_popover");
    ASSERT_TRUE(popover);
    // GTK reports a width of 1 for a widget that has not been laid out, so anything larger means
    // that the real size is known.
    waitFor([&] { return popover->get_allocated_width() > 1; });
    EXPECT_FALSE(findByName(*window, "system_notifications_dialog"));
    EXPECT_EQ(popover->get_allocated_width(), 360);
    // The limit is 70 percent of the window height, here 504 pixels, with one pixel of slack for
    // rounding.
    EXPECT_LE(popover->get_allocated_height(), 720 * 0.7 + 1);
    EXPECT_TRUE(findLabelByText(*popover, "Notifications"));
    // A press outside closes it.
    layer->closeTop();
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(list());
}

TEST_F(MenuTest, ManyNotificationsScrollInsideSeventyPercentOfTheWindow) {
    std::vector<Item> items;
    for (int i = 0; i < 40; ++i) items.push_back({.id = "n" + std::to_string(i)});
    active = activeJson(items);
    refresh();
    show("/dashboard", false, 1280, 600);
    openList();
    ASSERT_TRUE(list());
    // The list grows to its limit once laid out, and no further.
    waitFor([&] { return list()->get_allocated_height() > 600 * 0.6; });
    // The condition is never true, so this pumps for the full 100 ms and gives a list that is
    // still growing the chance to overshoot.
    testing_support::pumpUntil([] { return false; }, 100ms);
    EXPECT_LE(list()->get_allocated_height(), 600 * 0.7 + 1);
}

TEST_F(MenuTest, ALongListMakesAFirstBatchAndTheRestInOrderWhenScrolledToTheEnd) {
    std::vector<Item> items;
    for (int i = 0; i < 200; ++i) items.push_back({.id = "n" + std::to_string(i)});
    active = activeJson(items);
    refresh();
    std::vector<std::string> expected;
    // Takes the order from the provider behind the list instead of assuming that it matches the
    // order in which the items were served.
    for (const auto& n : container->read(vondi::visibleSystemDialogNotificationsProvider)) {
        expected.push_back("system_notification_item_" + n.id);
    }
    ASSERT_EQ(expected.size(), 200u);
    for (bool dialog : {false, true}) {
        SCOPED_TRACE(dialog ? "dialog" : "pop-over");
        show("/dashboard", dialog, dialog ? 599 : 1280);
        openList();
        ASSERT_TRUE(list());
        auto* column = dynamic_cast<Gtk::Box*>(findByName(*list(), "system_notifications_list"));
        auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(findByName(*list(), "system_notifications_scroller"));
        ASSERT_TRUE(column && scroller);
        // Names of the item widgets that exist right now, in display order. Comparing them with
        // `expected` catches missing, repeated and misplaced items alike.
        auto made = [&] {
            std::vector<std::string> names;
            for (Gtk::Widget* child : column->get_children()) names.push_back(child->get_name());
            return names;
        };
        auto adjustment = scroller->get_vadjustment();
        // The page size stays 0 until the scroller has been laid out, and the checks on the first
        // batch mean nothing before that.
        waitFor([&] { return adjustment->get_page_size() > 0; });
        testing_support::pumpUntil([] { return false; }, 100ms);
        const auto first = made();
        EXPECT_GT(first.size(), 0u);
        EXPECT_LT(first.size(), 100u);
        // The first batch must be a prefix of the full order, so later batches can simply be
        // appended.
        EXPECT_TRUE(std::equal(first.begin(), first.end(), expected.begin()));
        // The first batch reaches a screenful past the visible part.
        EXPECT_GE(adjustment->get_upper(), 2 * adjustment->get_page_size());

        for (int i = 0; i < 200 && made().size() < expected.size(); ++i) {
            // The furthest scroll position is the upper bound minus one page. It is worked out
            // again on each pass because the upper bound grows as items are added.
            adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
            testing_support::pumpUntil([] { return false; }, 20ms);
            testing_support::pumpUntilIdle();
        }
        EXPECT_EQ(made(), expected);
        window.reset();
        testing_support::pumpUntilIdle();
    }
}

TEST_F(MenuTest, DialogFormOpensModalAndATapOutsideClosesIt) {
    show("/dashboard", true, 599);
    bool closed = false;
    openList();
    ASSERT_TRUE(findByName(*window, "system_notifications_dialog"));
    EXPECT_FALSE(findByName(*window, "system_notifications_popover"));
    EXPECT_EQ(layer->openDialogs(), 1u);
    // The public form completes when the dialog closes.
    layer->closeTop();
    testing_support::pumpUntilIdle();
    // Opens the dialog directly, without a click on the bell, to get at the returned future. The
    // list opened by the click has to be closed first, or closeTop() would not show which dialog
    // completed it.
    auto done = showSystemNotificationsDialog(ref(), *findByName(*window, "system_notification_menu_button"));
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(done.isDone());
    layer->closeTop();
    testing_support::pumpUntilIdle();
    closed = done.isDone();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(list());
}

// No answers are set, so the fixture's defaults serve two empty lists.
TEST_F(MenuTest, EmptyListSaysSoWithoutClearAll) {
    for (bool dialog : {false, true}) {
        SCOPED_TRACE(dialog ? "dialog" : "pop-over");
        show("/dashboard", dialog, dialog ? 599 : 1280);
        openList();
        ASSERT_TRUE(list());
        EXPECT_TRUE(shown(*list(), "system_notifications_empty"));
        EXPECT_TRUE(findLabelByText(*list(), "No active notifications."));
        EXPECT_FALSE(shown(*list(), "system_notifications_clear_all"));
        window.reset();
        testing_support::pumpUntilIdle();
    }
}

TEST_F(MenuTest, ClearAllDismissesOnTheServerAndEmptiesTheList) {
    backend.on("POST", "/go-api/notifications/me/dismiss-all", Reply::empty(204));
    active = activeJson({{.id = "n1"}, {.id = "n2"}});
    refresh();
    show("/dashboard");
    openList();
    ASSERT_TRUE(shown(*list(), "system_notifications_clear_all"));
    // The served list is emptied before the click, so a fetch after the dismissal cannot bring n1
    // and n2 back.
    active = activeJson({});
    testing_support::click(*list(), "system_notifications_clear_all");
    // Checks list() again inside the condition because shown() needs a widget to search, and a
    // list that closed would give null.
    waitFor([&] { return list() && shown(*list(), "system_notifications_empty"); });
    EXPECT_EQ(postPaths(), std::vector<std::string>{"/go-api/notifications/me/dismiss-all"});
    EXPECT_FALSE(shown(*list(), "system_notifications_clear_all"));
    EXPECT_EQ(toastTexts(), std::vector<std::string>{});
}

TEST_F(MenuTest, FailedClearAllWarnsToastsAndKeepsTheList) {
    backend.on("POST", "/go-api/notifications/me/dismiss-all", Reply::json(500, Json::object({{"message", "down"}})));
    // Two kinds of notification are listed: n1 comes from the active list and has no delivery,
    // while t1 has delivery d1 on the server. They fare differently when the request fails.
    active = activeJson({{.id = "n1"}});
    mine = mineJson({{"d1", {.id = "t1"}}}, "delivered");
    refresh();
    show("/dashboard");
    openList();
    testing_support::click(*list(), "system_notifications_clear_all");
    // The warning and the toast come on separate turns.
    waitFor([&] { return !messages("Failed to clear notifications: ").empty() && !toastTexts().empty(); });
    EXPECT_EQ(messages("Failed to clear notifications: ").size(), 1u);
    // The message must be longer than its prefix, meaning that the cause of the failure is logged
    // too.
    EXPECT_GT(messages("Failed to clear notifications: ")[0].size(), std::string("Failed to clear notifications: ").size());
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Could not clear notifications."});
    // The list stays open; the server's delivery is still listed (the one
    // without a delivery was dismissed on this machine before the request).
    ASSERT_TRUE(list());
    EXPECT_TRUE(findByName(*list(), "system_notification_item_t1"));
    EXPECT_FALSE(findByName(*list(), "system_notification_item_n1"));
    EXPECT_TRUE(shown(*list(), "system_notifications_clear_all"));
}

TEST_F(MenuTest, TappingADeliveryMarksItReadClosesAndPushesItsPlace) {
    backend.on("POST", "/go-api/notifications/d1/read", Reply::empty(204));
    // The link is on the configured web app host, so it should open as a route with its query
    // kept, and the launcher should stay unused.
    const Item report{.id = "t1", .extra = R"("actionUrl":"https://app.quillory.test/reports/r1?tab=pdf")"};
    mine = mineJson({{"d1", report}}, "delivered");
    refresh();
    show("/dashboard");
    EXPECT_EQ(pillText(), "1");
    openList();
    // From here the server reports d1 as read, so a reload after the read mark agrees with it and
    // the pill can go from "1" to empty.
    mine = mineJson({{"d1", report}}, "read");
    testing_support::tap(item("t1"));
    waitFor([&] { return router->location() == "/reports/r1?tab=pdf"; });
    EXPECT_EQ(postPaths(), std::vector<std::string>{"/go-api/notifications/d1/read"});
    EXPECT_FALSE(list());
    EXPECT_EQ(pillText(), "");
    EXPECT_TRUE(launcher->launched.empty());
    // Pushed: back returns to where the user was.
    ASSERT_TRUE(router->canPop());
    router->pop();
    testing_support::pumpUntilIdle();
    EXPECT_EQ(router->location(), "/dashboard");
}

TEST_F(MenuTest, AListClosedByHandDuringASlowReadMarkStillOpensTheNotification) {
    for (bool dialog : {false, true}) {
        SCOPED_TRACE(dialog ? "dialog" : "pop-over");
        // The backend holds this reply until releasePending(), which keeps the read mark in flight
        // while the list is closed by hand.
        backend.on("POST", "/go-api/notifications/d1/read", Reply::never());
        const Item report{.id = "t1", .extra = R"("actionUrl":"https://app.quillory.test/reports/r1")"};
        mine = mineJson({{"d1", report}}, "delivered");
        // Reloading on each pass makes d1 unread again for the second form, after the first pass
        // marked it read.
        refresh();
        show("/dashboard", dialog, dialog ? 599 : 1280);
        openList();
        testing_support::tap(item("t1"));
        // Makes sure that the request has reached the backend; closing earlier would test a
        // different order of events.
        waitFor([&] { return backend.pendingCount() == 1; });
        // A press outside while the read mark is on its way.
        layer->closeTop();
        testing_support::pumpUntilIdle();
        ASSERT_FALSE(list());
        backend.releasePending(Reply::empty(204));
        // Navigation must not depend on the list widget, which is already gone when the reply
        // arrives.
        waitFor([&] { return router->location() == "/reports/r1"; });
        EXPECT_EQ(layer->openDialogs(), 0u);
        window.reset();
        testing_support::pumpUntilIdle();
    }
}

TEST_F(MenuTest, TappingOneForTheCurrentPlaceMarksItReadAndOnlyCloses) {
    backend.on("POST", "/go-api/notifications/d1/read", Reply::empty(204));
    // With no link, the assessment id alone gives the place /assessments/a1, which is where the
    // window starts.
    const Item here{.id = "t1", .extra = R"("assessmentId":"a1")"};
    mine = mineJson({{"d1", here}}, "delivered");
    refresh();
    show("/assessments/a1");
    openList();
    testing_support::tap(item("t1"));
    waitFor([&] { return !list(); });
    EXPECT_EQ(postPaths(), std::vector<std::string>{"/go-api/notifications/d1/read"});
    EXPECT_EQ(router->location(), "/assessments/a1");
    // Nothing to pop shows that the same page was not pushed a second time.
    EXPECT_FALSE(router->canPop());
}

TEST_F(MenuTest, AFailedReadMarkIsLoggedAndTheNotificationStillOpens) {
    backend.on("POST", "/go-api/notifications/d1/read", Reply::json(500, Json::object({{"message", "down"}})));
    // This host is not the configured web app, so the link goes to the launcher and the router
    // stays on /dashboard.
    mine = mineJson({{"d1", {.id = "t1", .extra = R"("actionUrl":"https://elsewhere.example/page")"}}}, "delivered");
    refresh();
    show("/dashboard", true, 599);
    openList();
    testing_support::tap(item("t1"));
    // Waits for the launch rather than for the list to close, because the failed read mark may
    // first go through retries on the virtual clock.
    waitFor([&] { return !launcher->launched.empty(); });
    EXPECT_EQ(messages("Failed to mark system notification t1 read: ").size(), 1u);
    EXPECT_EQ(launcher->launched, std::vector<std::string>{"https://elsewhere.example/page"});
    EXPECT_FALSE(list());
    EXPECT_EQ(router->location(), "/dashboard");
}

TEST_F(MenuTest, LocalNotificationsAreReadOnThisMachineAndNothingWithoutPlaceOrLinkReactsToTaps) {
    // Neither item has a delivery, so reading one sends no request. The shared link opens in the
    // app as /s/recordpub_9 although its host, x.example, is not the configured web app.
    active = activeJson({{.id = "plain"}, {.id = "shared", .extra = R"("actionUrl":"https://x.example/s/recordpub_9",)"
                                                                     R"("source":"share_granted")"}});
    refresh();
    show("/dashboard");
    openList();
    testing_support::tap(item("plain"));
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(list()) << "not tappable: the list stays";
    testing_support::tap(item("shared"));
    waitFor([&] { return router->location() == "/s/recordpub_9"; });
    EXPECT_TRUE(postPaths().empty());
    // `shared` was marked read locally by the tap, while the tap on `plain` left it unread.
    EXPECT_EQ(container->read(vondi::unreadSystemNotificationIdsProvider), std::set<std::string>{"plain"});
}

TEST_F(MenuTest, PreferencesShortcutClosesAndGoesToTheNotificationSettings) {
    // Both forms must close themselves before the settings page shows, so the same steps run once
    // for each with a fresh window.
    for (bool dialog : {false, true}) {
        SCOPED_TRACE(dialog ? "dialog" : "pop-over");
        show("/dashboard", dialog, dialog ? 599 : 1280);
        openList();
        Gtk::Widget* button = findByName(*list(), "system_notifications_preferences");
        ASSERT_TRUE(button);
        EXPECT_EQ(button->get_tooltip_text(), "Notification preferences");
        testing_support::click(*list(), "system_notifications_preferences");
        testing_support::pumpUntilIdle();
        EXPECT_FALSE(list());
        EXPECT_EQ(router->location(), "/settings?tab=Notifications");
        window.reset();
        testing_support::pumpUntilIdle();
    }
}

}  // namespace
}  // namespace quillory
