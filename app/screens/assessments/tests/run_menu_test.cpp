#include "app/screens/assessments/reports/report_generation_options_dialog.h"
#include "app/screens/assessments/tests/views_fixture.h"
#include "app/screens/assessments/widgets/run_assessment_menu.h"
#include "app/screens/assessments/widgets/run_assessment_menu_button.h"
#include "app/screens/assessments/widgets/run_detection_prompt_dialog.h"
#include "app/services/providers/custom_prompts_provider.h"
#include "app/services/providers/project_link_provider.h"
#include "app/services/providers/project_programme_generation.h"
#include "vondi_common/models/chat/go_agent_session_state.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"

namespace assessment_views_testing {
namespace {

using quillory::MenuOffset;
using quillory::RunAssessmentMenuButton;
using quillory::RunMenuTrigger;

Json dispatch(const std::string& triggerId) {
    Json reply = Json::object({{"session_id", "s1"}});
    if (!triggerId.empty()) reply["trigger_id"] = triggerId;
    return reply;
}

class RunTest : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        if (IsSkipped()) return;
        backend.on("POST", "/go-api/assessment/:id/run", [this](const LoggedRequest&) { return runReply; });
    }
    Reply runReply = Reply::json(200, dispatch(""));

    // The panel of the open menu once laid out, or null.
    Gtk::Widget* laidOutPanel() {
        pumpUntil([&] {
            auto* panel = menuPanel();
            return panel && panel->get_allocated_width() > 1;
        });
        return menuPanel();
    }
    // The panel of the open menu, or null.
    Gtk::Widget* menuPanel() {
        auto* panel = find("overlay-menu-panel");
        return panel && panel->get_mapped() ? panel : nullptr;
    }
    std::vector<std::string> menuRows() {
        std::vector<std::string> out;
        auto* panel = menuPanel();
        if (!panel) return out;
        for (Gtk::Widget* widget : testing_support::widgetTree(*panel)) {
            if (dynamic_cast<Gtk::Separator*>(widget)) out.push_back("---");
            if (widget->get_name() == "overlay-menu-label") out.push_back(static_cast<Gtk::Label*>(widget)->get_text());
        }
        return out;
    }
    // The panel's box in the layer's coordinates: left, top, right, bottom.
    std::array<int, 4> panelBox() {
        auto* panel = laidOutPanel();
        int x = 0, y = 0;
        panel->translate_coordinates(*overlay, 0, 0, x, y);
        return {x, y, x + panel->get_allocated_width(), y + panel->get_allocated_height()};
    }
    std::array<int, 4> boxOf(Gtk::Widget& widget) {
        int x = 0, y = 0;
        widget.translate_coordinates(*overlay, 0, 0, x, y);
        return {x, y, x + widget.get_allocated_width(), y + widget.get_allocated_height()};
    }
    void servePrompts(std::vector<Json> prompts) {
        Json list = Json::array();
        for (auto& one : prompts) list.push_back(one);
        promptsReply = Reply::json(200, Json::object({{"customPrompts", list}}));
        promptsServed = true;
    }
    RunAssessmentMenuButton* runButton(bool enabled = true, MenuOffset offset = {}, bool upward = false) {
        auto* trigger = Gtk::manage(new RunMenuTrigger(false));
        auto* button = Gtk::manage(
            new RunAssessmentMenuButton(screen->scopes().ref(), "a1", std::string("tender"), *trigger, enabled, offset, upward));
        button->set_halign(Gtk::ALIGN_START);
        place(button);
        // A tap before the served prompts arrive would run at once, without a menu.
        if (promptsServed) settle(container->read(quillory::customPromptsProvider.future()));
        return button;
    }
    bool promptsServed = false;
};

// ---- runAssessmentFromMenu ----

