/*
 * Opens the assessment detail screen against a scripted backend and checks which tabs, header
 * actions, split shares and refreshes follow from the loaded state. Most tests go through open(),
 * which starts the window and places a page for record a1, and then pump until the tab stack
 * appears, because the pages exist only once the load has answered. Tests for another width or a
 * stored layout must set that up before the page is built. Time runs on a virtual clock, so a test
 * that waits for an animation or a delayed refresh has to advance it. Widgets are found by name,
 * while controllers and providers are read directly to tell a wrong state from a wrong drawing.
 */
#include "app/screens/assessments/assessment_detail_screen.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "app/screens/assessments/assessment_detail_tabs.h"
#include "app/screens/assessments/tests/views_fixture.h"
#include "engine/ui/tab_controller.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_image.h"
#include "app/services/providers/assessment_detail_provider.h"
#include "app/screens/assessments/widgets/assessment_header.h"
#include "app/screens/assessments/widgets/assessment_team_tab_view.h"
#include "engine/ui/frame_wait.h"
#include "engine/ui/split_view.h"
#include "app/core/layout/split_layout_weights.h"
#include "app/services/providers/assessment_summary_provider.h"
#include "vondi_common/project_management/providers/issue_provider.h"
#include "vondi_common/utils/preferences.h"

#include <gtkmm/stack.h>

namespace assessment_views_testing {
namespace {

using quillory::AssessmentDetailScreen;

// Pins the size of both tab sets, since other tests and callers use fixed positions. With the
// Project tab the desktop set has 13 labels and the mobile set 14; without it they have 12 and 13.
// The mobile set is one longer and has Chat at index 3.
TEST(AssessmentDetailTabs, TabSetsFollowTheCategory) {
    struct Case {
        std::optional<std::string> category;
        bool basic;
    };
    // The category is matched without regard to case, in its short and its long form. A record
    // with no category counts as not basic, so it keeps the Project tab.
    const std::vector<Case> cases{{"basic", true},  {"BasicAssessment", true}, {"BASIC", true},
                                  {"general", false}, {"tender", false},        {std::nullopt, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.category.value_or("<none>"));
        EXPECT_EQ(quillory::isBasicAssessmentCategory(c.category), c.basic);
        // The argument says whether the Project tab is wanted, hence the negation: a basic
        // assessment passes false.
        const auto desktop = quillory::assessmentDesktopTabLabels(!c.basic);
        const auto mobile = quillory::assessmentMobileTabLabels(!c.basic);
        EXPECT_EQ(desktop.size(), c.basic ? 12u : 13u);
        EXPECT_EQ(mobile.size(), c.basic ? 13u : 14u);
        EXPECT_EQ(desktop[1], "Todos");
        EXPECT_EQ(mobile[1], "Todos");
        EXPECT_EQ(mobile[3], "Chat");
        // Project has to be the last desktop tab. Removing it then shifts no other index, which
        // the clamping in syncTabControllers relies on.
        EXPECT_EQ(desktop.back() == "Project", !c.basic);
    }
}

TEST(AssessmentDetailTabs, NamedTabsSkipTodosAndProject) {
    const auto desktop = quillory::assessmentDesktopTabLabels(true);
    const auto mobile = quillory::assessmentMobileTabLabels(true);
    // With Project present the 13 labels run from 0 to 12, so Customer Quotes at 11 is the one
    // before last.
    EXPECT_EQ(quillory::namedTabIndex(desktop, "Customer Quotes"), 11);
    EXPECT_EQ(desktop[11], "Customer Quotes");
    // The mobile position is checked by reading the label back, not by a number, because the extra
    // Chat tab moves the later labels away from their desktop positions.
    EXPECT_EQ(mobile[*quillory::namedTabIndex(mobile, "Customer Quotes")], "Customer Quotes");
    EXPECT_EQ(mobile[*quillory::namedTabIndex(mobile, "Quote Requests")], "Quote Requests");
    EXPECT_EQ(quillory::namedTabIndex(desktop, "Todos"), std::nullopt);
    EXPECT_EQ(quillory::namedTabIndex(desktop, "Project"), std::nullopt);
    EXPECT_EQ(quillory::namedTabIndex(desktop, "customer quotes"), std::nullopt);
}

// Adds the routes the detail page loads from: the assessment itself, its files and its damage
// items. The last two answer with empty lists, so a page opened here has no images unless a test
// supplies some.
class DetailScreenTest : public ViewsTest {
protected:
    // Read anew for each request, so a test may replace it before open() or between two loads.
    Reply assessmentReply = Reply::json(200, Json::object({{"id", "a1"}, {"name", "Roof"}, {"category", "general"}}));

