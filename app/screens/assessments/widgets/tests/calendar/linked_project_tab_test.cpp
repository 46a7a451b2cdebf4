#include "app/screens/assessments/widgets/linked_project_tab_view.h"
#include "app/services/providers/project_link_provider.h"
#include "app/services/providers/project_programme_generation.h"
#include "engine/router/router_view.h"
#include "project_views_fixture.h"
#include "vondi_common/models/chat/go_agent_session_state.h"
#include "vondi_common/project_management/widgets/project_workspace.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

namespace {

using quillory::ProjectProgrammeGenerationState;
using testing_support::Reply;
using vondi::Json;

Json projectJson(const std::string& id, const std::string& status) {
    return Json::object({{"id", id}, {"name", "Harbour fit-out"}, {"status", status}});
}

Reply linked(const std::string& id, const std::string& status) {
    return Reply::json(200, Json::object({{"project", projectJson(id, status)}}));
}

class LinkedProjectTabTest : public project_views_testing::ProjectWidgetsTest {
protected:
    Reply summary = Reply::json(200, Json::object({{"project", nullptr}}));
    quillory::LinkedProjectTab* tab = nullptr;
    std::shared_ptr<engine::Router> router;
    int generated = 0;

    void SetUp() override {
        ProjectWidgetsTest::SetUp();
        if (IsSkipped()) return;
        backend.on("GET", "/go-api/assessments/:id/project", [this](const testing_support::LoggedRequest&) { return summary; });
        backend.on("GET", "/go-api/assessments/:id/working-calendar",
                   Reply::json(200, Json::object({{"country", "NZ"}, {"holidayStatus", "ok"}})));
    }
    void TearDown() override {
        tab = nullptr;
        ProjectWidgetsTest::TearDown();
        router.reset();
    }
    quillory::LinkedProjectTabInputs inputs(bool canGenerate, int counter = 0) {
        quillory::LinkedProjectTabInputs in{.assessmentId = "a1", .canGenerate = canGenerate, .initialSectionIndex = counter};
        if (canGenerate) in.onGenerate = [this] { ++generated; };
        return in;
    }
    void start(bool canGenerate, int width = 1100, int counter = 0,
               std::function<void()> beforeOpen = {}) {
        makeContainer();
        if (beforeOpen) beforeOpen();
        auto page = [](const std::string& name) {
            return [name](const engine::PageContext&) -> Gtk::Widget* {
                auto* label = Gtk::manage(new Gtk::Label(name));
                label->set_name("page-" + name);
                return label;
            };
        };
        std::vector<engine::RouteNode> routes;
        routes.emplace_back(engine::Route{.path = "/a", .builder = [this, canGenerate, counter](const engine::PageContext&) -> Gtk::Widget* {
            tab = Gtk::manage(new quillory::LinkedProjectTab(root->ref(), inputs(canGenerate, counter)));
            return tab;
        }});
        routes.emplace_back(engine::Route{.path = "/ovrin/projects/:projectId", .builder = page("project")});
        routes.emplace_back(engine::Route{.path = "/ovrin/projects/:projectId/settings", .builder = page("settings")});
        routes.emplace_back(engine::Route{.path = "/ovrin/projects/:projectId/issues/:issueId", .builder = page("issue")});
        routes.emplace_back(engine::Route{.path = "/ovrin/file-preview", .builder = page("file")});
        router = std::make_shared<engine::Router>(engine::RouterConfig{.routes = std::move(routes), .initialLocation = "/a"});
        open(width, 700, Gtk::manage(new engine::RouterView(router, root->ref())));
    }
    quillory::ProjectProgrammeGenerationController& generation() {
        return *container->read(quillory::projectProgrammeGenerationControllerProvider("a1").notifier());
    }
    void sessionRuns() {
        auto session = container->read(vondi::goAgentSessionControllerProvider("p1").notifier());
        session->setState(session->state().copyWith({.runtimeStatus = vondi::SessionRuntimeStatus::running}));
    }
    std::string shown() {
        if (find("ProjectWorkspace")) return "workspace";
        if (find("linked-project-load-error")) return "error";
        if (find("linked-project-none")) return "none";
        if (find("linked-project-spinner")) return "spinner";
        return "nothing";
    }
    size_t summaryGets() { return backend.requestsTo("GET", "/go-api/assessments/a1/project").size(); }
};

struct ShowCase {
    std::string what;
    Reply summary;
    ProjectProgrammeGenerationState generation;
    bool sessionRunning;
    bool canGenerate;
    std::string shown, bannerTitle, bannerText;
    bool retry;
};

TEST_F(LinkedProjectTabTest, WhatShowsBySummaryGenerationAndSession) {
    const std::string retained = "The linked project is retained. Retry safely to reconcile the remaining programme work.";
    vondi::LinkedProjectSummary held("p1");
    held.status = "NOT_STARTED";
    const std::vector<ShowCase> cases = {
        {"loading", Reply::never(), {}, false, true, "spinner", "<none>", "<none>", false},
        {"failed", Reply::json(500, Json::object()), {}, false, true, "error", "<none>", "<none>", false},
        {"held while failing", Reply::json(500, Json::object()), {.project = held}, false, true, "workspace",
         "Programme generation incomplete", retained, true},
        {"succeeded", linked("p1", "SUCCEEDED"), {}, true, true, "workspace", "<none>", "<none>", false},
        {"session runs", linked("p1", "NOT_STARTED"), {}, true, true, "workspace", "Generating project programme",
         "The agent is working from this assessment into the linked project. The workspace remains available.", false},
        {"blank error", linked("p1", "NOT_STARTED"), {.error = "  \t"}, false, true, "workspace",
         "Programme generation failed", retained, true},
        {"error text", linked("p1", "ERRORED"), {.error = "  Agent <i>stopped</i>\n"}, false, true, "workspace",
         "Programme generation failed", "Agent <i>stopped</i>", true},
        {"incomplete, may not generate", linked("p1", "NOT_STARTED"), {}, false, false, "workspace",
         "Programme generation incomplete", retained, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        summary = c.summary;
        generated = 0;
        start(c.canGenerate, 1100, 0, [&] {
            generation().setState(c.generation);
            if (c.sessionRunning) sessionRuns();
        });
        ASSERT_TRUE(until([&] { return shown() == c.shown; })) << shown();
        testing_support::pumpUntilIdle();
        EXPECT_EQ(text("linked-project-banner-title"), c.bannerTitle);
        EXPECT_EQ(text("linked-project-banner-text"), c.bannerText);
        EXPECT_EQ(find("linked-project-banner-retry") != nullptr, c.retry);
        EXPECT_EQ(find("linked-project-banner-neutral") != nullptr, c.bannerTitle == "Programme generation incomplete");
        EXPECT_EQ(find("linked-project-banner-alert") != nullptr, c.bannerTitle == "Programme generation failed");
        if (c.retry) {
            testing_support::tap(*find("linked-project-banner-retry"));
            EXPECT_EQ(generated, 1);
        }
        if (find("linked-project-banner-refresh")) {
            const auto before = summaryGets();
            testing_support::tap(*find("linked-project-banner-refresh"));
            EXPECT_TRUE(until([&] { return summaryGets() == before + 1; }));
        }
    }
}

TEST_F(LinkedProjectTabTest, NoProjectInvitesByPermissionAndTheErrorRetries) {
    for (bool canGenerate : {true, false}) {
        SCOPED_TRACE(canGenerate);
        TearDown();
        SetUp();
        start(canGenerate);
        ASSERT_TRUE(until([&] { return shown() == "none"; }));
        EXPECT_EQ(text("linked-project-none-title"), "No project linked");
        EXPECT_EQ(text("linked-project-none-text"),
                  canGenerate ? "Generate one project from this assessment. Programme tasks are created in the linked project."
                              : "No project has been linked to this assessment.");
        EXPECT_EQ(find("linked-project-generate") != nullptr, canGenerate);
        if (canGenerate) {
            testing_support::tap(*find("linked-project-generate"));
            EXPECT_EQ(generated, 1);
        }
        EXPECT_TRUE(waitFor("working-calendar-jurisdiction"));
    }
    summary = Reply::json(500, Json::object());
    container->invalidate(quillory::linkedProjectProvider("a1"));
    ASSERT_TRUE(until([&] { return shown() == "error"; }));
    EXPECT_EQ(text("linked-project-load-error-text"), "Could not load the linked project.");
    summary = linked("p1", "SUCCEEDED");
    testing_support::tap(*find("linked-project-load-retry"));
    EXPECT_TRUE(until([&] { return shown() == "workspace"; }));
}

TEST_F(LinkedProjectTabTest, SectionOpensByCounterAndACounterChangeMovesToTheSchedule) {
    summary = linked("p1", "SUCCEEDED");
    for (int counter : {0, 1}) {
        TearDown();
        SetUp();
        summary = linked("p1", "SUCCEEDED");
        start(true, 1100, counter);
        ASSERT_TRUE(until([&] { return tab->workspace() != nullptr; }));
        EXPECT_EQ(text("project-workspace-content"), counter == 0 ? "Task flow" : "Schedule");
    }
    // From 0 to 1 after the user picked the task flow again.
    TearDown();
    SetUp();
    summary = linked("p1", "SUCCEEDED");
    start(true, 1100, 0);
    ASSERT_TRUE(until([&] { return tab->workspace() != nullptr; }));
    testing_support::tap(*find("project-workspace-section-schedule"));
    EXPECT_EQ(tab->section(), "schedule");
    testing_support::tap(*find("project-workspace-section-flow"));
    EXPECT_EQ(text("project-workspace-content"), "Task flow");
    tab->update(inputs(true, 1));
    EXPECT_EQ(tab->section(), "schedule");
    EXPECT_EQ(text("project-workspace-content"), "Schedule");
    EXPECT_EQ(tab->workspace()->inputs().sections.size(), 2u);
    EXPECT_EQ(tab->workspace()->inputs().dayRailScope, vondi::DayRailScope::mine);
}

TEST_F(LinkedProjectTabTest, ActionsFollowTheWidthAndTheRoutesKeepIdsWhole) {
    summary = linked("p 1/x", "SUCCEEDED");
    start(true, 700);
    ASSERT_TRUE(until([&] { return tab->workspace() != nullptr; }));
    struct Width {
        int width;
        bool managementLabelled, calendarFull;
    };
    for (const Width w : {Width{700, false, false}, Width{900, true, false}, Width{1024, true, true}, Width{700, false, false}}) {
        SCOPED_TRACE(w.width);
        resize(w.width, 700);
        EXPECT_TRUE(until([&] {
            return (find("linked-project-open-management") != nullptr) == w.managementLabelled &&
                   (find("working-calendar-button") != nullptr) == w.calendarFull;
        }));
        EXPECT_EQ(find("linked-project-open-management-icon") != nullptr, !w.managementLabelled);
        EXPECT_EQ(find("working-calendar-icon-button") != nullptr, !w.calendarFull);
    }
    auto* management = find("linked-project-open-management-icon");
    EXPECT_EQ(management->get_tooltip_text(), "Open detailed project management");

    struct RouteCase {
        std::string control, location, page;
    };
    testing_support::typeInto(*window, "project-workspace-item-id", "i/2 ?");
    for (const auto& r : std::vector<RouteCase>{
             {"linked-project-open-management-icon", "/ovrin/projects/p%201%2Fx", "page-project"},
             {"project-workspace-settings", "/ovrin/projects/p%201%2Fx/settings", "page-settings"},
             {"project-workspace-open-issue", "/ovrin/projects/p%201%2Fx/issues/i%2F2%20%3F", "page-issue"},
             {"project-workspace-open-file", "/ovrin/file-preview", "page-file"}}) {
        SCOPED_TRACE(r.control);
        testing_support::tap(*find(r.control));
        ASSERT_TRUE(until([&] { return find(r.page) != nullptr; }));
        EXPECT_EQ(router->location(), r.location);
        if (r.page == "page-file") {
            const auto* item = router->state().extraAs<vondi::FilePreviewItem>();
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->id, "i/2 ?");
        }
        ASSERT_TRUE(router->pop());
        ASSERT_TRUE(until([&] { return find(r.page) == nullptr && find(r.control) != nullptr; }));
    }

    // Another project: a new workspace.
    auto* first = tab->workspace();
    summary = linked("p2", "SUCCEEDED");
    container->invalidate(quillory::linkedProjectProvider("a1"));
    ASSERT_TRUE(until([&] { return tab->workspace() && tab->workspace()->projectId() == "p2"; }));
    EXPECT_NE(tab->workspace(), first);
}


// The calendar button changes its form in place: settings opened from it stay open across a resize.
TEST_F(LinkedProjectTabTest, CalendarSettingsStayOpenWhenTheWidthChangesTheButtonsForm) {
    summary = linked("p1", "SUCCEEDED");
    start(true, 1100);
    ASSERT_TRUE(waitFor("working-calendar-button"));
    testing_support::tap(*find("working-calendar-button"));
    ASSERT_TRUE(waitFor("working-calendar-settings"));
    resize(900, 700);
    ASSERT_TRUE(until([&] { return find("working-calendar-icon-button") != nullptr; }));
    EXPECT_EQ(find("working-calendar-button"), nullptr);
    EXPECT_NE(find("working-calendar-settings"), nullptr);
    EXPECT_EQ(static_cast<Gtk::Widget*>(find("working-calendar-icon-button"))->get_tooltip_text(), "Working calendar: NZ");
    resize(1100, 700);
    ASSERT_TRUE(until([&] { return text("working-calendar-button-label") == "NZ"; })) << text("working-calendar-button-label");
    EXPECT_NE(find("working-calendar-settings"), nullptr);
}

}  // namespace
