#include "app/screens/assessments/tender_assessment_detail_screen.h"

#include "app/screens/assessments/tests/views_fixture.h"
#include "app/screens/assessments/tender/takeoff_document_pane.h"
#include "app/screens/assessments/tender/takeoff_workspace.h"
#include "app/screens/assessments/tender/widgets/image_measurement_content.h"
#include "app/services/providers/assessment_todos_providers.h"
#include "app/services/providers/chat_adapters/assessment_chat_adapter.h"
#include "app/services/providers/line_item_view_state.h"
#include "app/services/providers/measurement_signals.h"
#include "app/services/providers/takeoff_workspace_provider.h"
#include "testing/widgets.h"
#include "vondi_common/models/line_item_citation.h"
#include "vondi_common/utils/preferences.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "engine/ui/tab_controller.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/providers/chat/chat_adapter_registry.h"
#include "vondi_common/widgets/chat/floating_chat_panel_controller.h"

#include <gtkmm/stack.h>

namespace assessment_views_testing {
namespace {

using quillory::TenderAssessmentDetailScreen;
using quillory::TenderDetailTab;

class TenderScreenTest : public ViewsTest {
protected:
    Json record = Json::object(
        {{"id", "t1"},
         {"name", "School"},
         {"category", "tender"},
         {"taxRate", 10.0},
         {"userRoles", Json::array({Json::object({{"id", "r1"},
                                                  {"role", "OWNER"},
                                                  {"user", Json::object({{"id", "u1"}, {"email", "ann@site.test"}})}})})}});
    Reply assessmentReply = Reply::json(200, record);
    Json files = Json::array();

    // Layouts and split sizes stay in this test.
    std::shared_ptr<vondi::Preferences> store = vondi::Preferences::inMemory();

    void SetUp() override {
        ViewsTest::SetUp();
        vondi::Preferences::setInstance(store);
        backend.on("GET", "/go-api/assessments/:id", [this](const LoggedRequest&) { return assessmentReply; });
        backend.on("GET", "/go-api/assessments/:id/files", [this](const LoggedRequest&) {
            return Reply::json(200, Json::object({{"images", Json::array()}, {"files", files}}));
        });

    }

    void TearDown() override {
        ViewsTest::TearDown();
        vondi::Preferences::setInstance(nullptr);
    }

    TenderAssessmentDetailScreen* open(bool snapshot = false, int width = 1280,
                                       std::optional<quillory::AssessmentChatIntent> intent = std::nullopt) {
        start(width, 800);
        signIn();
        auto given = std::make_shared<vondi::Assessment>("t1");
        given->category = "tender";
        auto* page = place(Gtk::manage(new TenderAssessmentDetailScreen(screen->scopes().ref(), given, snapshot, intent)));
        gtk_box_set_child_packing(GTK_BOX(screen->gobj()), GTK_WIDGET(page->gobj()), TRUE, TRUE, 0, GTK_PACK_START);
        testing_support::pumpUntilIdle();
        return page;
    }

