/*
 * Each case runs the real providers and widgets over a fake HTTP backend. SetUp points the REST
 * URL at that backend, installs its handlers, signs a fixed user in and builds an empty window;
 * open() then puts a router with the page under test inside it. The handlers look at the store
 * members on each request, so a case can change the data or force an answer between two steps.
 * Replies and timers need the loop and the virtual clock to move, which settle() does for a fixed
 * while and waitFor() until a condition holds. TearDown takes everything apart from the widgets
 * inwards.
 */
#pragma once

// The memory tab or edit page routed in a window with the toast and dialog
// layers, against a loopback memory store on the virtual clock, with a
// signed-in user whose company role the case sets.

#include "app/screens/memory/memory_edit_route.h"
#include "engine/async/clock.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "testing/fake_backend.h"
#include "testing/input_steps.h"
#include "testing/log_capture.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/user.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/utils/json.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <functional>
#include <map>
#include <source_location>
#include <memory>
#include <string>
#include <vector>

namespace quillory::memory_testing {

using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;

// Replaces the real auth controller through a provider override. The user id "u1" matches the user
// scope that SetUp sets on the container.
class SignedInSession : public vondi::AuthController {
public:
    engine::Future<vondi::UserPtr> build() override {
        co_return std::make_shared<vondi::User>("u1", "ann@site.test", "Ann", "Lee", vondi::UserType::customer);
    }
};

// The default updatedAt is what the tab sees as the listed version. Passing a later one, such as
// 2026-01-09, makes the stored copy newer than the copy already listed.
inline Json memoryJson(const std::string& id, const std::string& name, const std::string& content,
                       const std::string& updatedAt = "2026-01-06T10:00:00Z") {
    return Json::object({{"id", id},
                         {"name", name},
                         {"content", content},
                         {"origin", "HUMAN"},
                         {"tags", Json::array()},
                         {"createdAt", "2026-01-05T10:00:00Z"},
                         {"updatedAt", updatedAt}});
}

class MemoryScreenTest : public ::testing::Test {
protected:
    // Declared first, so virtual time is in force before the other members exist and ends after
    // they are destroyed.
    engine::ScopedVirtualClock clock;
    testing_support::FakeBackend backend;
    // Also marks that SetUp got past the display check: while it is null, there is nothing to take
    // down.
    std::unique_ptr<testing_support::LogCapture> logs;
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> root;
    // Subscriptions that must live as long as the case, whatever pages come and go.
    std::vector<engine::Subscription> keep;
    std::unique_ptr<Gtk::Window> window;
    engine::ui::ToastLayer* toastLayer = nullptr;
    std::shared_ptr<engine::Router> router;

    // The store: the memories of "<scope>|<assessment uid>" in order, each by id.
    std::map<std::string, std::vector<std::string>> lists;
    // The lists hold only ids and the contents live here, so one change shows both in list reads
    // and in reads by id.
    std::map<std::string, Json> byId;
    // The company role's wire text; empty: no company.
    std::string companyRole = "OWNER";
    // Sent as it stands on each review read; a decision does not remove anything from it.
    Json queue = Json::object({{"memories", Json::array()}, {"fragments", Json::array()}, {"claims", Json::array()}});
    // Replaces the store's answer when set.
    std::optional<Reply> postAnswer, putAnswer, deleteAnswer, reviewAnswer;
    int created = 0;

