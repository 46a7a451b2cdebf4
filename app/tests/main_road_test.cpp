// The main road through the real start-up, routes and sign-in page, against
// the loopback backend and the fake identity service.

#include "app/main.h"

#include "app/tests/app_host_fixture.h"
#include "app/tests/hosted_page_browser.h"
#include "app/core/environment/backend_environment_runtime.h"
#include "app/core/routing/auth_router.h"
#include "app/services/platform/reconnect_watcher.h"
#include "engine/ui/lifecycle.h"
#include "engine/router/router.h"
#include "engine/state/state.h"
#include "testing/fake_backend.h"
#include "testing/fake_identity.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/config/config.h"
#include "vondi_common/identity/credential_store.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/identity/identity_client.h"
#include "vondi_common/providers/storage_client.h"
#include "vondi_common/storage/file_cache_service.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/utils/preferences.h"
#include "vondi_common/widgets/entity_list/entity_list_state.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quillory {
namespace {

namespace fs = std::filesystem;
using testing_support::FakeBackend;
using testing_support::FakeIdentity;
using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;

// The same pair is registered with the identity service and typed into the form, so the two cannot
// drift apart.
constexpr const char* kEmail = "ann@example.test";
constexpr const char* kPassword = "Correct-horse-1";

// Tests call start(), then drive the real widgets and watch three things: the router's location,
// the requests the backend received and the log messages.
class MainRoadTest : public testing_app::AppHostFixture {
protected:
    FakeIdentity idp;
    FakeBackend backend;
    // Read by the activities handler at the moment of each request, so a test can set it any time
    // before signing in. From 400 up the handler answers with an error, and below that with 201.
    int activityStatus = 201;

    void SetUp() override {
        AppHostFixture::SetUp();
        pointAtFakes(backend.baseUrl(), idp);
        idp.addUser({.email = kEmail, .password = kPassword, .attributes = {{"given_name", "Ann"}}});
        // Echoes the requested address, so the user the program loads always matches the one that
        // signed in.
        backend.on("GET", "/go-api/users/by-email", [](const LoggedRequest& request) {
            return Reply::json(200, Json::object({{"id", "u1"},
                                                  {"email", request.queryValue("email").value_or("")},
                                                  {"firstName", "Ann"}}));
        });
        backend.on("POST", "/go-api/account/activities", [this](const LoggedRequest& request) {
            if (activityStatus >= 400) return Reply::json(activityStatus, Json::object({{"error", "database down"}}));
            return Reply::json(201, Json::object({{"id", "act-1"}, {"action", Json::parse(request.body)["action"]}}));
        });
        backend.on("POST", "/go-api/logs/frontend", Reply::json(200, Json::object()));
    }

    // Returns once the sign-in page is visible and start-up has logged its end. Input sent between
    // those two could come before anything listens for the result.
    void start() {
        runStartupInHost();
        ASSERT_TRUE(shows("Welcome back"));
        // Nobody types before the first frame: its work sets up the sign-in listener.
        ASSERT_TRUE(testing_support::pumpUntil(
            [&] { return !startingWith("Application initialized successfully").empty(); }, std::chrono::seconds(10)));
    }

    // A label that exists but is not mapped does not count, so text on a hidden page gives no
    // match. Returns false after ten seconds without one.
    bool shows(const std::string& text) {
        return testing_support::pumpUntil(
            [&] {
                auto* label = testing_support::findLabelByText(*host, text);
                return label && label->get_mapped();
            },
            std::chrono::seconds(10));
    }

    std::shared_ptr<engine::Router> router() {
        return engine::requireGlobalProviderContainer().read(authRouterProvider);
    }

    // Compares the whole location, query included: "/assessments/a1" is not
    // "/assessments/a1?chat=1".
    bool at(const std::string& location) {
        return testing_support::pumpUntil([&] { return router()->location() == location; },
                                          std::chrono::seconds(10));
    }