    void SetUp() override {
        ViewsTest::SetUp();
        // The handler captures the fixture and returns the current assessmentReply. Passing the
        // reply itself would fix the answer at this point, and the retry test could not turn a
        // failure into a success.
        backend.on("GET", "/go-api/assessments/:id", [this](const LoggedRequest&) { return assessmentReply; });
        backend.on("GET", "/go-api/assessments/:id/files",
                   Reply::json(200, Json::object({{"images", Json::array()}, {"files", Json::array()}})));
        backend.on("GET", "/go-api/assessments/:id/damage-items",
                   Reply::json(200, Json::object({{"damageItems", Json::array()}})));
    }

    // Starts the window at its default size and places a page for a record that carries only an id
    // and a category. The name and the rest have to come from the backend. A test that needs
    // another size calls start() itself and builds the page by hand.
    AssessmentDetailScreen* open(std::optional<std::string> category = "general", bool snapshot = false) {
        start();
        auto record = std::make_shared<vondi::Assessment>("a1");
        record->category = std::move(category);
        return place(Gtk::manage(new AssessmentDetailScreen(screen->scopes().ref(), record, snapshot, std::nullopt)));
    }

    // Gives the label of the desktop page on show, as the stack's children are named after their
    // tabs. While the page is loading, or when it is laid out for a narrow window, there is no
    // such stack and the placeholder text comes back.
    std::string visibleTab() {
        auto* stack = dynamic_cast<Gtk::Stack*>(find("assessment-tab-pages"));
        return stack ? std::string(stack->get_visible_child_name()) : "<no stack>";
    }
};

TEST_F(DetailScreenTest, LoadingErrorRetryAndTheWorkingPage) {
    // Has to be set before open(), because the page asks for the assessment as soon as it is up.
    // The request then stays pending until the test releases it.
    assessmentReply = Reply::never();
    open();
    ASSERT_TRUE(pumpUntil([&] { return text("assessment-detail-loading") == "Loading assessment..."; }));
    EXPECT_EQ(find("assessment-tab-pages"), nullptr);

    // The loading page shows before the request reaches the server: a release before it
    // arrives answers nothing, and the request would wait for good.
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));
    backend.releasePending(Reply::json(400, Json::object({{"error", "boom"}})));
    // No clock advance: each step of the virtual clock brings the request's own timeout nearer, and on a
    // loaded machine the released reply could arrive after it.
    ASSERT_TRUE(pumpUntil([&] { return text("assessment-detail-error-title") == "Error loading assessment"; }));
    // The failure's words, not its error class or code.
    EXPECT_NE(text("assessment-detail-error-text").find("boom"), std::string::npos) << text("assessment-detail-error-text");
    // The message shown must be free of the wrapping that the error carries as an object: its
    // class, its code and the HTTP status.
    for (const char* raw : {"Error:", "code:", "HTTP_400"}) {
        EXPECT_EQ(text("assessment-detail-error-text").find(raw), std::string::npos) << text("assessment-detail-error-text");
    }
    // Includes the failed request, so one more than this after the tap means that the retry sent
    // exactly one.
    const auto before = backend.requestsTo("GET", "/go-api/assessments/a1").size();

    // The reply is swapped before the tap, since the handler reads it when the retry's request
    // arrives.
    assessmentReply = Reply::json(200, Json::object({{"id", "a1"}, {"name", "Roof"}, {"category", "general"}}));
    tap("assessment-detail-retry");
    ASSERT_TRUE(pumpUntil([&] { return find("assessment-tab-pages") != nullptr; }));
    EXPECT_EQ(backend.requestsTo("GET", "/go-api/assessments/a1").size(), before + 1);
    EXPECT_EQ(visibleTab(), "Details");
    EXPECT_EQ(find("assessment-snapshot-band"), nullptr);
}