    std::shared_ptr<quillory::TenderAssessmentController> controller() {
        return container->read(quillory::tenderAssessmentControllerProvider("t1").notifier());
    }
    bool working() {
        auto* pages = dynamic_cast<Gtk::Stack*>(find("tender-pages"));
        return pages && pages->get_visible_child_name() == "working";
    }
    void tick() {
        clock->advance(engine::milliseconds(16));
        testing_support::pumpUntilIdle();
    }
};

TEST_F(TenderScreenTest, LoadingThenErrorPages) {
    assessmentReply = Reply::never();
    open();
    ASSERT_TRUE(pumpUntil([&] { return text("tender-loading") == "Loading tender assessment..."; }));
    EXPECT_EQ(find("tender-error-title"), nullptr);
    backend.releasePending(Reply::json(400, Json::object({{"error", "boom"}})));
    ASSERT_TRUE(pumpUntil([&] {
        tick();
        return text("tender-error-title") == "Error loading assessment";
    }));
    EXPECT_NE(text("tender-error-text").find("boom"), std::string::npos) << text("tender-error-text");
    EXPECT_NE(find("tender-error-back"), nullptr);
    EXPECT_FALSE(working());
}

TEST_F(TenderScreenTest, TabsOnAWideWindowAndTheChatPanel) {
    auto* page = open();
    ASSERT_TRUE(pumpUntil([&] { return working(); }));
    EXPECT_EQ(page->tabController()->length(), 6);
    EXPECT_EQ(page->mobileTabController()->length(), 7);
    EXPECT_FALSE(page->isMobile());
    // No Chat tab on a wide window: nothing moves.
    page->animateToTab(TenderDetailTab::chat);
    for (int i = 0; i < 30; ++i) tick();
    EXPECT_EQ(page->tabController()->index(), 0);
    EXPECT_EQ(page->shownTab(), TenderDetailTab::takeoff);
    panel()->setMinimized(true);
    page->revealChatPanel();
    EXPECT_FALSE(panel()->state().isMinimized);

    page->animateToTab(TenderDetailTab::memory);
    for (int i = 0; i < 30; ++i) tick();
    EXPECT_EQ(page->shownTab(), TenderDetailTab::memory);
    // One report, once the animation settled.
    EXPECT_EQ(container->read(quillory::tenderAssessmentControllerProvider("t1")).currentTabIndex, 2);
}

TEST_F(TenderScreenTest, HeavyTabsStayUntilTheirInputsChange) {
    auto* page = open();
    ASSERT_TRUE(pumpUntil([&] { return working(); }));
    Gtk::Widget* library = page->fileLibrary();
    Gtk::Widget* items = page->lineItemsTab();
    Gtk::Widget* material = page->materialListTab();
    ASSERT_NE(library, nullptr);
    for (int i = 0; i < 10; ++i) {
        auto reload = controller()->refresh();
        // The reload clears the record while it runs: the working page stays.
        EXPECT_TRUE(working());
        settle(reload);
        settle();
    }
    EXPECT_EQ(page->fileLibrary(), library);
    EXPECT_EQ(page->lineItemsTab(), items);

    record["taxRate"] = 15.0;
    assessmentReply = Reply::json(200, record);
    settle(controller()->refresh());
    ASSERT_TRUE(pumpUntil([&] { return page->fileLibrary() != library; }));
    EXPECT_NE(page->lineItemsTab(), items);
    EXPECT_EQ(page->materialListTab(), material);
}

TEST_F(TenderScreenTest, MeasurementModeReplacesThePage) {
    files = Json::array({Json::object({{"id", "f1"}, {"name", "plan.pdf"}, {"contentType", "application/pdf"}})});
    open();
    ASSERT_TRUE(pumpUntil([&] { return working(); }));
    const auto& state = container->read(quillory::tenderAssessmentControllerProvider("t1"));
    ASSERT_FALSE(state.files.empty());
    controller()->openMeasurement(state.files.front());
    settle();
    ASSERT_TRUE(pumpUntil([&] { return text("tender-measure-title") == "Measure — plan.pdf"; }));
    EXPECT_FALSE(working());
    EXPECT_NE(find(quillory::ImageMeasurementContent::keyFor("f1")), nullptr);
    tap("tender-measure-close");
    settle();
    EXPECT_FALSE(container->read(quillory::tenderAssessmentControllerProvider("t1")).measurementFile);
    ASSERT_TRUE(pumpUntil([&] { return working(); }));
}

TEST_F(TenderScreenTest, GuidedRunWindowAndNavigation) {
    auto* page = open();
    ASSERT_TRUE(pumpUntil([&] { return working(); }));
    EXPECT_NE(page->lifecycleStage(), quillory::AssessmentLifecycleStage::running);
    page->markGuidedRunRequested(quillory::GuidedRunKind::assessment);
    settle();
    EXPECT_EQ(page->lifecycleStage(), quillory::AssessmentLifecycleStage::running);
    clock->advance(std::chrono::seconds(60));
    settle();
    // A second request restarts the window.
    page->markGuidedRunRequested(quillory::GuidedRunKind::summary);
    clock->advance(std::chrono::seconds(90));
    settle();
    EXPECT_EQ(page->lifecycleStage(), quillory::AssessmentLifecycleStage::running);
    clock->advance(std::chrono::seconds(31));
    settle();
    EXPECT_NE(page->lifecycleStage(), quillory::AssessmentLifecycleStage::running);

}

TEST_F(TenderScreenTest, NavigationRequestsBringTheirPaneForward) {
    files = Json::array({Json::object({{"id", "f1"}, {"name", "plan.pdf"}, {"contentType", "application/pdf"}})});
    lineItemsTree = Json::object({{"allItems", Json::array({Json::object({{"id", "li1"}, {"name", "Walls"}})})}, {"totalCount", 1}});
    auto* page = open();
    ASSERT_TRUE(pumpUntil([&] { return working(); }));
    ASSERT_TRUE(pumpUntil([&] { return !container->read(quillory::tenderAssessmentControllerProvider("t1")).lineItems.empty(); }));
    auto workspace = [&] { return container->read(quillory::takeoffWorkspaceProvider("t1")); };
    container->read(quillory::takeoffWorkspaceProvider("t1").notifier())->hide(quillory::TakeoffWorkTabKind::lineItems);
    page->animateToTab(TenderDetailTab::reports);
    for (int i = 0; i < 30; ++i) tick();
    ASSERT_EQ(page->shownTab(), TenderDetailTab::reports);

    controller()->jumpToLineItem("li1");
    for (int i = 0; i < 30; ++i) tick();
    EXPECT_EQ(page->shownTab(), TenderDetailTab::takeoff);
    EXPECT_TRUE(workspace().contains(quillory::TakeoffWorkTabKind::lineItems));

    // A measure request opens the document at its page on the Takeoff tab, with the files beside it.
    page->animateToTab(TenderDetailTab::team);
    for (int i = 0; i < 30; ++i) tick();
    vondi::LineItemCitation citation;
    citation.id = "c1";
    citation.fileId = "f1";
    citation.pageNumber = 3;
    controller()->jumpToCitation(citation);
    for (int i = 0; i < 30; ++i) tick();
    EXPECT_EQ(page->shownTab(), TenderDetailTab::takeoff);
    const quillory::TakeoffDocumentTab plan{.source = quillory::TakeoffDocumentSource::file, .id = "f1"};
    EXPECT_TRUE(workspace().contains(plan));
    EXPECT_EQ(workspace().pageOf(plan), 2);
    EXPECT_EQ(container->read(quillory::takeoffLeftPanelProvider("t1")), quillory::TakeoffLeftPanelMode::files);
}

TEST_F(TenderScreenTest, ChatSyncFollowsTheShownDocument) {
    files = Json::array({Json::object({{"id", "f1"}, {"name", "plan.pdf"}, {"contentType", "application/pdf"}})});
    auto* page = open();
    ASSERT_TRUE(pumpUntil([&] { return working(); }));
    for (int i = 0; i < 5; ++i) tick();
    auto adapter = std::dynamic_pointer_cast<quillory::AssessmentChatAdapter>(page->syncedChatAdapter());
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(adapter->inputs().assessmentFileId, std::nullopt);
    EXPECT_EQ(adapter->inputs().mode, vondi::ChatPanelMode::document);
    // A change of the state that touches none of its keys keeps the object.
    controller()->setHighlightedAnnotations({"m0"});
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_EQ(page->syncedChatAdapter(), adapter);

    // The guided tab came to the front of the files' panel: the files first.
    container->read(quillory::takeoffWorkspaceProvider("t1").notifier())->show(quillory::TakeoffWorkTabKind::files);
    ASSERT_TRUE(pumpUntil([&] {
        tick();
        return find("takeoff_file_f1") != nullptr;
    }));
    tap("takeoff_file_f1");
    ASSERT_TRUE(pumpUntil([&] {
        tick();
        auto synced = std::dynamic_pointer_cast<quillory::AssessmentChatAdapter>(page->syncedChatAdapter());
        return synced && synced->inputs().assessmentFileId == std::optional<std::string>("f1");
    }));
    const auto& state = container->read(quillory::tenderAssessmentControllerProvider("t1"));
    ASSERT_TRUE(state.selectedFile);
    EXPECT_EQ(state.selectedFile->id, "f1");
    auto shown = std::dynamic_pointer_cast<quillory::AssessmentChatAdapter>(page->syncedChatAdapter());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->inputs().assessmentFileId, "f1");
    EXPECT_EQ(shown->inputs().pageNumber, 1);
    // Another change of the state (a highlight, as a poll or an event brings) keeps it.
    controller()->setHighlightedAnnotations({"m1"});
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_EQ(page->syncedChatAdapter(), shown);
    controller()->selectPage(1);
    // The sync follows the next painted frame, which comes on the display's own time.
    ASSERT_TRUE(pumpUntil([&] {
        tick();
        return page->syncedChatAdapter() != shown;
    }));
    auto next = std::dynamic_pointer_cast<quillory::AssessmentChatAdapter>(page->syncedChatAdapter());
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, shown);
    EXPECT_EQ(next->inputs().pageNumber, 2);
}