    // Signs in through signIn, then waits for location; whether "Welcome! Signing you in..." was on screen on the way:
    // drawn, not only mapped (a welcome replaced before its frame is painted is never seen).
    // Heard from the label itself: a poll between loop turns can miss a welcome
    // that a loaded machine maps and replaces within one turn.
    bool welcomedOnTheWayTo(const std::string& location, const std::function<void()>& signIn) {
        // Shared because the draw handlers stay connected to the label and may run after this
        // function has returned. Each holder has its own shared_ptr to the flag.
        auto welcomed = std::make_shared<bool>(false);
        const guint mapSignal = g_signal_lookup("map", GTK_TYPE_WIDGET);
        // An emission hook hears the signal from every widget, including labels that do not exist
        // yet, which a handler on a single widget could not do. It has to be in place before
        // signIn runs.
        const gulong hook = g_signal_add_emission_hook(
            mapSignal, 0,
            [](GSignalInvocationHint*, guint, const GValue* params, gpointer data) -> gboolean {
                auto* widget = static_cast<GtkWidget*>(g_value_get_object(&params[0]));
                if (GTK_IS_LABEL(widget) &&
                    std::string(gtk_label_get_text(GTK_LABEL(widget))) == "Welcome! Signing you in...") {
                    // Being mapped only starts the watch: the flag is set when the label is drawn.
                    // The handler gets its own heap copy of the shared pointer, freed by the
                    // notify when it is disconnected or the label dies.
                    g_signal_connect_data(
                        widget, "draw",
                        G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer seen) -> gboolean {
                            **static_cast<std::shared_ptr<bool>*>(seen) = true;
                            // FALSE lets the drawing go on to any other handlers.
                            return FALSE;
                        }),
                        new std::shared_ptr<bool>(*static_cast<std::shared_ptr<bool>*>(data)),
                        [](gpointer seen, GClosure*) { delete static_cast<std::shared_ptr<bool>*>(seen); },
                        G_CONNECT_AFTER);
                }
                // TRUE keeps the hook installed. FALSE would remove it after the first widget of
                // any kind that was mapped.
                return TRUE;
            },
            new std::shared_ptr<bool>(welcomed), [](gpointer data) { delete static_cast<std::shared_ptr<bool>*>(data); });
        signIn();  // the input's own pump may already go the whole way
        const bool arrived =
            testing_support::pumpUntil([&] { return router()->location() == location; }, std::chrono::seconds(10));
        // The hook belongs to the signal and not to this window, so it would otherwise go on into
        // later tests. Removing it also frees its copy of the flag.
        g_signal_remove_emission_hook(mapSignal, hook);
        EXPECT_TRUE(arrived) << router()->location();
        return *welcomed;
    }

    void signIn() { submitSignIn(kEmail, kPassword); }

    // Relayed records first (they left the buffer), then what is still buffered.
    std::vector<std::string> messages() const {
        // This order keeps the messages in the sequence they were logged, on which the check of
        // "initializing" before "initialized" depends.
        std::vector<std::string> out;
        for (const auto& request : backend.requestsTo("POST", "/go-api/logs/frontend")) {
            for (const Json& record : Json::parse(request.body)) out.push_back(record.value("message", ""));
        }
        for (const Json& record : logs->bufferedRecords()) out.push_back(record.value("message", ""));
        return out;
    }
    std::vector<std::string> startingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& message : messages()) {
            // rfind with position 0 can match only at the very start, so a message that merely
            // contains the prefix is left out.
            if (message.rfind(prefix, 0) == 0) out.push_back(message);
        }
        return out;
    }
};