// A failed action on a loaded assessment tells its own failure; the page stays up.
TEST_F(DetailScreenTest, AFailedPhotoDeleteKeepsTheWorkingPage) {
    // The server refuses the delete with a conflict, after a load that has succeeded.
    backend.on("DELETE", "/go-api/assessment-images/:id", Reply::json(409, Json::object({{"message", "in use"}})));
    open();
    ASSERT_TRUE(pumpUntil([&] { return find("assessment-tab-pages") != nullptr; }));
    // The working page shows before the first load ends: a failure before then is the load's.
    ASSERT_TRUE(pumpUntil([&] {
        const auto state = screen->scopes().ref().read(quillory::assessmentDetailControllerProvider("a1"));
        return state.assessment != nullptr && !state.isLoading;
    }));
    auto controller = screen->scopes().ref().read(quillory::assessmentDetailControllerProvider("a1").notifier());
    // The image is made up for the call: the backend listed none. Only the path of the failure
    // matters here.
    auto deleting = controller->deleteImage(std::make_shared<vondi::AssessmentImage>("p1"));
    ASSERT_TRUE(pumpUntil([&] { return deleting.isDone(); }));
    // The failure has two ways out: the future rethrows it to the caller, and the controller's
    // state keeps it as its error. The page must not take the second for a failed load.
    EXPECT_ANY_THROW(deleting.value()) << "the failure passes on to the caller";
    ASSERT_TRUE(screen->scopes().ref().read(quillory::assessmentDetailControllerProvider("a1")).error);
    // Gives the page time to rebuild after the error reached the state. Without this the checks
    // below would pass on the old widgets, before the page had reacted.
    testing_support::pumpUntilIdle();
    EXPECT_NE(find("assessment-tab-pages"), nullptr);
    EXPECT_EQ(find("assessment-detail-error-title"), nullptr);
}

// Follows a tab change from the page's handlers through the desktop controller to the stack's
// visible child.
TEST_F(DetailScreenTest, TabsMoveTheStack) {
    auto* page = open();
    ASSERT_TRUE(pumpUntil([&] { return find("assessment-tab-pages") != nullptr; }))
        << text("assessment-detail-loading") << text("assessment-detail-error-text");
    // The general category brings the Project tab, so the controllers hold 13 and 14 tabs.
    EXPECT_EQ(page->tabController()->length(), 13);
    EXPECT_EQ(page->mobileTabController()->length(), 14);
    EXPECT_FALSE(page->isMobile());

    page->handleShowCustomerQuotes();
    ASSERT_TRUE(pumpUntil([&] {
        // Each poll moves the virtual clock by one 16 ms frame. Pumping alone leaves that clock
        // where it is, and a transition that runs on it would not end.
        clock->advance(engine::milliseconds(16));
        return visibleTab() == "Customer Quotes";
    })) << visibleTab() << " " << page->tabController()->index() << " " << page->isMobile();
    EXPECT_EQ(page->tabController()->index(), 11);
    // An unknown name is ignored: the index stays at 11 instead of falling back to the first tab.
    // Settling before the check gives a late move the chance to show.
    page->openNamedTab("Nowhere");
    settle();
    EXPECT_EQ(page->tabController()->index(), 11);

    // Project is looked up on its own path, as the lookup by name gives no index for it.
    page->handleShowProject();
    ASSERT_TRUE(pumpUntil([&] {
        clock->advance(engine::milliseconds(16));
        return visibleTab() == "Project";
    }));
}

TEST_F(DetailScreenTest, ABasicAssessmentHasNoProjectTab) {
    // Both the record handed to the page and the server's answer say basic, so the tab count is
    // the same before and after the load.
    assessmentReply = Reply::json(200, Json::object({{"id", "a1"}, {"category", "basic"}}));
    auto* page = open("basic");
    ASSERT_TRUE(pumpUntil([&] { return find("assessment-tab-pages") != nullptr; }));
    EXPECT_EQ(page->tabController()->length(), 12);
    EXPECT_EQ(page->mobileTabController()->length(), 13);
    EXPECT_EQ(find("assessment-tab-Project"), nullptr);
}

