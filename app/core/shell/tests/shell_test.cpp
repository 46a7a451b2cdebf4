// The shell: chrome by route and window width, back buttons, one rebuild per
// frame of router changes, the published location, the docked chat panel,
// the toasts and refresh of system notifications, and where the update
// notice goes and when the shell checks for one.

#include "app/core/shell/shell_layout.h"
#include "app/core/shell/shell_rules.h"
#include "app/core/updates/update_notice.h"
#include "app/services/providers/route_providers.h"
#include "engine/async/clock.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/lifecycle.h"
#include "engine/ui/toast_layer.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/user.h"
#include "vondi_common/providers/chat/global_chat_context.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/system_notifications/system_notification_service.h"
#include "vondi_common/system_notifications/system_notification_stream.h"
#include "vondi_common/theme/appearance/app_chrome_scope.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/utils/preferences.h"
#include "vondi_common/widgets/chat/floating_chat_panel.h"
#include "vondi_common/widgets/chat/floating_chat_panel_controller.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {
namespace {

using testing_support::findByName;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;
using testing_support::Reply;
using testing_support::StreamChunk;

// The fixture scripts its answers under these paths, and the tests count requests by them to see
// how often the shell asked.
constexpr const char* kActivePath = "/go-api/notifications/active";
constexpr const char* kStreamPath = "/go-api/notifications/me/stream";
constexpr const char* kFeedPath = "/go-api/update-metadata";

// A feed whose "direct" channel offers latest, with minimum as the oldest supported.
std::string updateFeed(const std::string& latest, const std::string& minimum) {
    // The versions are pasted into the JSON unescaped, so they must not hold quotes or
    // backslashes.
    return R"({"channels": {"direct": {"latestVersion": ")" + latest + R"(", "minimumVersion": ")" + minimum +
           R"(", "downloadUrl": "https://quillory.example/download/quillory.deb"}}})";
}

// Stands in for the installed version. The fixture installs 1.3.0, so a feed with latest 1.4.0 and
// minimum 1.0.0 gives the optional banner, while minimum 1.3.1 puts the installed version below
// the supported range and gives the blocking notice.
class InstalledAt : public InstalledVersionSource {
public:
    explicit InstalledAt(std::string version) : version_(std::move(version)) {}
    engine::Future<std::string> installedVersion() const override { return engine::makeReadyFuture(version_); }

private:
    std::string version_;
};

// --- rules without widgets ---

Gtk::Widget* pageFor(const engine::PageContext& context) {
    // Each route draws this label, found by the name "page". Gtk::manage leaves its deletion to
    // the container it is added to. It shows itself because the window's show_all covers only
    // widgets that exist at that moment, not pages built by later navigation.
    auto* label = Gtk::manage(new Gtk::Label(context.state.uri));
    label->set_name("page");
    label->show();
    return label;
}

engine::Route plain(std::string path, std::vector<engine::RouteNode> children = {}) {
    return engine::Route{.path = std::move(path), .builder = pageFor, .routes = std::move(children)};
}

// The initial location is needed where a branch starts with a parameter: /records/:recordId is no
// place to go to by itself, so that branch opens at /records/r0.
engine::ShellBranch branch(std::vector<engine::RouteNode> routes, std::string initial = {}) {
    return engine::ShellBranch{.routes = std::move(routes), .initialLocation = std::move(initial)};
}

// One stateful shell with a branch for each area, so moving between them stays inside a
// ShellLayout. The report, email and profile routes are nested on purpose: their patterns must
// come out joined, as /reports/:reportId or /settings/email, to match the lists in the shell
// rules.
engine::RouterConfig shellRoutes() {
    engine::RouterConfig config;
    config.initialLocation = "/dashboard";
    config.routes.emplace_back(engine::StatefulShellRoute{
        .builder = [](const engine::ShellContext& context) -> Gtk::Widget* {
            return Gtk::manage(new ShellLayout(context.navigator));
        },
        .branches = {branch({plain("/dashboard")}), branch({plain("/files")}), branch({plain("/records/:recordId")}, "/records/r0"),
                     branch({plain("/claims/:eventId")}, "/claims/c0"), branch({plain("/reports", {plain(":reportId")})}),
                     branch({plain("/settings", {plain("email"), plain("profile")})})}});
    return config;
}

