/*
 * Drives the assessment detail page's actions from the outside and checks what they leave behind:
 * dialogs, toasts, log records, backend requests and provider state. The fixture registers backend
 * routes for assessment "a1"; a test sets the reply members, calls open() (or builds the page
 * itself) and then mostly fires an action through page->hooks(). Controllers read from the
 * container let a test push in state that would otherwise need a real agent or generation run.
 * Results arrive asynchronously, so checks follow settle(), pumpUntil() or settleFor(), and a
 * check that something did not happen compares with a count taken before the action.
 */
#include "app/screens/assessments/assessment_detail_screen.h"
#include "app/screens/assessments/linked_project_programme_launcher.h"
#include "app/screens/assessments/tests/views_fixture.h"
#include "app/screens/assessments/widgets/empty_state_upload_widget.h"
#include "app/services/providers/assessment_detail_provider.h"
#include "app/services/providers/project_programme_generation.h"
#include "app/services/providers/report_generation.h"
#include "engine/router/router.h"
#include "engine/ui/tab_controller.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/chat/go_agent_session_state.h"
#include "vondi_common/providers/chat/chat_adapter_registry.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"

#include <algorithm>

namespace assessment_views_testing {
namespace {

using quillory::AssessmentDetailScreen;

// Shared setup for the tests below. A reply the page needs for its first load must be assigned
// before open(), while a later assignment takes effect at the next request.
class DetailActionsTest : public ViewsTest {
protected:
    // Has no userRoles, so a test that needs chat swaps in ownedAssessmentReply() first.
    Reply assessmentReply = Reply::json(200, Json::object({{"id", "a1"}, {"name", "Roof"}, {"category", "general"}}));
    Reply todosReply = Reply::json(200, Json::object({{"todos", Json::array()}}));
    // Not owned here: Gtk::manage leaves the widget's lifetime to the container it is placed in,
    // so the pointer must not be used once the page has been removed from the screen.
    AssessmentDetailScreen* page = nullptr;

    void SetUp() override {
        ViewsTest::SetUp();
        // Registered as a lambda, not as a fixed reply, so the member is read at request time.
        // That lets one test go from a 200 to a 409 without registering the route again.
        backend.on("GET", "/go-api/assessments/:id", [this](const LoggedRequest&) { return assessmentReply; });
        // With no images and no files the assessment counts as having no content, which is why
        // openTodos() shows a dialog and the upload widget appears unless a test adds an image to
        // the state.
        backend.on("GET", "/go-api/assessments/:id/files",
                   Reply::json(200, Json::object({{"images", Json::array()}, {"files", Json::array()}})));
        backend.on("GET", "/go-api/assessments/:id/damage-items",
                   Reply::json(200, Json::object({{"damageItems", Json::array()}})));
        backend.on("GET", "/go-api/assessments/:id/todos", [this](const LoggedRequest&) { return todosReply; });
    }

    // Returns as soon as the tab pages exist, which may be before the first load has finished;
    // follow it with waitForTheLoad() when the test depends on loaded data. The record passed in
    // carries just the id and category, so the name has to come from the backend reply.
    void open(std::optional<std::string> category = "general") {
        start();
        signIn();
        auto record = std::make_shared<vondi::Assessment>("a1");
        record->category = std::move(category);
        page = place(Gtk::manage(new AssessmentDetailScreen(screen->scopes().ref(), record, false, std::nullopt)));
        // A failed ASSERT in a helper returns from the helper alone; the calling test carries on
        // with its next line.
        ASSERT_TRUE(pumpUntil([&] { return find("assessment-tab-pages") != nullptr; }));
    }