TEST_F(DetailScreenTest, ProjectTabRemovedWhileSelectedClampsToTheNewLast) {
    auto* page = open();
    ASSERT_TRUE(pumpUntil([&] { return find("assessment-tab-pages") != nullptr; }));
    // Index 12 is the last of the 13 desktop tabs, the Project tab, which the shorter set no
    // longer has.
    page->tabController()->setIndex(12);
    auto desktop = page->tabController();
    // Unchanged lengths must keep the controller as it is. Replacing it on each rebuild would drop
    // the selection and whatever listens to it.
    page->syncTabControllers(13, 14);
    EXPECT_EQ(page->tabController(), desktop);
    // A changed length brings a new controller. The old index 12 is past the end of 12 tabs, so it
    // becomes 11, the new last.
    page->syncTabControllers(12, 13);
    EXPECT_NE(page->tabController(), desktop);
    EXPECT_EQ(page->tabController()->index(), 11);
    EXPECT_EQ(page->tabController()->length(), 12);
}

TEST_F(DetailScreenTest, ASnapshotShowsTheBand) {
    // The second argument opens the record as a snapshot. The band's absence on a normal page is
    // checked in the loading test.
    open("general", true);
    ASSERT_TRUE(pumpUntil([&] { return find("assessment-tab-pages") != nullptr; }));
    EXPECT_EQ(text("assessment-snapshot-band"), "Snapshot - Read Only");
}

TEST_F(DetailScreenTest, ANarrowSnapshotHasNoChat) {
    // Started by hand at 600 pixels, because open() uses the default width and would give the
    // desktop layout.
    start(600, 720);
    auto record = std::make_shared<vondi::Assessment>("a1");
    auto* page = place(Gtk::manage(new AssessmentDetailScreen(screen->scopes().ref(), record, true, std::nullopt)));
    ASSERT_TRUE(pumpUntil([&] { return find("assessment-mobile-tab-pages") != nullptr; }));
    // Index 3 is the Chat tab of the mobile set. The tab keeps its place in a snapshot, so the
    // later indexes stay the same, but its page holds a notice instead of a chat.
    page->mobileTabController()->setIndex(3);
    ASSERT_TRUE(pumpUntil([&] { return text("assessment-chat-unavailable") == "Chat is not available"; }));
    EXPECT_EQ(text("assessment-snapshot-band"), "Snapshot - Read Only");
}

}  // namespace
}  // namespace assessment_views_testing

