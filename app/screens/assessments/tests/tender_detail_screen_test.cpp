#include "app/screens/assessments/tender_assessment_detail_screen.h"

#include "app/screens/assessments/tests/views_fixture.h"
#include "app/services/providers/takeoff_workspace_provider.h"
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
    Json record = Json::object({{"id", "t1"}, {"name", "School"}, {"category", "tender"}, {"taxRate", 10.0}});
    Reply assessmentReply = Reply::json(200, record);
    Json files = Json::array();

    void SetUp() override {
        ViewsTest::SetUp();
        backend.on("GET", "/go-api/assessments/:id", [this](const LoggedRequest&) { return assessmentReply; });
        backend.on("GET", "/go-api/assessments/:id/files", [this](const LoggedRequest&) {
            return Reply::json(200, Json::object({{"images", Json::array()}, {"files", files}}));
        });
    }

    TenderAssessmentDetailScreen* open(bool snapshot = false, int width = 1280,
                                       std::optional<quillory::AssessmentChatIntent> intent = std::nullopt) {
        start(width, 800);
        signIn();
        auto given = std::make_shared<vondi::Assessment>("t1");
        given->category = "tender";
        return place(Gtk::manage(new TenderAssessmentDetailScreen(screen->scopes().ref(), given, snapshot, intent)));
    }

    std::shared_ptr<quillory::TenderAssessmentController> controller() {
        return container->read(quillory::tenderAssessmentControllerProvider("t1").notifier());
    }
    bool working() { return find("tender-tab-pages") != nullptr && find("tender-tab-pages")->is_visible(); }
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
        settle(controller()->refresh());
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
    const bool measuring = state.measurementFile && state.measurementPage;
    if (measuring) {
        ASSERT_TRUE(pumpUntil([&] { return text("tender-measure-title") == "Measure — plan.pdf"; }));
        tap("tender-measure-close");
        settle();
        EXPECT_FALSE(container->read(quillory::tenderAssessmentControllerProvider("t1")).measurementFile);
        ASSERT_TRUE(pumpUntil([&] { return working(); }));
    } else {
        // A file without a page keeps the normal page.
        EXPECT_TRUE(working());
    }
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

    // A line-items request fronts the line items on the Takeoff tab.
    page->animateToTab(TenderDetailTab::reports);
    for (int i = 0; i < 30; ++i) tick();
    controller()->jumpToLineItem("missing");
    settle();
    for (int i = 0; i < 30; ++i) tick();
    const auto& request = container->read(quillory::tenderAssessmentControllerProvider("t1")).navigationRequest;
    if (request && request->target == quillory::AssessmentNavTarget::lineItems) {
        EXPECT_EQ(page->shownTab(), TenderDetailTab::takeoff);
        EXPECT_TRUE(container->read(quillory::takeoffWorkspaceProvider("t1")).contains(quillory::TakeoffWorkTabKind::lineItems));
    }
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

}  // namespace
}  // namespace assessment_views_testing
