// The dashboard screen against the fake backend: its lists and their states,
// the team tab, refresh and delete, the end-of-run toasts, the page actions,
// the floating menu's breakpoint, the wiki banner and the integrations load.
#include "app/core/updates/update_notice.h"
#include "app/screens/dashboard/assessment_pagination.h"
#include "app/screens/dashboard/dashboard_screen.h"
#include "app/services/handlers/tests/creation_fixture.h"
#include "app/services/providers/assessment_list_providers.h"
#include "app/services/providers/integration_import_run_provider.h"
#include "app/screens/assessments/widgets/assessment_card.h"
#include "app/services/providers/route_providers.h"
#include "engine/async/uncaught.h"
#include "plugins/url_launcher/client/url_launcher.h"
#include "vondi_common/config/config.h"
#include "vondi_common/providers/integrations/integrations_provider.h"
#include "vondi_common/services/integrations_service.h"
#include "vondi_common/session/session_container.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/entity_list/entity_card.h"
#include "vondi_common/widgets/entity_list/entity_list_state.h"
#include "vondi_common/widgets/entity_list/entity_list_toolbar.h"

using namespace quillory;
using namespace creation_testing;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;
using testing_support::tap;

namespace {

using Names = std::vector<std::string>;

class FixedVersion : public InstalledVersionSource {
public:
    engine::Future<std::string> installedVersion() const override {
        return engine::makeReadyFuture(std::string("1.2.0"));
    }
};

class RecordingLauncher : public url_launcher::UrlLauncherPlatform {
public:
    bool allowed = true;
    std::vector<std::string> asked, launched;
    engine::Future<bool> launch(std::string url) override {
        launched.push_back(url);
        co_return true;
    }
    engine::Future<bool> canLaunch(std::string url) override {
        asked.push_back(url);
        co_return allowed;
    }
};

Json assessment(const std::string& id, const std::string& name, const std::string& category,
                const std::string& status, int order) {
    Json a = Json::object({{"id", id}, {"name", name}, {"category", category}});
    if (!status.empty()) a["status"] = status;
    // Newer first: a higher order is older.
    const int day = 28 - order % 28;
    a["createdAt"] = "2026-11-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "T10:00:00Z";
    return a;
}

Json many(int count, const std::string& prefix = "a") {
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        list.push_back(assessment(prefix + "-" + std::to_string(i), "Job " + std::to_string(i),
                                  i % 2 ? "BASICASSESSMENT" : "DAMAGEASSESSMENT", "SUCCEEDED", 0));
    }
    return list;
}

class DashboardTest : public CreationTest {
protected:
    Reply own = Reply::json(200, Json::array());
    Reply team = Reply::json(200, Json::array());
    Reply deleteReply = Reply::empty(204);
    Reply integrationsReply = Reply::json(200, Json::parse(R"({"integrations":[]})"));
    std::map<std::string, Reply> runs;
    std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
    DashboardScreen* screen = nullptr;
    std::optional<engine::ListenerHandle> actionsKept;