namespace assessment_views_testing {
namespace {

// Runs headerOptions directly with made-up inputs. The header shows an action when its callback is
// set, so each check asks whether the callback is there.
TEST_F(DetailScreenTest, TheHeaderGetsTheActionsTheStateAllows) {
    auto* page = open();
    ASSERT_TRUE(pumpUntil([&] { return find("assessment-tab-pages") != nullptr; }));
    auto& hooks = page->hooks();
    // Each hook gets an empty function first. With a hook unset, a missing callback could mean
    // either that the inputs forbid the action or that nobody supplied it.
    for (auto* hook : {&hooks.handleShowSnapshots, &hooks.handleEditAssessment, &hooks.handleGenerateReport,
                       &hooks.handleGenerateProjectProgramme, &hooks.handleRunDamageDetection, &hooks.handleClearChat}) {
        *hook = [] {};
    }
    struct Case {
        const char* name;
        quillory::AssessmentHeaderInputs inputs;
        bool run, report, edit, programme, snapshots, clearChat, tabs;
    };
    // Report and edit need canEdit; run and programme need that and a category that is not basic.
    // Snapshots are offered unless the page is one itself. Clearing the chat takes both a mobile
    // layout and an available chat. The header gets the tab controller only on desktop with
    // content: "no content" keeps all the editor's actions but has no tabs.
    const std::vector<Case> cases{
        {"editor", {.canEdit = true, .hasContent = true}, true, true, true, true, true, false, true},
        {"basic editor", {.canEdit = true, .basic = true, .hasContent = true}, false, true, true, false, true, false, true},
        {"reader", {.chatAvailable = true, .hasContent = true}, false, false, false, false, true, false, true},
        {"snapshot", {.snapshot = true, .hasContent = true}, false, false, false, false, false, false, true},
        {"mobile with chat", {.mobile = true, .chatAvailable = true, .hasContent = true}, false, false, false, false, true, true, false},
        {"mobile without chat", {.mobile = true, .hasContent = true}, false, false, false, false, true, false, false},
        {"no content", {.canEdit = true}, true, true, true, true, true, false, false},
    };
    quillory::AssessmentDetailState state;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto options = page->headerOptions(state, c.inputs);
        EXPECT_EQ(bool(options.onRun), c.run);
        EXPECT_EQ(bool(options.onGenerateReport), c.report);
        EXPECT_EQ(bool(options.onEditAssessment), c.edit);
        EXPECT_EQ(bool(options.onGenerateProject), c.programme);
        EXPECT_EQ(bool(options.onShowSnapshots), c.snapshots);
        EXPECT_EQ(bool(options.onClearChat), c.clearChat);
        EXPECT_EQ(options.tabController != nullptr, c.tabs);
        // The labels come from the page, which was opened as general, not from the inputs. They
        // number 13 even for the basic editor and where no controller is passed.
        EXPECT_EQ(options.tabs.size(), 13u);
    }
}

TEST_F(DetailScreenTest, ClearingTheChatWaitsWhileTheAgentWorks) {
    auto* page = open();
    ASSERT_TRUE(pumpUntil([&] { return find("assessment-tab-pages") != nullptr; }));
    // Mobile with chat is the combination for which the header offers to clear the chat at all.
    const quillory::AssessmentHeaderInputs mobileChat{.mobile = true, .chatAvailable = true, .hasContent = true};
    // The session is keyed by the assessment's id, so this is the one the page reads.
    auto session = container->read(vondi::goAgentSessionControllerProvider("a1").notifier());
    using Status = vondi::SessionRuntimeStatus;
    for (const auto& [status, enabled] : std::vector<std::pair<Status, bool>>{
             {Status::running, false}, {Status::queued, false}, {Status::waiting, false}, {Status::idle, true}}) {
        SCOPED_TRACE(std::string(status.name()));
        // The status is written straight into the session's state, with no agent run behind it.
        // The check follows without pumping, so headerOptions has to read the status at the moment
        // it is called.
        session->setState(session->state().copyWith({.runtimeStatus = status}));
        EXPECT_EQ(page->headerOptions(quillory::AssessmentDetailState{}, mobileChat).canClearChat, enabled);
    }
}

TEST_F(DetailScreenTest, ImageStatusesDecideUnanalysedAndProcessing) {
    auto* page = open();
    ASSERT_TRUE(pumpUntil([&] { return find("assessment-tab-pages") != nullptr; }));
    using vondi::ProcessingStatus;
    // An empty optional stands for an image that has no entry in the status map, which is a
    // different case from an explicit notStarted.
    struct Case {
        const char* name;
        std::vector<std::optional<ProcessingStatus>> statuses;
        bool unanalysed, processing;
    };
    // One image is enough to set a flag. A missing status or notStarted makes the set unanalysed,
    // even beside a succeeded image; queued or inPreProcessing makes it processing. Succeeded and
    // errored both count as finished, and an empty list sets neither flag.
    const std::vector<Case> cases{
        {"none", {}, false, false},
        {"no status", {std::nullopt}, true, false},
        {"not started", {ProcessingStatus::notStarted, ProcessingStatus::succeeded}, true, false},
        {"queued", {ProcessingStatus::queued}, false, true},
        {"pre-processing", {ProcessingStatus::inPreProcessing}, false, true},
        {"done", {ProcessingStatus::succeeded, ProcessingStatus::errored}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        quillory::AssessmentDetailState state;
        int n = 0;
        for (const auto& status : c.statuses) {
            // The ids run p0, p1 and so on. They must differ, because the status map is keyed by
            // image id and equal ids would share one entry.
            auto image = std::make_shared<vondi::AssessmentImage>("p" + std::to_string(n++));
            state.images.push_back(image);
            if (status) state.processingStatus.insert_or_assign(image->id, *status);
        }
        auto options = page->headerOptions(state, {});
        EXPECT_EQ(options.hasUnanalysedImages, c.unanalysed);
        EXPECT_EQ(options.isProcessing, c.processing);
    }
}

TEST_F(DetailScreenTest, TheImagePanelShareFollowsTheWidthWithNothingStored) {
    struct Case {
        int width;
        double images, tabs;
    };
    // The two widths sit on either side of the limit: 1199 still gives the images 15 percent, 1200
    // already gives them 12.5. The shares add up to 1 in both.
    for (const Case& c : {Case{1199, 0.15, 0.85}, Case{1200, 0.125, 0.875}}) {
        SCOPED_TRACE(c.width);
        start(c.width, 720);
        auto record = std::make_shared<vondi::Assessment>("a1");
        auto* page = place(Gtk::manage(new AssessmentDetailScreen(screen->scopes().ref(), record, false, std::nullopt)));
        // The shares are final only after the page has looked for stored layouts, even when it
        // finds none.
        ASSERT_TRUE(pumpUntil([&] { return page->splitsRestored(); }));
        const auto& areas = page->imagePanelSplit()->areas();
        EXPECT_DOUBLE_EQ(*areas[0].flex, c.images);
        EXPECT_DOUBLE_EQ(*areas[1].flex, c.tabs);
        // Each width needs a fresh window and container. The closing SetUp also matters on the
        // last pass, since the test framework calls TearDown once more after the body. The page
        // and its areas are gone from here on.
        TearDown();
        SetUp();
    }
}

}  // namespace
}  // namespace assessment_views_testing