// Runs the rules against a real router, so the patterns compared are those the router reports and
// not strings typed in for the test.
TEST(ShellRoutes, ChromeAndBackButtonByRoute) {
    struct Case {
        std::string go;
        std::string push;  // pushed on top afterwards, when set
        std::string location;
        std::string pattern;
        bool chrome;
        bool back;
        bool backToFiles;
    };
    // The rows cover the combinations that matter: /claims/:eventId loses the chrome and has no
    // back button, /reports/:reportId loses the chrome but still reports one, and /files changes
    // its answer with the stack. The last row differs from the one before by a single letter,
    // which shows that the from value must equal "files" exactly.
    const Case cases[] = {
        {"/dashboard", "", "/dashboard", "/dashboard", true, false, false},
        {"/claims/e1", "", "/claims/e1", "/claims/:eventId", false, false, false},
        {"/reports/r1", "", "/reports/r1", "/reports/:reportId", false, true, false},
        {"/files", "", "/files", "/files", true, false, false},
        // Pushed over the dashboard: now something can pop.
        {"/dashboard", "/files", "/files", "/files", true, true, false},
        {"/settings/email", "", "/settings/email", "/settings/email", true, true, false},
        {"/settings/profile", "", "/settings/profile", "/settings/profile", true, true, false},
        {"/records/r1?from=files", "", "/records/r1", "/records/:recordId", true, true, true},
        {"/records/r1?from=file", "", "/records/r1", "/records/:recordId", true, true, false},
    };
    for (const Case& c : cases) {
        // A fresh router for each row keeps pages pushed by one row from making canPop true in the
        // next.
        engine::Router router(shellRoutes());
        router.go(c.go);
        // The push hands back a future for the pushed page's result, which nobody awaits here.
        if (!c.push.empty()) router.push(c.push).ignoreError();
        // The published location is deliberately wrong, so a row passes only if the router's own
        // location wins over it.
        const ShellRoute route = resolveShellRoute(&router, "/elsewhere");
        SCOPED_TRACE(c.go + " " + c.push);
        EXPECT_EQ(route.location, c.location);
        EXPECT_EQ(route.routePattern, c.pattern);
        EXPECT_EQ(route.chromeShown, c.chrome);
        EXPECT_EQ(route.showBackButton, c.back);
        EXPECT_EQ(route.backToFiles, c.backToFiles);
    }
    // Without a router: the published location stands for the pattern too.
    EXPECT_EQ(resolveShellRoute(nullptr, "/claims/e1").routePattern, "/claims/e1");
    // The pattern is now the concrete path /claims/e1, which is not equal to /claims/:eventId, so
    // the chrome stays. /settings/email has no parameter, so path and pattern are the same text
    // and the back button still appears.
    EXPECT_TRUE(resolveShellRoute(nullptr, "/claims/e1").chromeShown);
    EXPECT_TRUE(resolveShellRoute(nullptr, "/settings/email").showBackButton);
    EXPECT_EQ(resolveShellRoute(nullptr, "").location, "/dashboard");
}

// --- notification toasts ---

struct Note {
    // With the defaults a note is one that the notification dialog lists, so a test names only the
    // fields it varies. The type "dashboard" takes it out of the dialog.
    std::string id;
    std::string severity = "info";
    std::string type = "announcement";
};

// Builds the server's answer as text. The display start lies five months before the server time,
// so each note has already begun, and its title is derived from the id: note b reads "Title b".
// Ids are not escaped and must be plain characters.
std::string activeReply(const std::vector<Note>& notes) {
    std::string list;
    for (const Note& n : notes) {
        list += (list.empty() ? "" : ",") + std::string(R"({"id":")") + n.id + R"(","type":")" + n.type +
                R"(","status":"published","displayStartAt":"2030-01-01T00:00:00Z","title":"Title )" + n.id +
                R"(","message":"M","severity":")" + n.severity + R"(","timezone":"UTC","blocksApp":false})";
    }
    return R"({"serverTime":"2030-06-01T00:00:00Z","notifications":[)" + list + R"(],"blockingMaintenance":null})";
}

// Goes through the same JSON parsing as a server answer, so the toaster is tested with states
// shaped like those the service delivers. The second argument, left empty, adds nothing to the
// response.
vondi::SystemNotificationState stateOf(const std::vector<Note>& notes) {
    return vondi::SystemNotificationState::fromActiveResponse(
        vondi::ActiveSystemNotificationResponse::fromJson(vondi::Json::parse(activeReply(notes))), {});
}