TEST_F(RunTest, HandsTheRunOverAndSaysSo) {
    struct Case {
        std::string name;
        vondi::ChatDeliverySelection delivery;
        std::string triggerId;
        std::optional<std::string> prompt;
        std::string toast;
        std::string sentPrompt;
    };
    const std::vector<Case> cases{
        {"immediate", vondi::ChatDeliveryImmediate{}, "", "Check the roof", "Analysis started in chat", "Check the roof"},
        {"delay", vondi::ChatDeliveryDelay{{5, vondi::AgentTriggerDelayUnit::minutes}}, "t1", std::nullopt,
         "Analysis queued \u2014 it will run in 5 minutes", "<none>"},
        {"file index", vondi::ChatDeliveryFileIndex{}, "t2", std::nullopt,
         "Analysis queued \u2014 it will run once every file has finished indexing", "<none>"},
        {"immediate but scheduled", vondi::ChatDeliveryImmediate{}, "t3", "",
         "Analysis queued \u2014 it will run when the current run finishes", "<none>"},
    };
    start();
    signIn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delivery = c.delivery;
        container->invalidate(quillory::assessmentRunDeliveryProvider("a1"));
        runReply = Reply::json(200, dispatch(c.triggerId));
        choice()->select(vondi::ChatDeliveryImmediate{});
        panel()->setMinimized(true);
        const std::size_t before = runs().size();
        settle(quillory::runAssessmentFromMenu(screen->scopes().ref(), context(), "a1", std::string("tender"), c.prompt));
        ASSERT_EQ(runs().size(), before + 1);
        EXPECT_EQ(sentPrompt(runs().back()), c.sentPrompt);
        EXPECT_EQ(Json::parse(runs().back().body)["category"], "tender");
        EXPECT_EQ(toasts().back(), c.toast);
        EXPECT_FALSE(panel()->state().isMinimized);
        EXPECT_EQ(container->read(vondi::chatDeliverySelectionControllerProvider("a1")), std::nullopt);
        EXPECT_EQ(find("run-error-dialog"), nullptr);
    }
}

TEST_F(RunTest, FailuresEndInTheErrorDialogOrAToast) {
    start();
    choice()->select(vondi::ChatDeliveryImmediate{});
    // Nobody signed in: the failure comes before the choice is cleared.
    auto run = quillory::runAssessmentFromMenu(screen->scopes().ref(), context(), "a1", std::nullopt);
    ASSERT_TRUE(pumpUntil([&] { return find("run-error-dialog") != nullptr; }));
    EXPECT_EQ(text("run-error-title"), "Assessment Failed");
    EXPECT_EQ(text("run-error-message"), quillory::extractRunErrorMessage(
                                             container->read(quillory::agentOperationsProvider).error.value_or("")));
    EXPECT_NE(text("run-error-message").find("User not authenticated"), std::string::npos);
    EXPECT_NE(container->read(vondi::chatDeliverySelectionControllerProvider("a1")), std::nullopt);
    EXPECT_FALSE(run.isDone());
    tap("run-error-ok");
    settle(run);
    EXPECT_EQ(find("run-error-dialog"), nullptr);

    // A server failure, its message plain text (no markup).
    signIn();
    runReply = Reply::json(503, Json::object({{"detail", "<b>Workers</b> busy"}}));
    auto failed = quillory::runAssessmentFromMenu(screen->scopes().ref(), context(), "a1", std::nullopt);
    ASSERT_TRUE(pumpUntil([&] { return find("run-error-dialog") != nullptr; }));
    auto* message = dynamic_cast<Gtk::Label*>(find("run-error-message"));
    EXPECT_FALSE(message->get_use_markup());
    EXPECT_NE(std::string(message->get_text()).find("<b>Workers</b> busy"), std::string::npos) << message->get_text();
    // A tap outside closes it too.
    tap("run-error-dialog-scrim");
    settle(failed);

    // Without a dialog layer: an error toast.
    Gtk::Window bare;
    auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
    auto* plain = Gtk::manage(new TestScreen(root->ref()));
    toasts->setContent(*plain);
    bare.add(*toasts);
    bare.show_all();
    testing_support::pumpUntilIdle();
    settle(quillory::runAssessmentFromMenu(root->ref(), quillory::WidgetHandle::ofView(*plain, plain->scopes()), "a1",
                                           std::nullopt));
    auto texts = testing_support::findAllByName(*toasts, "toast-text");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(std::string(static_cast<Gtk::Label*>(texts[0])->get_text()).find("Workers"), std::string::npos);
}