namespace assessment_views_testing {
namespace {

TEST_F(DetailScreenTest, TheMeasurePageWaitsAFrameThenAsksForAnImage) {
    auto* page = open();
    ASSERT_TRUE(pumpUntil([&] { return find("assessment-tab-pages") != nullptr; }));
    // Nothing of the page until it is first shown, then the wait for a frame.
    EXPECT_EQ(find("assessment-measure-loading"), nullptr);
    // Index 4 is the measure tab in the desktop set.
    page->tabController()->setIndex(4);
    // Checked without pumping: the loading text has to be there as soon as the index changes, and
    // the placeholder replaces it after a frame.
    EXPECT_EQ(text("assessment-measure-loading"), "Loading measurements...");
    ASSERT_TRUE(pumpUntil([&] { return text("assessment-measure-placeholder") == "Select an image to measure"; }));
    EXPECT_EQ(find("assessment-measure-loading"), nullptr);
}

TEST_F(DetailScreenTest, TheTeamPageShowsTheLoadedAssessmentsTeam) {
    auto* page = open();
    ASSERT_TRUE(pumpUntil([&] { return find("assessment-tab-pages") != nullptr; }));
    page->tabController()->setIndex(6);
    // Looks up the tab by type inside its named slot. It gives null while the slot is missing or
    // still empty, so it can be polled.
    auto teamTab = [&]() -> quillory::AssessmentTeamTab* {
        Gtk::Widget* slot = find("assessment-tab-Team");
        return slot ? testing_support::findByType<quillory::AssessmentTeamTab>(*slot) : nullptr;
    };
    // The page is built on its first show: until then neither the tab nor its loading text is there.
    ASSERT_TRUE(pumpUntil([&] { return teamTab() && find("assessment-team-not-loaded") == nullptr; }));
    auto* team = teamTab();
    // Away and back: the same tab, with whatever it holds.
    page->tabController()->setIndex(0);
    settle();
    page->tabController()->setIndex(6);
    settle();
    // Compared by address: a rebuilt tab would look the same but would have lost its contents,
    // such as a half-typed entry.
    EXPECT_EQ(teamTab(), team);
}

}  // namespace
}  // namespace assessment_views_testing