    std::optional<vondi::AppThemeData> theme;
    // The session ends in the turn the dashboard mounts (a refused renewal).
    bool endSessionOnMount = false;
    Gtk::Widget* dashboardPage() override {
        if (theme && window) vondi::provideAppTheme(*window, *theme);
        screen = Gtk::manage(new DashboardScreen(scope->ref()));
        if (endSessionOnMount) {
            screen->signal_realize().connect([this] { container->setUserScope(std::nullopt); }, true);
        }
        return screen;
    }
    void SetUp() override {
        backend.on("POST", "/go-api/assessments", [this](const LoggedRequest& r) {
            // One page of 200 holds every list here.
            return Json::parse(r.body).value("offset", 0) > 0 ? Reply::json(200, Json::array()) : own;
        });
        backend.on("POST", "/go-api/assessments/team", [this](const LoggedRequest&) { return team; });
        backend.on("DELETE", "/go-api/assessments/:id", [this](const LoggedRequest&) { return deleteReply; });
        backend.on("GET", "/go-api/dashboard/stats", Reply::json(200, Json::object()));
        backend.on("GET", "/go-api/dashboard/working-hours", Reply::json(200, Json::object()));
        backend.on("GET", "/go-api/integrations", [this](const LoggedRequest&) { return integrationsReply; });
        backend.on("GET", "/go-api/integrations/:id/import/:run",
                   [this](const LoggedRequest& r) { return runs.at(r.params.at("run")); });
        CreationTest::SetUp();
        // A run with a known installed version.
        scope.reset();
        endRun();
        auto options = vondi::sessionContainerOptions();
        options.overrides.push_back(installedVersionSourceProvider.overrideWithValue(std::make_shared<FixedVersion>()));
        container = std::make_shared<engine::ProviderContainer>(std::move(options));
        engine::initializeGlobalProviderContainer(container);
        scope = std::make_unique<engine::ListenerScope>(*container);
        url_launcher::UrlLauncherPlatform::setInstance(launcher);
        signInAnn();
    }
    void TearDown() override {
        screen = nullptr;
        actionsKept.reset();
        CreationTest::TearDown();
    }
    void show(int width = 1280) {
        // List rows keep the widget tree in the list's order (a grid's children come reversed).
        container->read(vondi::entityViewModeProvider("assessments").notifier())->setState(vondi::EntityViewMode::list);
        actionsKept = scope->ref().listen(pageActionsProvider("/dashboard"), [](const std::vector<PageAction>&) {});
        showWindow(width);
        toasts->setMaxVisible(10);
        container->read(activeRouteLocationProvider.notifier())->setState("/dashboard");
        settleScreen();
    }
    void settleScreen() {
        pumpUntil([&] { return backend.pendingCount() == 0 && !find("dashboard_spinner"); },
                  std::chrono::milliseconds(2000));
        pumpUntilIdle();
    }
    void hide() {
        window.reset();
        screen = nullptr;
        pumpUntilIdle();
    }
    Names cardIds() {
        Names out;
        if (!window) return out;
        for (Gtk::Widget* w : testing_support::widgetTree(*window)) {
            const std::string name = w->get_name();
            // The card names its own frame as well: one id per card.
            if (name.rfind("assessment_card_", 0) == 0 && (out.empty() || out.back() != name.substr(16))) {
                out.push_back(name.substr(16));
            }
        }
        return out;
    }
    std::string text(std::string_view name) {
        auto* label = dynamic_cast<Gtk::Label*>(find(name));
        return label ? std::string(label->get_text()) : std::string();
    }
    std::string pagesShown() {
        std::string out;
        if (auto* bar = find("entity_pagination")) {
            for (Gtk::Widget* w : testing_support::findAllByName(*bar, "entity_pagination_page")) {
                auto* button = static_cast<Gtk::Button*>(w);
                if (!out.empty()) out += " ";
                out += button->get_label();
                if (button->get_style_context()->has_class("entity-pagination-current")) out += "*";
            }
        }
        return out;
    }
    void goToPage(const std::string& number) {
        for (Gtk::Widget* w : testing_support::findAllByName(named("entity_pagination"), "entity_pagination_page")) {
            if (static_cast<Gtk::Button*>(w)->get_label() == number) {
                // The bar lies below the window's fold after 50 cards.
                static_cast<Gtk::Button*>(w)->clicked();
                break;
            }
        }
        pumpUntilIdle();
    }
    void pick(std::string_view filter, const std::string& option) {
        // Below 700 px the filters sit in the toolbar's "Filters" menu.
        auto* toolbar = dynamic_cast<vondi::EntityListToolbar*>(find("dashboard_toolbar"));
        if (toolbar && toolbar->form() != vondi::EntityListToolbar::Form::wide) {
            const std::string title = filter == "dashboard_type_filter" ? "Type: " : "Status: ";
            for (Gtk::Widget* item : toolbar->filtersMenu()->get_children()) {
                auto* sub = static_cast<Gtk::MenuItem*>(item);
                if (std::string(sub->get_label()).rfind(title, 0) != 0) continue;
                for (Gtk::Widget* w : sub->get_submenu()->get_children()) {
                    auto* label = static_cast<Gtk::Label*>(testing_support::findByName(*w, "entity_list_filter_option_label"));
                    if (label->get_text() == option) {
                        static_cast<Gtk::MenuItem*>(w)->activate();
                        pumpUntilIdle();
                        return;
                    }
                }
            }
            FAIL() << "no option " << option;
        }
        tap(named(filter));
        ASSERT_TRUE(pumpUntil([&] { return find("entity_list_filter_menu") && shown("entity_list_filter_option"); }));
        for (Gtk::Widget* w : testing_support::findAllByName(named("entity_list_filter_menu"),
                                                             "entity_list_filter_option")) {
            auto* label = static_cast<Gtk::Label*>(testing_support::findByName(*w, "entity_list_filter_option_label"));
            if (label->get_text() == option) {
                tap(*w);
                pumpUntilIdle();
                return;
            }
        }
        FAIL() << "no option " << option;
    }
    void search(const std::string& query) {
        auto& entry = static_cast<Gtk::Entry&>(named("dashboard_search"));
        entry.set_text("");
        if (!query.empty()) testing_support::typeInto(entry, query);
        pumpUntilIdle();
    }
    struct ToastSeen {
        std::string kind, title, description;
        bool operator==(const ToastSeen&) const = default;
    };
    std::vector<ToastSeen> toastsShown() {
        std::vector<ToastSeen> out;
        for (Gtk::Widget* t : testing_support::findAllByName(*window, "toast")) {
            ToastSeen seen;
            for (const char* kind : {"success", "info", "warning", "error"}) {
                if (t->get_style_context()->has_class(std::string("quillory-toast-") + kind)) seen.kind = kind;
            }
            if (auto* l = dynamic_cast<Gtk::Label*>(testing_support::findByName(*t, "toast-text"))) {
                seen.title = l->get_text();
            }
            if (auto* l = dynamic_cast<Gtk::Label*>(testing_support::findByName(*t, "toast-description"))) {
                if (l->get_visible()) seen.description = l->get_text();
            }
            out.push_back(seen);
        }
        return out;
    }
    // Requests from the last mark on.
    std::size_t mark = 0;
    void markRequests() { mark = backend.requests().size(); }
    std::vector<LoggedRequest> sentSinceMark(const std::string& method, const std::string& path) {
        std::vector<LoggedRequest> out;
        const auto& all = backend.requests();
        for (std::size_t i = mark; i < all.size(); ++i) {
            if (all[i].method == method && all[i].path == path) out.push_back(all[i]);
        }
        return out;
    }
    std::size_t requestCount(const std::string& method, const std::string& path) {
        return sentSinceMark(method, path).size();
    }
};