TEST_F(RunTest, AViewClosedMidRequestStillRunsAndClears) {
    start();
    signIn();
    choice()->select(vondi::ChatDeliveryImmediate{});
    panel()->setMinimized(true);
    runReply = Reply::never();
    auto* host = place(Gtk::manage(new TestScreen(screen->scopes().ref())));
    // As a control does: the run is started in the view's own task scope.
    host->scopes().tasks().spawn(quillory::runAssessmentFromMenu(host->scopes().ref(),
                                                                 quillory::WidgetHandle::ofView(*host, host->scopes()),
                                                                 "a1", std::nullopt));
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));
    delete host;
    testing_support::pumpUntilIdle();
    backend.releasePending(Reply::json(200, dispatch("")));
    ASSERT_TRUE(pumpUntil([&] { return !container->read(quillory::agentOperationsProvider).isBusy(); }));
    settle();
    EXPECT_EQ(container->read(vondi::chatDeliverySelectionControllerProvider("a1")), std::nullopt);
    EXPECT_TRUE(toasts().empty());
    EXPECT_EQ(find("run-error-dialog"), nullptr);
    EXPECT_TRUE(panel()->state().isMinimized);
}

TEST_F(RunTest, AFailingDeliveryReadReachesTheCaller) {
    start();
    signIn();
    delivery.reset();
    const std::string failure = testing_support::settledFailureText(
        *clock, quillory::runAssessmentFromMenu(screen->scopes().ref(), context(), "a1", std::nullopt));
    EXPECT_NE(failure.find("delivery unreadable"), std::string::npos) << failure;
    EXPECT_TRUE(runs().empty());
}

// ---- the run control ----