// One toaster is carried through the whole test because its primed flag is part of what is tested.
// The empty list leaves it unprimed, {a} primes it in silence, and {a, b, c} after {a} leaves two
// fresh ids. Their toast is a warning although c is critical, because b comes first.
TEST(ShellNotificationToaster, NewUnreadListedNotificationsInTheForeground) {
    const auto empty = stateOf({});
    const auto one = stateOf({{"a"}});
    const auto three = stateOf({{"a"}, {"b", "warning"}, {"c", "critical"}});
    ShellNotificationToaster toaster;
    // Nothing listed does not prime; the first list that holds something does.
    EXPECT_EQ(toaster.onChanged(nullptr, empty, {}, true), std::nullopt);
    EXPECT_FALSE(toaster.primed());
    EXPECT_EQ(toaster.onChanged(&empty, one, {}, true), std::nullopt);
    EXPECT_TRUE(toaster.primed());
    EXPECT_EQ(toaster.onChanged(&one, three, {}, true),
              (ShellToast{"2 new notifications", ShellToastKind::warning}));

    // Each row is compared with the state that lists only a, on the toaster primed above, so the
    // result depends on nothing but the row's next list, its read ids and the foreground flag.
    // Rows can be added or reordered freely.
    struct Case {
        std::vector<Note> next;
        std::set<std::string> read;
        bool foreground;
        std::optional<ShellToast> toast;
    };
    // The unknown severity in the second row falls to info, and since b comes before the warning
    // c, the whole toast is info. In the fourth row b is read, which leaves one arrival, so the
    // text is its title and not a count.
    const Case cases[] = {
        {{{"a"}, {"b", "critical"}}, {}, true, ShellToast{"Title b", ShellToastKind::error}},
        {{{"a"}, {"b", "unknown"}, {"c", "warning"}}, {}, true, ShellToast{"2 new notifications", ShellToastKind::info}},
        // Already read here: nothing new.
        {{{"a"}, {"b", "warning"}}, {"b"}, true, std::nullopt},
        {{{"a"}, {"b", "warning"}, {"c"}}, {"b"}, true, ShellToast{"Title c", ShellToastKind::info}},
        // Not listed in the dialog.
        {{{"a"}, {"b", "warning", "dashboard"}}, {}, true, std::nullopt},
        {{{"a"}, {"b", "warning"}}, {}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto next = stateOf(c.next);
        EXPECT_EQ(toaster.onChanged(&one, next, c.read, c.foreground), c.toast) << c.next.size();
    }
    // What arrived in the background stays unannounced: the next change does not count it as new.
    const auto later = stateOf({{"a"}, {"b", "warning"}});
    // The same state is passed as previous and next: b is in both, so it is no longer fresh even
    // though no toast ever named it.
    EXPECT_EQ(toaster.onChanged(&later, later, {}, true), std::nullopt);
}

// --- the shell in a window ---

class ScriptedAuthController : public vondi::AuthController {
public:
    // Signs in a fixed customer at once, without any request, so the shell is built for a
    // signed-in user.
    engine::Future<vondi::UserPtr> build() override {
        co_return std::make_shared<vondi::User>("u1", "ann@site.test", "Ann", "Lee", vondi::UserType::customer);
    }
};

// The least a chat context needs. Its session key is the same "s1" that the tests pass to show()
// next to the adapter.
class PlainAdapter : public vondi::ChatDomainAdapter {
public:
    std::string sessionKey() const override { return "s1"; }
    vondi::ChatSessionParams sessionParams() const override { return {}; }
};

// Puts a ShellLayout in a real window against a scripted backend and a virtual clock. A test sets
// the answers it wants, calls show(), and then drives the router, the window size or the clock.
// Widgets and requests advance on the main loop in real time, whereas timers such as the
// ten-minute refresh follow the virtual clock, so both have to be moved for a refresh to be seen.
class ShellTest : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    testing_support::FakeBackend backend;
    std::shared_ptr<vondi::HttpClientWrapper> client;
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> scope;
    std::shared_ptr<engine::Router> router;
    std::unique_ptr<Gtk::Window> window;
    // Read anew for each request, so a test can change it between two refreshes and the next
    // answer carries the change.
    std::string activeNotifications = activeReply({});
    std::string feed;  // empty: the feed answers 404

    void SetUp() override {
        // Skipping leaves SetUp here but TearDown still runs, which is why TearDown must cope with
        // a container that was never made.
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        // The base address is set before the container exists, so that clients created through it
        // talk to the fake backend.
        settings.prodRestUrl = backend.baseUrl();
        settings.updateWebHost = "quillory.example";
        vondi::Config::setDeploymentSettings(settings);
        vondi::Preferences::setInstance(vondi::Preferences::inMemory());
        backend.on("GET", kActivePath, [this](const testing_support::LoggedRequest&) {
            return Reply::text(200, activeNotifications, "application/json");
        });
        backend.on("GET", "/go-api/notifications/me",
                   Reply::json(200, vondi::Json::object({{"notifications", vondi::Json::array()}})));
        // A line that begins with a colon is a comment in an event stream, so this answer opens
        // the stream without delivering a notification.
        backend.on("GET", kStreamPath, Reply::eventStream({StreamChunk{engine::Duration(0), ": hello\n"}}, false));
        backend.on("GET", kFeedPath, [this](const testing_support::LoggedRequest&) {
            // With no feed set there is no update to offer, so tests that are not about updates
            // see no notice in their layout.
            return feed.empty() ? Reply::empty(404) : Reply::text(200, feed, "application/json");
        });
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("token-1")); };
        client = std::make_shared<vondi::HttpClientWrapper>(token, token, true);
        // The overrides replace what would need a real sign-in or installation. The rest of the
        // providers are the real ones, so the tests also cover how the shell, the stream, the chat
        // controllers and the update check work together.
        container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
            .overrides = {vondi::authControllerProvider.overrideWith(
                              [] { return std::make_shared<ScriptedAuthController>(); }),
                          vondi::httpClientProvider.overrideWithValue(client),
                          // The scripted user holds no access token; the chat panel draws for a token holder.
                          vondi::authenticatedChatSessionProvider.overrideWithValue(true),
                          installedVersionSourceProvider.overrideWithValue(std::make_shared<InstalledAt>("1.3.0"))}});
        scope = std::make_unique<engine::ListenerScope>(*container);
        // The toasts need the app in the foreground, and the lifecycle outlives a single test, so
        // each one sets it explicitly.
        engine::ui::appLifecycle().set(engine::ui::AppLifecycleState::resumed);
    }

    void TearDown() override {
        // The window goes first, because its widgets listen through the scope and use the router.
        // The loop is pumped so that what their removal queued still finds both alive; only then
        // are router, scope and container released, in that order. Disposing the container earlier
        // would pull the providers from under live listeners.
        window.reset();
        pumpUntilIdle();
        router.reset();
        scope.reset();
        if (container) container->dispose();
        pumpUntilIdle();
        engine::ui::appLifecycle().set(engine::ui::AppLifecycleState::detached);
        vondi::Preferences::setInstance(nullptr);
        vondi::Config::resetForTesting();
    }

    // Builds a new router and a new window each time, so a second call in one test produces a new
    // shell on the same container. The previous window is destroyed by the assignment unless the
    // test has moved it away first.
    void show(const std::string& location, int width = 1280) {
        router = std::make_shared<engine::Router>(shellRoutes());
        // The route is set before any view exists, so the first layout already shows the requested
        // location and no extra rebuild enters the counts.
        router->go(location);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, 720);
        auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
        // The toast layer wraps the router view, so toasts raised by the shell are found by
        // searching the same window.
        toasts->setContent(*Gtk::manage(new engine::RouterView(router, scope->ref())));
        window->add(*toasts);
        window->show_all();
        settleFrames();
    }

    // A few frames go by (frame callbacks run on the toolkit's clock).
    void settleFrames(int frames = 4) {
        // The predicate never holds, so each round really lets 20 ms of the main loop pass, about
        // 80 ms for the default four. The virtual clock is advanced by zero: tests that count
        // seconds to the next refresh can settle as often as they like without shifting it.
        for (int i = 0; i < frames; ++i) {
            pumpUntil([] { return false; }, std::chrono::milliseconds(20));
            clock->advance(engine::Duration(0));
        }
        pumpUntilIdle();
    }

    // The toolkit answers a resize later, through the main loop, so the allocated width is awaited
    // before the shell gets its frames to react to it.
    void resize(int width) {
        window->resize(width, 720);
        pumpUntil([&] { return window->get_allocated_width() == width; }, std::chrono::seconds(2));
        settleFrames();
    }

    ShellLayout* shell() { return dynamic_cast<ShellLayout*>(find("ShellLayout")); }
    // Gives null for an absent widget and also once the window is gone, so tests can tell "not
    // built" from "built but hidden".
    Gtk::Widget* find(const std::string& name) { return window ? findByName(*window, name) : nullptr; }
    // is_visible also asks the parents, so a visible widget inside a hidden layer does not count
    // as shown.
    bool shown(const std::string& name) {
        Gtk::Widget* widget = find(name);
        return widget && widget->is_visible();
    }
    int widthOf(const std::string& name) { return find(name)->get_allocated_width(); }
    std::size_t feedRequests() { return backend.requestsTo("GET", kFeedPath).size(); }
    // The name must belong to an existing container. The names come in child order, which lets a
    // test check how a box is stacked as well as what it holds.
    std::vector<std::string> childNames(const std::string& name) {
        std::vector<std::string> names;
        for (Gtk::Widget* child : static_cast<Gtk::Container*>(find(name))->get_children()) {
            names.push_back(child->get_name());
        }
        return names;
    }
    std::string published() { return container->read(activeRouteLocationProvider); }
    std::vector<std::string> toastTexts() {
        std::vector<std::string> texts;
        for (Gtk::Widget* toast : testing_support::findAllByName(*window, "toast-text")) {
            texts.push_back(static_cast<Gtk::Label*>(toast)->get_text());
        }
        return texts;
    }
};

