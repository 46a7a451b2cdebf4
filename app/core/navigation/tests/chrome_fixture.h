/*
 * Lets tests drive the app bar and sidebar in a real window while the backend, preferences and
 * clock stay under the test's control. SetUp installs the preferences and the backend answers, a
 * test signs in if it needs a user, and show then builds scope, router, frame and window in that
 * order. From there a location change reaches the bar and the sidebar through the router listener,
 * which hands the existing widgets new arguments. The widget pointers point into the current
 * window and are valid only between show and closeWindow. Whatever replaces the container must
 * close the window first, since the scope is built on it.
 */
#pragma once

// The navigation chrome in a window under Xvfb: a signed-in session on a
// loopback backend, an in-memory preferences store, and a router whose shell
// frame is the app bar over the sidebar and the branch's pages. The frame
// follows the router as the shell does: new arguments, no rebuild.

#include "vondi_common/theme/theme_scope.h"
#include "app/core/navigation/navigation_sidebar.h"
#include "app/core/navigation/unified_app_bar.h"
#include "engine/router/router_view.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "testing/widgets.h"
#include "vondi_common/session/session_container.h"
#include "vondi_common/session/tests/session_fixture.h"
#include "vondi_common/utils/preferences.h"

#include <optional>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillory::navigation_testing {

using namespace std::chrono_literals;
using testing_support::findAllByName;
using testing_support::findByName;
using vondi::Json;
using vondi::session_testing::LoggedRequest;
using vondi::session_testing::Reply;

// Back shown for these patterns, as the shell decides it.
inline bool showsBack(const std::string& location) {
    // The slash at the end matters: "/records/7" gives true while the list page "/records" gives
    // false. The profile path must match exactly, so "/settings" and "/settings/email" show no
    // back button.
    return location.starts_with("/records/") || location == "/settings/profile";
}

class ChromeTest : public vondi::session_testing::SessionTest {
protected:
    std::shared_ptr<vondi::Preferences> preferences = vondi::Preferences::inMemory();
    // Read by the backend handler at each request, so a test can assign another reply at any time
    // and the next request gets it.
    Reply ticketsReply = Reply::json(200, Json::object({{"projectFound", false}}));
    // Goes up by one each time the app bar asks for the drawer. No drawer is built here, so this
    // count is the only trace of the request.
    int drawerOpens = 0;
    // Replaces the back behaviour when set.
    std::function<void()> backAction;
    // The theme the window gives its subtree, when set.
    std::optional<vondi::AppThemeData> theme;

    // Owns the widget tree that toasts, layer, appBar and sidebar point into. Those are plain
    // pointers and must not be deleted through.
    std::unique_ptr<Gtk::Window> window;
    engine::ui::ToastLayer* toasts = nullptr;
    engine::ui::OverlayLayer* layer = nullptr;
    std::unique_ptr<engine::ListenerScope> scope;
    std::shared_ptr<engine::Router> router;
    Gtk::Widget* appBar = nullptr;
    Gtk::Widget* sidebar = nullptr;
    engine::Subscription routerListener;

    void SetUp() override {
        SessionTest::SetUp();
        vondi::Preferences::setInstance(preferences);
        knowUser("u1", "ann@example.com");
        // Added to the entry for Ann's address, so it must follow knowUser and come before the
        // sign-in that reads the user.
        knownUsers["ann@example.com"]["lastName"] = "Lee";
        backend.on("GET", "/go-api/tickets", [this](const LoggedRequest&) { return ticketsReply; });
    }
    void TearDown() override {
        // The window goes while the session's container is still there, because its widgets and
        // the scope use it. The preferences instance is cleared last.
        closeWindow();
        SessionTest::TearDown();
        vondi::Preferences::setInstance(nullptr);
    }

    void signInAnn() { signIn(account("cognito-ann", "ann@example.com")); }

    // A new run over the same stores, with these providers built differently.
    void restartWith(std::vector<engine::Override> overrides) {
        // The scope refers to the container by reference, so it has to be gone before the run ends
        // and container is replaced. A test calls show again afterwards to get a window on the new
        // run.
        closeWindow();
        endRun();
        auto options = vondi::sessionContainerOptions();
        for (auto& o : overrides) options.overrides.push_back(std::move(o));
        container = std::make_shared<engine::ProviderContainer>(std::move(options));
        engine::initializeGlobalProviderContainer(container);
    }