TEST_F(TenderScreenTest, LeastWorkspace) {
    files = Json::array({Json::object({{"id", "f1"}, {"name", "plan.pdf"}, {"contentType", "application/pdf"}}),
                         Json::object({{"id", "f2"}, {"name", "site.png"}, {"contentType", "image/png"}})});
    lineItemsTree = Json::object({{"allItems", Json::array({Json::object({{"id", "li1"}, {"name", "Walls"}})})}, {"totalCount", 1}});
    // Wide enough that a drawing's pane in a third panel has room for its page rail.
    auto* page = open(false, 1920);
    ASSERT_TRUE(pumpUntil([&] { return working(); }));
    for (int i = 0; i < 5; ++i) tick();
    auto* workspace = page->workspace();
    ASSERT_NE(workspace, nullptr);

    // The default layout: the files beside the line items.
    EXPECT_NE(find("takeoff_panel_primary"), nullptr);
    EXPECT_NE(find("takeoff_panel_secondary"), nullptr);
    EXPECT_NE(testing_support::findLabelByText(*window, "Files"), nullptr);
    EXPECT_NE(testing_support::findLabelByText(*window, "Line Items"), nullptr);
    auto has = [](const std::vector<quillory::TakeoffWorkTabKind>& kinds, quillory::TakeoffWorkTabKind kind) {
        return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
    };
    auto addable = workspace->addableKinds();
    EXPECT_FALSE(has(addable, quillory::TakeoffWorkTabKind::files));
    EXPECT_FALSE(has(addable, quillory::TakeoffWorkTabKind::details));
    EXPECT_FALSE(has(addable, quillory::TakeoffWorkTabKind::pool));
    for (auto kind : {quillory::TakeoffWorkTabKind::takeoffSchedule, quillory::TakeoffWorkTabKind::review,
                      quillory::TakeoffWorkTabKind::todos, quillory::TakeoffWorkTabKind::measurements,
                      quillory::TakeoffWorkTabKind::model}) {
        EXPECT_TRUE(has(addable, kind)) << quillory::takeoffTabPresentation(kind).id;
    }
    // The menu offers them as buttons; one shows its tab in that panel.
    auto* addTab = find("takeoff_add_tab");
    ASSERT_NE(addTab, nullptr);
    testing_support::tap(*addTab);
    settle();
    // Each panel has its menu: the entry of the open one.
    auto shownEntry = [&](const std::string& name) -> Gtk::Widget* {
        for (auto* entry : testing_support::findAllByName(*window, name)) {
            if (entry->get_mapped()) return entry;
        }
        return nullptr;
    };
    ASSERT_NE(shownEntry("takeoff_add_tab_review"), nullptr);
    EXPECT_EQ(find("takeoff_add_tab_line_item_details"), nullptr);
    testing_support::tap(*shownEntry("takeoff_add_tab_review"));
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_TRUE(container->read(quillory::takeoffWorkspaceProvider("t1")).contains(quillory::TakeoffWorkTabKind::review));

    // A list selection opens the details tab beside the line items.
    container->read(quillory::selectedLineItemIdProvider("t1").notifier())->select("li1");
    // After the frame that shows the selection.
    ASSERT_TRUE(pumpUntil([&] {
        tick();
        return container->read(quillory::takeoffWorkspaceProvider("t1")).contains(quillory::TakeoffWorkTabKind::details);
    }));
    const auto& layout = container->read(quillory::takeoffWorkspaceProvider("t1"));
    EXPECT_TRUE(layout.contains(quillory::TakeoffWorkTabKind::details));
    EXPECT_NE(layout.panelFor(quillory::TakeoffWorkTabKind::details),
              layout.panelFor(quillory::TakeoffWorkTabKind::lineItems));

    // A drawing opens with its viewer and page navigator; the controller follows.
    container->read(quillory::takeoffWorkspaceProvider("t1").notifier())->show(quillory::TakeoffWorkTabKind::files);
    ASSERT_TRUE(pumpUntil([&] {
        tick();
        return find("takeoff_file_f1") != nullptr;
    }));
    tap("takeoff_file_f1");
    ASSERT_TRUE(pumpUntil([&] {
        tick();
        auto synced = std::dynamic_pointer_cast<quillory::AssessmentChatAdapter>(page->syncedChatAdapter());
        return synced && synced->inputs().assessmentFileId == std::optional<std::string>("f1");
    }));
    auto* pane = dynamic_cast<quillory::TakeoffDocumentPane*>(find("takeoff_document_file:f1"));
    ASSERT_NE(pane, nullptr);
    EXPECT_NE(pane->documentViewer(), nullptr);
    ASSERT_GE(pane->get_allocated_width(), quillory::TakeoffDocumentPane::kNavigatorMinWidth);
    ASSERT_TRUE(pumpUntil([&] {
        tick();
        return pane->pageNavigator() != nullptr;
    }));
    EXPECT_EQ(container->read(quillory::tenderAssessmentControllerProvider("t1")).selectedFile->id, "f1");

    // An image file's "Measure" enters measurement mode.
    container->read(quillory::takeoffWorkspaceProvider("t1").notifier())->show(quillory::TakeoffWorkTabKind::files);
    ASSERT_TRUE(pumpUntil([&] {
        tick();
        return find("takeoff_file_f2") != nullptr;
    }));
    tap("takeoff_file_f2");
    // The image's viewer offers "Measure" once it has loaded, and may build its bar again as it
    // does: on a loaded machine a press can meet a bar on its way out, so it is pressed again.
    ASSERT_TRUE(pumpUntil([&] {
        tick();
        if (text("tender-measure-title") == "Measure — site.png") return true;
        Gtk::Widget* measure = find("image_viewer_measure");
        if (measure && measure->get_mapped() && measure->is_sensitive()) tap("image_viewer_measure");
        return false;
    }));
}