// Starts at 1000 and crosses the limit both ways in one window: 768 still has the sidebar, 767 has
// the drawer, and going back to 768 brings the sidebar again. At each width exactly one of the two
// is built, not merely visible, while the app bar is there throughout.
TEST_F(ShellTest, SideNavigationFromSevenSixtyEightDrawerBelowResizingTheWindow) {
    show("/dashboard", 1000);
    struct Step {
        int width;
        bool sidebar;
    };
    for (const Step& step : {Step{768, true}, Step{767, false}, Step{600, false}, Step{768, true}, Step{1280, true}}) {
        resize(step.width);
        SCOPED_TRACE(step.width);
        EXPECT_EQ(find("navigation_sidebar") != nullptr, step.sidebar);
        EXPECT_EQ(find("shell_drawer") != nullptr, !step.sidebar);
        EXPECT_TRUE(shown("unified_app_bar"));
    }
}

TEST_F(ShellTest, TheAppBarsMenuOpensTheDrawerOverTheBodyAndTheScrimClosesIt) {
    show("/dashboard", 600);
    ASSERT_NE(find("shell_drawer"), nullptr);
    // Below the limit the drawer exists from the start but is hidden, and its menu is not in the
    // tree until the drawer opens.
    EXPECT_FALSE(find("shell_drawer")->is_visible());
    EXPECT_EQ(find("mobile_navigation_menu"), nullptr);
    testing_support::click(*window, "unified_app_bar_menu");
    // The panel slides in, so the test waits for the revealer to finish before looking at the
    // menu.
    ASSERT_TRUE(pumpUntil([&] { return static_cast<Gtk::Revealer*>(find("shell_drawer_panel"))->get_child_revealed(); }));
    ASSERT_TRUE(shown("mobile_navigation_menu"));
    // Shown, then placed: the menu is allocated by the frame after it is mapped.
    pumpUntil([&] { return find("mobile_navigation_menu")->get_allocated_height() > 1; });
    EXPECT_EQ(find("mobile_navigation_menu")->get_allocated_height(), window->get_allocated_height());
    testing_support::tap(*find("shell_drawer_scrim"));
    // Closing takes time as well. Once the drawer has hidden, the menu must be gone from the tree
    // again.
    ASSERT_TRUE(pumpUntil([&] { return !find("shell_drawer")->is_visible(); }));
    EXPECT_EQ(find("mobile_navigation_menu"), nullptr);
    // Wide again: the drawer goes, the sidebar comes.
    resize(1024);
    EXPECT_EQ(find("shell_drawer"), nullptr);
    EXPECT_NE(find("navigation_sidebar"), nullptr);
}

// The fixture's window is wide here, so the back button alone is in question. /files opened
// directly has nothing to pop and shows none; pushed over the dashboard it does. The record opened
// with from=files must lead to /files, although no /files page lies beneath it.
TEST_F(ShellTest, BackButtonsByRouteAndBackToFiles) {
    show("/files");
    EXPECT_EQ(find("unified_app_bar_back"), nullptr);
    router->go("/settings/email");
    settleFrames();
    EXPECT_NE(find("unified_app_bar_back"), nullptr);
    router->go("/dashboard");
    router->push("/files").ignoreError();
    settleFrames();
    EXPECT_NE(find("unified_app_bar_back"), nullptr);
    router->go("/records/r1?from=files");
    settleFrames();
    testing_support::click(*window, "unified_app_bar_back");
    settleFrames();
    EXPECT_EQ(router->location(), "/files");

    // The Mailbox opened from the dashboard goes back to the dashboard; opened from the
    // settings, back to the settings.
    struct Case {
        const char* from;
        const char* back;
    };
    // /settings/email is nested under /settings, so the dashboard row tells a back that follows
    // where the user came from apart from one that goes to the parent route. Its ?tab=team must
    // survive the trip as well.
    for (const Case& c : {Case{"/dashboard?tab=team", "/dashboard?tab=team"}, Case{"/settings", "/settings"}}) {
        SCOPED_TRACE(c.from);
        router->go(c.from);
        settleFrames();
        router->go("/settings/email");
        settleFrames();
        testing_support::click(*window, "unified_app_bar_back");
        settleFrames();
        EXPECT_EQ(router->location(), c.back);
    }
}

