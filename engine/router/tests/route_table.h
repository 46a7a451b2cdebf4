/*
 * Builds a router configuration for tests and counts what a router does with it. The page, update
 * and frame callbacks write into the struct that made them, and its redirect reads the sign-in
 * notifier held there, so a test drives a router by URL and then reads the counters or flips the
 * notifier. Those callbacks hold the struct's address, so it must stay where it is and outlive the
 * router and the widgets built through it.
 */
#pragma once

// A route table shaped like the application's: top-level pages, pages that
// cover the shell, a shell with branches and a module shell nested in one.

#include "engine/async/listenable.h"
#include "engine/router/location.h"
#include "engine/router/router.h"

#include <gtkmm.h>

#include <map>
#include <memory>
#include <string>

namespace router_test {

// The values are positions in the branch list of the stateful shell route in config(), so a branch
// added or moved there has to be added or moved here too.
enum Branch { kDashboard = 0, kModule = 1, kRecords = 2, kSettings = 3, kReports = 4 };

// A page that says whether it was destroyed.
class TrackedPage : public Gtk::Box {
public:
    // The flag may be null and is otherwise written by the destructor, so it must outlive the
    // page. Child names derive from the page name: "records" gives "records-label" and
    // "records-entry".
    TrackedPage(std::string name, bool* destroyed) : Gtk::Box(Gtk::ORIENTATION_VERTICAL), destroyed_(destroyed) {
        set_name(name);
        label.set_name(name + "-label");
        entry.set_name(name + "-entry");
        pack_start(label);
        pack_start(entry);
        show_all_children();
    }
    ~TrackedPage() override {
        if (destroyed_) *destroyed_ = true;
    }
    Gtk::Label label;
    Gtk::Entry entry;

private:
    bool* destroyed_;
};

// Reads the URI instead of the matched pattern, so one function serves several routes. The query
// comparison is case-sensitive: "/settings?tab=Templates" moves on, "/settings?tab=templates"
// stays. The target matches none of the conditions, so it is not redirected again from here.
inline std::optional<std::string> legacyTemplatesRedirect(const engine::RouteState& state) {
    auto loc = engine::Location::parse(state.uri);
    auto query = loc.queryParameters();
    if ((loc.path == "/settings" && query["tab"] == "Templates") || loc.path == "/settings/templates" ||
        (loc.path == "/reports" && query["view"] == "templates")) {
        return "/reports/templates";
    }
    return std::nullopt;
}

struct AppRoutes {
    std::shared_ptr<engine::ValueNotifier<bool>> signedIn = std::make_shared<engine::ValueNotifier<bool>>(true);
    std::shared_ptr<engine::NavigatorKey> rootKey = std::make_shared<engine::NavigatorKey>("root");
    std::map<std::string, int> builds;      // page name -> times built
    std::map<std::string, int> updates;     // page name -> times updated in place
    // Pages keep a pointer to their value in this map, which works because std::map does not move
    // its elements when others are added. Pages with the same name share one flag.
    std::map<std::string, bool> destroyed;  // page name -> destroyed since its last build
    int shellFrames = 0;

    engine::PageBuilder page(const std::string& name) {
        return [this, name](const engine::RouteState& state) -> Gtk::Widget* {
            ++builds[name];
            // Cleared before the page exists, so a true value afterwards means a page of this name
            // was destroyed since.
            destroyed[name] = false;
            auto* page = Gtk::manage(new TrackedPage(name, &destroyed[name]));
            page->label.set_text(state.uri);
            return page;
        };
    }
    engine::PageUpdater updater(const std::string& name) {
        return [this, name](Gtk::Widget& widget, const engine::RouteState& state) {
            ++updates[name];
            // The reference cast throws std::bad_cast for another widget type, so this updater
            // belongs with pages made by page().
            dynamic_cast<TrackedPage&>(widget).label.set_text(state.uri);
        };
    }
    engine::ShellBuilder frame(const std::string& name) {
        return [this, name](const engine::ShellContext& context) -> Gtk::Widget* {
            ++shellFrames;
            auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
            box->set_name(name);
            box->pack_start(context.navigator, true, true);
            return box;
        };
    }