TEST_F(TenderScreenTest, ResizeDragReachesTheLayout) {
    auto* page = open();
    ASSERT_TRUE(pumpUntil([&] { return working(); }));
    for (int i = 0; i < 5; ++i) tick();
    ASSERT_NE(page->workspace(), nullptr);
    auto* handle = find("takeoff_panel_resize_0");
    ASSERT_NE(handle, nullptr);
    const double before = container->read(quillory::takeoffWorkspaceProvider("t1")).panels.front().flex;
    auto driver = testing_support::InputDriver::of(*handle);
    const auto from = driver.at(*handle);
    driver.drag(from, {from.x + 120, from.y}, 6);
    settle();
    EXPECT_NE(container->read(quillory::takeoffWorkspaceProvider("t1")).panels.front().flex, before);
}

TEST_F(TenderScreenTest, SnapshotIsReadOnlyAndNarrowShowsSevenTabs) {
    auto* page = open(true, 600);
    ASSERT_TRUE(pumpUntil([&] { return working(); }));
    settle();
    EXPECT_TRUE(page->isMobile());
    EXPECT_EQ(text("tender-snapshot-label"), "Snapshot - Read Only");
    for (TenderDetailTab tab : quillory::tenderMobileTabs) {
        EXPECT_NE(find(std::string("tender-mobile-tab-") + quillory::tenderDetailTabLabel(tab)), nullptr);
    }
    tap("tender-mobile-tab-Chat");
    for (int i = 0; i < 30; ++i) tick();
    EXPECT_EQ(page->shownTab(), TenderDetailTab::chat);
    EXPECT_EQ(text("tender-chat-unavailable"), "Chat is not available for this assessment");
    // The Chat tab leaves the controller's tab as it was; Memory (mobile 3) reports 2.
    EXPECT_EQ(container->read(quillory::tenderAssessmentControllerProvider("t1")).currentTabIndex, 0);
    tap("tender-mobile-tab-Memory");
    for (int i = 0; i < 30; ++i) tick();
    EXPECT_EQ(container->read(quillory::tenderAssessmentControllerProvider("t1")).currentTabIndex, 2);
    EXPECT_EQ(page->syncedChatAdapter(), nullptr);
}