    void SetUp() override {
        // The skip returns from this function only. A derived SetUp carries on after it and has to
        // test logs itself.
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
        logs = std::make_unique<testing_support::LogCapture>();
        // The handlers have to stand before the container starts anything that sends a request.
        serveStore();
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("test-token")); };
        container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
            .overrides = {vondi::httpClientProvider.overrideWithValue(
                              std::make_shared<vondi::HttpClientWrapper>(token, token, false)),
                          vondi::authControllerProvider.overrideWith(
                              [] { return std::make_shared<SignedInSession>(); })}});
        container->setUserScope("u1");
        engine::initializeGlobalProviderContainer(container);
        root = std::make_unique<engine::ListenerScope>(*container);
        // Listening starts the session's build, and the pump lets it finish before a page asks who
        // is signed in.
        keep.push_back(container->listen(vondi::authControllerProvider, [](const auto&) {}));
        testing_support::pumpUntilIdle();
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1280, 720);
        toastLayer = Gtk::manage(new engine::ui::ToastLayer());
        // Room for many toasts at once, so that a later toast does not push out one a case still
        // looks for.
        toastLayer->setMaxVisible(20);
        auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
        // The nesting is window, toast layer, overlay layer, router view. Toasts therefore lie
        // outside the routed page and can be seen after it has gone.
        toastLayer->setContent(*overlay);
        window->add(*toastLayer);
        overlayLayer = overlay;
    }

    void TearDown() override {
        if (!logs) return;
        // Widgets go first, since they use the router and the providers. The pump then runs what
        // their closing queued while the container still exists; after that come the
        // subscriptions, the root scope and the global pointer, and only then the container
        // itself.
        window.reset();
        router.reset();
        testing_support::pumpUntilIdle();
        keep.clear();
        root.reset();
        engine::initializeGlobalProviderContainer(nullptr);
        if (container) container->dispose();
        container.reset();
        testing_support::pumpUntilIdle();
        logs.reset();
        vondi::Config::resetForTesting();
    }

    void seed(const std::string& list, Json memory) {
        // The id is copied out before the memory is moved. Seeding one id twice replaces its
        // content but lists it twice.
        const std::string id = memory["id"].get<std::string>();
        byId[id] = std::move(memory);
        lists[list].push_back(id);
    }

    void serveStore() {
        backend.on("GET", "/go-api/companies", [this](const LoggedRequest&) {
            Json roles = Json::array();
            // An empty role yields an empty userRoles array, which is how a user without a company
            // looks on the wire.
            if (!companyRole.empty()) {
                roles.push_back(Json::object(
                    {{"id", "role-co"},
                     {"role", companyRole},
                     {"status", "ACTIVE"},
                     {"entity", Json::object({{"id", "co-1"}, {"firstName", "Harbour"}, {"userType", "COMPANY"}})}}));
            }
            return Reply::json(200, Json::object({{"userRoles", roles}}));
        });
        backend.on("GET", "/go-api/memories", [this](const LoggedRequest& r) {
            // Missing query values count as empty: scope=user alone reads "user|", while
            // scope=assessment with assessment_uid=a1 reads "assessment|a1". A key never seeded
            // answers 200 with an empty array.
            const std::string list =
                r.queryValue("scope").value_or("") + "|" + r.queryValue("assessment_uid").value_or("");
            Json memories = Json::array();
            for (const std::string& id : lists[list]) memories.push_back(byId[id]);
            return Reply::json(200, Json::object({{"memories", memories}}));
        });
        backend.on("GET", "/go-api/memories/review", [this](const LoggedRequest&) { return Reply::json(200, queue); });
        // The default answer only echoes the id. The queue stays as it was, so a case can decide
        // on the same row again.
        backend.on("POST", "/go-api/memories/:id/review", [this](const LoggedRequest& r) {
            if (reviewAnswer) return *reviewAnswer;
            return Reply::json(200, Json::object({{"id", r.params.at("id")}}));
        });
        backend.on("GET", "/go-api/memories/:id", [this](const LoggedRequest& r) {
            auto it = byId.find(r.params.at("id"));
            return it != byId.end() ? Reply::json(200, it->second)
                                    : Reply::json(404, Json::object({{"error", "no such memory"}}));
        });
        backend.on("POST", "/go-api/memories", [this](const LoggedRequest& r) {
            if (postAnswer) return *postAnswer;
            const Json body = Json::parse(r.body);
            // The counter rises before use, so the first memory added gets the id "n1". A forced
            // answer returns earlier and uses up no id.
            const std::string id = "n" + std::to_string(++created);
            seed(body["scope"].get<std::string>() + "|" + body.value("assessment_uid", std::string()),
                 memoryJson(id, body["name"].get<std::string>(), body["content"].get<std::string>()));
            return Reply::json(200, Json::object({{"id", id}}));
        });
        backend.on("PUT", "/go-api/memories/:id", [this](const LoggedRequest& r) {
            if (putAnswer) return *putAnswer;
            const Json body = Json::parse(r.body);
            Json& memory = byId.at(r.params.at("id"));
            memory["name"] = body["name"];
            memory["content"] = body["content"];
            // A fixed time later than the seeded ones, so a saved memory reads as newer than
            // before.
            memory["updatedAt"] = "2026-02-01T09:00:00Z";
            return Reply::json(200, Json::object({{"ok", true}}));
        });
        backend.on("DELETE", "/go-api/memories/:id", [this](const LoggedRequest& r) {
            if (deleteAnswer) return *deleteAnswer;
            // Takes the id out of whichever list has it, without needing to know the scope; the
            // request names only the id.
            for (auto& [list, ids] : lists) std::erase(ids, r.params.at("id"));
            return Reply::json(200, Json::object({{"ok", true}}));
        });
    }

    // The page build gives at "/start", the edit page's route beside it.
    void open(std::function<Gtk::Widget*(engine::Ref)> build, int width = 1280, int height = 720) {
        // May be called again within one case: the new router replaces the old one and the overlay
        // layer is given a new view.
        engine::RouterConfig config;
        config.initialLocation = "/start";
        config.routes.push_back(engine::Route{
            .path = "/start", .builder = [build](const engine::PageContext& c) { return build(c.ref); }});
        config.routes.push_back(memoryEditRoute());
        // Somewhere to go when a case has to leave the page under test.
        config.routes.push_back(engine::Route{.path = "/dashboard", .builder = [](const engine::PageContext&) {
                                                  auto* label = Gtk::manage(new Gtk::Label("Dashboard"));
                                                  label->set_name("dashboard-page");
                                                  return label;
                                              }});
        router = std::make_shared<engine::Router>(std::move(config));
        auto* view = Gtk::manage(new engine::RouterView(router, root->ref()));
        view->set_vexpand(true);
        overlayLayer->setContent(*view);
        window->set_default_size(width, height);
        // The default size counts only until a window is first shown; resize also reaches one that
        // is already open from an earlier call.
        window->resize(width, height);
        window->show_all();
        settle();
    }

    // Turns of the loop and of the virtual clock until nothing is left to do.
    void settle() {
        // Eight rounds give 160 ms of virtual time and about 16 ms of real time for replies to
        // arrive. No condition is checked, so a step that depends on a reply belongs in waitFor().
        for (int i = 0; i < 8; ++i) {
            testing_support::pumpUntilIdle();
            clock->advance(std::chrono::milliseconds(20));
            g_usleep(2000);
        }
        testing_support::pumpUntilIdle();
    }
    // Replies come in real time; the virtual clock moves slowly meanwhile, so toasts stay.
    void waitFor(const std::function<bool()>& done, std::source_location where = std::source_location::current()) {
        // At most 500 rounds, which is 2.5 s of virtual time, with a 20 ms limit on each pump.
        for (int i = 0; i < 500 && !done(); ++i) {
            clock->advance(std::chrono::milliseconds(5));
            testing_support::pumpUntil(done, std::chrono::milliseconds(20));
        }
        if (done()) return;
        // A timeout fails the case without stopping it, so callers that go on to use a pointer
        // check it first. The message gives the caller's line, because the default argument is
        // evaluated at the call, then the requests and toasts so far.
        std::string seen;
        for (const auto& r : backend.requests()) seen += r.method + " " + r.path + "\n";
        for (const std::string& t : toastTexts()) seen += "toast: " + t + "\n";
        ADD_FAILURE() << "waited at line " << where.line() << "\n" << seen;
    }
    // "outer/inner": the widget named inner under the one named outer.
    Gtk::Widget* find(const std::string& name) {
        Gtk::Widget* at = window.get();
        std::string rest = name;
        // Each part before a slash narrows the search to that widget's subtree, and a missing part
        // ends it with null. "row/accept" finds row in the window, then accept under row, which
        // tells apart buttons that share a name across rows.
        for (std::size_t slash; at && (slash = rest.find('/')) != std::string::npos; rest = rest.substr(slash + 1)) {
            at = testing_support::findByName(*at, rest.substr(0, slash));
        }
        return at ? testing_support::findByName(*at, rest) : nullptr;
    }
    // Shown and drawn: on the page on top.
    bool shown(const std::string& name) {
        Gtk::Widget* w = find(name);
        return w && w->is_visible() && w->get_mapped();
    }
    std::string textOf(const std::string& name) {
        Gtk::Widget* w = find(name);
        // The marker carries the name, so a failed comparison says which widget was missing.
        return w ? testing_support::shownText(*w) : "<none: " + name + ">";
    }
    void tap(const std::string& name) {
        Gtk::Widget* w = find(name);
        // Leaves tap() only; the calling case continues.
        ASSERT_NE(w, nullptr) << name;
        testing_support::tap(*w);
        settle();
    }
    void tapWhenShown(const std::string& name) {
        // shown() comes first, so the second find() has a widget to ask.
        waitFor([&] { return shown(name) && find(name)->is_sensitive(); });
        tap(name);
    }
    std::vector<std::string> toastTexts() {
        std::vector<std::string> out;
        for (auto* w : testing_support::findAllByName(*window, "toast-text")) {
            out.push_back(static_cast<Gtk::Label*>(w)->get_text());
        }
        return out;
    }
    // Matches the whole text. Cases that know only the start of a toast walk toastTexts()
    // themselves.
    bool toasted(const std::string& text) {
        for (const std::string& t : toastTexts()) {
            if (t == text) return true;
        }
        return false;
    }
    // The list reads of one scope.
    std::size_t listGets(const std::string& scope) {
        std::size_t n = 0;
        // Adds 1 for each request whose scope matches; a request without a scope adds nothing.
        for (const LoggedRequest& r : backend.requestsTo("GET", "/go-api/memories")) n += r.queryValue("scope") == scope;
        return n;
    }
    // Takes the path as requested, such as "/go-api/memories/u1", not the ":id" pattern of the
    // handlers.
    std::size_t count(const char* method, const std::string& path) { return backend.requestsTo(method, path).size(); }

    engine::ui::OverlayLayer* overlayLayer = nullptr;
};

}  // namespace quillory::memory_testing