// Both widths are tried because a narrow window would otherwise bring the drawer and a wide one
// the sidebar. Returning to the dashboard after each width shows that the chrome comes back and is
// not lost for good.
TEST_F(ShellTest, RoutesWithTheirOwnHeaderHaveNoChromeAtAnyWidth) {
    show("/dashboard");
    ASSERT_NE(vondi::AppChromeScope::maybeOf(*find("page")), nullptr);
    EXPECT_EQ(vondi::AppChromeScope::maybeOf(*find("page"))->headerHeight, 64);
    for (int width : {1280, 600}) {
        resize(width);
        for (const char* location : {"/claims/e1", "/reports/r1"}) {
            router->go(location);
            settleFrames();
            SCOPED_TRACE(std::string(location) + " " + std::to_string(width));
            for (const char* chrome : {"unified_app_bar", "navigation_sidebar", "shell_drawer"}) {
                EXPECT_EQ(find(chrome), nullptr) << chrome;
            }
            Gtk::Widget* page = find("update_notice_shell_body");
            ASSERT_NE(page, nullptr);
            // Without an app bar there must be no chrome scope either: the lookup climbs the
            // widget tree, and finding a scope here would tell the page of a header, 64 high on
            // the dashboard, that is not drawn.
            EXPECT_EQ(vondi::AppChromeScope::maybeOf(*page), nullptr);
            EXPECT_GT(page->get_allocated_height(), 600);
        }
        router->go("/dashboard");
        settleFrames();
        EXPECT_TRUE(shown("unified_app_bar"));
        EXPECT_NE(vondi::AppChromeScope::maybeOf(*find("update_notice_shell_body")), nullptr);
    }
    // The update notices' places are there, the blocking one hidden.
    ASSERT_NE(find("required_update_layer"), nullptr);
    EXPECT_FALSE(find("required_update_layer")->is_visible());
}

TEST_F(ShellTest, RouterChangesInOneFrameRebuildOnceAndTheLocationIsPublishedAfterTheFrame) {
    show("/dashboard");
    EXPECT_EQ(published(), "/dashboard");
    std::vector<int> buildsWhenPublished;
    // Notes the build count at the moment of each publication, so one vector shows both how often
    // the location was written and whether the build had already happened.
    auto listener = scope->ref().listen(activeRouteLocationProvider, [&](const std::string&) {
        buildsWhenPublished.push_back(shell()->buildCount());
    });
    const int before = shell()->buildCount();
    // Two changes in one frame. Right after them neither the build count nor the published
    // location has moved; once frames pass there is one more build, and only the last location,
    // /settings/email, is ever published.
    router->go("/files");
    router->go("/settings/email");
    EXPECT_EQ(published(), "/dashboard");
    EXPECT_EQ(shell()->buildCount(), before);
    settleFrames();
    EXPECT_EQ(shell()->buildCount(), before + 1);
    EXPECT_EQ(published(), "/settings/email");
    // Written once, by a frame callback after that one build.
    EXPECT_EQ(buildsWhenPublished, std::vector<int>{before + 1});

    // A build that runs at once (a chat context arrives) still leaves the writing to the frame.
    router->go("/files");
    // Here the build runs inside the call, so the count rises at once with no frame between. The
    // published location must still be the old one: writing it during a build would change a
    // provider while widgets are being laid out from it.
    const int synchronous = shell()->buildCount();
    container->read(vondi::globalChatContextProvider.notifier())
        ->show(std::make_shared<PlainAdapter>(), vondi::ChatPanelMode::primary, "s1");
    EXPECT_EQ(shell()->buildCount(), synchronous + 1);
    EXPECT_EQ(published(), "/settings/email");
    settleFrames();
    EXPECT_EQ(published(), "/files");
}