TEST_F(TenderScreenTest, ClosingKeepsAnotherPagesRegistration) {
    // No edit rights: the global chat registers nothing of its own.
    record.erase("userRoles");
    assessmentReply = Reply::json(200, record);
    auto* page = open();
    ASSERT_TRUE(pumpUntil([&] { return working(); }));
    auto registry = container->read(vondi::chatAdapterRegistryProvider);
    EXPECT_EQ(registry->maybeAdapterFor("t1"), page->baseChatAdapter());
    // A second page of the assessment registers its own adapter over this one.
    auto other = std::make_shared<quillory::AssessmentChatAdapter>(quillory::AssessmentChatAdapterInputs{.assessmentId = "t1"});
    registry->registerAdapter("t1", other);
    screen->remove(*page);
    delete page;
    settle();
    EXPECT_EQ(registry->maybeAdapterFor("t1"), other);
    // The guided-run timer went with the page.
    clock->advance(std::chrono::seconds(200));
    settle();
}


TEST_F(TenderScreenTest, StartUpAppliesTheChatIntentAndLogsOnce) {
    struct Case {
        const char* name;
        int width;
    };
    int opened = 0;
    for (const Case& c : {Case{"narrow", 600}, Case{"wide", 1280}}) {
        SCOPED_TRACE(c.name);
        ++opened;
        quillory::AssessmentChatIntent intent;
        intent.openChat = true;
        intent.questionId = " q7 ";
        start(c.width, 800);
        signIn();
        panel()->setMinimized(true);
        auto given = std::make_shared<vondi::Assessment>("t1");
        given->category = "tender";
        auto* page = place(Gtk::manage(new TenderAssessmentDetailScreen(screen->scopes().ref(), given, false, intent)));
        gtk_box_set_child_packing(GTK_BOX(screen->gobj()), GTK_WIDGET(page->gobj()), TRUE, TRUE, 0, GTK_PACK_START);
        ASSERT_TRUE(pumpUntil([&] { return working(); }));
        for (int i = 0; i < 30; ++i) tick();
        EXPECT_EQ(container->read(quillory::focusedClarificationProvider("t1")), std::optional<std::string>("q7"));
        if (c.width < TenderAssessmentDetailScreen::kMobileWidth) {
            EXPECT_EQ(page->shownTab(), TenderDetailTab::chat);
        } else {
            EXPECT_FALSE(panel()->state().isMinimized);
        }
        int lines = 0;
        for (const Json& entry : logs->bufferedRecords()) {
            if (entry.value("message", "").find("[TenderDetailScreen] initState postFrame — id: t1, category: tender, isSnapshot: false") !=
                std::string::npos) {
                ++lines;
            }
        }
        // One line a page (the log outlives the rounds of this test).
        EXPECT_EQ(lines, opened);
        TearDown();
        SetUp();
    }
}

