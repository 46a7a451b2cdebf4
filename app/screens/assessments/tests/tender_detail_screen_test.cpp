/*
 * Places the tender assessment detail page in a window of a chosen width and checks it through
 * named widgets, the state its providers hold and the requests that reach a scripted backend. The
 * replies are fixture members that the routes read when a request arrives, so a test sets them
 * before the page opens, or changes them and then asks for a refresh. Apart from two tests that
 * prepare something before the page exists, each one calls open(), waits for the page it expects
 * and then acts. Time-driven work moves by advancing a virtual clock, mostly through tick(), while
 * pumpUntil() waits for what has no fixed moment. A derived fixture adds a signed-in identity
 * client for requests made with the user's own token.
 */
#include "app/screens/assessments/tender_assessment_detail_screen.h"

#include "app/screens/assessments/tests/views_fixture.h"
#include "app/screens/assessments/tender/takeoff_document_pane.h"
#include "app/screens/assessments/tender/takeoff_workspace.h"
#include "app/screens/assessments/tender/widgets/image_measurement_content.h"
#include "app/services/providers/assessment_todos_providers.h"
#include "app/services/providers/chat_adapters/assessment_chat_adapter.h"
#include "app/services/providers/line_item_view_state.h"
#include "app/services/providers/measurement_signals.h"
#include "app/services/providers/overlay_pool_notifier.h"
#include "app/services/providers/project_link_provider.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/project_management/providers/issue_provider.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "app/services/providers/takeoff_workspace_provider.h"
#include "testing/fake_identity.h"
#include "testing/widgets.h"
#include "vondi_common/identity/credential_store.h"
#include "vondi_common/identity/identity_client.h"
#include "vondi_common/identity/user_pool_client.h"
#include "vondi_common/models/line_item_citation.h"
#include "vondi_common/utils/preferences.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "engine/ui/tab_controller.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/providers/chat/chat_adapter_registry.h"
#include "vondi_common/widgets/chat/floating_chat_panel_controller.h"

#include <gdkmm/pixbuf.h>
#include <gtkmm/image.h>
#include <gtkmm/stack.h>

namespace assessment_views_testing {
namespace {

using quillory::TenderAssessmentDetailScreen;
using quillory::TenderDetailTab;

// A small picture to measure on.
vondi::Bytes pngBytes() {
    // No alpha channel, 8 bits a channel, 40 pixels wide and 30 high.
    auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 40, 30);
    pixbuf->fill(0x3380ccff);
    gchar* buffer = nullptr;
    gsize size = 0;
    pixbuf->save_to_buffer(buffer, size, "png");
    // GLib allocates the buffer, so the bytes are copied out before g_free() releases it.
    vondi::Bytes out(reinterpret_cast<const unsigned char*>(buffer), reinterpret_cast<const unsigned char*>(buffer) + size);
    g_free(buffer);
    return out;
}

// Holds the replies for the assessment "t1" and opens the page on it. A test that runs several
// rounds calls TearDown() and SetUp() itself, so members set up here must bear being used again,
// and values changed in one round stay changed in the next.
class TenderScreenTest : public ViewsTest {
protected:
    // User u1 owns the assessment. Tests that need a reader instead of an editor erase "userRoles"
    // from it.
    Json record = Json::object(
        {{"id", "t1"},
         {"name", "School"},
         {"category", "tender"},
         {"taxRate", 10.0},
         {"userRoles", Json::array({Json::object({{"id", "r1"},
                                                  {"role", "OWNER"},
                                                  {"user", Json::object({{"id", "u1"}, {"email", "ann@site.test"}})}})})}});
    // Built from the record once, so it has to be declared after it. A later change to the record
    // reaches the page only when this reply is assigned again.
    Reply assessmentReply = Reply::json(200, record);
    // The route reads this list for each request, so setting it before open() is enough.
    Json files = Json::array();
    // The category the route hands the page.
    std::string givenCategory = "tender";

    // Layouts and split sizes stay in this test.
    std::shared_ptr<vondi::Preferences> store = vondi::Preferences::inMemory();

    void SetUp() override {
        ViewsTest::SetUp();
        vondi::Preferences::setInstance(store);
        // The handler captures the fixture and returns the member as it stands at the time of the
        // request, so a refresh can get another answer than the first load.
        backend.on("GET", "/go-api/assessments/:id", [this](const LoggedRequest&) { return assessmentReply; });
        backend.on("GET", "/go-api/assessments/:id/files", [this](const LoggedRequest&) {
            return Reply::json(200, Json::object({{"images", Json::array()}, {"files", files}}));
        });

    }

    void TearDown() override {
        // The base fixture goes down while the preferences are still installed; the shared
        // instance is cleared only after that, so the next test does not inherit this store.
        ViewsTest::TearDown();
        vondi::Preferences::setInstance(nullptr);
    }

    // Returns once the event loop is idle, which does not mean that the assessment has loaded:
    // callers wait for working() or for another page first. The window's box owns the returned
    // page, so the pointer lasts as long as the page stays in it. The default width of 1280 gives
    // the wide layout.
    TenderAssessmentDetailScreen* open(bool snapshot = false, int width = 1280,
                                       std::optional<quillory::AssessmentChatIntent> intent = std::nullopt) {
        start(width, 800);
        signIn();
        // The page gets only an id and a category to start from; the name, the roles and the tax
        // rate have to come from the backend.
        auto given = std::make_shared<vondi::Assessment>("t1");
        given->category = givenCategory;
        auto* page = place(Gtk::manage(new TenderAssessmentDetailScreen(screen->scopes().ref(), given, snapshot, intent)));
        // Expand and fill let the page take all the height the box has. Checks on allocated sizes
        // and dragging need a page laid out at full size.
        gtk_box_set_child_packing(GTK_BOX(screen->gobj()), GTK_WIDGET(page->gobj()), TRUE, TRUE, 0, GTK_PACK_START);
        testing_support::pumpUntilIdle();
        return page;
    }