TEST_F(RunTest, WithoutPromptsATapRunsAtOnce) {
    struct Case {
        std::string name;
        Reply prompts;
    };
    const std::vector<Case> cases{
        {"none saved", Reply::json(200, Json::object({{"customPrompts", Json::array()}}))},
        {"key missing", Reply::json(200, Json::object())},
        {"load failed", Reply::json(500, Json::object({{"error", "down"}}))},
        {"still loading", Reply::never()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        promptsReply = c.prompts;
        if (!container) {
            start();
            signIn();
        }
        container->invalidate(quillory::customPromptsProvider);
        auto* button = runButton();
        settle();
        const std::size_t before = runs().size();
        tap("run-menu-button");
        ASSERT_TRUE(pumpUntil([&] { return runs().size() == before + 1; }));
        EXPECT_EQ(sentPrompt(runs().back()), "<none>");
        EXPECT_EQ(menuPanel(), nullptr);
        settle();
        delete button;
        testing_support::pumpUntilIdle();
    }
}

TEST_F(RunTest, PromptsOpenAMenuOfRuns) {
    servePrompts({promptJson("p1", "Roof only", "Only the roof"), promptJson("p2", "Quick look", "Be quick")});
    start();
    signIn();
    runButton();
    settle();
    tap("run-menu-button");
    ASSERT_NE(menuPanel(), nullptr);
    EXPECT_EQ(menuRows(), (std::vector<std::string>{"Run Assessment", "---", "Roof only", "Quick look"}));
    tap("overlay-menu-row-1");
    ASSERT_TRUE(pumpUntil([&] { return runs().size() == 1; }));
    EXPECT_EQ(sentPrompt(runs().back()), "Only the roof");
    EXPECT_EQ(menuPanel(), nullptr);
    settle();

    tap("run-menu-button");
    tap("overlay-menu-row-0");
    ASSERT_TRUE(pumpUntil([&] { return runs().size() == 2; }));
    EXPECT_EQ(sentPrompt(runs().back()), "<none>");
}

TEST_F(RunTest, TheMenuClosesWithoutARun) {
    servePrompts({promptJson("p1", "Roof only", "Only the roof")});
    start();
    signIn();
    auto* button = runButton();
    settle();

    // Outside the panel, the control itself included.
    auto driver = testing_support::InputDriver::of(*button);
    for (int i = 0; i < 2; ++i) {
        tap("run-menu-button");
        ASSERT_NE(menuPanel(), nullptr);
        if (i == 0) {
            driver.click(driver.at(*overlay, 1200, 700));
        } else {
            driver.click(driver.at(*button));
        }
        settle();
        EXPECT_EQ(menuPanel(), nullptr);
    }

    // A tap on the panel between its rows (the divider) keeps it open.
    tap("run-menu-button");
    ASSERT_NE(laidOutPanel(), nullptr);
    Gtk::Widget* divider = nullptr;
    for (Gtk::Widget* widget : testing_support::widgetTree(*menuPanel())) {
        if (dynamic_cast<Gtk::Separator*>(widget)) divider = widget;
    }
    ASSERT_NE(divider, nullptr);
    driver.click(driver.at(*divider));
    settle();
    EXPECT_NE(menuPanel(), nullptr);
    EXPECT_TRUE(button->menuOpen());
    button->clicked();  // as the next tap would: closes the old menu, opens anew
    settle();

    // Opening again closes the old menu first.
    button->clicked();
    settle();
    button->clicked();
    settle();
    EXPECT_EQ(testing_support::findAllByName(*window, "overlay-menu-panel").size(), 1u);
    EXPECT_TRUE(button->menuOpen());

    // The control leaves while its menu is open.
    screen->remove(*button);
    delete button;
    settle();
    EXPECT_EQ(menuPanel(), nullptr);
    EXPECT_TRUE(runs().empty());
}

TEST_F(RunTest, ADisabledControlDoesNothing) {
    servePrompts({promptJson("p1", "Roof only", "Only the roof")});
    start();
    signIn();
    auto* button = runButton(false);
    settle();
    tap("run-menu-button");
    settle();
    EXPECT_EQ(menuPanel(), nullptr);
    EXPECT_TRUE(runs().empty());
    auto accessible = button->get_accessible();
    EXPECT_EQ(accessible->get_name(), "Run");
    EXPECT_EQ(accessible->get_role(), Atk::ROLE_PUSH_BUTTON);
    AtkStateSet* states = atk_object_ref_state_set(accessible->gobj());
    EXPECT_FALSE(atk_state_set_contains_state(states, ATK_STATE_ENABLED));
    g_object_unref(states);
}

TEST_F(RunTest, ThePanelStaysInsideTheScreen) {
    servePrompts({promptJson("p1", "Roof only", "Only the roof")});
    start();
    signIn();
    auto* fixed = place(Gtk::manage(new Gtk::Fixed()));
    fixed->set_size_request(1280, 700);
    struct Case {
        std::string name;
        int x;
        int y;
        MenuOffset offset;
        bool upward;
    };
    const std::vector<Case> cases{{"right edge", 1230, 100, {}, false},
                                  {"left edge", 0, 100, {}, false},
                                  {"header offset", 400, 100, {0, 45}, false},
                                  {"upward", 400, 600, {}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* trigger = Gtk::manage(new RunMenuTrigger(false));
        auto* button = Gtk::manage(new RunAssessmentMenuButton(screen->scopes().ref(), "a1", std::nullopt, *trigger,
                                                               true, c.offset, c.upward));
        fixed->put(*button, c.x, c.y);
        button->show_all();
        ASSERT_TRUE(pumpUntil([&] {
            return button->get_allocated_height() > 1 && boxOf(*button)[1] >= c.y &&
                   boxOf(*button)[0] == std::min(c.x, overlay->get_allocated_width() - button->get_allocated_width());
        }));
        button->clicked();
        settle();
        ASSERT_NE(menuPanel(), nullptr);
        const auto panel = panelBox();
        const auto anchor = boxOf(*button);
        EXPECT_EQ(panel[2] - panel[0], 300);
        if (c.name == "right edge") EXPECT_EQ(panel[2], overlay->get_allocated_width() - 8);
        if (c.name == "left edge") EXPECT_EQ(panel[0], 8);
        if (c.name == "header offset") EXPECT_EQ(panel[1], anchor[3] + 49);
        if (c.name == "upward") EXPECT_EQ(panel[3], anchor[1] - 4);
        if (!c.upward && c.name != "header offset") EXPECT_EQ(panel[1], anchor[3] + 4);
        auto driver = testing_support::InputDriver::of(*button);
        driver.click(driver.at(*overlay, 640, 5));
        settle();
        fixed->remove(*button);
        delete button;
        settle();
    }
}

TEST_F(RunTest, ANarrowScreenKeepsEightPixelsEachSide) {
    servePrompts({promptJson("p1", "Roof only", "Only the roof")});
    start(300, 600);
    signIn();
    auto* button = runButton();
    settle();
    ASSERT_EQ(overlay->get_allocated_width(), 300);
    tap("run-menu-button");
    ASSERT_NE(menuPanel(), nullptr);
    const auto panel = panelBox();
    EXPECT_EQ(panel[0], 8);
    EXPECT_EQ(panel[2], 292);
    (void)button;
}

TEST_F(RunTest, TriggerFace) {
    start();
    struct Case {
        bool busy;
        guint16 alpha;
    };
    for (const auto& c : std::vector<Case>{{false, 65535}, {true, static_cast<guint16>(0.4 * 65535 + 0.5)}}) {
        auto* trigger = place(Gtk::manage(new RunMenuTrigger(c.busy)));
        auto* label = dynamic_cast<Gtk::Label*>(testing_support::findByName(*trigger, "run-menu-trigger-label"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->get_text(), "Run");
        EXPECT_EQ(trigger->get_tooltip_text(), "Run assessment");
        guint16 alpha = 65535;
        PangoAttrIterator* it = pango_attr_list_get_iterator(gtk_label_get_attributes(label->gobj()));
        if (auto* attr = pango_attr_iterator_get(it, PANGO_ATTR_FOREGROUND_ALPHA)) {
            alpha = reinterpret_cast<PangoAttrInt*>(attr)->value;
        }
        pango_attr_iterator_destroy(it);
        EXPECT_NEAR(alpha, c.alpha, 2) << c.busy;
    }
}

// The pill is built before it has a place; it takes the colours of the theme it is shown under.
TEST_F(RunTest, TriggerFaceFollowsTheShownTheme) {
    start();
    const vondi::AppThemeData dark = vondi::AppTheme::getTheme(std::nullopt, std::nullopt, true, 1);
    ASSERT_NE(dark.colorScheme.primary, vondi::appThemeOf(*screen).colorScheme.primary);
    vondi::provideAppTheme(*window, dark);
    auto* trigger = place(Gtk::manage(new RunMenuTrigger(false)));
    auto* label = dynamic_cast<Gtk::Label*>(testing_support::findByName(*trigger, "run-menu-trigger-label"));
    ASSERT_NE(label, nullptr);
    PangoAttrIterator* it = pango_attr_list_get_iterator(gtk_label_get_attributes(label->gobj()));
    auto* attr = reinterpret_cast<PangoAttrColor*>(pango_attr_iterator_get(it, PANGO_ATTR_FOREGROUND));
    ASSERT_NE(attr, nullptr);
    const vondi::Argb primary = dark.colorScheme.primary;
    EXPECT_EQ(attr->color.red >> 8, (primary >> 16) & 0xFF);
    EXPECT_EQ(attr->color.green >> 8, (primary >> 8) & 0xFF);
    EXPECT_EQ(attr->color.blue >> 8, primary & 0xFF);
    pango_attr_iterator_destroy(it);
}

// ---- the detection prompt and the openers ----

TEST_F(RunTest, DetectionPrompt) {
    start();
    auto asked = quillory::RunDetectionPromptDialog::show(*screen);
    settle();
    EXPECT_EQ(text("detection-prompt-title"), "What would you like to do?");
    EXPECT_EQ(text("detection-prompt-counter"), "0/5000");
    auto* field = dynamic_cast<Gtk::TextView*>(find("detection-prompt-field"));
    ASSERT_NE(field, nullptr);
    field->get_buffer()->set_text(std::string(5003, 'x'));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(field->get_buffer()->get_char_count(), 5000);
    EXPECT_EQ(text("detection-prompt-counter"), "5000/5000");
    field->get_buffer()->set_text("");
    testing_support::tap(*field);
    testing_support::InputDriver::of(*field).type("   ");
    EXPECT_EQ(text("detection-prompt-counter"), "3/5000");
    tap("detection-prompt-run");
    EXPECT_EQ(settle(asked), std::optional<std::string>(""));

    auto cancelled = quillory::RunDetectionPromptDialog::show(*screen);
    settle();
    testing_support::tap(*find("detection-prompt-field"));
    testing_support::InputDriver::of(*screen).type(" roof ");
    tap("detection-prompt-cancel");
    EXPECT_EQ(settle(cancelled), std::nullopt);

    auto typed = quillory::RunDetectionPromptDialog::show(*screen);
    settle();
    testing_support::tap(*find("detection-prompt-field"));
    testing_support::InputDriver::of(*screen).type(" roof ");
    tap("detection-prompt-run");
    EXPECT_EQ(settle(typed), std::optional<std::string>("roof"));
}

TEST_F(RunTest, OpenersAnswerNoneWhenTappedOutside) {
    start();
    auto detection = quillory::RunDetectionPromptDialog::show(*screen);
    settle();
    tap("detection-prompt-dialog-scrim");
    EXPECT_EQ(settle(detection), std::nullopt);

    auto options = quillory::ReportGenerationOptionsDialog::show(*screen, root->ref(), nullptr);
    settle();
    EXPECT_EQ(text("report_generation_title"), "Generate report");
    tap("ReportGenerationOptionsDialog-scrim");
    EXPECT_FALSE(settle(options).has_value());

    auto programme = quillory::showProjectProgrammeDialog(*screen, "12 Harbour St");
    settle();
    EXPECT_EQ(text("project-programme-title"), "Generate project");
    EXPECT_EQ(static_cast<Gtk::Entry*>(find("project-programme-name"))->get_text(), "12 Harbour St");
    tap("ProjectProgrammeDialog-scrim");
    EXPECT_FALSE(settle(programme).has_value());

    auto closed = quillory::showProjectProgrammeDialog(*screen, "12 Harbour St");
    settle();
    tap("project-programme-cancel");
    EXPECT_FALSE(settle(closed).has_value());
}

// ---- the programme generation watch ----

class ScriptedProjectLink : public quillory::ProjectLinkGateway {
public:
    std::optional<vondi::LinkedProjectSummary> project;
    engine::Future<std::optional<vondi::LinkedProjectSummary>> fetchLinkedProject(std::string) override {
        return engine::makeReadyFuture(project);
    }
    engine::Future<quillory::ProjectLinkOutcome> createOrOpen(std::string, std::optional<std::string>,
                                                              std::optional<vondi::DateTime>,
                                                              std::optional<vondi::DateTime>) override {
        throw std::logic_error("not used");
    }
    engine::Future<vondi::LinkedProjectSummary> setProgrammeBaseline(vondi::LinkedProjectSummary, vondi::DateTime,
                                                                     std::optional<vondi::DateTime>) override {
        throw std::logic_error("not used");
    }
};

TEST_F(RunTest, GenerationWatch) {
    auto link = std::make_shared<ScriptedProjectLink>();
    extraOverrides.push_back(
        quillory::projectLinkApiProvider.overrideWithValue(std::shared_ptr<quillory::ProjectLinkGateway>(link)));
    start();
    int rebuilds = 0;
    engine::ListenerScope view(*container, [&] { ++rebuilds; });
    auto active = [&] {
        view.closeAll();
        return quillory::watchLinkedProjectGenerationActive(view.ref(), "a1");
    };
    auto generation = container->read(quillory::projectProgrammeGenerationControllerProvider("a1").notifier());

    // No project anywhere: the generation's own flag.
    EXPECT_FALSE(active());
    settle();
    EXPECT_FALSE(active());
    generation->setState({.isGenerating = true});
    EXPECT_EQ(rebuilds, 1);
    EXPECT_TRUE(active());

    // A linked project whose session runs while it has not succeeded.
    generation->setState({});
    vondi::LinkedProjectSummary project("p1");
    project.status = "NOT_STARTED";
    link->project = project;
    container->invalidate(quillory::linkedProjectProvider("a1"));
    settle();
    const int beforeSession = rebuilds;
    EXPECT_FALSE(active());
    auto sessionOf = container->read(vondi::goAgentSessionControllerProvider("p1").notifier());
    sessionOf->setState(sessionOf->state().copyWith({.runtimeStatus = vondi::SessionRuntimeStatus::running}));
    EXPECT_GT(rebuilds, beforeSession);
    EXPECT_TRUE(active());

    // Succeeded: no longer generating, however the session stands.
    project.status = "SUCCEEDED";
    link->project = project;
    container->invalidate(quillory::linkedProjectProvider("a1"));
    settle();
    EXPECT_FALSE(active());

    // The project the generation holds counts when none is linked.
    link->project.reset();
    container->invalidate(quillory::linkedProjectProvider("a1"));
    settle();
    vondi::LinkedProjectSummary created("p1");
    created.status = "IN_PROGRESS";
    generation->setState({.project = created});
    EXPECT_TRUE(active());
}

}  // namespace
}  // namespace assessment_views_testing

namespace assessment_views_testing {
namespace {

TEST(ProgrammePhase, FromGenerationProjectAndSession) {
    using quillory::ProjectProgrammeDisplayPhase;
    using Phase = ProjectProgrammeDisplayPhase;
    auto project = [](const std::string& status) {
        vondi::LinkedProjectSummary summary("p1");
        summary.status = status;
        return std::optional<vondi::LinkedProjectSummary>(summary);
    };
    vondi::GoAgentSessionState idle;
    vondi::GoAgentSessionState running = idle.copyWith({.runtimeStatus = vondi::SessionRuntimeStatus::running});
    vondi::GoAgentSessionState failedSession = idle;
    failedSession.error = "stream lost";
    struct Case {
        std::string name;
        quillory::ProjectProgrammeGenerationState state;
        std::optional<vondi::LinkedProjectSummary> project;
        const vondi::GoAgentSessionState& session;
        Phase phase;
    };
    const std::vector<Case> cases{
        {"generating here", {.isGenerating = true}, std::nullopt, idle, Phase::generating},
        {"project queued", {}, project("QUEUED"), idle, Phase::generating},
        {"project in progress", {}, project("IN_PROGRESS"), idle, Phase::generating},
        {"session runs", {}, project("NOT_STARTED"), running, Phase::generating},
        {"session runs after success", {}, project("SUCCEEDED"), running, Phase::ready},
        {"succeeded", {.error = "old"}, project("SUCCEEDED"), idle, Phase::ready},
        {"generation error", {.error = "no dates"}, std::nullopt, idle, Phase::failed},
        {"project errored", {}, project("ERRORED"), idle, Phase::failed},
        {"project expired", {}, project("EXPIRED"), idle, Phase::failed},
        {"session error", {}, project("NOT_STARTED"), failedSession, Phase::failed},
        {"nothing yet", {}, project("NOT_STARTED"), idle, Phase::incomplete},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quillory::projectProgrammePhase(c.state, c.project, c.session), c.phase) << c.name;
    }
}

}  // namespace
}  // namespace assessment_views_testing