// Follows one sign-in through everything it should cause: the dashboard, the shell around it, the
// overlay layer, the notifications request, the activity record and the log lines.
TEST_F(MainRoadTest, SigningInEndsOnTheDashboardAndRecordsTheLogin) {
    start();
    // Only the start is compared, as the login location may carry a query.
    EXPECT_TRUE(router()->location().rfind("/login", 0) == 0) << router()->location();
    signIn();
    ASSERT_TRUE(at("/dashboard")) << router()->location();
    EXPECT_NE(testing_support::findByName(*host, "DashboardScreen"), nullptr);
    // The signed-in shell around it, which asks for the notifications after its first frame.
    EXPECT_NE(testing_support::findByName(*host, "unified_app_bar"), nullptr);
    EXPECT_NE(testing_support::findByName(*host, "navigation_sidebar"), nullptr);
    // Popovers and dialogs have their layer over every page: the appearance picker opens there.
    Gtk::Button* picker = nullptr;
    ASSERT_TRUE(testing_support::pumpUntil([&] {
        picker = dynamic_cast<Gtk::Button*>(testing_support::findByName(*host, "appearance_quick_picker"));
        // A widget not yet laid out has a width of 1, so a larger one shows that it has a real
        // place for the click to land on.
        return picker && picker->get_mapped() && picker->get_allocated_width() > 1;
    }));
    testing_support::click(*picker);
    EXPECT_TRUE(testing_support::pumpUntil(
        [&] { return testing_support::findByName(*host, "appearance_popover") != nullptr; }));
    // Closed again as a user would: a popover still open when its window goes counts as open
    // for the rest of the process, and the chat panel keeps out of its way.
    testing_support::InputDriver::of(*picker).key(GDK_KEY_Escape);
    EXPECT_TRUE(testing_support::pumpUntil(
        [&] { return testing_support::findByName(*host, "appearance_popover") == nullptr; }));
    EXPECT_TRUE(testing_support::pumpUntil(
        [&] { return !backend.requestsTo("GET", "/go-api/notifications/active").empty(); }, std::chrono::seconds(5)));

    // The dashboard can appear before the activity is posted, so the request is waited for and
    // only then counted: one sign-in must give exactly one record.
    ASSERT_TRUE(testing_support::pumpUntil(
        [&] { return !backend.requestsTo("POST", "/go-api/account/activities").empty(); }, std::chrono::seconds(5)));
    const auto posts = backend.requestsTo("POST", "/go-api/account/activities");
    ASSERT_EQ(posts.size(), 1u);
    // The header must resolve to a subject of the identity service, which shows that the post
    // carried a token from this sign-in.
    EXPECT_EQ(idp.subjectOfBearer(posts[0].header("Authorization").value_or("")).has_value(), true);
    EXPECT_EQ(Json::parse(posts[0].body)["action"].get<std::string>(), "USER_LOGGED_IN");

    // One snapshot for both searches. messages() builds a new vector on each call, and iterators
    // of two different vectors cannot be compared.
    const auto all = messages();
    const auto initializing = std::find(all.begin(), all.end(), "Application initializing");
    const auto initialized = std::find(all.begin(), all.end(), "Application initialized successfully");
    ASSERT_NE(initializing, all.end()) << ::testing::PrintToString(all);
    ASSERT_NE(initialized, all.end());
    EXPECT_LT(initializing, initialized);
    EXPECT_TRUE(testing_support::pumpUntil(
        [&] { return !startingWith("Login activity saved through Go API").empty(); }, std::chrono::seconds(5)))
        << ::testing::PrintToString(messages());
}