    std::shared_ptr<quillory::TenderAssessmentController> controller() {
        return container->read(quillory::tenderAssessmentControllerProvider("t1").notifier());
    }
    // False both when the stack does not exist and when it shows another child, so it also serves
    // to check that loading, error or measurement has taken the page's place.
    bool working() {
        auto* pages = dynamic_cast<Gtk::Stack*>(find("tender-pages"));
        return pages && pages->get_visible_child_name() == "working";
    }
    // One step of 16 ms, about a frame at 60 Hz, then whatever that step made due. Thirty of them
    // make 480 ms, which the tests use to let a tab animation end; five make 80 ms, for work that
    // follows a frame.
    void tick() {
        clock->advance(engine::milliseconds(16));
        testing_support::pumpUntilIdle();
    }
};

TEST_F(TenderScreenTest, LoadingThenErrorPages) {
    // The request is held open without an answer until releasePending() gives it one, so the
    // loading page stays up long enough to be seen.
    assessmentReply = Reply::never();
    open();
    ASSERT_TRUE(pumpUntil([&] { return text("tender-loading") == "Loading tender assessment..."; }));
    EXPECT_EQ(find("tender-error-title"), nullptr);
    // The loading page shows before the request reaches the server: a release before it
    // arrives answers nothing, and the request would wait for good.
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));
    backend.releasePending(Reply::json(400, Json::object({{"error", "boom"}})));
    // No clock advance: each step of the virtual clock brings the request's own timeout nearer, and on a
    // loaded machine the released reply could arrive after it.
    ASSERT_TRUE(pumpUntil([&] { return text("tender-error-title") == "Error loading assessment"; }));
    // The server's own message has to reach the user, whatever words the page puts around it.
    EXPECT_NE(text("tender-error-text").find("boom"), std::string::npos) << text("tender-error-text");
    EXPECT_NE(find("tender-error-back"), nullptr);
    EXPECT_FALSE(working());
}

TEST_F(TenderScreenTest, TabsOnAWideWindowAndTheChatPanel) {
    auto* page = open();
    ASSERT_TRUE(pumpUntil([&] { return working(); }));
    // The narrow layout has the same tabs plus Chat, so the two controllers count differently: the
    // same tab can have another index in each.
    EXPECT_EQ(page->tabController()->length(), 6);
    EXPECT_EQ(page->mobileTabController()->length(), 7);
    EXPECT_FALSE(page->isMobile());
    // No Chat tab on a wide window: nothing moves.
    page->animateToTab(TenderDetailTab::chat);
    // Long enough for an animation to finish if one had wrongly started.
    for (int i = 0; i < 30; ++i) tick();
    EXPECT_EQ(page->tabController()->index(), 0);
    EXPECT_EQ(page->shownTab(), TenderDetailTab::takeoff);
    // Minimised first, so that revealing the panel has something to undo.
    panel()->setMinimized(true);
    page->revealChatPanel();
    EXPECT_FALSE(panel()->state().isMinimized);

    // Memory is the third tab of the wide layout, after Takeoff and Team, so the controller should
    // end up holding index 2.
    page->animateToTab(TenderDetailTab::memory);
    for (int i = 0; i < 30; ++i) tick();
    EXPECT_EQ(page->shownTab(), TenderDetailTab::memory);
    // One report, once the animation settled.
    EXPECT_EQ(container->read(quillory::tenderAssessmentControllerProvider("t1")).currentTabIndex, 2);
}

// The heavy tabs are compared by address: the same pointer means the widget was kept, another one
// means it was built again. The old pointers are only compared after a rebuild, never followed.
TEST_F(TenderScreenTest, HeavyTabsStayUntilTheirInputsChange) {
    auto* page = open();
    ASSERT_TRUE(pumpUntil([&] { return working(); }));
    Gtk::Widget* library = page->fileLibrary();
    Gtk::Widget* items = page->lineItemsTab();
    Gtk::Widget* material = page->materialListTab();
    ASSERT_NE(library, nullptr);
    // The reply is the same each time, so ten reloads in a row must not rebuild anything.
    for (int i = 0; i < 10; ++i) {
        auto reload = controller()->refresh();
        // The reload clears the record while it runs: the working page stays.
        EXPECT_TRUE(working());
        // The first call waits for the reload itself, the second lets the widgets take up its
        // result before the next round.
        settle(reload);
        settle();
    }
    EXPECT_EQ(page->fileLibrary(), library);
    EXPECT_EQ(page->lineItemsTab(), items);

    // The tax rate goes from 10 to 15. The file library and the line items depend on it and are
    // built again; the material list does not and keeps its widget.
    record["taxRate"] = 15.0;
    assessmentReply = Reply::json(200, record);
    settle(controller()->refresh());
    // The rebuild may come some time after the reload has ended, so it is waited for. The line
    // items are checked only once the library has changed.
    ASSERT_TRUE(pumpUntil([&] { return page->fileLibrary() != library; }));
    EXPECT_NE(page->lineItemsTab(), items);
    EXPECT_EQ(page->materialListTab(), material);
}

TEST_F(TenderScreenTest, MeasurementModeReplacesThePage) {
    // Set before open(), because the page loads its files as it starts.
    files = Json::array({Json::object({{"id", "f1"}, {"name", "plan.pdf"}, {"contentType", "application/pdf"}})});
    open();
    ASSERT_TRUE(pumpUntil([&] { return working(); }));
    const auto& state = container->read(quillory::tenderAssessmentControllerProvider("t1"));
    ASSERT_FALSE(state.files.empty());
    controller()->openMeasurement(state.files.front());
    settle();
    // The title is made from the file's name. With the measurement open the working page is no
    // longer the one shown.
    ASSERT_TRUE(pumpUntil([&] { return text("tender-measure-title") == "Measure — plan.pdf"; }));
    EXPECT_FALSE(working());
    // The content widget is named after the file's id, so this also shows that the right file was
    // opened.
    EXPECT_NE(find(quillory::ImageMeasurementContent::keyFor("f1")), nullptr);
    // Closing has to clear the file in the controller too; otherwise the state would still ask for
    // the measurement view.
    tap("tender-measure-close");
    settle();
    EXPECT_FALSE(container->read(quillory::tenderAssessmentControllerProvider("t1")).measurementFile);
    ASSERT_TRUE(pumpUntil([&] { return working(); }));
}