    engine::RouterConfig config() {
        using namespace engine;
        RouterConfig c;
        c.navigatorKey = rootKey;
        c.refreshListenable = signedIn;
        c.redirect = [this](const RouteState& state) -> std::optional<std::string> {
            // Runs before the sign-in checks and again for the new location: signed out, "/ovrin"
            // becomes "/ovrin/today" and then the login page, with "/ovrin/today" as its from
            // value.
            if (state.matchedLocation == "/ovrin") return "/ovrin/today";
            if (signedIn->value() && state.matchedLocation == "/login") {
                return state.query("from").value_or("/dashboard");
            }
            // Login itself is exempt, since sending it to login again would loop until the
            // redirect limit.
            if (!signedIn->value() && state.matchedLocation != "/login") {
                // The URI is encoded because it may hold its own "?" and "&": "/records/5?chat=1"
                // becomes "%2Frecords%2F5%3Fchat%3D1" and comes back whole from the query after
                // sign-in.
                return "/login?from=" + encodeQueryComponent(state.uri);
            }
            return std::nullopt;
        };
        c.errorBuilder = page("error");

        auto projectKey = [](const RouteState& s) { return "project_" + s.param("projectId"); };
        auto module = ShellRoute{
            .builder = frame("module-frame"),
            .navigatorKey = std::make_shared<NavigatorKey>("module"),
            .routes = {
                Route{.path = "/ovrin/today", .builder = page("today")},
                Route{.path = "/ovrin/projects", .builder = page("projects")},
                Route{.path = "/ovrin/projects/:projectId",
                      .builder = page("project"),
                      .pageKey = projectKey,
                      .routes = {Route{.path = "settings", .builder = page("project-settings")}}},
            }};
        auto records = Route{.path = "/records",
                             .builder = page("records"),
                             .routes = {Route{.path = ":recordId",
                                              .builder = page("record"),
                                              .routes = {Route{.path = "photo", .builder = page("photo")}}}}};
        // The templates child needs no builder because its redirect supplies another location.
        // Triggers names the root navigator, so it covers the shell while its parent stays in the
        // branch.
        auto settings = Route{
            .path = "/settings",
            .builder = page("settings"),
            .redirect = legacyTemplatesRedirect,
            .routes = {Route{.path = "templates", .redirect = legacyTemplatesRedirect},
                       Route{.path = "triggers", .builder = page("triggers"), .parentNavigator = rootKey}}};
        auto hub = [](const RouteState&) { return std::string("reports_hub"); };
        // A sibling of /reports, not its child, so either location puts a single page on the
        // branch, and the shared key lets that page be updated in place. It is listed before
        // reports, whose ":reportId" would also fit "templates".
        auto templates =
            Route{.path = "/reports/templates", .builder = page("hub"), .update = updater("hub"), .pageKey = hub};
        auto reports = Route{.path = "/reports",
                             .builder = page("hub"),
                             .update = updater("hub"),
                             .pageKey = hub,
                             .redirect = legacyTemplatesRedirect,
                             .routes = {Route{.path = ":reportId", .builder = page("report")}}};
        auto key = [](const char* label) { return std::make_shared<NavigatorKey>(label); };

        // Login and tickets sit beside the shell and so go on the root navigator. The module
        // branch names an initial location that differs from its first route, "/ovrin/today".
        c.routes = {
            Route{.path = "/", .redirect = [](const RouteState&) { return std::optional<std::string>("/dashboard"); }},
            Route{.path = "/login", .builder = page("login")},
            Route{.path = "/tickets/:ticketId", .builder = page("ticket")},
            StatefulShellRoute{
                .builder = frame("shell-frame"),
                .branches = {
                    ShellBranch{.routes = {Route{.path = "/dashboard", .builder = page("dashboard")}},
                                .navigatorKey = key("dashboard")},
                    ShellBranch{.routes = {module}, .navigatorKey = key("ovrin"), .initialLocation = "/ovrin/projects"},
                    ShellBranch{.routes = {records}, .navigatorKey = key("records")},
                    ShellBranch{.routes = {settings}, .navigatorKey = key("settings")},
                    ShellBranch{.routes = {templates, reports},
                                .navigatorKey = key("reports"),
                                .initialLocation = "/reports"},
                }},
        };
        return c;
    }
};

}  // namespace router_test