TEST_F(TenderScreenTest, WithoutFilesAnEstimateOpensOnTheLineItems) {
    lineItemsTree = Json::object({{"allItems", Json::array({Json::object({{"id", "li1"}, {"name", "Walls"}})})}, {"totalCount", 1}});
    start(1280, 800);
    signIn();
    // The layout has the line items in no panel until the page reveals them.
    auto workspace = container->read(quillory::takeoffWorkspaceProvider("t1").notifier());
    workspace->hide(quillory::TakeoffWorkTabKind::lineItems);
    auto given = std::make_shared<vondi::Assessment>("t1");
    given->category = "tender";
    auto* page = place(Gtk::manage(new TenderAssessmentDetailScreen(screen->scopes().ref(), given, false, std::nullopt)));
    ASSERT_TRUE(pumpUntil([&] { return working(); }));
    ASSERT_TRUE(pumpUntil([&] {
        tick();
        return container->read(quillory::takeoffWorkspaceProvider("t1")).contains(quillory::TakeoffWorkTabKind::lineItems);
    }));
    EXPECT_EQ(page->shownTab(), TenderDetailTab::takeoff);
}

TEST_F(TenderScreenTest, WorkspaceInputsFollowTheState) {
    auto* page = open();
    ASSERT_TRUE(pumpUntil([&] { return working(); }));
    for (int i = 0; i < 5; ++i) tick();
    // No summary, no line items: the guided tab, no summary tab, no staged changes.
    auto& inputs = page->workspace()->inputs();
    EXPECT_NE(inputs.guided, nullptr);
    EXPECT_EQ(inputs.summary, nullptr);
    EXPECT_EQ(inputs.stagedChanges, nullptr);
    EXPECT_TRUE(container->read(quillory::takeoffWorkspaceProvider("t1")).contains(quillory::TakeoffWorkTabKind::guided));
}

}  // namespace
}  // namespace assessment_views_testing