// The backend keeps a small list that the create call changes, so the dashboard's second look at
// it can be told from the first.
TEST_F(MainRoadTest, ANewAssessmentFromTheDashboardOpensAndThenListsFirst) {
    Json own = Json::array({Json::object({{"id", "asm-old"}, {"name", "Old roof"}, {"category", "DAMAGEASSESSMENT"},
                                          {"createdAt", "2026-11-01T09:00:00Z"}})});
    backend.on("POST", "/go-api/assessments", [&own](const LoggedRequest&) { return Reply::json(200, own); });
    // Puts the new assessment in front, turning [asm-old] into [asm-new, asm-old]. The reply is
    // the owner's role with the assessment inside it, and the id the program must open is the
    // nested one.
    backend.on("POST", "/go-api/assessments/create", [&own](const LoggedRequest& request) {
        Json assessment = Json::parse(request.body);
        assessment["id"] = "asm-new";
        assessment["createdAt"] = "2026-12-19T09:00:00Z";
        Json list = Json::array({assessment});
        for (const Json& a : own) list.push_back(a);
        own = list;
        return Reply::json(200, Json::object({{"id", "role-new"}, {"role", "OWNER"}, {"assessment", assessment}}));
    });
    backend.on("GET", "/go-api/dashboard/stats", Reply::json(200, Json::object({{"assessmentsThisMonth", 1}})));
    start();
    signIn();
    ASSERT_TRUE(at("/dashboard")) << router()->location();
    // Looked up anew each time, since a rebuild may have replaced the widget a kept pointer refers
    // to.
    auto find = [&](const char* name) { return testing_support::findByName(*host, name); };
    auto mapped = [&](const char* name) {
        Gtk::Widget* w = find(name);
        return w && w->get_mapped() && w->get_allocated_width() > 1;
    };
    // The figures and the first page.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return find("assessment_card_asm-old") != nullptr; }));
    EXPECT_TRUE(
        testing_support::pumpUntil([&] { return find("dashboard_column") && !find("dashboard-stats-spinner"); }));

    // The first click counts: the bar keeps its actions while the shell settles.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return mapped("new_menu_button"); }));
    testing_support::tap(*find("new_menu_button"));
    // Each step waits until its target is mapped and laid out before tapping it, as the menu and
    // the dialog appear only some turns after the tap that opens them.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return mapped("new_menu_new_assessment"); }));
    testing_support::tap(*find("new_menu_new_assessment"));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return mapped("assessment_creation_submit"); }));
    auto* name = dynamic_cast<Gtk::Entry*>(find("assessment_name"));
    ASSERT_NE(name, nullptr);
    name->set_text("New roof");
    testing_support::tap(*find("assessment_creation_submit"));
    ASSERT_TRUE(testing_support::pumpUntil(
        [&] { return !backend.requestsTo("POST", "/go-api/assessments/create").empty(); }));
    // The id exists only in the server's reply, so reaching this location shows that the reply was
    // used.
    ASSERT_TRUE(at("/assessments/asm-new")) << router()->location();

    // List rows keep the tree in the list's order.
    engine::requireGlobalProviderContainer()
        .read(vondi::entityViewModeProvider("assessments").notifier())
        ->setState(vondi::EntityViewMode::list);
    // The view mode is set before going back, so the cards read below are already the list's rows.
    router()->pop();
    ASSERT_TRUE(at("/dashboard")) << router()->location();
    ASSERT_TRUE(testing_support::pumpUntil([&] { return find("assessment_card_asm-new") != nullptr; }));
    // Newest first.
    std::vector<std::string> cards;
    // Several neighbouring widgets may carry one card's name, so repeats in a row count once: new,
    // new, old becomes new, old. The walk's order stands for the order on screen.
    for (Gtk::Widget* w : testing_support::widgetTree(*host)) {
        const std::string name = w->get_name();
        if (name.rfind("assessment_card_", 0) == 0 && (cards.empty() || cards.back() != name)) cards.push_back(name);
    }
    ASSERT_FALSE(cards.empty());
    EXPECT_EQ(cards.front(), "assessment_card_asm-new");
}

TEST_F(MainRoadTest, BothSignInsWelcomeTheUserOnTheWayToTheDashboard) {
    start();
    // Signing in is passed as a callback so that the watch for the welcome is in place before the
    // first key is typed.
    EXPECT_TRUE(welcomedOnTheWayTo("/dashboard", [&] { signIn(); }));
}