TEST_F(TenderScreenTest, GuidedRunWindowAndNavigation) {
    auto* page = open();
    ASSERT_TRUE(pumpUntil([&] { return working(); }));
    // Not running beforehand, so the change below can only come from the mark.
    EXPECT_NE(page->lifecycleStage(), quillory::AssessmentLifecycleStage::running);
    // The request alone turns the stage to running, before any run has been reported.
    page->markGuidedRunRequested(quillory::GuidedRunKind::assessment);
    settle();
    EXPECT_EQ(page->lifecycleStage(), quillory::AssessmentLifecycleStage::running);
    // The times add up like this: the second request comes at 60 s, the next check at 150 s and
    // the last at 181 s. At 150 s the first request is 150 s old but the second only 90 s, so the
    // stage still runs. At 181 s the second is 121 s old and the stage has ended. The window is
    // thus longer than 90 s and no longer than 121 s, and a window that had not been restarted
    // would have closed before the check at 150 s.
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

// Both requests are made from a tab other than Takeoff, so each has to change the tab as well as
// the workspace.
TEST_F(TenderScreenTest, NavigationRequestsBringTheirPaneForward) {
    files = Json::array({Json::object({{"id", "f1"}, {"name", "plan.pdf"}, {"contentType", "application/pdf"}})});
    lineItemsTree = Json::object({{"allItems", Json::array({Json::object({{"id", "li1"}, {"name", "Walls"}})})}, {"totalCount", 1}});
    auto* page = open();
    ASSERT_TRUE(pumpUntil([&] { return working(); }));
    // The line items load apart from the page, and the jump needs "li1" to be in the state.
    ASSERT_TRUE(pumpUntil([&] { return !container->read(quillory::tenderAssessmentControllerProvider("t1")).lineItems.empty(); }));
    // Returns a copy read at the time of the call, so each check sees the present layout and not
    // the one from the start.
    auto workspace = [&] { return container->read(quillory::takeoffWorkspaceProvider("t1")); };
    // Hidden first, so that finding the tab later proves that the jump brought it back.
    container->read(quillory::takeoffWorkspaceProvider("t1").notifier())->hide(quillory::TakeoffWorkTabKind::lineItems);
    page->animateToTab(TenderDetailTab::reports);
    for (int i = 0; i < 30; ++i) tick();
    // An assertion, since the jump proves nothing about the tab if the page never left Takeoff.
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
    // Citations count pages from 1 and the workspace counts them from 0, so page 3 here is
    // expected as page 2 below.
    citation.pageNumber = 3;
    controller()->jumpToCitation(citation);
    for (int i = 0; i < 30; ++i) tick();
    EXPECT_EQ(page->shownTab(), TenderDetailTab::takeoff);
    // A document tab is found by its source and its id together.
    const quillory::TakeoffDocumentTab plan{.source = quillory::TakeoffDocumentSource::file, .id = "f1"};
    EXPECT_TRUE(workspace().contains(plan));
    EXPECT_EQ(workspace().pageOf(plan), 2);
    EXPECT_EQ(container->read(quillory::takeoffLeftPanelProvider("t1")), quillory::TakeoffLeftPanelMode::files);
}

// The chat adapter carries what the chat is about. It has to be replaced when the shown file or
// page changes and kept otherwise, so the checks compare the objects themselves as well as their
// inputs.
TEST_F(TenderScreenTest, ChatSyncFollowsTheShownDocument) {
    files = Json::array({Json::object({{"id", "f1"}, {"name", "plan.pdf"}, {"contentType", "application/pdf"}})});
    auto* page = open();
    ASSERT_TRUE(pumpUntil([&] { return working(); }));
    // The adapter is synced after a frame, so a few frames go by before it is read.
    for (int i = 0; i < 5; ++i) tick();
    auto adapter = std::dynamic_pointer_cast<quillory::AssessmentChatAdapter>(page->syncedChatAdapter());
    ASSERT_NE(adapter, nullptr);
    // No document is open yet, so the chat is about the assessment as a whole, though already in
    // document mode.
    EXPECT_EQ(adapter->inputs().assessmentFileId, std::nullopt);
    EXPECT_EQ(adapter->inputs().mode, vondi::ChatPanelMode::document);
    // A change of the state that touches none of its keys keeps the object.
    controller()->setHighlightedAnnotations({"m0"});
    // Frames pass before the comparison, so that a needless replacement would have had time to
    // happen.
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_EQ(page->syncedChatAdapter(), adapter);

    // The guided tab came to the front of the files' panel: the files first.
    container->read(quillory::takeoffWorkspaceProvider("t1").notifier())->show(quillory::TakeoffWorkTabKind::files);
    // The condition ticks by itself: the clock does not run on its own, and without a step in each
    // round the frame that brings the file list might not come.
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
    // Held as a shared pointer for the rest of the test. The object stays alive, so no later
    // adapter can be created at its address and pass for the same one.
    auto shown = std::dynamic_pointer_cast<quillory::AssessmentChatAdapter>(page->syncedChatAdapter());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->inputs().assessmentFileId, "f1");
    // A file opens on its first page, which the adapter counts as 1.
    EXPECT_EQ(shown->inputs().pageNumber, 1);
    // Another change of the state (a highlight, as a poll or an event brings) keeps it.
    controller()->setHighlightedAnnotations({"m1"});
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_EQ(page->syncedChatAdapter(), shown);
    // The controller counts pages from 0 and the adapter from 1: selecting index 1 has to give
    // page number 2 and, with it, a new adapter.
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

// Walks through the workspace in one go: the default panels, the menu that adds tabs, the details
// opened by a selection, a PDF with its navigator and an image that goes on to measurement. The
// steps build on each other, so their order matters.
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
    // The files tab is left out because it is in a panel already. The details tab is not offered
    // here either; it comes with a selection further down.
    auto addable = workspace->addableKinds();
    EXPECT_FALSE(has(addable, quillory::TakeoffWorkTabKind::files));
    EXPECT_FALSE(has(addable, quillory::TakeoffWorkTabKind::details));
    EXPECT_FALSE(has(addable, quillory::TakeoffWorkTabKind::pool));
    for (auto kind : {quillory::TakeoffWorkTabKind::takeoffSchedule, quillory::TakeoffWorkTabKind::review,
                      quillory::TakeoffWorkTabKind::todos, quillory::TakeoffWorkTabKind::measurements,
                      quillory::TakeoffWorkTabKind::model}) {
        // The id in the message tells which kind was missing, as the loop would otherwise fail
        // without naming it.
        EXPECT_TRUE(has(addable, kind)) << quillory::takeoffTabPresentation(kind).id;
    }
    // The menu offers them as buttons; one shows its tab in that panel.
    auto* addTab = find("takeoff_add_tab");
    ASSERT_NE(addTab, nullptr);
    testing_support::tap(*addTab);
    settle();
    // Each panel has its menu: the entry of the open one.
    auto shownEntry = [&](const std::string& name) -> Gtk::Widget* {
        // The entries of all menus carry the same names, and a plain find() could return one in a
        // closed menu. Being mapped tells the entry that is on screen.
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
    // A details tab in the panel of the line items would cover the list it was opened from.
    EXPECT_NE(layout.panelFor(quillory::TakeoffWorkTabKind::details),
              layout.panelFor(quillory::TakeoffWorkTabKind::lineItems));

    // A drawing opens with its viewer and page navigator; the controller follows.
    container->read(quillory::takeoffWorkspaceProvider("t1").notifier())->show(quillory::TakeoffWorkTabKind::files);
    ASSERT_TRUE(pumpUntil([&] {
        tick();
        return find("takeoff_file_f1") != nullptr;
    }));
    tap("takeoff_file_f1");
    // The adapter naming "f1" is the sign that the document is in front and that the controller
    // has followed.
    ASSERT_TRUE(pumpUntil([&] {
        tick();
        auto synced = std::dynamic_pointer_cast<quillory::AssessmentChatAdapter>(page->syncedChatAdapter());
        return synced && synced->inputs().assessmentFileId == std::optional<std::string>("f1");
    }));
    // The widget's name joins the document's source and id, here "file" and "f1".
    auto* pane = dynamic_cast<quillory::TakeoffDocumentPane*>(find("takeoff_document_file:f1"));
    ASSERT_NE(pane, nullptr);
    EXPECT_NE(pane->documentViewer(), nullptr);
    // The page navigator needs this width. Checking it first makes a pane that is too narrow fail
    // here, with its reason, and not as a wait that runs out below.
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
    // The second file is a PNG, which opens in the image viewer with its own "Measure" button.
    tap("takeoff_file_f2");
    // The image's viewer offers "Measure" once it has loaded, and may build its bar again as it
    // does: on a loaded machine a press can meet a bar on its way out, so it is pressed again.
    ASSERT_TRUE(pumpUntil([&] {
        tick();
        // Looked at before each press, so that nothing is pressed again once the measurement has
        // opened.
        if (text("tender-measure-title") == "Measure — site.png") return true;
        Gtk::Widget* measure = find("image_viewer_measure");
        // A button that is hidden or insensitive is passed over and tried again in the next round.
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
    // Copied as a number, because the layout it is read from changes with the drag.
    const double before = container->read(quillory::takeoffWorkspaceProvider("t1")).panels.front().flex;
    auto driver = testing_support::InputDriver::of(*handle);
    const auto from = driver.at(*handle);
    // Moves 120 pixels to the right and keeps the height, since the handle lies between two panels
    // set side by side.
    driver.drag(from, {from.x + 120, from.y}, 6);
    settle();
    // Checks that the drag reached the stored layout, not by how much: the share depends on the
    // widths the window gives the panels.
    EXPECT_NE(container->read(quillory::takeoffWorkspaceProvider("t1")).panels.front().flex, before);
}

TEST_F(TenderScreenTest, SnapshotIsReadOnlyAndNarrowShowsSevenTabs) {
    // A snapshot in a window 600 wide, which is below the page's limit for the narrow layout.
    auto* page = open(true, 600);
    ASSERT_TRUE(pumpUntil([&] { return working(); }));
    settle();
    EXPECT_TRUE(page->isMobile());
    EXPECT_EQ(text("tender-snapshot-label"), "Snapshot - Read Only");
    // The buttons are named after their labels, so a changed label also changes the name to look
    // for.
    for (TenderDetailTab tab : quillory::tenderMobileTabs) {
        EXPECT_NE(find(std::string("tender-mobile-tab-") + quillory::tenderDetailTabLabel(tab)), nullptr);
    }
    tap("tender-mobile-tab-Chat");
    for (int i = 0; i < 30; ++i) tick();
    EXPECT_EQ(page->shownTab(), TenderDetailTab::chat);
    EXPECT_EQ(text("tender-chat-unavailable"), "Chat is not available for this assessment");
    // The Chat tab leaves the controller's tab as it was; Memory (mobile 3) reports 2.
    EXPECT_EQ(container->read(quillory::tenderAssessmentControllerProvider("t1")).currentTabIndex, 0);
    // In the narrow layout Memory follows Takeoff, Chat and Team and has index 3. The controller
    // keeps the index of the wide layout, which has no Chat, so 3 becomes 2.
    tap("tender-mobile-tab-Memory");
    for (int i = 0; i < 30; ++i) tick();
    EXPECT_EQ(container->read(quillory::tenderAssessmentControllerProvider("t1")).currentTabIndex, 2);
    // A snapshot syncs no chat adapter, not even after the Chat tab has been shown.
    EXPECT_EQ(page->syncedChatAdapter(), nullptr);
}

TEST_F(TenderScreenTest, ClosingKeepsAnotherPagesRegistration) {
    // No edit rights: the global chat registers nothing of its own.
    record.erase("userRoles");
    // The record was changed after the reply had been built, so the reply is made again.
    assessmentReply = Reply::json(200, record);
    auto* page = open();
    ASSERT_TRUE(pumpUntil([&] { return working(); }));
    auto registry = container->read(vondi::chatAdapterRegistryProvider);
    // The page has registered its base adapter under the assessment's id, which is the entry the
    // second page then replaces.
    EXPECT_EQ(registry->maybeAdapterFor("t1"), page->baseChatAdapter());
    // A second page of the assessment registers its own adapter over this one.
    auto other = std::make_shared<quillory::AssessmentChatAdapter>(quillory::AssessmentChatAdapterInputs{.assessmentId = "t1"});
    registry->registerAdapter("t1", other);
    // Taken out of the window and then deleted, so that the page's destructor runs here and not
    // when the window goes. It may remove only an entry that is still its own.
    screen->remove(*page);
    delete page;
    settle();
    EXPECT_EQ(registry->maybeAdapterFor("t1"), other);
    // The guided-run timer went with the page.
    clock->advance(std::chrono::seconds(200));
    settle();
}


// Opens the page twice, narrow and wide, because the request to open the chat has a different
// result in each: a tab in one, the floating panel in the other.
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
        // The spaces around the id are there to be trimmed: the focused clarification below has to
        // be "q7".
        intent.questionId = " q7 ";
        start(c.width, 800);
        signIn();
        // The steps of open() are written out here because the panel has to be minimised after the
        // sign-in and before the page is built.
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
        // The line is matched with its id, category and snapshot flag, so it also shows that the
        // page started with what it was given.
        for (const Json& entry : logs->bufferedRecords()) {
            if (entry.value("message", "").find("[TenderDetailScreen] initState postFrame — id: t1, category: tender, isSnapshot: false") !=
                std::string::npos) {
                ++lines;
            }
        }
        // One line a page (the log outlives the rounds of this test).
        EXPECT_EQ(lines, opened);
        // Each round ends with a fresh fixture. The last SetUp() leaves one for the framework's
        // own TearDown() to take down.
        TearDown();
        SetUp();
    }
}

TEST_F(TenderScreenTest, WithoutFilesAnEstimateOpensOnTheLineItems) {
    lineItemsTree = Json::object({{"allItems", Json::array({Json::object({{"id", "li1"}, {"name", "Walls"}})})}, {"totalCount", 1}});
    // Written out in place of open(), since the layout has to be changed before the page is built.
    start(1280, 800);
    signIn();
    // The layout has the line items in no panel until the page reveals them.
    auto workspace = container->read(quillory::takeoffWorkspaceProvider("t1").notifier());
    workspace->hide(quillory::TakeoffWorkTabKind::lineItems);
    auto given = std::make_shared<vondi::Assessment>("t1");
    given->category = "tender";
    auto* page = place(Gtk::manage(new TenderAssessmentDetailScreen(screen->scopes().ref(), given, false, std::nullopt)));
    ASSERT_TRUE(pumpUntil([&] { return working(); }));
    // The line items were hidden above and nothing else here shows them again, so their tab can
    // only come from the page.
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
    // Inputs without content are null pointers, so that the workspace can tell which tabs it has
    // something to show for.
    EXPECT_NE(inputs.guided, nullptr);
    EXPECT_EQ(inputs.summary, nullptr);
    EXPECT_EQ(inputs.stagedChanges, nullptr);
    EXPECT_TRUE(container->read(quillory::takeoffWorkspaceProvider("t1")).contains(quillory::TakeoffWorkTabKind::guided));
}

// Tender and rapid pages share one set of tabs: six labels in the 40 px bar,
// seven icon-over-label buttons of 50 px below 768 px; "Project" in both.
TEST_F(TenderScreenTest, TenderAndRapidPagesShowTheSameTabs) {
    const std::vector<std::string> desktop{"Takeoff", "Team", "Memory", "Reports", "Project", "Quotes & Invoices"};
    const std::vector<std::string> mobile{"Takeoff", "Chat", "Team", "Memory", "Reports", "Project", "Quotes & Invoices"};
    struct Case {
        const char* category;
        int width;
    };
    // Each category runs at both widths, with 1280 above the limit for the narrow layout and 600
    // below it.
    for (const Case& c : {Case{"tender", 1280}, Case{"BASICASSESSMENT", 1280}, Case{"tender", 600},
                          Case{"BASICASSESSMENT", 600}}) {
        SCOPED_TRACE(std::string(c.category) + " at " + std::to_string(c.width));
        // The category is changed both in the backend's record and in the object handed to the
        // page, so the two agree before and after the load.
        record["category"] = c.category;
        assessmentReply = Reply::json(200, record);
        givenCategory = c.category;
        auto* page = open(false, c.width);
        ASSERT_TRUE(pumpUntil([&] { return working(); }));
        for (int i = 0; i < 5; ++i) tick();
        EXPECT_EQ(page->tabController()->length(), 6);
        EXPECT_EQ(page->mobileTabController()->length(), 7);
        ASSERT_EQ(page->isMobile(), c.width < TenderAssessmentDetailScreen::kMobileWidth);
        // The bar exists at both widths and is only hidden in the wide layout, so its visibility
        // is checked and not its presence.
        auto* bar = find("tender-mobile-tab-bar");
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->get_visible(), page->isMobile());
        if (!page->isMobile()) {
            for (std::size_t i = 0; i < desktop.size(); ++i) {
                EXPECT_EQ(text("header-tab-label-" + std::to_string(i)), desktop[i]);
            }
            // Indexes start at 0, so six tabs end at "header-tab-5" and "header-tab-6" must not
            // exist.
            EXPECT_EQ(find("header-tab-" + std::to_string(desktop.size())), nullptr);
            ASSERT_NE(find("header-tab-bar"), nullptr);
            EXPECT_EQ(testing_support::findByType<Gtk::Image>(*find("header-tab-bar")), nullptr) << "labels only";
        } else {
            for (const std::string& label : mobile) {
                SCOPED_TRACE(label);
                auto* button = find("tender-mobile-tab-" + label);
                ASSERT_NE(button, nullptr);
                // The allocated height is the one the button really got on screen, so it is right
                // only after the page has been laid out.
                EXPECT_EQ(button->get_allocated_height(), 50);
                auto* column = testing_support::findByType<Gtk::Box>(*button);
                ASSERT_NE(column, nullptr);
                EXPECT_EQ(column->get_orientation(), Gtk::ORIENTATION_VERTICAL);
                auto children = column->get_children();
                // Exactly an icon and a label; the order of the children is the order from top to
                // bottom.
                ASSERT_EQ(children.size(), 2u);
                EXPECT_NE(dynamic_cast<Gtk::Image*>(children.front()), nullptr) << "the icon above";
                EXPECT_EQ(text("tender-mobile-tab-label-" + label), label);
            }
        }
        TearDown();
        SetUp();
    }
}

// On the Project tab an editor chats about the linked project; elsewhere, or
// without a project or the rights, about the assessment's documents.
TEST_F(TenderScreenTest, TheProjectTabChatsAboutTheLinkedProject) {
    // The handler holds a reference to this variable and reads it for each request, so a round
    // chooses its project by assigning it. It has to be declared outside the loop to outlive the
    // rounds.
    Json linked;
    backend.on("GET", "/go-api/assessments/:id/project",
               [&linked](const LoggedRequest&) { return Reply::json(200, Json::object({{"project", linked}})); });
    struct Case {
        const char* name;
        bool editor;
        bool linked;
        bool project;
    };
    // The last field is the expected result. Only the first case has both the rights and a
    // project; each of the others lacks one of them.
    for (const Case& c : {Case{"editor with a project", true, true, true}, Case{"editor without one", true, false, false},
                          Case{"reader with a project", false, true, false}}) {
        SCOPED_TRACE(c.name);
        // A copy, so that taking the roles away from the reader does not change the record for
        // another round.
        Json shown = record;
        if (!c.editor) shown.erase("userRoles");
        assessmentReply = Reply::json(200, shown);
        linked = c.linked ? Json::object({{"id", "p1"}, {"name", "Job p1"}, {"status", "ACTIVE"},
                                          {"updatedAt", "2026-01-01T00:00:00Z"}})
                          : Json();
        auto* page = open();
        ASSERT_TRUE(pumpUntil([&] { return working(); }));
        // Having a value means that the request was answered, even if the answer is that there is
        // no project. Before that, a missing project adapter would prove nothing.
        ASSERT_TRUE(pumpUntil([&] {
            tick();
            return container->read(quillory::linkedProjectProvider("t1")).hasValue();
        }));
        page->animateToTab(TenderDetailTab::project);
        for (int i = 0; i < 30; ++i) tick();
        ASSERT_EQ(page->shownTab(), TenderDetailTab::project);
        // For the two cases that expect no project adapter this can hold at once. The frames after
        // it give a wrong switch time to show before the check is made again.
        ASSERT_TRUE(pumpUntil([&] {
            tick();
            return (std::dynamic_pointer_cast<quillory::ProjectChatAdapter>(page->syncedChatAdapter()) != nullptr) ==
                   c.project;
        }));
        for (int i = 0; i < 5; ++i) tick();
        auto onProject = std::dynamic_pointer_cast<quillory::ProjectChatAdapter>(page->syncedChatAdapter());
        EXPECT_EQ(onProject != nullptr, c.project);
        if (c.editor && !c.project) {
            auto adapter = std::dynamic_pointer_cast<quillory::AssessmentChatAdapter>(page->syncedChatAdapter());
            ASSERT_NE(adapter, nullptr);
            EXPECT_EQ(adapter->inputs().mode, vondi::ChatPanelMode::document);
        }
        if (onProject) {
            EXPECT_EQ(onProject->projectId(), "p1");
            // Another tab: the assessment's document-mode adapter; back again: the same project one.
            page->animateToTab(TenderDetailTab::team);
            ASSERT_TRUE(pumpUntil([&] {
                tick();
                return std::dynamic_pointer_cast<quillory::AssessmentChatAdapter>(page->syncedChatAdapter()) != nullptr;
            }));
            EXPECT_EQ(std::dynamic_pointer_cast<quillory::AssessmentChatAdapter>(page->syncedChatAdapter())->inputs().mode,
                      vondi::ChatPanelMode::document);
            page->animateToTab(TenderDetailTab::project);
            // Compared by address: coming back to the tab has to bring the same adapter again, not
            // an equal new one.
            ASSERT_TRUE(pumpUntil([&] {
                tick();
                return page->syncedChatAdapter() == onProject;
            }));
        }
        TearDown();
        SetUp();
    }
}

// One pooled change brings the pool panel; a tap on it focuses the change's
// mark on its page; an empty pool takes the panel away.
TEST_F(TenderScreenTest, ThePoolPanelFollowsThePooledChanges) {
    // Read by the handler at each request, so the pool changes when the list is assigned and then
    // refreshed.
    Json pool = Json::array();
    backend.on("GET", "/go-api/pm/projects/:id/proposals", [&pool](const LoggedRequest&) { return Reply::json(200, pool); });
    auto* page = open();
    std::vector<std::pair<vondi::MeasurementRef, std::set<std::string>>> focused;
    // The hook records the jump in place of carrying it out, so the test sees exactly which mark
    // and page were asked for.
    page->hooks().handleJumpToMeasurement = [&](const vondi::MeasurementRef& reference, const std::set<std::string>& ids) {
        focused.emplace_back(reference, ids);
    };
    ASSERT_TRUE(pumpUntil([&] { return working(); }));
    // The pool has to have loaded once. Until then the missing panel could simply mean that no
    // answer had come.
    ASSERT_TRUE(pumpUntil([&] {
        tick();
        return container->read(quillory::overlayPoolProvider("t1")).hasValue();
    }));
    EXPECT_EQ(page->workspace()->inputs().stagedChanges, nullptr);

    // The values before and after are JSON texts themselves, hence the inner quotes. On a tap the
    // subject's uid becomes the mark's id and the source's document uid becomes its page: "0xm1"
    // on "pg-3".
    pool = Json::array({Json::object(
        {{"id", "c1"},
         {"subjectType", "OVERLAY"},
         {"subjectUid", "0xm1"},
         {"state", "PROPOSED"},
         {"field", "label"},
         {"proposedValue", "\"Wall B\""},
         {"beforeValue", "\"Wall A\""},
         {"sources", Json::array({Json::object({{"documentType", "PDF_PAGE"}, {"documentUid", "pg-3"}})})}})});
    auto pooled = container->read(quillory::overlayPoolProvider("t1").notifier());
    // Waits for the new list to arrive; the workspace takes it up only after that, which the next
    // wait covers.
    settle(pooled->refresh());
    ASSERT_TRUE(pumpUntil([&] {
        tick();
        return page->workspace()->inputs().stagedChanges != nullptr;
    }));
    container->read(quillory::takeoffWorkspaceProvider("t1").notifier())->show(quillory::TakeoffWorkTabKind::pool);
    // The summary has to be mapped and not only built, since a tab that is not in front cannot be
    // tapped.
    ASSERT_TRUE(pumpUntil([&] {
        tick();
        auto* summary = find("overlay_pool_summary_c1");
        return summary && summary->get_mapped();
    }));
    tap("overlay_pool_summary_c1");
    // One tap, one jump. This is an assertion because the lines below read the first entry.
    ASSERT_EQ(focused.size(), 1u);
    EXPECT_EQ(focused.front().first.annotationId, "0xm1");
    EXPECT_EQ(focused.front().first.pageId, std::optional<std::string>("pg-3"));
    EXPECT_EQ(focused.front().second, std::set<std::string>{"0xm1"});

    pool = Json::array();
    settle(pooled->refresh());
    ASSERT_TRUE(pumpUntil([&] {
        tick();
        return page->workspace()->inputs().stagedChanges == nullptr;
    }));
}

// Signed in through the identity service: the requests made with the user's
// own token (the measurement view's page, the summary) reach the backend.
class TenderSignedInTest : public TenderScreenTest {
protected:
    testing_support::FakeIdentity idp;
    std::shared_ptr<vondi::identity::UserPoolClient> userPool;

    void SetUp() override {
        TenderScreenTest::SetUp();
        // A skip in the base SetUp() returns from that function only, so it has to be asked for
        // here before going on.
        if (IsSkipped()) return;
        // The subject and the email are those of the owner in the record, so the signed-in user
        // has the rights to edit.
        idp.addUser({.email = "ann@site.test", .password = "Password1", .sub = "u1"});
        vondi::identity::UserPoolClientSettings users;
        users.serviceUrl = idp.serviceUrl();
        users.userPoolId = testing_support::FakeIdentity::userPoolId;
        users.appClientId = testing_support::FakeIdentity::appClientId;
        users.hostedDomain = idp.hostedDomain();
        users.redirectUri = "http://127.0.0.1:0/auth/callback";
        userPool = vondi::identity::UserPoolClient::create(users,
                                                           std::make_shared<vondi::identity::InMemoryCredentialStore>());
        // Installed before the sign-in and before any page is opened, so that the page's requests
        // find this client.
        vondi::IdentityClient::setInstance(userPool);
        ASSERT_TRUE(testing_support::runUntilComplete(userPool->signIn("ann@site.test", "Password1")).isSignedIn);
    }
    void TearDown() override {
        // The page and the rest of the base fixture go first, while the identity client is still
        // there for them; the shared instance is cleared last.
        TenderScreenTest::TearDown();
        vondi::IdentityClient::setInstance(nullptr);
    }
};

// The end of an agent's turn reloads the marks of the measurement view, but
// only while the view is on screen.
TEST_F(TenderSignedInTest, AnAgentTurnReloadsTheMeasurementViewOnlyWhileItIsShown) {
    // The view first looks up the page of the file and gets the uid "p-1", then reads that page by
    // its uid. The test counts the second kind of request.
    backend.on("GET", "/go-api/assessment/t1/file/img-1/page/1",
               Reply::json(200, Json::object({{"page", Json::object({{"uid", "p-1"},
                                                                      {"PDFPage.pageNumber", 1},
                                                                      {"PDFPage.fileName", "site.png"},
                                                                      {"PDFPage.scaleDenominator", 50},
                                                                      {"PDFPage.paperFormat", "A3"},
                                                                      {"PDFPage.status", "NOT_STARTED"}})}})));
    backend.on("GET", "/go-api/pdf-pages/:id",
               Reply::json(200, Json::object({{"id", "p-1"}, {"pageNumber", 1}, {"status", "NOT_STARTED"}})));
    open();
    ASSERT_TRUE(pumpUntil([&] { return working(); }));
    auto file = std::make_shared<vondi::AssessmentFile>("img-1", std::optional<std::string>("site.png"));
    vondi::S3Object object("img-1-object", "test-bucket", "site.png");
    // The object carries the picture's bytes itself, so the view has an image to show without a
    // download.
    object.holdBytes(pngBytes());
    file->file = object;
    controller()->openMeasurement(file);
    // The content widget can be there before its measurement view is, so both are waited for.
    ASSERT_TRUE(pumpUntil([&] {
        tick();
        auto* content = dynamic_cast<quillory::ImageMeasurementContent*>(find(quillory::ImageMeasurementContent::keyFor("img-1")));
        return content && content->measurementView();
    }));
    auto reads = [&] { return backend.requestsTo("GET", "/go-api/pdf-pages/p-1").size(); };
    // The view's own first load has ended.
    for (int i = 0; i < 60; ++i) tick();
    // The first load may take more than one read, so the test counts from here and not from zero.
    const std::size_t before = reads();
    auto session = container->read(vondi::goAgentSessionControllerProvider("t1").notifier());
    // A turn ends when the status goes from running to idle. Settling in between lets listeners
    // see both states; set in one go, the change could pass unseen.
    auto turn = [&] {
        session->setState(session->state().copyWith({.runtimeStatus = vondi::SessionRuntimeStatus::running}));
        settle();
        session->setState(session->state().copyWith({.runtimeStatus = vondi::SessionRuntimeStatus::idle}));
        settle();
    };
    turn();
    // Exactly one more read, so a turn that reloaded the marks twice would not pass.
    ASSERT_TRUE(pumpUntil([&] {
        tick();
        return reads() == before + 1;
    })) << reads() << " after " << before;

    // From here the view is gone while the agent's session goes on, so the next turn has nothing
    // on screen to reload.
    controller()->closeMeasurement();
    ASSERT_TRUE(pumpUntil([&] {
        tick();
        return working();
    }));
    turn();
    // Sixty ticks are 960 ms, time enough for an unwanted read to arrive before the count is
    // checked.
    for (int i = 0; i < 60; ++i) tick();
    EXPECT_EQ(reads(), before + 1);
    // Opened again, the view reads the marks afresh, with what the agent changed meanwhile.
    controller()->openMeasurement(file);
    // Any higher count will do, since opening the view may read the page more than once.
    ASSERT_TRUE(pumpUntil([&] {
        tick();
        return reads() > before + 1;
    }));
}

// The task list of the project the summary is bound to asks for the summary
// again, once, 300 ms after the list last changed.
TEST_F(TenderSignedInTest, ABoundProjectsTaskListRefreshesTheSummaryOnceItSettles) {
    // The summary names the project "p1", which ties the page to that project's task list. The
    // list itself can stay empty: what counts is that it loads again.
    backend.on("GET", "/go-api/assessment/:id/summary",
               Reply::json(200, Json::object({{"summary", "Programme"},
                                              {"contentFormat", "markdown"},
                                              {"bodySHA256", "abc"},
                                              {"boundProgrammeProjectId", "p1"}})));
    backend.on("GET", "/go-api/pm/projects/p1/issues", Reply::text(200, "[]", "application/json"));
    open();
    ASSERT_TRUE(pumpUntil([&] { return working(); }));
    // The binding comes with the summary, after the working page is already up, and without it no
    // change of the list would matter.
    ASSERT_TRUE(pumpUntil([&] {
        tick();
        return container->read(quillory::tenderAssessmentControllerProvider("t1")).boundProgrammeProjectId ==
               std::optional<std::string>("p1");
    }));
    auto lists = [&] { return backend.requestsTo("GET", "/go-api/pm/projects/p1/issues").size(); };
    auto summaries = [&] { return backend.requestsTo("GET", "/go-api/assessment/t1/summary").size(); };
    ASSERT_TRUE(pumpUntil([&] {
        tick();
        return container->read(vondi::issueProvider("p1")).hasValue();
    }));
    // The list's first load asks once too; then all is quiet.
    clock->advance(std::chrono::seconds(1));
    settle();
    // Counted after the first refresh has passed, so that only the three changes below can raise
    // it.
    const std::size_t before = summaries();
    // Three changes 100 ms apart, each inside the 300 ms of the one before, so each has to start
    // the wait again and the three together ask once.
    for (int i = 0; i < 3; ++i) {
        const std::size_t read = lists();
        container->invalidate(vondi::issueProvider("p1"));
        // Waits without tick(), because a step of the clock would eat into the 300 ms being
        // measured. A provider may keep its old value while it loads again, so the request count
        // and the loading flag are checked as well as the value.
        ASSERT_TRUE(pumpUntil([&] {
            testing_support::pumpUntilIdle();
            return lists() == read + 1 && container->read(vondi::issueProvider("p1")).hasValue() &&
                   !container->read(vondi::issueProvider("p1")).isLoading();
        }));
        clock->advance(std::chrono::milliseconds(100));
        settle();
    }
    // The loop ended 100 ms after the last change, so this makes 299 ms: one short of the wait,
    // and nothing may have been asked yet.
    clock->advance(std::chrono::milliseconds(199));
    settle();
    EXPECT_EQ(summaries(), before);
    // The last millisecond completes the 300, and the request has to follow without any further
    // step of the clock.
    clock->advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(pumpUntil([&] {
        settle();
        return summaries() == before + 1;
    }));
    // A whole second more shows that the three changes left no other request waiting.
    clock->advance(std::chrono::seconds(1));
    settle();
    EXPECT_EQ(summaries(), before + 1);
}

}  // namespace
}  // namespace assessment_views_testing