// Follows the panel through docking, minimizing, release and narrow windows. The body area keeps
// its full width while the panel is docked, and the body inside it gives up exactly the docked
// width, so most checks compare those two numbers.
TEST_F(ShellTest, DockedChatPanelNarrowsTheBodyByItsDockedWidth) {
    show("/dashboard", 1280);
    EXPECT_EQ(find("shell_chat_panel"), nullptr);
    auto context = container->read(vondi::globalChatContextProvider.notifier());
    auto panel = container->read(vondi::floatingChatPanelControllerProvider.notifier());
    context->show(std::make_shared<PlainAdapter>(), vondi::ChatPanelMode::primary, "s1", true);
    settleFrames();
    ASSERT_NE(find("shell_chat_panel"), nullptr);
    const int full = widthOf("shell_body_area");
    EXPECT_EQ(widthOf("update_notice_shell_body"), full);
    EXPECT_TRUE(find("floating_chat_panel_card")->is_visible());

    panel->toggleDocked();
    settleFrames();
    // The controller's width is cut to whole pixels, because allocations are integers.
    const int docked = static_cast<int>(container->read(vondi::floatingChatPanelControllerProvider).dockedWidth);
    EXPECT_EQ(widthOf("update_notice_shell_body"), full - docked);
    EXPECT_EQ(widthOf("shell_body_area"), full);
    // The panel docks into the strip, inside the body area's bounds.
    const Gtk::Allocation card = find("floating_chat_panel_card")->get_allocation();
    int cardX = 0;
    int cardY = 0;
    // The card's origin is translated into the body area's coordinates, since allocations alone
    // are not relative to that area. Origin plus width must reach the area's right edge.
    find("floating_chat_panel_card")->translate_coordinates(*find("shell_body_area"), 0, 0, cardX, cardY);
    EXPECT_EQ(card.get_width(), docked);
    EXPECT_EQ(cardX + card.get_width(), full);
    EXPECT_EQ(card.get_height(), find("shell_body_area")->get_allocated_height());

    // Minimizing gives the width back without undocking: restoring the panel narrows the body
    // again with no further toggle.
    panel->setMinimized(true);
    settleFrames();
    EXPECT_EQ(widthOf("update_notice_shell_body"), full);
    panel->setMinimized(false);
    settleFrames();
    EXPECT_EQ(widthOf("update_notice_shell_body"), full - docked);
    panel->toggleDocked();
    settleFrames();
    EXPECT_EQ(widthOf("update_notice_shell_body"), full);

    // Released: still mounted, drawing nothing, no width taken.
    panel->toggleDocked();
    context->hide();
    settleFrames();
    ASSERT_NE(find("shell_chat_panel"), nullptr);
    EXPECT_FALSE(find("floating_chat_panel_card")->is_visible());
    EXPECT_EQ(widthOf("update_notice_shell_body"), full);

    // Narrow windows host no panel; a context the global overlay draws gets none either.
    context->show(std::make_shared<PlainAdapter>(), vondi::ChatPanelMode::primary, "s1", true);
    // One pixel under the side navigation limit is enough to remove the panel. The context itself
    // stays, so widening the window brings the panel back without another show().
    resize(767);
    EXPECT_EQ(find("shell_chat_panel"), nullptr);
    resize(1280);
    EXPECT_NE(find("shell_chat_panel"), nullptr);
    context->show(std::make_shared<PlainAdapter>(), vondi::ChatPanelMode::document, "s1");
    settleFrames();
    EXPECT_EQ(find("shell_chat_panel"), nullptr);
    EXPECT_EQ(widthOf("update_notice_shell_body"), widthOf("shell_body_area"));

    // Docked wide, the panel's strip gives way when the window narrows instead of holding it wide.
    context->show(std::make_shared<PlainAdapter>(), vondi::ChatPanelMode::primary, "s1", true);
    // The new panel re-anchors after its first frame; the drag comes after that.
    settleFrames();
    // A drag of 2000 to the left asks for more than the 1280 wide window has. The width the
    // controller settled on is read back rather than assumed, and must exceed half the area so
    // that the later narrowing has something to give way.
    panel->updateDockedWidth(-2000, full);
    settleFrames();
    const int wide = static_cast<int>(container->read(vondi::floatingChatPanelControllerProvider).dockedWidth);
    ASSERT_GT(wide, full / 2);
    EXPECT_EQ(widthOf("update_notice_shell_body"), full - wide);
    resize(900);
    // If the strip insisted on its width, the window could not become this narrow. The sum below
    // then shows that strip and body share the smaller area with no gap or overlap.
    EXPECT_EQ(window->get_allocated_width(), 900);
    EXPECT_LT(widthOf("shell_body_area"), full);
    EXPECT_EQ(widthOf("update_notice_shell_body") + widthOf("shell_chat_dock_strip"), widthOf("shell_body_area"));
    resize(1280);
    // A new window size re-anchors the panel, which sets the docked width for that size again.
    const int reanchored = static_cast<int>(container->read(vondi::floatingChatPanelControllerProvider).dockedWidth);
    EXPECT_EQ(widthOf("update_notice_shell_body"), full - reanchored);
}

// Follows one shell along the virtual clock: requests at 0, 600, 1200 and 1800 seconds, with a
// different list or app state at each. The first answer lists a and only primes the toaster, so no
// toast may appear for it.
TEST_F(ShellTest, NewNotificationsToastRefreshEveryTenMinutesStreamOnce) {
    activeNotifications = activeReply({{"a"}});
    show("/dashboard");
    ASSERT_TRUE(pumpUntil([&] { return backend.requestsTo("GET", kActivePath).size() == 1; }));
    settleFrames();
    EXPECT_TRUE(toastTexts().empty());
    EXPECT_EQ(backend.requestsTo("GET", kStreamPath).size(), 1u);

    activeNotifications = activeReply({{"a"}, {"b", "warning"}, {"c"}});
    // At 599 seconds nothing has been asked again; the one second that follows completes the ten
    // minutes and brings the second request. It adds b and c, so the toast counts two and takes
    // the warning look from b, the first of them.
    clock->advance(std::chrono::seconds(599));
    settleFrames();
    EXPECT_EQ(backend.requestsTo("GET", kActivePath).size(), 1u);
    clock->advance(std::chrono::seconds(1));
    ASSERT_TRUE(pumpUntil([&] { return !toastTexts().empty(); }));
    EXPECT_EQ(backend.requestsTo("GET", kActivePath).size(), 2u);
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"2 new notifications"});
    EXPECT_TRUE(find("toast")->get_style_context()->has_class("quillory-toast-warning"));

    // In the background: nothing shows, and it is not announced later (the
    // first toast is long gone on the clock by then).
    engine::ui::appLifecycle().set(engine::ui::AppLifecycleState::hidden);
    activeNotifications = activeReply({{"a"}, {"b", "warning"}, {"c"}, {"d"}});
    clock->advance(std::chrono::seconds(600));
    ASSERT_TRUE(pumpUntil([&] { return backend.requestsTo("GET", kActivePath).size() == 3; }));
    settleFrames();
    EXPECT_TRUE(toastTexts().empty());
    engine::ui::appLifecycle().set(engine::ui::AppLifecycleState::resumed);
    clock->advance(std::chrono::seconds(600));
    ASSERT_TRUE(pumpUntil([&] { return backend.requestsTo("GET", kActivePath).size() == 4; }));
    settleFrames();
    EXPECT_TRUE(toastTexts().empty());

    // The shell connected the stream once; reconnecting after a silent minute is the stream's own work.
    auto stream = container->read(vondi::systemNotificationStreamControllerProvider.notifier());
    EXPECT_GE(backend.requestsTo("GET", kStreamPath).size(), 1u);
    router->go("/files");
    settleFrames();
    // Taken just before the window closes, because the stream may have reconnected by itself
    // during the long clock jumps. What matters is that the number does not grow after closing.
    const std::size_t streamRequests = backend.requestsTo("GET", kStreamPath).size();
    EXPECT_TRUE(stream->service()->isConnected() || stream->service()->isConnecting() ||
                stream->service()->reconnectPending());

    // Gone: the stream is closed and the refresh stops.
    window.reset();
    pumpUntilIdle();
    EXPECT_FALSE(stream->service()->isConnected());
    EXPECT_FALSE(stream->service()->reconnectPending());
    // Three refresh periods pass with the shell gone, and the count must stay at four.
    clock->advance(std::chrono::seconds(1800));
    settleFrames();
    EXPECT_EQ(backend.requestsTo("GET", kActivePath).size(), 4u);
    EXPECT_EQ(backend.requestsTo("GET", kStreamPath).size(), streamRequests);
}