TEST_F(MainRoadTest, TheHostedPageSignsInThroughTheBrowserAndWelcomesTheUser) {
    // The identity service needs to know who is chosen on the hosted page, as there is no form to
    // fill in. The browser is installed before start-up, so it is the launcher platform from the
    // beginning.
    idp.setHostedPageUser(kEmail);
    auto browser = testing_app::HostedPageBrowser::install();
    start();
    EXPECT_TRUE(welcomedOnTheWayTo("/dashboard", [&] { testing_support::click(*host, "social-google"); }));
    ASSERT_EQ(browser->opened().size(), 1u);
    EXPECT_NE(browser->opened()[0].find("identity_provider=Google"), std::string::npos) << browser->opened()[0];
    // The browser's callback brings a code, which must be exchanged for tokens exactly once.
    EXPECT_EQ(idp.callCount("Token", "authorization_code"), 1u);
    EXPECT_EQ(idp.callCount("InitiateAuth"), 0u);  // no password on this road
    const auto posts = backend.requestsTo("GET", "/go-api/users/by-email");
    ASSERT_FALSE(posts.empty());
    // The last lookup is by the hosted user's e-mail, so the profile loaded belongs to the account
    // chosen on that page.
    EXPECT_EQ(posts.back().queryValue("email"), kEmail);
}

// An empty location is put in place by hand, then the program is hidden and resumed. Resuming must
// lead to the dashboard.
TEST_F(MainRoadTest, ResumingWithAnEmptyRouteGoesHome) {
    start();
    signIn();
    ASSERT_TRUE(at("/dashboard"));
    router()->go("");
    auto& lifecycle = engine::ui::appLifecycle();
    lifecycle.set(engine::ui::AppLifecycleState::hidden);
    lifecycle.set(engine::ui::AppLifecycleState::resumed);
    EXPECT_TRUE(at("/dashboard")) << router()->location();
    // Exactly one message: the single resume may be handled only once.
    EXPECT_EQ(startingWith("[Lifecycle] resumed with empty route").size(), 1u) << ::testing::PrintToString(messages());
    lifecycle.set(engine::ui::AppLifecycleState::detached);
}

// The wanted address has a query of its own, so it must travel as one value inside the login
// page's "from" and come back whole, chat=1 included.
TEST_F(MainRoadTest, ADeepLinkSurvivesSigningIn) {
    start();
    router()->go("/assessments/a1?chat=1");
    // Checked by prefix because the address is encoded inside the query. The decoded value is
    // compared on the next step.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return router()->location().rfind("/login?from=", 0) == 0; },
                                           std::chrono::seconds(5)));
    EXPECT_EQ(router()->state().query("from").value_or(""), "/assessments/a1?chat=1");
    ASSERT_TRUE(shows("Welcome back"));
    signIn();
    ASSERT_TRUE(at("/assessments/a1?chat=1")) << router()->location();
    // Takes the path parameter called "id" or, when the route names it otherwise, the first one
    // there is. Either way it must be a1.
    EXPECT_EQ(router()->state().param("id").empty() ? router()->state().pathParameters.begin()->second
                                                     : router()->state().param("id"),
              "a1");
    EXPECT_EQ(router()->state().query("chat").value_or(""), "1");
}

TEST_F(MainRoadTest, AFailedLoginActivityIsOnlyLogged) {
    // Set before signing in, because the activity is posted as part of that.
    activityStatus = 500;
    start();
    signIn();
    ASSERT_TRUE(at("/dashboard"));
    ASSERT_TRUE(testing_support::pumpUntil(
        [&] { return !startingWith("Failed to save login activity through Go API: ").empty(); },
        std::chrono::seconds(5)));
    // These absences mean something only after the failure line has appeared. Checked earlier,
    // they would hold simply because no reply had come yet.
    EXPECT_TRUE(startingWith("Login activity saved").empty());
    EXPECT_EQ(testing_support::findAllByName(*host, "toast").size(), 0u);
}

}  // namespace
}  // namespace quillory