namespace assessment_views_testing {
namespace {

TEST_F(RunTest, CustomPromptsLoadAndFailures) {
    promptsReply = Reply::json(200, Json::object({{"customPrompts", Json::array({promptJson("p1", "Roof", "Only the roof"),
                                                                                promptJson("p2", "Quick", "Be quick")})}}));
    start();
    const auto prompts = settle(container->read(quillory::customPromptsProvider.future()));
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[1].name, "Quick");
    EXPECT_EQ(prompts[1].content, "Be quick");
    EXPECT_TRUE(logged("info", "customPromptsProvider: fetching custom prompts"));
    EXPECT_TRUE(logged("info", "customPromptsProvider: fetched 2 custom prompts"));
    // Kept once loaded: a later reader gets the list without a request.
    settle();
    EXPECT_EQ(settle(container->read(quillory::customPromptsProvider.future())).size(), 2u);
    EXPECT_EQ(backend.requestsTo("GET", "/go-api/custom-prompts").size(), 1u);

    // A reply that is no object is a failure, not an empty list.
    promptsReply = Reply::json(200, Json::array());
    container->invalidate(quillory::customPromptsProvider);
    EXPECT_NE(testing_support::settledFailureText(*clock, container->read(quillory::customPromptsProvider.future())),
              "<no failure>");