namespace assessment_views_testing {
namespace {

TEST_F(DetailScreenTest, OnNarrowWindowsTheBottomBarMovesTheMobilePages) {
    start(600, 720);
    auto record = std::make_shared<vondi::Assessment>("a1");
    auto* page = place(Gtk::manage(new AssessmentDetailScreen(screen->scopes().ref(), record, false, std::nullopt)));
    ASSERT_TRUE(pumpUntil([&] { return find("assessment-mobile-tab-pages") != nullptr && page->isMobile(); }))
        << page->get_allocated_width() << " " << page->isMobile();
    // On a narrow window the page acts on the mobile controller, and the checks below depend on
    // it.
    EXPECT_EQ(page->activeTabController(), page->mobileTabController());
    // Kept to compare addresses later, and to read the visible page from.
    auto* stack = dynamic_cast<Gtk::Stack*>(find("assessment-mobile-tab-pages"));
    // Once built for the narrow width the page stays: the resize's own rebuild is skipped.
    for (int frame = 0; frame < 3; ++frame) {
        bool painted = false;
        // Each round waits for a real paint, and queue_draw makes sure that one comes. Three
        // frames leave room for a rebuild that follows the first resize.
        auto wait = engine::ui::afterNextPaint(GTK_WIDGET(page->gobj()), [&] { painted = true; });
        page->queue_draw();
        ASSERT_TRUE(pumpUntil([&] { return painted; }));
    }
    // An assertion and not an expectation, because the rest of the test reads through this
    // pointer, which a rebuild would leave pointing at a removed widget.
    ASSERT_EQ(find("assessment-mobile-tab-pages"), stack);
    tap("assessment-mobile-tab-Items");
    ASSERT_TRUE(pumpUntil([&] {
        clock->advance(engine::milliseconds(16));
        return stack->get_visible_child_name() == "Items";
    })) << std::string(stack->get_visible_child_name()) << " " << (find("assessment-mobile-tab-pages") == stack) << " " << page->mobileTabController()->index();
    // The same handler as on desktop, now moving the mobile stack: the label is looked up in the
    // mobile set, where it has another index.
    page->handleShowCustomerQuotes();
    ASSERT_TRUE(pumpUntil([&] {
        clock->advance(engine::milliseconds(16));
        return stack->get_visible_child_name() == "Customer Quotes";
    }));
}

}  // namespace
}  // namespace assessment_views_testing