TEST_F(DashboardTest, OwnListStatesAndPages) {
    struct Case {
        const char* what;
        Reply reply;
        int width;
        std::function<void()> check;
    };
    const std::vector<Case> cases = {
        {"held: the spinner", Reply::never(), 1280,
         [this] {
             EXPECT_TRUE(shown("dashboard_spinner"));
             EXPECT_EQ(find("dashboard_welcome"), nullptr);
         }},
        {"500: the error message", Reply::json(500, Json::object({{"message", "boom"}})), 1280,
         [this] {
             EXPECT_EQ(text("entity_list_message_title"), "Error loading assessments");
             EXPECT_NE(text("entity_list_message_text").find("Failed to fetch all assessments"), std::string::npos);
             // Its words only: the error class and code stay in the log.
             for (const char* raw : {"ApiError", "ServerError", "code:", "ASSESSMENT_FETCH_ERROR"}) {
                 EXPECT_EQ(text("entity_list_message_text").find(raw), std::string::npos) << text("entity_list_message_text");
             }
         }},
        {"none: the welcome under the toolbar", Reply::json(200, Json::array()), 1280,
         [this] {
             EXPECT_TRUE(shown("dashboard_toolbar"));
             EXPECT_TRUE(shown("dashboard_welcome"));
             EXPECT_EQ(text("dashboard_welcome_title"), "Start your first assessment");
             EXPECT_EQ(text("dashboard_wiki_line"), "Guides, tutorials, and help to get you started.");
             EXPECT_NE(find("dashboard_welcome_hero"), nullptr);
             EXPECT_EQ(find("dashboard_version"), nullptr);  // wide: the sidebar shows it
         }},
        {"none at 600 px: the welcome's version line", Reply::json(200, Json::array()), 600,
         [this] { EXPECT_EQ(text("dashboard_version"), "Version 1.2.0"); }},
        {"51: two pages", Reply::json(200, many(51)), 1280,
         [this] {
             EXPECT_EQ(cardIds().size(), 50u);
             EXPECT_EQ(pagesShown(), "1* 2");
             EXPECT_EQ(text("entity_list_tab_mine_label"), "My assessments 51");
             goToPage("2");
             EXPECT_EQ(cardIds(), (Names{"a-50"}));
             EXPECT_EQ(pagesShown(), "1 2*");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        own = c.reply;
        show(c.width);
        c.check();
        hide();
        backend.releasePending(Reply::json(200, Json::array()));
        pumpUntilIdle();
    }
}

TEST_F(DashboardTest, FilteringBelowThePageCorrectsItAfterTheFrameAndRefreshGoesToPageOne) {
    Json list = many(51);
    // Thirty rapid ones among them: the first thirty.
    for (int i = 0; i < 51; ++i) {
        list[static_cast<std::size_t>(i)]["category"] = i < 30 ? "BASICASSESSMENT" : "DAMAGEASSESSMENT";
    }
    own = Reply::json(200, list);
    show(1280);
    goToPage("2");
    ASSERT_EQ(container->read(assessmentPaginationProvider), 2);

    pick("dashboard_type_filter", "Rapid");
    EXPECT_TRUE(pumpUntil([&] { return container->read(assessmentPaginationProvider) == 1; }));
    EXPECT_EQ(cardIds().size(), 30u);
    EXPECT_EQ(pagesShown(), "");
    EXPECT_EQ(text("entity_list_tab_mine_label"), "My assessments 30");

    pick("dashboard_type_filter", "All types");
    goToPage("2");
    ASSERT_EQ(container->read(assessmentPaginationProvider), 2);
    screen->refreshAll();
    settleScreen();
    EXPECT_EQ(container->read(assessmentPaginationProvider), 1);
    EXPECT_EQ(pagesShown(), "1* 2");
}

TEST_F(DashboardTest, FiltersThatExcludeEverythingShowTheNoMatchTextWithTheFooterWhenNarrow) {
    Json list = Json::array({assessment("x-ABC-1", "Office", "TENDERASSESSMENT", "SUCCEEDED", 1),
                             assessment("t-2", "Hall", "TENDERASSESSMENT", "ARCHIVED", 2),
                             assessment("b-3", "Shed", "BASICASSESSMENT", "CANCELLED", 3),
                             assessment("d-4", "Roof", "DAMAGEASSESSMENT", "", 4)});
    own = Reply::json(200, list);
    for (int width : {600, 1280}) {
        SCOPED_TRACE(width);
        show(width);
        EXPECT_EQ(cardIds(), (Names{"x-ABC-1", "t-2", "b-3", "d-4"}));
        pick("dashboard_status_filter", "Archived");
        EXPECT_EQ(cardIds(), (Names{"t-2"}));
        pick("dashboard_status_filter", "Failed");
        EXPECT_EQ(text("entity_list_message_title"), "No assessments match the selected filters");
        EXPECT_EQ(text("dashboard_version"), width < 768 ? "Version 1.2.0" : "");
        pick("dashboard_status_filter", "Not Started");
        EXPECT_EQ(cardIds(), (Names{"d-4"}));
        pick("dashboard_status_filter", "All Status");
        search("abc");
        EXPECT_EQ(cardIds(), (Names{"x-ABC-1"}));
        search("tender");
        EXPECT_EQ(cardIds(), (Names{"x-ABC-1", "t-2"}));
        hide();
    }
}

TEST_F(DashboardTest, TheTeamTabComesWithTeamAssessmentsAndARefreshLeavesThemAlone) {
    own = Reply::json(200, many(3));
    show();
    EXPECT_EQ(find("entity_list_tab_team"), nullptr);
    hide();

    team = Reply::json(200, many(2, "t"));
    container->invalidate(teamAssessmentsProvider);
    show();
    ASSERT_TRUE(pumpUntil([&] { return find("entity_list_tab_team") != nullptr; }));
    EXPECT_EQ(text("entity_list_tab_team_label"), "Team 2");
    EXPECT_EQ(text("entity_list_tab_mine_label"), "My assessments 3");
    tap(named("entity_list_tab_team"));
    pumpUntilIdle();
    EXPECT_EQ(cardIds(), (Names{"t-0", "t-1"}));
    search("nothing like it");
    EXPECT_EQ(text("entity_list_message_title"), "No team assessments found");
    EXPECT_EQ(text("entity_list_tab_team_label"), "Team 0");
    search("");

    const std::size_t teamRequests = requestCount("POST", "/go-api/assessments/team");
    screen->refreshAll();
    settleScreen();
    EXPECT_EQ(requestCount("POST", "/go-api/assessments/team"), teamRequests);

    // The team list empties while its tab is chosen: the own list shows.
    team = Reply::json(200, Json::array());
    container->invalidate(teamAssessmentsProvider);
    settleScreen();
    EXPECT_TRUE(pumpUntil([&] { return find("entity_list_tab_team") == nullptr; }));
    EXPECT_EQ(cardIds(), (Names{"a-0", "a-1", "a-2"}));
}

TEST_F(DashboardTest, RefreshReloadsTheOwnListAndRecomputesTheFigures) {
    own = Reply::json(200, many(2));
    show();
    markRequests();
    container->read(pageActionsProvider("/dashboard"))[0].onPressed();
    settleScreen();
    EXPECT_EQ(requestCount("POST", "/go-api/assessments"), 1u);
    for (const char* path : {"/go-api/dashboard/stats", "/go-api/dashboard/working-hours"}) {
        auto sent = sentSinceMark("GET", path);
        ASSERT_EQ(sent.size(), 1u) << path;
        EXPECT_EQ(sent[0].rawQuery, "refresh=true") << path;
    }
}

TEST_F(DashboardTest, DeletingAnAssessmentToastsAndRefreshesOrKeepsTheList) {
    own = Reply::json(200, many(2));
    show();
    auto toastStarting = [&](const std::string& prefix) -> std::optional<ToastSeen> {
        for (const ToastSeen& t : toastsShown()) {
            if (t.title.rfind(prefix, 0) == 0) return t;
        }
        return std::nullopt;
    };
    auto remove = [&](const std::string& id, const std::string& toast) {
        static_cast<AssessmentCard&>(named("assessment_card_" + id)).onMenuSelected("delete");
        ASSERT_TRUE(pumpUntil([&] { return shown("delete-assessment-dialog-delete"); }));
        tap(named("delete-assessment-dialog-delete"));
        // A failed delete is retried on the virtual clock before it is reported.
        for (int i = 0; i < 60 && !toastStarting(toast); ++i) {
            clock->advance(std::chrono::milliseconds(250));
            pumpUntilIdle();
        }
    };

    deleteReply = Reply::json(500, Json::object({{"message", "nope"}}));
    remove("a-1", "Failed to delete assessment: ");
    auto failed = toastStarting("Failed to delete assessment: ");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->kind, "error");
    // The controller words its failure with the same prefix again.
    const std::string title = failed->title;
    EXPECT_EQ(title.rfind("Failed to delete assessment: ", 0), 0u) << title;
    EXPECT_NE(title.find("Failed to delete assessment: ", 1), std::string::npos) << title;
    EXPECT_NE(title.find("nope"), std::string::npos) << title;
    EXPECT_EQ(cardIds(), (Names{"a-0", "a-1"}));

    deleteReply = Reply::empty(204);
    own = Reply::json(200, Json::array({many(2)[0]}));
    markRequests();
    remove("a-1", "Assessment deleted successfully");
    settleScreen();
    EXPECT_EQ(requestCount("DELETE", "/go-api/assessments/a-1"), 1u);
    EXPECT_EQ(toastStarting("Assessment deleted successfully"),
              (ToastSeen{"success", "Assessment deleted successfully", ""}));
    EXPECT_GE(requestCount("POST", "/go-api/assessments"), 1u);
    EXPECT_EQ(cardIds(), (Names{"a-0"}));
}

TEST_F(DashboardTest, TheEndOfEachFollowedRunIsToastedOnce) {
    own = Reply::json(200, many(1));
    struct Case {
        const char* what;
        std::string integration;
        Json run;
        ToastSeen toast;
    };
    const std::string counts = R"("imported":3,"updated":1,"skipped":2)";
    const std::vector<Case> cases = {
        {"completed", "fergus", Json::parse(R"({"id":"r1","status":"COMPLETED",)" + counts + R"(,"failed":0})"),
         {"success", "Fergus import finished", "3 imported, 1 updated, 2 skipped, 0 failed"}},
        {"completed with failures", "primeeco",
         Json::parse(R"({"id":"r2","status":"COMPLETED",)" + counts + R"(,"failed":4})"),
         {"warning", "Prime import completed: 3 imported, 1 updated, 2 skipped, 4 failed", ""}},
        {"cancelled", "dizaredezed", Json::parse(R"({"id":"r3","status":"CANCELLED",)" + counts + R"(,"failed":0})"),
         {"warning", "Dizaredezed import cancelled: 3 imported, 1 updated, 2 skipped, 0 failed", ""}},
        {"failed with its last error", "fergus",
         Json::parse(R"({"id":"r4","status":"FAILED",)" + counts + R"(,"failed":1,"lastError":"token expired"})"),
         {"error", "Fergus import stopped", "token expired"}},
        {"failed without one, unknown id", "acme",
         Json::parse(R"({"id":"r5","status":"FAILED",)" + counts + R"(,"failed":1})"),
         {"error", "acme import stopped", "3 imported, 1 updated, 2 skipped, 1 failed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        show();
        const std::string runId = c.run["id"].get<std::string>();
        runs[runId] = Reply::json(200, c.run);
        markRequests();
        container->read(activeIntegrationImportRunsProvider.notifier())->follow(c.integration, runId);
        settleScreen();
        ASSERT_EQ(toastsShown().size(), 1u);
        EXPECT_EQ(toastsShown()[0], c.toast);
        // The end reloads the list.
        EXPECT_EQ(requestCount("POST", "/go-api/assessments"), 1u);
        container->read(activeIntegrationImportRunsProvider.notifier())->clear(c.integration);
        hide();
    }
}

TEST_F(DashboardTest, ARunSeenActiveIsToastedWhenItEndsAndNeverAgain) {
    own = Reply::json(200, many(1));
    show();
    runs["r1"] = Reply::json(200, Json::parse(R"({"id":"r1","status":"RUNNING"})"));
    container->read(activeIntegrationImportRunsProvider.notifier())->follow("fergus", "r1");
    settleScreen();
    EXPECT_TRUE(toastsShown().empty());

    runs["r1"] = Reply::json(200, Json::parse(R"({"id":"r1","status":"COMPLETED","imported":1})"));
    clock->advance(std::chrono::seconds(2));
    settleScreen();
    ASSERT_EQ(toastsShown().size(), 1u);
    EXPECT_EQ(toastsShown()[0].title, "Fergus import finished");

    // Later rebuilds, a re-read of the ended run and another followed run change nothing for r1.
    screen->refreshAll();
    container->invalidate(integrationImportRunProvider(IntegrationImportRunKey{"fergus", "r1"}));
    runs["r9"] = Reply::json(200, Json::parse(R"({"id":"r9","status":"RUNNING"})"));
    container->read(activeIntegrationImportRunsProvider.notifier())->follow("primeeco", "r9");
    settleScreen();
    EXPECT_EQ(toastsShown().size(), 1u);
}

TEST_F(DashboardTest, PageActionsArePublishedAtTheDashboardOnly) {
    show();
    auto actions = container->read(pageActionsProvider("/dashboard"));
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].name, "dashboard_refresh");
    EXPECT_EQ(actions[0].tooltip, "Refresh");
    EXPECT_EQ(actions[1].name, "dashboard_new");
    ASSERT_TRUE(actions[1].build);

    // Elsewhere the dashboard publishes nothing.
    auto other = scope->ref().listen(pageActionsProvider("/schedule"), [](const std::vector<PageAction>&) {});
    container->read(activeRouteLocationProvider.notifier())->setState("/schedule");
    pumpUntilIdle();
    EXPECT_TRUE(container->read(pageActionsProvider("/schedule")).empty());
}

TEST_F(DashboardTest, TheFloatingMenuShowsBelowTheDesktopWidthOnly) {
    for (auto [width, expected] : std::vector<std::pair<int, bool>>{{1023, true}, {1024, false}}) {
        SCOPED_TRACE(width);
        show(width);
        EXPECT_EQ(shown("dashboard_fab"), expected);
        hide();
    }
}

TEST_F(DashboardTest, CardsFollowTheViewModeByWindowWidth) {
    own = Reply::json(200, many(3));
    show(1280);
    container->read(vondi::entityViewModeProvider("assessments").notifier())->setState(std::nullopt);
    screen->refreshAll();
    settleScreen();
    // Nothing picked: a grid from 1024 px.
    EXPECT_NE(find("entity_collection_grid"), nullptr);
    static_cast<Gtk::Button&>(named("entity_view_mode_list")).clicked();
    pumpUntilIdle();
    EXPECT_EQ(find("entity_collection_grid"), nullptr);
    EXPECT_NE(find("entity_collection_list"), nullptr);
}

TEST_F(DashboardTest, CardsTakeTheWindowsThemeAndFollowItsChanges) {
    const vondi::AppThemeData light = vondi::AppTheme::getTheme(std::nullopt, std::nullopt, false, 1);
    const vondi::AppThemeData dark = vondi::AppTheme::getTheme(std::nullopt, std::nullopt, true, 1);
    ASSERT_NE(light.colorScheme.surface, dark.colorScheme.surface);
    // Whether the first card is drawn on the theme's surface.
    auto framedOn = [&](const vondi::AppThemeData& expected) {
        auto* card = testing_support::findByType<vondi::EntityCard>(named("assessment_card_a-0"));
        return card && card->decoration().color == expected.colorScheme.surface;
    };
    own = Reply::json(200, many(2));
    theme = dark;
    show();
    EXPECT_TRUE(framedOn(dark));
    vondi::provideAppTheme(*window, light);
    EXPECT_TRUE(pumpUntil([&] { return framedOn(light); }));
}

TEST_F(DashboardTest, TheWikiBannerOpensTheWikiOnlyWhenTheLauncherAccepts) {
    show();
    const std::string url = vondi::Config::wikiUrl();
    ASSERT_FALSE(url.empty());
    EXPECT_EQ(text("dashboard_wiki_title").rfind("Visit ", 0), 0u);
    EXPECT_EQ(text("dashboard_wiki_title").find("/"), std::string::npos);

    launcher->allowed = false;
    tap(named("dashboard_wiki_banner"));
    pumpUntil([&] { return !launcher->asked.empty(); });
    pumpUntilIdle();
    EXPECT_TRUE(launcher->launched.empty());

    launcher->allowed = true;
    tap(named("dashboard_wiki_banner"));
    EXPECT_TRUE(pumpUntil([&] { return !launcher->launched.empty(); }));
    EXPECT_EQ(launcher->launched, (Names{url}));
}

TEST_F(DashboardTest, IntegrationsLoadOnStartOnlyWhenNoneAreHeldOrLoading) {
    show();
    EXPECT_EQ(requestCount("GET", "/go-api/integrations"), 1u);
    hide();

    struct Case {
        const char* what;
        bool loading;
        bool held;
    };
    for (const Case& c : std::vector<Case>{{"held", false, true}, {"loading", true, false}}) {
        SCOPED_TRACE(c.what);
        vondi::IntegrationsState state;
        state.isLoading = c.loading;
        if (c.held) state.integrations["fergus"].push_back(std::make_shared<vondi::FergusIntegration>());
        auto kept = scope->ref().listen(vondi::integrationsControllerProvider, [](const vondi::IntegrationsState&) {});
        container->read(vondi::integrationsControllerProvider.notifier())->setState(state);
        markRequests();
        show();
        EXPECT_EQ(requestCount("GET", "/go-api/integrations"), 0u);
        hide();
    }
}

TEST_F(DashboardTest, ASessionEndingAsItOpensLoadsNoIntegrationsAndFailsNothing) {
    std::vector<std::string> uncaught;
    engine::setUncaughtErrorHandler([&](std::exception_ptr error, const std::string&) {
        uncaught.push_back(engine::describeException(error));
    });
    endSessionOnMount = true;
    show();
    engine::setUncaughtErrorHandler(nullptr);
    EXPECT_EQ(uncaught, Names{});
    EXPECT_EQ(requestCount("GET", "/go-api/integrations"), 0u);
}

}  // namespace