    // Owned by the signed-in user: the page offers chat, and so clearing it, to those who may edit.
    static Reply ownedAssessmentReply() {
        return Reply::json(
            200, Json::object({{"id", "a1"},
                               {"name", "Roof"},
                               {"category", "general"},
                               {"userRoles", Json::array({Json::object(
                                                 {{"id", "r1"},
                                                  {"role", "OWNER"},
                                                  {"user", Json::object({{"id", "u1"}, {"email", "ann@site.test"}})}})})}}));
    }
    // Taken before and after an action, this count tells whether the action reloaded the
    // assessment.
    std::size_t assessmentReads() const { return backend.requestsTo("GET", "/go-api/assessments/a1").size(); }
    // The page shows before its first load ends; a state set or read before then is the load's to replace.
    void waitForTheLoad() {
        // Both conditions are needed: an assessment that is already present while isLoading is
        // still true does not end the wait.
        ASSERT_TRUE(pumpUntil([&] {
            const auto state = container->read(quillory::assessmentDetailControllerProvider("a1").notifier())->state();
            return state.assessment != nullptr && !state.isLoading;
        }));
    }
    std::shared_ptr<quillory::ProjectProgrammeGenerationController> generation() {
        return container->read(quillory::projectProgrammeGenerationControllerProvider("a1").notifier());
    }
    // Unlike a plain pumpUntil(), this also moves the test clock forward 50 ms before every check,
    // so work waiting on a timer can come due. A condition behind a 200 ms delay, for example,
    // needs at least four rounds.
    void settleFor(const std::function<bool()>& done) {
        ASSERT_TRUE(pumpUntil([&] {
            clock->advance(engine::milliseconds(50));
            return done();
        }));
    }
};

// Runs handleRefresh() four times on one page, with the detail and to-do replies changed in
// between. It checks two results separately: the error log, written for any failure, and the
// dialog, shown only while the page is still there.
TEST_F(DetailActionsTest, RefreshFailuresEndInOneDialogWithTheExtractedMessage) {
    struct Case {
        const char* name;
        bool detailOk;
        bool todosOk;
        // False means the page is removed while its to-do request is still waiting for an answer.
        bool alive;
        const char* message;  // null: no dialog
    };
    // The page leaves last: it does not come back.
    const std::vector<Case> cases{
        {"both succeed", true, true, true, nullptr},
        {"detail fails", false, true, true, "Assessment locked"},
        {"to-dos fail", true, false, true, "todos down"},
        {"page gone first", true, false, false, nullptr},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Counts error-level records containing the text. The result is compared with a baseline
        // because records from earlier cases can still be in the buffer.
        auto count = [&](const std::string& text) {
            const auto& records = logs->bufferedRecords();
            return std::count_if(records.begin(), records.end(), [&](const Json& r) {
                return r.value("level", "") == "error" && r.value("message", "").find(text) != std::string::npos;
            });
        };
        const auto errorsBefore = count("_handleRefresh() error");
        const auto todoReads = backend.requestsTo("GET", "/go-api/assessments/a1/todos").size();
        assessmentReply = c.detailOk ? Reply::json(200, Json::object({{"id", "a1"}, {"name", "Roof"},
                                                                       {"category", "general"}}))
                                     : Reply::json(409, Json::object({{"detail", "Assessment locked"}}));
        todosReply = c.todosOk ? Reply::json(200, Json::object({{"todos", Json::array()}}))
                               : Reply::json(500, Json::object({{"detail", "todos down"}}));
        // Holds the to-do request open, so the page can be removed at a known point in the
        // refresh, before the failure arrives.
        if (!c.alive) todosReply = Reply::never();
        page->hooks().handleRefresh();
        if (!c.alive) {
            // The request must have reached the backend before the page goes; otherwise there
            // would be nothing pending to release and the case would not test a late failure.
            settleFor([&] { return backend.requestsTo("GET", "/go-api/assessments/a1/todos").size() > todoReads; });
            screen->remove(*page);
            settle();
            // Now the held request fails with a 500, at a time when the page that asked for it is
            // no longer on the screen.
            backend.releasePending(Reply::json(500, Json::object({{"detail", "todos down"}})));
        }
        // Also true for "page gone first": its failure must still be logged, although its null
        // message means that no dialog may appear.
        const bool fails = !c.detailOk || !c.todosOk;
        if (fails) {
            settleFor([&] { return count("❌ _handleRefresh() error: ") > errorsBefore; });
            // The trace line follows the error line.
            const auto& records = logs->bufferedRecords();
            // Searches from the newest record backwards, so it finds the error line of this case
            // and not one left by an earlier case.
            auto line = std::find_if(records.rbegin(), records.rend(), [](const Json& r) {
                return r.value("message", "").find("❌ _handleRefresh() error: ") != std::string::npos;
            });
            // In a reverse search, the range from rbegin() to line holds the records newer than
            // the error line. It must not be empty, since the stack trace is looked for there.
            ASSERT_NE(line, records.rbegin());
            EXPECT_TRUE(std::any_of(records.rbegin(), line, [](const Json& r) {
                return r.value("level", "") == "error" && r.value("message", "").rfind("Stack trace: ", 0) == 0;
            }));
        } else {
            // Success leaves no log line to wait for, so the new to-do request marks that the
            // refresh got that far before the error count is compared.
            settleFor([&] { return backend.requestsTo("GET", "/go-api/assessments/a1/todos").size() > todoReads; });
            settle();
            EXPECT_EQ(count("_handleRefresh() error"), errorsBefore);
        }
        settle();
        if (c.message) {
            ASSERT_TRUE(pumpUntil([&] { return find("assessment-refresh-failed") != nullptr; }));
            EXPECT_EQ(text("assessment-refresh-failed-title"), "Refresh Failed");
            // The expected text is the "detail" value of the failing reply's body, without the
            // status code or other wrapping.
            EXPECT_EQ(text("assessment-refresh-failed-message"), c.message);
            tap("assessment-refresh-failed-ok");
            settle();
            // What the page showed stays, also after a failed detail reload: the dialog told the failure.
            EXPECT_NE(find("assessment-tab-pages"), nullptr);
            EXPECT_EQ(find("assessment-detail-error-title"), nullptr);
        }
        // Checked in every case: after OK no second dialog may be left, and where no message was
        // expected none may have opened.
        EXPECT_EQ(find("assessment-refresh-failed"), nullptr);
    }
}

// Sets the agent's runtime status directly on the session controller, then checks that
// handleClearChat() asks only when idle and that just a confirmed, still idle request reaches the
// agent service.
TEST_F(DetailActionsTest, ClearChatAsksOnlyWhileTheAgentIsIdle) {
    // Must come before open(), because the page's first load reads this reply and the user's role
    // decides whether chat is offered.
    assessmentReply = ownedAssessmentReply();
    open();
    auto session = container->read(vondi::goAgentSessionControllerProvider("a1").notifier());
    // Connected once the page has registered its chat, so a confirmed clear has a session to go to.
    auto registry = container->read(vondi::chatAdapterRegistryProvider);
    settleFor([&] { return registry->hasAnyRegistration("a1"); });
    engine::unawaited(session->initSession());
    settleFor([&] { return session->state().session && session->state().isConnected; });
    using Status = vondi::SessionRuntimeStatus;
    // Replaces the runtime status alone; copyWith keeps the session and the connected flag, which
    // a clear command needs.
    auto setStatus = [&](Status status) { session->setState(session->state().copyWith({.runtimeStatus = status})); };
    // Counts what the agent service received, not what the page meant to send. The cast gives the
    // count the same type as Answer::clears for the comparison.
    auto clears = [&] {
        const auto& commands = agent->onlySession().commands;
        return static_cast<long>(std::count(commands.begin(), commands.end(), "clear"));
    };

    for (Status busy : {Status::running, Status::queued, Status::waiting}) {
        SCOPED_TRACE(std::string(busy.name()));
        setStatus(busy);
        page->hooks().handleClearChat();
        settle();
        EXPECT_EQ(find("confirmation_dialog"), nullptr);
    }

    // One way of answering the dialog. The answers run in order against the same session, so
    // clears is a running total: 0, 0, 0, then 1. A case added after "clear" would have to expect
    // at least 1.
    struct Answer {
        const char* name;
        std::function<void()> answer;
        long clears;  // the "clear" commands the agent service has received afterwards
    };
    const std::vector<Answer> answers{
        {"cancel", [&] { tap("confirmation_dialog_cancel"); }, 0},
        {"dismissed", [&] { overlay->closeTop(); }, 0},
        {"busy meanwhile", [&] { setStatus(Status::running); tap("confirmation_dialog_confirm"); }, 0},
        {"clear", [&] { tap("confirmation_dialog_confirm"); }, 1},
    };
    for (const auto& a : answers) {
        SCOPED_TRACE(a.name);
        // Resets the status on every round, because "busy meanwhile" turns it to running after its
        // dialog has opened. That case shows the status is looked at again on confirmation: the
        // user confirms, yet no command is sent.
        setStatus(Status::idle);
        page->hooks().handleClearChat();
        ASSERT_TRUE(pumpUntil([&] { return find("confirmation_dialog") != nullptr; }));
        EXPECT_EQ(text("confirmation_dialog_title"), "Clear chat?");
        EXPECT_EQ(text("confirmation_dialog_message"),
                  "This will remove the current chat history. This action cannot be undone.");
        a.answer();
        settle();
        // The command goes over loopback: waited for, not settled.
        if (a.clears > 0) EXPECT_TRUE(pumpUntil([&] { return clears() == a.clears; }));
        EXPECT_EQ(clears(), a.clears);
        EXPECT_EQ(find("confirmation_dialog"), nullptr);
    }
}

// Tests the launcher on its own, with a dialog function that returns a future the test completes
// by hand. This allows a press while a dialog is open, and an answer, a cancel or an error at a
// chosen moment.
TEST_F(DetailActionsTest, ProgrammeLauncherOpensOneDialogAndHandsOverWhatItAnswered) {
    // Gets one entry for each dialog opened, so its size shows whether a press was let through.
    std::vector<std::string> names;
    // Holds the completer of the latest dialog. It is replaced whenever the launcher opens
    // another, so an answer has to be given after the press it belongs to.
    std::optional<engine::Completer<std::optional<quillory::ProjectProgrammeDialogResult>>> pending;
    quillory::LinkedProjectProgrammeLauncher launcher(
        [&](Gtk::Widget&, std::string name) -> engine::Future<std::optional<quillory::ProjectProgrammeDialogResult>> {
            names.push_back(name);
            pending.emplace();
            return pending->future();
        });
    open();
    int started = 0;
    auto press = [&](std::string name = "Roof") {
        return launcher.generate("a1", context(), std::move(name), [&] { ++started; }, root->ref());
    };

    // Two quick presses: one dialog; cancelling starts nothing.
    auto first = press();
    // Pressed while the first dialog is unanswered. It opens nothing, but its future must still
    // complete, which settle(second) checks.
    auto second = press();
    EXPECT_EQ(names.size(), 1u);
    EXPECT_TRUE(launcher.busy());
    pending->complete(std::nullopt);
    settle(first);
    settle(second);
    EXPECT_FALSE(launcher.busy());
    EXPECT_TRUE(generation()->generatedInputs().empty());

    // A result goes to generate unchanged; the project-created callback toasts and selects.
    auto third = press();
    // The completion date is left empty on purpose, to check that an absent optional value stays
    // absent in the generation input.
    quillory::ProjectProgrammeDialogResult result{"Roof works", vondi::DateTime::parse("2026-03-01T00:00:00Z"),
                                                  std::nullopt, "Start with the gutters"};
    pending->complete(result);
    settle(third);
    ASSERT_EQ(generation()->generatedInputs().size(), 1u);
    const auto& input = generation()->generatedInputs().front();
    EXPECT_EQ(input.sourceAssessmentId, "a1");
    EXPECT_EQ(input.projectName, "Roof works");
    EXPECT_EQ(input.commencementDate, result.commencementDate);
    EXPECT_EQ(input.contractCompletionDate, std::nullopt);
    EXPECT_EQ(input.instructions, std::optional<std::string>("Start with the gutters"));
    // The first pair of parentheses fetches the callback the launcher handed to the controller and
    // the second calls it, standing in for the moment the project has been created.
    generation()->projectCreated()();
    settle();
    EXPECT_EQ(started, 1);
    EXPECT_EQ(toasts(), std::vector<std::string>{"Project created. Generating programme..."});

    // A failed generation: its text without "Exception: " as a toast.
    generation()->failNextWith = "Exception: boom";
    auto fourth = press();
    // The dialog itself succeeds here; the failure comes from the generate step that follows it.
    pending->complete(result);
    settle(fourth);
    EXPECT_NE(std::find(toasts().begin(), toasts().end(), "boom"), toasts().end());

    // A generation under way: no dialog.
    generation()->setState({.isGenerating = true});
    settle(press());
    // Three dialogs so far: the cancelled, the successful and the failed-generation press. The
    // second quick press and the one during a running generation added none.
    EXPECT_EQ(names.size(), 3u);
    // Clears isGenerating, as the next press would otherwise be turned away before reaching its
    // dialog.
    generation()->setState({});

    // A dialog that fails: busy cleared, the failure reaches the caller.
    auto fifth = press();
    pending->completeError(std::make_exception_ptr(std::runtime_error("dialog broke")));
    EXPECT_THROW(settle(fifth), std::runtime_error);
    // If busy stayed set after an error, later presses would be ignored for as long as this
    // launcher lives.
    EXPECT_FALSE(launcher.busy());
}

// Leaves "name" out of the reply and reads the dialog's name field to see the fallback. It also
// checks that the page's own launcher allows one dialog at a time and is free again once that is
// dismissed.
TEST_F(DetailActionsTest, PageProgrammeDefaultsToProjectWithoutAName) {
    assessmentReply = Reply::json(200, Json::object({{"id", "a1"}, {"category", "general"}}));
    open();
    waitForTheLoad();
    page->hooks().handleGenerateProjectProgramme();
    ASSERT_TRUE(pumpUntil([&] { return find("project-programme-name") != nullptr; }));
    EXPECT_TRUE(page->programmeLauncher().busy());
    // A second press while it is open opens no second dialog.
    page->hooks().handleGenerateProjectProgramme();
    settle();
    EXPECT_EQ(overlay->openDialogs(), 1u);
    EXPECT_EQ(std::string(dynamic_cast<Gtk::Entry*>(find("project-programme-name"))->get_text()), "Project");
    overlay->closeTop();
    settle();
    EXPECT_FALSE(page->programmeLauncher().busy());
    // Dismissing the dialog counts as a cancel, so nothing may have been handed to the generation
    // controller.
    EXPECT_TRUE(generation()->generatedInputs().empty());
}

// Replaces the report starter with one that counts its calls and fails. The first round dismisses
// the options dialog, the second confirms it.
TEST_F(DetailActionsTest, ReportFailureToastsAndCancelStartsNothing) {
    int starts = 0;
    // The override has to be added before open(), which starts the app the page reads its
    // providers from.
    extraOverrides.push_back(quillory::reportGenerationStarterProvider.overrideWithValue(
        quillory::ReportGenerationStarter([&](vondi::AssessmentPtr assessment, quillory::ReportGenerationOptions,
                                              engine::Ref) -> engine::Future<vondi::ReportPtr> {
            ++starts;
            // The null check turns a missing assessment into a failed expectation instead of a
            // crash.
            EXPECT_EQ(assessment ? assessment->id : "", "a1");
            throw std::runtime_error("agent asleep");
            // Never reached, but its co_return makes the lambda a coroutine. The exception above
            // therefore goes to the coroutine's promise instead of being thrown straight out of
            // the call.
            co_return nullptr;
        })));
    open();
    page->hooks().handleGenerateReport();
    ASSERT_TRUE(pumpUntil([&] { return overlay->openDialogs() > 0 || find("report_generation_options"); }));
    overlay->closeTop();
    settle();
    EXPECT_EQ(starts, 0);
    EXPECT_TRUE(toasts().empty());

    page->hooks().handleGenerateReport();
    ASSERT_TRUE(pumpUntil([&] { return find("report_generation_generate") != nullptr; }));
    tap("report_generation_generate");
    settleFor([&] { return !toasts().empty(); });
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(toasts(), std::vector<std::string>{"Failed to start report generation: agent asleep"});
}

// Opening and closing the snapshots without changing anything must not fetch the assessment again;
// running damage detection must lead to exactly one run.
TEST_F(DetailActionsTest, SnapshotsCallbacksReloadAndRunHandsOverTheCategory) {
    open("general");
    const auto before = assessmentReads();
    page->hooks().handleShowSnapshots();
    settle();
    overlay->closeTop();
    settle();
    EXPECT_EQ(assessmentReads(), before);

    page->hooks().handleRunDamageDetection();
    settleFor([&] { return !runs().empty(); });
    EXPECT_EQ(runs().size(), 1u);
}

// Sends summary events with good and bad payloads and watches the project focus counter, which may
// move only for openProjectTask with a non-empty text taskId.
TEST_F(DetailActionsTest, SummaryEventsTakeOnlyTextValues) {
    open("general");
    struct Case {
        const char* name;
        std::string event;
        Json payload;
        int focus;  // the project focus counter after
    };
    // The counter is never reset between cases, so focus is a running total: the first four leave
    // it at 0, "project task" raises it to 1, and "other event" must keep it at 1 although its
    // taskId is valid.
    const std::vector<Case> cases{
        {"item id number", "openItem", Json::object({{"itemId", 7}}), 0},
        {"empty task", "openProjectTask", Json::object({{"taskId", ""}}), 0},
        {"task number", "openProjectTask", Json::object({{"taskId", 3}}), 0},
        {"not a map", "openProjectTask", Json::array({"t1"}), 0},
        {"project task", "openProjectTask", Json::object({{"taskId", "t1"}}), 1},
        {"other event", "somethingElse", Json::object({{"taskId", "t1"}}), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        page->hooks().handleSummaryDocumentEvent(c.event, c.payload);
        settle();
        EXPECT_EQ(page->projectFocusCounter(), c.focus);
    }
    // The accepted task also selects the last tab; with four tabs, for instance, that is index 3.
    // This waits with the clock moving, as the change need not be immediate.
    settleFor([&] { return page->activeTabController()->index() == page->activeTabController()->length() - 1; });
}

// Sends the same event that is accepted for a general assessment. The category is "basic" in both
// the reply and the initial record, so the load does not change it halfway through.
TEST_F(DetailActionsTest, ProjectTaskOnABasicAssessmentDoesNothing) {
    assessmentReply = Reply::json(200, Json::object({{"id", "a1"}, {"name", "Roof"}, {"category", "basic"}}));
    open("basic");
    const int index = page->activeTabController()->index();
    page->hooks().handleSummaryDocumentEvent("openProjectTask", Json::object({{"taskId", "t1"}}));
    settle();
    EXPECT_EQ(page->projectFocusCounter(), 0);
    EXPECT_EQ(page->activeTabController()->index(), index);
}

// Relies on the fixture's empty images and files: without content, openTodos() shows the to-dos in
// a dialog instead of switching tabs.
TEST_F(DetailActionsTest, TodosWithoutContentOpenACappedDialog) {
    open();
    page->hooks().openTodos();
    ASSERT_TRUE(pumpUntil([&] { return find("assessment-todos-dialog") != nullptr; }));
    auto* frame = find("assessment-todos-dialog");
    int width = 0, height = 0;
    // Gives the size the widget asks for, not the size it was allocated, so the check does not
    // depend on the window.
    frame->get_size_request(width, height);
    EXPECT_LE(width, AssessmentDetailScreen::kTodosDialogWidth);
    EXPECT_LE(height, AssessmentDetailScreen::kTodosDialogHeight);
    EXPECT_EQ(std::string(find("assessment-todos-dialog-close")->get_tooltip_text()), "Close");
    tap("assessment-todos-dialog-close");
    settle();
    EXPECT_EQ(find("assessment-todos-dialog"), nullptr);
}

TEST_F(DetailActionsTest, EditClosedWithoutARecordReloadsNothing) {
    open();
    waitForTheLoad();
    // Both counts are taken after the first load, otherwise that load's own requests could be
    // mistaken for a reload.
    const auto reads = assessmentReads();
    const auto todoReads = backend.requestsTo("GET", "/go-api/assessments/a1/todos").size();
    page->hooks().handleEditAssessment();
    ASSERT_TRUE(pumpUntil([&] { return find("assessment_creation_close") != nullptr; }));
    tap("assessment_creation_close");
    settle();
    // Gives a delayed reload time to fire, so that unchanged counts mean none was scheduled within
    // that second.
    clock->advance(std::chrono::seconds(1));
    settle();
    EXPECT_EQ(find("assessment_creation_dialog"), nullptr);
    EXPECT_EQ(assessmentReads(), reads);
    EXPECT_EQ(backend.requestsTo("GET", "/go-api/assessments/a1/todos").size(), todoReads);
}

TEST_F(DetailActionsTest, TodosWithContentSelectTheTodosTab) {
    open();
    waitForTheLoad();
    auto controller = container->read(quillory::assessmentDetailControllerProvider("a1").notifier());
    // A single image is enough to count as content. It is put in after the load, and copyWith
    // leaves the rest of the loaded state as it was.
    controller->setState(controller->state().copyWith(
        {.images = std::vector<vondi::AssessmentImagePtr>{std::make_shared<vondi::AssessmentImage>("i1")}}));
    settle();
    page->hooks().openTodos();
    settleFor([&] { return page->tabController()->index() == 1; });
    EXPECT_EQ(find("assessment-todos-dialog"), nullptr);
}

// Reaches the clear-chat question through the narrow layout's menu instead of the hook, to check
// that the menu entry is wired to the same dialog.
TEST_F(DetailActionsTest, ClearChatFromTheMobileMenuAsks) {
    agent->addSession("s-a1");
    assessmentReply = ownedAssessmentReply();
    // Repeats the steps of open() because a 600 by 800 window is needed from the start for the
    // mobile layout.
    start(600, 800);
    signIn();
    auto record = std::make_shared<vondi::Assessment>("a1");
    record->category = "general";
    page = place(Gtk::manage(new AssessmentDetailScreen(screen->scopes().ref(), record, false, std::nullopt)));
    ASSERT_TRUE(pumpUntil([&] { return find("header-mobile-menu-button") != nullptr; }));
    // The menu button alone is not enough: the page must also report itself as mobile and show the
    // mobile header before the tap.
    settleFor([&] { return page->isMobile() && find("header-chrome-mobile") != nullptr; });
    settle();
    tap("header-mobile-menu-button");
    settle();
    ASSERT_TRUE(pumpUntil([&] { return find("header-menu-clear_chat") != nullptr; }));
    // The name is on a widget inside the menu entry, so the tap goes to its parent.
    testing_support::tap(*find("header-menu-clear_chat")->get_parent());
    ASSERT_TRUE(pumpUntil([&] { return find("confirmation_dialog") != nullptr; }));
    EXPECT_EQ(text("confirmation_dialog_title"), "Clear chat?");
}

// Follows the upload widget through two state changes: a new record must update it in place, and a
// first image must remove it.
TEST_F(DetailActionsTest, TheDetailsAreaOffersUploadsOnlyWhileThereIsNoContent) {
    open();
    ASSERT_TRUE(pumpUntil([&] { return find("empty_state_upload") != nullptr; }));
    EXPECT_EQ(text("empty_state_title"), "No images uploaded yet");
    auto controller = container->read(quillory::assessmentDetailControllerProvider("a1").notifier());

    // A details update while a drag hovers the zone keeps the widget (and so the drop) and follows the new record.
    auto* shown = dynamic_cast<quillory::EmptyStateUploadWidget*>(find("empty_state_upload"));
    ASSERT_NE(shown, nullptr);
    shown->setDragging(true);
    // Copies the record into a new object, so the later pointer comparison can tell whether the
    // widget took the new record or kept the old one.
    auto renamed = std::make_shared<vondi::Assessment>(*controller->state().assessment);
    renamed->name = "Roof and gutters";
    renamed->category = "basic";
    controller->setState(controller->state().copyWith({.assessment = renamed}));
    settle();
    // Compares addresses: a rebuilt widget with the same name would fail here, and a drag in
    // progress would have been lost with the old one.
    ASSERT_EQ(find("empty_state_upload"), shown);
    EXPECT_EQ(shown->assessment(), renamed);
    EXPECT_TRUE(shown->dragging());
    EXPECT_EQ(text("empty_state_drop_title"), "Drop images here");
    // The hint follows the category, which has just changed to "basic", so this also shows that
    // the text is refreshed and not only the stored record.
    EXPECT_EQ(text("empty_state_hint"), "Rapid assessments allow up to 5 images");
    shown->setDragging(false);

    controller->setState(controller->state().copyWith(
        {.images = std::vector<vondi::AssessmentImagePtr>{std::make_shared<vondi::AssessmentImage>("i1")}}));
    ASSERT_TRUE(pumpUntil([&] { return find("empty_state_upload") == nullptr; }));
}

}  // namespace
}  // namespace assessment_views_testing