namespace assessment_views_testing {
namespace {

// The store the page's split memories read, for one test.
struct StoredLayouts {
    // Replaces the process-wide preferences, so it has to be made before open(): the page reads
    // its layouts while it starts. The destructor clears the instance again, which keeps the
    // values out of the next test.
    explicit StoredLayouts(Json values) { vondi::Preferences::setInstance(vondi::Preferences::inMemory(std::move(values))); }
    ~StoredLayouts() { vondi::Preferences::setInstance(nullptr); }
};

TEST_F(DetailScreenTest, AnUnreadableStoredLayoutIsIgnoredWithAWarning) {
    // The first value is valid JSON but an object where a list of shares is expected; the second
    // is such a list.
    StoredLayouts stored(Json::object({{quillory::splitLayoutPreferenceKey("damage_assessment.image_panel"), "{\"images\":0.4}"},
                                       {quillory::splitLayoutPreferenceKey("damage_assessment.details_tab"), "[0.5,0.5]"}}));
    auto* page = open();
    ASSERT_TRUE(pumpUntil([&] { return page->splitsRestored(); }));
    // The unreadable one keeps the page's own share; the readable one beside it is applied.
    const auto& images = page->imagePanelSplit()->areas();
    EXPECT_DOUBLE_EQ(*images[0].flex, 0.125);
    EXPECT_DOUBLE_EQ(*images[1].flex, 0.875);
    const auto& details = page->detailsTabSplit()->areas();
    EXPECT_DOUBLE_EQ(*details[0].flex, 0.5);
    EXPECT_DOUBLE_EQ(*details[1].flex, 0.5);
    // The text stops at the colon, so the reason that follows it is not pinned. The readable
    // layout must cause no such warning.
    EXPECT_TRUE(logged("warn", "Ignoring unreadable split layout for damage_assessment.image_panel: "));
    EXPECT_FALSE(logged("warn", "Ignoring unreadable split layout for damage_assessment.details_tab"));
}

// The bound project's event stream, held open.
class DetailProjectStreamTest : public DetailScreenTest {
protected:
    void routesBeforeAgent() override {
        // The chunk is a comment line of the event stream format: it gets the stream going without
        // delivering an event.
        backend.on("GET", "/go-api/agent/sessions/by-assessment/p1/stream",
                   Reply::eventStream({testing_support::StreamChunk{engine::Duration(0), ": hi\n"}}, false));
    }
};

// A project task change due to refresh the summary is dropped with the page,
// and the page lets go of the project's event stream.
TEST_F(DetailProjectStreamTest, AfterClosingNoSummaryIsAskedForAndTheTaskStreamIsLetGo) {
    // The summary names p1 as its bound project, which is what makes the page follow that
    // project's issues and event stream.
    backend.on("GET", "/go-api/assessment/:id/summary",
               Reply::json(200, Json::object({{"summary", "Programme"},
                                              {"contentFormat", "markdown"},
                                              {"boundProgrammeProjectId", "p1"}})));
    backend.on("GET", "/go-api/pm/projects/p1/issues", Reply::text(200, "[]", "application/json"));
    auto* page = open();
    // Still read after the page: a refresh asked for would reach the backend.
    keep.push_back(container->listen(quillory::assessmentSummaryProvider("a1"), [](const auto&) {}));
    ASSERT_TRUE(pumpUntil([&] { return find("assessment-tab-pages") != nullptr; }));
    std::shared_ptr<testing_support::EventStream> stream;
    ASSERT_TRUE(pumpUntil([&] {
        for (const auto& open : backend.streams()) {
            // Only a stream that is still open counts, since pushing into one that has ended would
            // reach nobody.
            if (open->path().find("/by-assessment/p1/stream") != std::string::npos && open->isOpen()) stream = open;
        }
        return stream != nullptr;
    }));
    auto lists = [&] { return backend.requestsTo("GET", "/go-api/pm/projects/p1/issues").size(); };
    auto summaries = [&] { return backend.requestsTo("GET", "/go-api/assessment/a1/summary").size(); };
    // The issue list must have loaded once, or its first read would be counted as the answer to a
    // change.
    ASSERT_TRUE(pumpUntil([&] { return container->read(vondi::issueProvider("p1")).hasValue(); }));
    // The first list's own refresh passes.
    clock->advance(std::chrono::seconds(1));
    settle();
    ASSERT_TRUE(pumpUntil([&] { return !container->read(quillory::assessmentSummaryProvider("a1")).isLoading(); }));
    // Both counts are taken after the first loads have ended, so each later request can be put
    // down to a pushed event.
    const std::size_t before = summaries();
    const std::size_t listed = lists();

    // A task of the project changed: the list is read again and the summary 300 ms later.
    auto taskChanged = [&] {
        // The blank line at the end completes the event; without it the client would go on waiting
        // for more. The assessmentId field carries the project's id here.
        stream->push("event: assessment_entity_changed\ndata: {\"assessmentId\":\"p1\",\"entityType\":\"line_item\"}\n\n");
    };
    taskChanged();
    ASSERT_TRUE(pumpUntil([&] { return lists() == listed + 1; }));
    // Settling first lets the page handle the change and start its wait. Were the clock moved
    // earlier, the 300 ms would count from a later time and the refresh would not come due.
    settle();
    clock->advance(std::chrono::milliseconds(300));
    ASSERT_TRUE(pumpUntil([&] {
        settle();
        return summaries() == before + 1;
    }));
    // Lets the refresh finish, so that the next change meets an idle summary as the first one did.
    ASSERT_TRUE(pumpUntil([&] { return !container->read(quillory::assessmentSummaryProvider("a1")).isLoading(); }));

    // Another change, then the page closes before the refresh is due.
    taskChanged();
    // The list has been read again, so the change has arrived and the summary's refresh is waiting
    // when the page is removed.
    ASSERT_TRUE(pumpUntil([&] { return lists() == listed + 2; }));
    settle();
    screen->remove(*page);
    delete page;
    settle();
    // A full second, well past the 300 ms, so a refresh that outlived the page would have been
    // sent by now.
    clock->advance(std::chrono::seconds(1));
    settle();
    EXPECT_EQ(summaries(), before + 1);
    // The client has closed its end (seen on the next write).
    EXPECT_TRUE(pumpUntil([&] {
        if (stream->isOpen()) stream->push(": ping\n");
        return !stream->isOpen();
    }));
}

}  // namespace
}  // namespace assessment_views_testing