TEST_F(ShellTest, AnOlderShellGoingLeavesTheStreamOfANewerOneOpen) {
    show("/dashboard");
    auto stream = container->read(vondi::systemNotificationStreamControllerProvider.notifier());
    // Connecting and waiting to reconnect count as open too, so the test does not depend on the
    // moment at which it looks.
    auto streaming = [&] {
        auto service = stream->service();
        return service->isConnected() || service->isConnecting() || service->reconnectPending();
    };
    ASSERT_TRUE(pumpUntil([&] { return backend.requestsTo("GET", kStreamPath).size() == 1; }));
    // Moving the window out leaves the member empty, so the next show() does not destroy the older
    // shell. For a while both live on one container and share its stream.
    auto older = std::move(window);
    show("/dashboard");  // a newer shell, in a window of its own, on the same stream
    ASSERT_TRUE(streaming());

    // The older shell's removal must not close what the newer one still uses; only when the last
    // window goes, further down, does the stream end.
    older.reset();
    pumpUntilIdle();
    EXPECT_TRUE(streaming());
    EXPECT_EQ(container->read(vondi::systemNotificationStreamControllerProvider),
              vondi::SystemNotificationStreamConnectionStatus::connected);

    window.reset();  // the last shell: now it closes
    pumpUntilIdle();
    EXPECT_FALSE(streaming());
}

// --- update notice ---

TEST_F(ShellTest, EachShellChecksForAnUpdateOnceAfterItsFirstFrame) {
    feed = updateFeed("1.4.0", "1.0.0");
    show("/dashboard");
    ASSERT_TRUE(pumpUntil([&] { return shown("update_notice_optional_banner"); }));
    EXPECT_EQ(feedRequests(), 1u);
    // Rebuilds, routes and widths are not new shells.
    router->go("/files");
    settleFrames();
    resize(700);
    resize(1280);
    router->go("/dashboard");
    settleFrames();
    EXPECT_EQ(feedRequests(), 1u);
    // A new shell checks again.
    show("/files");
    // Waits for the second request and then lets frames pass, so a check made twice by one shell
    // would show up as a third.
    ASSERT_TRUE(pumpUntil([&] { return feedRequests() == 2; }));
    settleFrames();
    EXPECT_EQ(feedRequests(), 2u);
}

// The list is empty while the dashboard is first laid out and gets its banners at the 600 second
// refresh. The slot has to be measured again for them, and must end up exactly as tall as what it
// holds.
TEST_F(ShellTest, TheDashboardStripTakesOnlyItsBannersHeight) {
    // Banners that arrive after the page is laid out, as a refresh brings them.
    show("/dashboard");
    ASSERT_TRUE(pumpUntil([&] { return backend.requestsTo("GET", kActivePath).size() == 1; }));
    settleFrames();
    activeNotifications = activeReply({{"a", "info", "dashboard"}, {"b", "warning", "announcement"}});
    clock->advance(std::chrono::seconds(600));
    ASSERT_TRUE(pumpUntil([&] { return shown("system_notification_banner_b"); }));
    settleFrames();
    EXPECT_EQ(find("system_notification_banner_slot")->get_allocated_height(),
              find("system_notification_banner")->get_allocated_height());
}

// Checks the order by child names and the placing by coordinates, since a right order alone would
// not reveal a gap between banner and page.
TEST_F(ShellTest, TheBodyStacksRecorderBarNoticeAndTheDashboardStripAboveThePage) {
    feed = updateFeed("1.4.0", "1.0.0");
    show("/dashboard");
    ASSERT_TRUE(pumpUntil([&] { return shown("update_notice_optional_banner"); }));
    settleFrames();
    const auto column = childNames("update_notice_shell_body");
    // The column has four children, and the names of the first three are fixed. The recorder bar
    // keeps its place at the top even while hidden, so the banner still begins at the body's upper
    // edge.
    ASSERT_EQ(column.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(column.begin(), column.begin() + 3),
              (std::vector<std::string>{"mini_recorder_bar", "update_notice_slot", "system_notification_banner_slot"}));
    EXPECT_EQ(childNames("system_notification_banner_slot").size(), 1u);
    EXPECT_EQ(childNames("update_notice_slot"), std::vector<std::string>{"update_notice_widget"});
    EXPECT_FALSE(shown("mini_recorder_bar"));
    // The banner is the body's top, the page right under the notice and strip.
    const auto topOf = [&](const std::string& name) {
        int x = 0, y = 0;
        find(name)->translate_coordinates(*window, 0, 0, x, y);
        return y;
    };
    const Gtk::Allocation banner = find("update_notice_optional_banner")->get_allocation();
    EXPECT_EQ(banner.get_width(), widthOf("update_notice_shell_body"));
    EXPECT_EQ(topOf("update_notice_optional_banner"), topOf("update_notice_shell_body"));
    EXPECT_GE(topOf("page"), topOf("update_notice_optional_banner") + banner.get_height());
    // No room left under the banner: the slot is as tall as the banner drawn at this width.
    EXPECT_EQ(find("update_notice_slot")->get_allocated_height(), banner.get_height());
    EXPECT_EQ(testing_support::findLabelByText(*find("update_notice_optional_banner"), "Update 1.4.0 available")
                  ->get_name(),
              "update_notice_title");

    // The strip is the dashboard's alone; the notice stays on every page.
    for (const char* location : {"/files", "/settings/email", "/claims/e1"}) {
        router->go(location);
        settleFrames();
        SCOPED_TRACE(location);
        EXPECT_TRUE(childNames("system_notification_banner_slot").empty());
        EXPECT_TRUE(shown("update_notice_optional_banner"));
    }
    router->go("/dashboard");
    settleFrames();
    EXPECT_EQ(childNames("system_notification_banner_slot").size(), 1u);
}