    // The frame at location in a window width x 720.
    void show(const std::string& location, int width = 1280) {
        // Makes show repeatable within one test: the former window, router and listener are gone
        // before new ones take their places.
        closeWindow();
        scope = std::make_unique<engine::ListenerScope>(*container);
        auto page = [](const engine::PageContext& context) -> Gtk::Widget* {
            auto* label = Gtk::manage(new Gtk::Label(context.state.uri));
            label->set_name("page");
            label->show();
            return label;
        };
        std::vector<engine::RouteNode> pages;
        for (const char* path : {"/dashboard", "/records", "/records/:id", "/reports", "/reports/:id", "/settings",
                                 "/settings/profile", "/settings/email", "/tickets", "/files", "/ovrin/projects",
                                 "/contacts", "/properties", "/claims", "/inspections", "/schedule"}) {
            pages.push_back(engine::Route{.path = path, .builder = page});
        }
        engine::ShellRoute shell;
        shell.routes = std::move(pages);
        // Runs when the router view builds the shell, not here, so it reads members such as scope
        // and width_ at that time. It also sets appBar and sidebar, which the router listener
        // needs.
        shell.builder = [this](const engine::ShellContext& context) -> Gtk::Widget* {
            auto* frame = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
            appBar = makeUnifiedAppBar(scope->ref(), argsFor(context.state.uri));
            frame->pack_start(*appBar, Gtk::PACK_SHRINK);
            auto* body = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
            // At 768 and wider the sidebar is built; at 600, for instance, it is not and the
            // pointer stays null. The choice is made while building the frame, and resize leaves
            // width_ alone, so resizing neither adds nor removes the sidebar.
            if (width_ >= 768) {
                sidebar = makeNavigationSidebar(scope->ref(), context.state.uri);
                body->pack_start(*sidebar, Gtk::PACK_SHRINK);
            }
            body->pack_start(context.navigator, Gtk::PACK_EXPAND_WIDGET);
            frame->pack_start(*body, Gtk::PACK_EXPAND_WIDGET);
            frame->show_all();
            return frame;
        };
        // Must be set before the router view exists, as the shell builder reads it.
        width_ = width;
        router = std::make_shared<engine::Router>(engine::RouterConfig{
            .routes = {engine::RouteNode(std::move(shell)), engine::Route{.path = "/login", .builder = page}},
            .initialLocation = location});
        routerListener = router->addListener([this] {
            // Both pointers are tested because a location without the shell, such as "/login" at
            // the start, builds no app bar, and narrow windows have no sidebar.
            if (appBar) setUnifiedAppBarArgs(*appBar, argsFor(router->location()));
            if (sidebar) setNavigationSidebarLocation(*sidebar, router->location());
        });
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, 720);
        toasts = Gtk::manage(new engine::ui::ToastLayer());
        layer = Gtk::manage(new engine::ui::OverlayLayer());
        auto* routerView = Gtk::manage(new engine::RouterView(router, scope->ref()));
        layer->setContent(*routerView);
        toasts->setContent(*layer);
        window->add(*toasts);
        // Given before the window is shown, so the first frame on screen already has the theme.
        if (theme) vondi::provideAppTheme(*window, *theme);
        window->show_all();
        settle();
    }

    void resize(int width) {
        window->resize(width, 720);
        settle();
    }

    // The loop until idle, with virtual time moved on by step.
    void settle(engine::Duration step = 0ms) {
        testing_support::pumpUntilIdle();
        if (step.count() > 0) clock->advance(step);
        for (int i = 0; i < 3; ++i) {
            // The condition never holds, so each of the three rounds spends its full 20 ms of real
            // time, about 60 ms in all. That leaves room for loopback replies, which virtual time
            // cannot hurry.
            testing_support::pumpUntil([] { return false; }, 20ms);
            testing_support::pumpUntilIdle();
        }
    }

    // Runs the loop until pred holds (loopback replies take real time).
    void waitFor(const std::function<bool()>& pred) {
        ASSERT_TRUE(testing_support::pumpUntil(pred)) << "never happened";
    }

    // The listener goes first so that no router change can reach widgets that are being destroyed.
    // The window then goes before the router and scope its widgets were built with, and the last
    // pump runs what the teardown has queued. Calling it with no window open does no harm.
    void closeWindow() {
        routerListener = {};
        appBar = nullptr;
        sidebar = nullptr;
        window.reset();
        router.reset();
        scope.reset();
        testing_support::pumpUntilIdle();
    }

    // Throws for a missing widget, so the test fails with the name it looked for instead of using
    // a null pointer. It needs an open window.
    Gtk::Widget& named(std::string_view name) {
        Gtk::Widget* widget = findByName(*window, name);
        if (!widget) throw std::logic_error("no widget named " + std::string(name));
        return *widget;
    }
    // False both for a missing widget and for one that is hidden, itself or through a parent.
    bool shown(std::string_view name) {
        Gtk::Widget* widget = findByName(*window, name);
        return widget && widget->is_visible();
    }
    std::string location() const { return router->location(); }
    template <typename L>
    decltype(auto) read(const L& listenable) {
        return container->read(listenable);
    }

private:
    // Used for the first build and for each location change, so both follow the same rules. A
    // backAction set after show takes effect with the next location change.
    UnifiedAppBarArgs argsFor(const std::string& location) {
        UnifiedAppBarArgs args;
        args.location = location;
        args.showBackButton = showsBack(location);
        args.backAction = backAction;
        args.openDrawer = [this] { ++drawerOpens; };
        return args;
    }

    int width_ = 1280;
};

}  // namespace quillory::navigation_testing