    promptsReply = Reply::json(204, Json::object());
    container->invalidate(quillory::customPromptsProvider);
    const std::string failure =
        testing_support::settledFailureText(*clock, container->read(quillory::customPromptsProvider.future()));
    EXPECT_NE(failure.find("Failed to fetch custom prompts: 204"), std::string::npos) << failure;
    EXPECT_TRUE(logged("error", "customPromptsProvider: error fetching custom prompts: "));
}

}  // namespace
}  // namespace assessment_views_testing

namespace assessment_views_testing {
namespace {

// Escape closes the newest dialog whose barrier a tap dismisses: each opener
// then answers none, the menu runs nothing, and the full page stays.
TEST_F(RunTest, EscapeDismissesAsATapOutsideDoes) {
    servePrompts({promptJson("p1", "Roof only", "Only the roof")});
    start(700, 700);
    signIn();
    auto* button = runButton();
    settle();
    auto keys = testing_support::InputDriver::of(*screen);

    tap("run-menu-button");
    ASSERT_NE(menuPanel(), nullptr);
    keys.key(GDK_KEY_Escape);
    settle();
    EXPECT_EQ(menuPanel(), nullptr);
    EXPECT_FALSE(button->menuOpen());
    EXPECT_TRUE(runs().empty());

    auto detection = quillory::RunDetectionPromptDialog::show(*screen);
    settle();
    keys.type("roof");
    keys.key(GDK_KEY_Escape);
    EXPECT_EQ(settle(detection), std::nullopt);

    auto failed = quillory::showRunErrorDialog(*screen, "down");
    settle();
    keys.key(GDK_KEY_Escape);
    settle(failed);
    EXPECT_EQ(find("run-error-dialog"), nullptr);

    auto programme = quillory::showProjectProgrammeDialog(*screen, "12 Harbour St");
    settle();
    keys.key(GDK_KEY_Escape);
    EXPECT_FALSE(settle(programme).has_value());
}

// Without a dialog layer every opener answers at once, whatever the width.
TEST_F(RunTest, OpenersWithoutADialogLayerAnswerAtOnce) {
    start();
    for (int width : {700, 1024}) {
        SCOPED_TRACE(width);
        Gtk::Window bare;
        bare.set_default_size(width, 600);
        auto* plain = Gtk::manage(new TestScreen(root->ref()));
        bare.add(*plain);
        bare.show_all();
        ASSERT_TRUE(pumpUntil([&] { return plain->get_allocated_width() == width; }));
        EXPECT_EQ(settle(quillory::RunDetectionPromptDialog::show(*plain)), std::nullopt);
        EXPECT_FALSE(settle(quillory::showProjectProgrammeDialog(*plain, "12 Harbour St")).has_value());
        settle(quillory::showRunErrorDialog(*plain, "down"));
    }
}

}  // namespace
}  // namespace assessment_views_testing