// Installed is 1.3.0 and the minimum 1.3.1, so the update is required. The notice must then cover
// the whole window, app bar included, and offer no button to put it off.
TEST_F(ShellTest, ARequiredUpdateBlocksTheWholeWindowBackAndTaps) {
    feed = updateFeed("1.4.0", "1.3.1");
    show("/dashboard");
    // Something is pushed first so that there is a page to go back from. Otherwise a pop that
    // returns false would prove nothing about the guard.
    router->push("/claims/e1").ignoreError();
    settleFrames();
    ASSERT_TRUE(pumpUntil([&] { return shown("required_update_blocking_notice"); }));
    settleFrames();
    ASSERT_EQ(router->location(), "/claims/e1");
    EXPECT_TRUE(shown("required_update_layer"));
    const Gtk::Allocation notice = find("required_update_blocking_notice")->get_allocation();
    EXPECT_EQ(notice.get_width(), window->get_allocated_width());
    EXPECT_EQ(notice.get_height(), window->get_allocated_height());
    EXPECT_NE(testing_support::findLabelByText(*find("required_update_layer"), "Update 1.4.0 required"), nullptr);
    EXPECT_EQ(find("update_notice_later_button"), nullptr);
    // Not in the body as well, and nothing under it takes input.
    EXPECT_TRUE(childNames("update_notice_slot").empty());
    // An insensitive container also takes input from its descendants, so this one flag covers the
    // app bar, the navigation and the page.
    EXPECT_FALSE(find("shell_frame")->is_sensitive());

    // Taps beside the notice and on its scroller must not dismiss it, as a tap on the drawer's
    // scrim would dismiss the drawer.
    for (const char* name : {"required_update_barrier", "required_update_scroller"}) {
        testing_support::tap(*find(name));
        settleFrames();
    }
    EXPECT_FALSE(router->pop());
    settleFrames();
    EXPECT_EQ(router->location(), "/claims/e1");
    EXPECT_TRUE(shown("required_update_blocking_notice"));

    // Moving on (a deep link) is still guarded on the new page.
    router->push("/files").ignoreError();
    settleFrames();
    EXPECT_FALSE(router->pop());
    EXPECT_EQ(router->location(), "/files");
}

TEST_F(ShellTest, OnlyTheRequiredFlipMovesTheNotice) {
    feed = updateFeed("1.4.0", "1.0.0");
    show("/dashboard");
    ASSERT_TRUE(pumpUntil([&] { return shown("update_notice_optional_banner"); }));
    // Widgets are compared by pointer in this test: the same address means the notice was kept,
    // not rebuilt, and so did not lose its state.
    Gtk::Widget* inBody = find("update_notice_widget");
    auto controller = container->read(updateNoticeControllerProvider.notifier());

    // Dismissed: the same notice widget, now empty.
    testing_support::click(*window, "update_notice_later_button");
    ASSERT_TRUE(pumpUntil([&] { return find("update_notice_optional_banner") == nullptr; }));
    settleFrames();
    EXPECT_EQ(find("update_notice_widget"), inBody);
    EXPECT_FALSE(shown("required_update_layer"));

    // Starts from a copy of the current state and changes only the status, so the move to the
    // layer can have no other cause.
    UpdateNoticeState required = controller->state();
    required.status = UpdateNoticeStatus::requiredUpdate;
    controller->setState(required);
    settleFrames();
    EXPECT_TRUE(childNames("update_notice_slot").empty());
    EXPECT_TRUE(shown("required_update_blocking_notice"));
    // From here the notice lives in the layer. A new message with the same status must reach this
    // same widget; only the status flip may take it down and build it elsewhere.
    Gtk::Widget* overAll = find("update_notice_widget");
    // Another required state: the layer keeps its widget.
    required.message = "Now with a message";
    controller->setState(required);
    settleFrames();
    EXPECT_EQ(find("update_notice_widget"), overAll);

    // A default state requires nothing, so all effects of the block must be undone together: the
    // layer hides, the notice returns to its slot in the body, and the frame takes input again.
    controller->setState(UpdateNoticeState{});
    settleFrames();
    EXPECT_FALSE(shown("required_update_layer"));
    EXPECT_EQ(childNames("update_notice_slot"), std::vector<std::string>{"update_notice_widget"});
    EXPECT_TRUE(find("shell_frame")->is_sensitive());
    // Back works again.
    router->push("/files").ignoreError();
    settleFrames();
    // The same push and pop that failed under a required update now succeeds, which shows that the
    // guard was removed and not merely hidden.
    EXPECT_TRUE(router->pop());
}

}  // namespace
}  // namespace quillory
