// The viewer's measure mode, direct selection, filing and reveal against the
// loopback backend: what each sends, toasts and opens, and in which order.
#include "app/screens/assessments/tender/widgets/tests/document_viewer_saving_fixture.h"

#include "app/screens/assessments/tender/widgets/direct_select_overlay.h"
#include "app/screens/assessments/tender/widgets/measure_toolbar.h"
#include "app/services/providers/draw_preset_provider.h"
#include "app/services/providers/line_item_view_state.h"
#include "app/services/providers/takeoff_overlay_visibility_provider.h"
#include "app/services/providers/tender_assessment_provider.h"

namespace quillory::tender_testing {
namespace {

using testing_support::findByName;
using testing_support::pumpUntil;

// Adds a filing route to the saving fixture, along with helpers for the tests below: a jump to
// another file, the text of a named label, and the paths requested with one method in the order
// they arrived.
class DocumentViewerModesTest : public DocumentViewerSavingTest {
protected:
    // Holds one entry for each filing request that reached the backend, refused ones included,
    // since the route records before it looks at filingFailure.
    std::vector<Json> filings;
    // While this is set, each filing is answered with it. It is not used up by a request, so it
    // stays in force until a test changes it.
    std::optional<Reply> filingFailure;

    void SetUp() override {
        DocumentViewerSavingTest::SetUp();
        backend.on("POST", "/go-api/assessments/:a/marks/:m/file", [this](const LoggedRequest& request) {
            filings.push_back(Json::object({{"mark", request.params.at("m")}}));
            if (filingFailure) return *filingFailure;
            return Reply::json(200, Json::object({{"lineItemIds", Json::array({"li-new"})}}));
        });
    }
    std::shared_ptr<TenderAssessmentController> tender() {
        return container->read(tenderAssessmentControllerProvider(kId).notifier());
    }
    std::string labelOf(const char* name) {
        drain();
        auto* label = dynamic_cast<Gtk::Label*>(findByName(*viewer, name));
        return label ? std::string(label->get_text()) : "<none>";
    }
    // Another view sends the user to mark 0xb on page 3 of the second file, f2.
    void jumpToPage3OfF2(std::set<std::string> ids) {
        // The state is copied, given both files and put back before the jump, so f2 is a known
        // file by the time the controller is asked to go there.
        TenderAssessmentState known = container->read(tenderAssessmentControllerProvider(kId));
        known.files = {sheetFile("f1"), sheetFile("f2")};
        tender()->setState(known);
        vondi::MeasurementRef onDrawing("0xb");
        onDrawing.fileId = "f2";
        // The reference counts pages from 1. The controller's selectedPage, which the tests pass
        // on as pageIndex, counts from 0.
        onDrawing.pageNumber = 3;
        tender()->jumpToMeasurement(onDrawing, std::move(ids));
    }
    // Keeps the order of arrival, so a test can compare the whole list and check the sequence as
    // well as the number of requests.
    std::vector<std::string> pathsOf(const std::string& method) const {
        std::vector<std::string> out;
        for (const auto& request : backend.requests())
            if (request.method == method) out.push_back(request.path);
        return out;
    }
};

TEST_F(DocumentViewerModesTest, EnteringClearsTheHighlightAndOpensThePageWithDetection) {
    pages[2] = {.uid = "p2", .marks = {serverMark("0x1")}};
    open(1);
    ASSERT_TRUE(ready());
    drainRequests();
    tender()->setHighlightedAnnotations({"0x1"});
    measure();
    EXPECT_TRUE(container->read(tenderAssessmentControllerProvider(kId)).highlightedAnnotationIds.empty());
    // The viewer was opened at index 1, and the editor names the same page as number 2.
    EXPECT_EQ(editor().pageNumber(), 2);
    EXPECT_TRUE(viewer->measureToolbar());
    // No scale on the page: the sheet is read and detection asked.
    EXPECT_EQ(backend.requestsTo("POST", "/go-api/assessment/a1/file/f1/page/2/extract-scale").size(), 1u);

    // Another page while measuring: a session there, without detection.
    viewer->setInputs({.assessmentId = kId, .file = sheetFile("f1"), .pageIndex = 2, .onPageChanged = [](int) {}});
    ASSERT_TRUE(pumpUntil([&] { return editor().pageNumber() == 3; }));
    // Waiting for outstanding requests gives the empty check its meaning; a detection request
    // still under way would otherwise be missed.
    drainRequests();
    EXPECT_TRUE(viewer->measuring());
    EXPECT_TRUE(backend.requestsTo("POST", "/go-api/assessment/a1/file/f1/page/3/extract-scale").empty());
}

// A page whose marks are in opens its session within the toggle, and the measure bar
// is made once for it (it was made and remade three times in that one turn).
TEST_F(DocumentViewerModesTest, EnteringOnAPageWhoseMarksAreInBuildsTheBarOnce) {
    pages[2] = {.uid = "p2", .scale = 100, .paper = "A1", .marks = {serverMark("0x1"), serverMark("0x2", 0.5)}};
    open(1);
    ASSERT_TRUE(ready());
    // The entry for a page can exist while it holds no marks yet, so both the key and the pointer
    // are tested before going on.
    ASSERT_TRUE(pumpUntil([&] { return viewer->pageOverlays().count(2) && viewer->pageOverlays().at(2); }));
    drainRequests();
    const int shells = viewer->rebuilds();
    // Nothing is drained between the toggle and the checks. The session, both marks and the
    // toolbar therefore have to be there when the call returns.
    viewer->toggleMeasureMode();
    EXPECT_TRUE(viewer->measuring());
    EXPECT_EQ(editor().pageNumber(), 2);
    EXPECT_EQ(editor().annotations().size(), 2u);
    ASSERT_TRUE(viewer->measureToolbar());
    EXPECT_EQ(viewer->measureToolbar()->builds(), 1);
    // The shell may rebuild once for the mode change. Comparing with the count taken just before
    // the toggle leaves out the rebuilds that opening caused.
    EXPECT_EQ(viewer->rebuilds(), shells + 1);
    EXPECT_TRUE(findByName(*viewer, "measure_done"));
}

TEST_F(DocumentViewerModesTest, DoneSendsThePendingSaveFirstAndASecondToggleExitsAgain) {
    pages[2] = {.uid = "p2", .scale = 100, .paper = "A1", .marks = {serverMark("0x1")}};
    open(1);
    measure();
    // The backend now keeps the save unanswered, which holds the exit at the point where it waits
    // for the flush.
    holdSaves = true;
    move("0x1", 0.4);
    testing_support::tap(*findByName(*viewer, "measure_done"));
    drainRequests();
    ASSERT_EQ(backend.pendingCount(), 1u);
    // During the flush the toolbar stays up.
    EXPECT_TRUE(viewer->measuring());
    EXPECT_TRUE(viewer->measureToolbar());
    EXPECT_TRUE(editor().pageNumber());
    // A second exit during the flush must wait too and not report itself done early. The one PATCH
    // counted at the end shows that it joined the save under way instead of sending another.
    auto second = viewer->exitMeasureMode();
    EXPECT_FALSE(second.isDone());
    // The hold is lifted before the waiting request is answered, so a save that might follow would
    // get a normal reply and not hang.
    holdSaves = false;
    backend.releasePending(Reply::json(200, Json::object({{"id", "r1"}, {"annotations", Json::array({markJson(serverMark("0x1", 0.4))})}})));
    settle(second);
    EXPECT_FALSE(viewer->measuring());
    EXPECT_FALSE(editor().pageNumber());
    drain();
    EXPECT_FALSE(findByName(*viewer, "measure_toolbar"));
    EXPECT_EQ(backend.requestsTo("PATCH", "/go-api/image-measurement-results/r1").size(), 1u);
}

TEST_F(DocumentViewerModesTest, ASelectionChangeRebuildsTheToolbarOnly) {
    pages[2] = {.uid = "p2", .scale = 100, .paper = "A1", .marks = {serverMark("0x1"), serverMark("0x2", 0.5)}};
    open(1);
    measure();
    drain();
    // Both counts are taken after a drain, so rebuilds left over from entering the mode are not
    // charged to the selection.
    const int shell = viewer->rebuilds();
    const int bar = viewer->measureToolbar()->builds();
    editor().selectById("0x2");
    // There is no drain after selectById, so the toolbar must rebuild within that call, while the
    // shell count stays as it was.
    EXPECT_EQ(viewer->rebuilds(), shell);
    EXPECT_EQ(viewer->measureToolbar()->builds(), bar + 1);
    EXPECT_TRUE(findByName(*viewer, "selected_mark_file"));
}

TEST_F(DocumentViewerModesTest, DeleteFromTheToolbarTakesThePicksOrTheSelection) {
    pages[2] = {.uid = "p2", .scale = 100, .paper = "A1",
                .marks = {serverMark("0x1"), serverMark("0x2", 0.3), serverMark("0x3", 0.6)}};
    open(1);
    measure();
    // The box ends at x 0.45. 0x2 spans 0.3 to 0.4 and is picked, while 0x3 starts at 0.6 and is
    // left, which gives the two marks named in the toast.
    editor().pickIn({0.0, 0.0, 0.45, 0.5});
    testing_support::tap(*findByName(*viewer, "measure_delete"));
    EXPECT_TRUE(toasted("Removed 2 marks")) << ::testing::PrintToString(toasts());
    EXPECT_EQ(idsInEditor(), std::vector<std::string>{"0x3"});
    // The picks went with the first delete, so the button now has to act on the selected mark
    // instead.
    editor().selectById("0x3");
    drain();
    testing_support::tap(*findByName(*viewer, "measure_delete"));
    EXPECT_TRUE(idsInEditor().empty());
    // They leave the server with the next save.
    EXPECT_TRUE(pathsOf("DELETE").empty());
    save();
    // Two marks from the picks and one from the selection make three requests, all sent by this
    // one save.
    EXPECT_EQ(pathsOf("DELETE").size(), 3u);
}

// The cases share one editor and run in order, so each starts with the labels the one before it
// left. "Walls" in the cancelled case is the name given by the case with three picks; reordering
// the table would break the expected labels.
TEST_F(DocumentViewerModesTest, RenameAndItsToasts) {
    pages[2] = {.uid = "p2", .scale = 100, .paper = "A1",
                .marks = {serverMark("0x1"), serverMark("0x2", 0.3), serverMark("0x3", 0.5)}};
    open(1);
    measure();
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* typed;  // null: cancel
        // The expected labels of all three marks in the editor's order, where nullopt stands for a
        // mark without a label.
        std::vector<std::optional<std::string>> labels;
        // An empty text means that this case looks for no toast.
        std::string toast;
    };
    const std::vector<Case> cases = {
        {"one pick", [&] { editor().pickIn({0.05, 0.05, 0.25, 0.35}); }, "Roof", {"Roof", std::nullopt, std::nullopt},
         "Renamed 1 mark"},
        // The editor puts the name on the first picked mark and clears the others'.
        {"three picks", [&] { ASSERT_EQ(editor().pickIn({0.0, 0.0, 0.99, 0.99}), 3u); }, "Walls",
         {"Walls", std::nullopt, std::nullopt}, "Renamed 3 marks"},
        {"the selected mark, cancelled", [&] { editor().selectById("0x1"); }, nullptr,
         {"Walls", std::nullopt, std::nullopt}, ""},
        {"the selected mark, emptied", [&] { editor().selectById("0x1"); }, "", {std::nullopt, std::nullopt, std::nullopt},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        // The rename is not finished when this call returns. It waits for the dialog, so it is
        // kept in a variable, answered through the entry or the cancel button, and settled
        // afterwards.
        auto rename = viewer->renameSelectedAnnotation();
        drain();
        auto* field = testing_support::findByType<Gtk::Entry>(*overlay);
        ASSERT_TRUE(field);
        if (c.typed) {
            field->set_text(c.typed);
            // Activating the entry is what pressing Enter does, so the name is confirmed without a
            // button.
            field->activate();
        } else {
            testing_support::click(*overlay, "rename_measurement_cancel");
        }
        settle(rename);
        std::vector<std::optional<std::string>> labels;
        for (const auto& mark : editor().annotations()) labels.push_back(mark->label);
        EXPECT_EQ(labels, c.labels);
        if (!c.toast.empty()) EXPECT_TRUE(toasted(c.toast)) << ::testing::PrintToString(toasts());
        // Picks left over from this case would still be set when the next one starts, and two of
        // the cases are meant to work on the selected mark.
        editor().clearBoxPicks();
    }
}

// Direct selection edits marks without measure mode. The test follows one session from the refused
// opening through a delete to its end, and checks that the DELETE request waits for the save.
TEST_F(DocumentViewerModesTest, DirectSelectionOpensOnALoadedPageAndDeletesWithTheSave) {
    pages[2] = {.uid = "p2", .scale = 100, .paper = "A1", .marks = {serverMark("0x1", 0.4)}};
    open(1);
    ASSERT_TRUE(ready());
    drainRequests();
    // Page 4 holds no loaded marks: nothing opens.
    EXPECT_FALSE(viewer->ensureDirectSelectSession(4));
    EXPECT_FALSE(viewer->directSelect());
    // A single tap on a mark focuses it in the file's overlay visibility.
    viewer->toggleOverlayFocus("0x1");
    EXPECT_EQ(container->read(takeoffOverlayVisibilityProvider({kId, "f1"})).focusedOverlayIds, (OverlayIdSet{"0x1"}));
    // The double tap asks for a session on the loaded page.
    EXPECT_TRUE(viewer->ensureDirectSelectSession(2));
    EXPECT_TRUE(viewer->directSelect());
    EXPECT_EQ(editor().pageNumber(), 2);
    EXPECT_EQ(labelOf("direct_select_editing_chip_label"), "Editing mark — Esc to finish");
    // The chip's button has "delete" in its widget name, but here it ends the session, as its
    // tooltip says. Pressing it does not delete the mark.
    EXPECT_EQ(std::string(findByName(*viewer, "direct_select_editing_chip_delete")->get_tooltip_text()), "Finish editing");

    editor().selectById("0x1");
    // The mark leaves the editor and the toast appears at once, while the server hears of it with
    // the save below. That is why the DELETE count goes from none to one across save().
    viewer->deleteSelectedDirectly(2);
    EXPECT_TRUE(toasted("Measurement deleted"));
    EXPECT_TRUE(backend.requestsTo("DELETE", "/go-api/annotations/0x1").empty());
    save();
    EXPECT_EQ(backend.requestsTo("DELETE", "/go-api/annotations/0x1").size(), 1u);

    // The chip's check ends it after the save.
    testing_support::tap(*findByName(*viewer, "direct_select_editing_chip_delete"));
    // The chip starts an exit that finishes later, so the end of the session is waited for and not
    // read straight after the tap.
    ASSERT_TRUE(pumpUntil([&] { return !viewer->directSelect(); }));
    EXPECT_FALSE(editor().pageNumber());
}

TEST_F(DocumentViewerModesTest, ADoubleTapOnTheShownPageOpensDirectSelectionOnTheMark) {
    // One sheet, so the page the view shows is the viewer's own.
    pages[1] = {.uid = "p1", .scale = 100, .paper = "A1", .marks = {serverMark("0x1", 0.4)}};
    open(0, "f-one");
    ASSERT_TRUE(ready());
    // This local variable hides the fixture's own overlay, in which other tests look for dialogs
    // and cards. Here it points at the page's selection layer.
    DirectSelectOverlay* overlay = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        overlay = dynamic_cast<DirectSelectOverlay*>(findByName(*viewer, "direct_select_overlay_1"));
        // The click position is worked out from the size of the area, so the layer has to be
        // mapped and laid out first; before that its width would put the click in the wrong place.
        return overlay && overlay->area().get_mapped() && overlay->area().get_allocated_width() > 100;
    }));
    drainRequests();
    auto input = testing_support::InputDriver::of(*viewer);
    // Inside the triangle (0.4, 0.1), (0.5, 0.2), (0.4, 0.3).
    const auto onMark = input.at(overlay->area(), 0.43 * overlay->area().get_allocated_width(),
                                 0.2 * overlay->area().get_allocated_height());
    input.click(onMark);
    // The first click is handled completely before the second one, so its effect as a single tap
    // can be checked by itself.
    testing_support::pumpUntilIdle();
    // The tap focuses the mark; the viewer keeps the overlay that saw it.
    EXPECT_EQ(container->read(takeoffOverlayVisibilityProvider({kId, "f-one"})).focusedOverlayIds, (OverlayIdSet{"0x1"}));
    // A double tap is recognised by the widget that saw both clicks. If focusing the mark replaced
    // this layer, the second click would reach a new widget and count as a first tap.
    EXPECT_EQ(findByName(*viewer, "direct_select_overlay_1"), overlay);
    // The clock moves a little between the clicks, yet little enough for the two to count as one
    // double tap.
    advance(100ms);
    input.click(onMark);
    ASSERT_TRUE(pumpUntil([&] { return viewer->directSelect(); }));
    EXPECT_EQ(editor().pageNumber(), 1);
    ASSERT_TRUE(editor().selectedAnnotation());
    EXPECT_EQ(editor().selectedAnnotation()->id, "0x1");
    EXPECT_EQ(labelOf("direct_select_editing_chip_label"), "Editing mark — Esc to finish");
}

// The same three lines are drawn twice. Without an armed filing one save leads to a single card
// and files nothing by itself; with one armed, all three marks are filed and no card is shown.
TEST_F(DocumentViewerModesTest, ThreeMarksOfOneSaveOfferTheFirstOrFileAllWithTheArmedFiling) {
    trees[kId] = treeReply({lineItemJson("li-1", Json::object({{"name", "Walls"}}))});
    pages[2] = {.uid = "p2", .scale = 100, .paper = "A1"};
    open(1);
    measure();
    for (double y : {0.2, 0.4, 0.6}) drawLine({0.1, y}, {0.5, y});
    // Marks drawn but not yet saved wait here for their offer. The list is emptied by the save.
    EXPECT_EQ(viewer->awaitingFilingIds().size(), 3u);
    save();
    EXPECT_TRUE(viewer->awaitingFilingIds().empty());
    ASSERT_TRUE(pumpUntil([&] { return findByName(*overlay, "mark_filing_card") != nullptr; }));
    // The three marks come from one save, so they share one card instead of stacking three.
    EXPECT_EQ(testing_support::findAllByName(*overlay, "mark_filing_card").size(), 1u);
    EXPECT_TRUE(viewer->filingOpen());
    // The card is just an offer: nothing has been sent to the filing route while it is open.
    EXPECT_TRUE(filings.empty());
    // Closing the viewer ends the unarmed half, so the armed half starts with a fresh one and
    // without the open card.
    close();

    // Armed: every mark of the save is filed, each with its refresh.
    const ArmedFiling walls{MarkFiling{}, "Walls"};
    open(1);
    measure();
    container->read(drawPresetProvider(kId).notifier())->request("f1", walls);
    // The preset names the file that is shown, so it is armed here directly and not held for
    // later.
    ASSERT_TRUE(pumpUntil([&] { return viewer->armedFiling().has_value(); }));
    EXPECT_EQ(labelOf("armed_filing_chip_label"), "Drawing: " + walls.description());
    // Counted after arming and before drawing, so the reads made by opening the viewer do not add
    // to the refreshes expected below.
    const std::size_t treesBefore = backend.requestsTo("GET", "/go-api/assessments/a1/line-items-tree").size();
    for (double y : {0.2, 0.4, 0.6}) drawLine({0.1, y}, {0.5, y});
    save();
    drainRequests();
    ASSERT_EQ(filings.size(), 3u);
    // rfind with position 0 is a test for the prefix. These are ids handed out by the backend's
    // save, which shows that filing ran after the save and not with the editor's local ids.
    for (const Json& filing : filings) EXPECT_EQ(filing.at("mark").get<std::string>().rfind("0xS", 0), 0u);
    EXPECT_FALSE(findByName(*overlay, "mark_filing_card"));
    // At least three more reads, one for each filed mark. The bound is not exact, since other work
    // may read the tree as well.
    EXPECT_GE(backend.requestsTo("GET", "/go-api/assessments/a1/line-items-tree").size(), treesBefore + 3);
    // The chip's delete disarms.
    testing_support::tap(*findByName(*viewer, "armed_filing_chip_delete"));
    EXPECT_FALSE(viewer->armedFiling());
}

// A mark must not lose its filing offer because the save failed. It stays on the waiting list, is
// saved together with the next mark, and then both leave the list.
TEST_F(DocumentViewerModesTest, AFailedSaveKeepsTheMarksWaitingForTheirOffer) {
    pages[2] = {.uid = "p2", .scale = 100, .paper = "A1"};
    open(1);
    measure();
    // The failure applies to each save until it is reset, so the first line cannot get through by
    // a repeated attempt.
    saveFailure = Reply::json(500, Json::object({{"error", "down"}}));
    drawLine({0.1, 0.2}, {0.5, 0.2});
    save();
    EXPECT_EQ(viewer->awaitingFilingIds().size(), 1u);
    saveFailure.reset();
    editor().setTool(PdfMeasureTool::select);
    drawLine({0.1, 0.4}, {0.5, 0.4});
    save();
    EXPECT_TRUE(viewer->awaitingFilingIds().empty());
}

// fileArmed is called directly, so no drawing and no measure mode is needed to see how a refused
// filing is reported.
TEST_F(DocumentViewerModesTest, ArmedFilingErrorsToastAndTheFilingStays) {
    open(1);
    const ArmedFiling walls{MarkFiling{}, "Walls"};
    struct Case {
        Reply reply;
        std::string toast;
        std::string log;
    };
    // The 400 reply shows the server's own text after the target's name and has no log line to
    // check. The 500 reply gets a general text, and its details go to the log together with the
    // mark and the target.
    const std::vector<Case> cases = {
        {Reply::json(400, Json::object({{"error", "Needs a unit"}})), "Not filed as Walls: Needs a unit", ""},
        {Reply::json(500, Json::object({{"error", "boom"}})), "Could not file the mark: ", "Filing 0xA as Walls failed: "},
    };
    for (const Case& c : cases) {
        filingFailure = c.reply;
        settle(viewer->fileArmed("0xA", walls));
        const auto all = toasts();
        // The toast is matched by its beginning, as the wording after the colon is not fixed for
        // the 500 case.
        EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const std::string& t) { return t.rfind(c.toast, 0) == 0; }))
            << c.toast << " among " << ::testing::PrintToString(all);
        if (!c.log.empty()) EXPECT_TRUE(logged(c.log));
    }
    // A local id never reaches the server.
    filings.clear();
    settle(viewer->fileArmed("annotation_1_0", walls));
    EXPECT_TRUE(filings.empty());
}

TEST_F(DocumentViewerModesTest, APresetForAnotherFileIsHeldAndArmedOnceAtTheNextFile) {
    open(1);
    ASSERT_TRUE(ready());
    // The shown file is f1 and the preset is for f2. It must not arm the open file, and it must
    // not be lost either, so it waits in pendingArmedFiling.
    container->read(drawPresetProvider(kId).notifier())->request("f2", ArmedFiling{MarkFiling{}, "Roof"});
    drain();
    EXPECT_FALSE(viewer->armedFiling());
    ASSERT_TRUE(viewer->pendingArmedFiling());
    viewer->setInputs({.assessmentId = kId, .file = sheetFile("f2"), .pageIndex = 1, .onPageChanged = [](int) {}});
    // Showing f2 does two things: it arms the held preset and it enters measure mode, without a
    // call to measure() in the test.
    ASSERT_TRUE(pumpUntil([&] { return viewer->armedFiling().has_value() && viewer->measuring(); }));
    EXPECT_EQ(viewer->armedFiling()->targetName, "Roof");
    // The held preset is cleared when it is armed, so a later change of file finds nothing to arm
    // a second time.
    EXPECT_FALSE(viewer->pendingArmedFiling());
}

TEST_F(DocumentViewerModesTest, LineItemsOfTheSelectedMark) {
    // Builds a line item with one measurement whose source anchor names the mark. That anchor is
    // the link the viewer follows from a selected mark to its line items.
    const auto item = [](const char* id, const char* name, const char* markId) {
        return lineItemJson(id, Json::object({{"name", name},
                                              {"measurements", Json::array({Json::object(
                                                                   {{"id", std::string("q-") + id},
                                                                    {"value", 1},
                                                                    {"unit", "m2"},
                                                                    {"sourceAnchors",
                                                                     Json::array({Json::object({{"id", std::string("an-") + id},
                                                                                                {"annotationId", markId}})})}})})}}));
    };
    // 0x1 is anchored by one item and 0x2 by three, which covers both wordings of the button. No
    // item refers to the mark named "local".
    trees[kId] = treeReply({item("li-1", "External walls <b>brick</b>", "0x1"), item("li-2", "Roof", "0x2"),
                            item("li-3", "Gutters", "0x2"), item("li-4", "Fascia", "0x2")});
    pages[2] = {.uid = "p2", .scale = 100, .paper = "A1",
                .marks = {serverMark("0x1"), serverMark("0x2", 0.3), serverMark("local", 0.5)}};
    auto items = container->listen(assessmentLineItemsProvider(kId), [](const auto&) {});
    open(1);
    measure();
    // The value is null until the tree has been read. Selecting a mark before that would find no
    // line items to show.
    ASSERT_TRUE(pumpUntil([&] { return container->read(assessmentLineItemsProvider(kId)).valueOrNull() != nullptr; }));
    editor().selectById("0x1");
    drain();
    auto* one = findByName(*viewer, "mark_line_items_button");
    ASSERT_TRUE(one);
    // The tags in the name have to appear as typed. If the label took the name as markup, this
    // text would not be found.
    EXPECT_TRUE(testing_support::findLabelByText(*one, "External walls <b>brick</b>"));
    editor().selectById("0x2");
    drain();
    auto* three = findByName(*viewer, "mark_line_items_button");
    ASSERT_TRUE(three);
    // One item is shown by its name, several by their number: li-2, li-3 and li-4 all point at
    // 0x2.
    EXPECT_TRUE(testing_support::findLabelByText(*three, "Priced in 3 items"));
    EXPECT_EQ(std::string(three->get_tooltip_text()), "Line items this mark is priced into");
    testing_support::tap(*three);
    drain();
    // The menu is looked for from the window and not from the viewer, as it is not expected among
    // the viewer's own children.
    ASSERT_TRUE(findByName(*window, "mark_line_items_menu"));
    testing_support::click(*window, "mark_line_item_li-3");
    ASSERT_TRUE(pumpUntil([&] { return container->read(selectedLineItemIdProvider(kId)) == "li-3"; }));
    editor().selectById("local");
    drain();
    // A mark without line items has no button at all, so the one shown for 0x2 must be gone after
    // the selection changes.
    EXPECT_FALSE(findByName(*viewer, "mark_line_items_button"));
}

TEST_F(DocumentViewerModesTest, TheSelectedLineItemHighlightsItsScheduleMarks) {
    // The schedule lists for each mark the line items it is priced into. The viewer reads it the
    // other way round: li-1 leads to 0x1 and li-2 to 0x2.
    Json schedule = Json::object(
        {{"marks", 2},
         {"layers", Json::array({Json::object({{"name", "Walls"},
                                               {"marks", Json::array({Json::object({{"id", "0x1"}, {"lineItemIds", Json::array({"li-1"})}}),
                                                                      Json::object({{"id", "0x2"}, {"lineItemIds", Json::array({"li-2"})}})})}})})}});
    // The route captures this flag by reference and reads it on each request, so setting it later
    // turns the same route into a failing one.
    bool failing = false;
    backend.on("GET", "/go-api/assessments/:a/files/:f/takeoff", [&](const LoggedRequest&) {
        return failing ? Reply::json(400, Json::object({{"error", "ledger refused"}})) : Reply::json(200, schedule);
    });
    open(1);
    ASSERT_TRUE(ready());
    auto selection = container->read(selectedLineItemIdProvider(kId).notifier());
    selection->select("li-1");
    ASSERT_TRUE(pumpUntil([&] { return !viewer->lineItemHighlightIds().empty(); })) << allLogs();
    EXPECT_EQ(container->read(tenderAssessmentControllerProvider(kId)).highlightedAnnotationIds,
              (std::set<std::string>{"0x1"}));
    // Someone else's highlight stays when the item is deselected.
    tender()->setHighlightedAnnotations({"0x9"});
    // The viewer had set 0x1, but the highlight now holds 0x9. Deselecting may take back the
    // viewer's own highlight and nothing else.
    selection->clear();
    drain();
    EXPECT_EQ(container->read(tenderAssessmentControllerProvider(kId)).highlightedAnnotationIds,
              (std::set<std::string>{"0x9"}));
    selection->select("li-2");
    ASSERT_TRUE(pumpUntil([&] { return viewer->lineItemHighlightIds() == std::set<std::string>{"0x2"}; }));
    selection->clear();
    drain();
    // This time the highlight is still the one the viewer set for li-2, so deselecting does clear
    // it.
    EXPECT_TRUE(container->read(tenderAssessmentControllerProvider(kId)).highlightedAnnotationIds.empty());

    // A viewer whose first read failed asks again for the highlight.
    failing = true;
    open(1);
    ASSERT_TRUE(ready());
    ASSERT_TRUE(pumpUntil([&] { return logged("DocumentViewer: could not read the take-off schedule: "); }));
    // Taken once the failed first read is in the log, so that read is already part of the number.
    const std::size_t reads = backend.requestsTo("GET", "/go-api/assessments/a1/files/f1/takeoff").size();
    selection->select("li-1");
    ASSERT_TRUE(pumpUntil([&] { return logged("DocumentViewer: could not read the take-off for line item li-1: "); }))
        << allLogs();
    // Exactly one more read: the earlier failure is not kept as an answer, and the new failure is
    // not followed by a string of repeats. The log line also names the line item it was for.
    EXPECT_EQ(backend.requestsTo("GET", "/go-api/assessments/a1/files/f1/takeoff").size(), reads + 1);
}

TEST_F(DocumentViewerModesTest, FrameZoomTable) {
    struct Case {
        double width, height, expected;
    };
    // The zoom lets the mark fill 60 % of the 1000 by 800 view on its tighter side, held between
    // 0.5 and 4. For 300 by 100 that is the smaller of 600 / 300 = 2 and 480 / 100 = 4.8, so 2.
    // For 5000 by 5000, 480 / 5000 is about 0.1 and is raised to 0.5. A side of zero sets no
    // limit: 600 by 0 gives 600 / 600 = 1.
    for (const Case& c : std::vector<Case>{{0, 0, 4.0}, {1, 1, 4.0}, {5000, 5000, 0.5}, {300, 100, 2.0}, {600, 0, 1.0}}) {
        EXPECT_DOUBLE_EQ(DocumentViewer::frameZoom(1000, 800, c.width, c.height), c.expected)
            << c.width << " x " << c.height;
    }
}

// The jump arrives while the viewer still shows f1, so the marks to reveal are held until the
// inputs switch to f2. The mark is then selected, the held ids are dropped, and the zoom follows
// after a delay.
TEST_F(DocumentViewerModesTest, ANavigationToAnotherFileIsRevealedAfterTheSwitchOnce) {
    pages[3] = {.uid = "p3", .scale = 100, .paper = "A1", .marks = {serverMark("0xa"), serverMark("0xb", 0.5)}};
    auto keep = container->listen(tenderAssessmentControllerProvider(kId), [](const auto&) {});
    open(0, "f1");
    ASSERT_TRUE(ready());
    drainRequests();
    jumpToPage3OfF2({"0xb", "0xa"});
    drain();
    EXPECT_FALSE(viewer->measuring());
    // The request stays in the state while the old file is shown, so it is still there when the
    // viewer gets to the file it is meant for.
    EXPECT_TRUE(container->read(tenderAssessmentControllerProvider(kId)).navigationRequest);
    EXPECT_EQ(container->read(tenderAssessmentControllerProvider(kId)).highlightedAnnotationIds.size(), 2u);
    EXPECT_EQ(viewer->pendingRevealIds(), (std::set<std::string>{"0xa", "0xb"}));
    // The page is read from the controller, as a parent view would do, and handed to the viewer
    // below. It counts from 0, hence the + 1 in the check on the editor.
    const std::int64_t selectedPage = container->read(tenderAssessmentControllerProvider(kId)).selectedPage;
    viewer->setInputs({.assessmentId = kId, .file = sheetFile("f2"), .pageIndex = static_cast<int>(selectedPage),
                       .onPageChanged = [](int) {}});
    ASSERT_TRUE(pumpUntil([&] { return editor().selectedAnnotation() != nullptr; }));
    EXPECT_EQ(editor().pageNumber(), selectedPage + 1);
    // The first of the linked marks in the editor's order.
    EXPECT_EQ(editor().selectedAnnotation()->id, "0xa");
    EXPECT_TRUE(viewer->pendingRevealIds().empty());
    // Framed 500 ms later, about 60 % of the view.
    const double before = viewer->pdfController().transform().scale;
    // 600 ms is past the 500 ms delay, so the framing is due. The wait after it allows for the
    // zoom being applied a little later.
    advance(600ms);
    ASSERT_TRUE(pumpUntil([&] { return viewer->pdfController().transform().scale != before; }));
}

// Here leaving f1 takes longer, because its measure session has an unsaved edit. The reveal must
// outlast that wait and still select 0xb in f2.
TEST_F(DocumentViewerModesTest, ANavigationToAnotherFileWhileASaveIsPendingStillSelectsTheMark) {
    pages[1] = {.uid = "p1", .scale = 100, .paper = "A1", .marks = {serverMark("0x1")}};
    pages[3] = {.uid = "p3", .scale = 100, .paper = "A1", .marks = {serverMark("0xa"), serverMark("0xb", 0.5)}};
    auto keep = container->listen(tenderAssessmentControllerProvider(kId), [](const auto&) {});
    open(0, "f1");
    measure();
    jumpToPage3OfF2({"0xb"});
    drain();
    // An edit not yet sent: leaving the first file waits for its save.
    move("0x1", 0.4);
    const std::int64_t selectedPage = container->read(tenderAssessmentControllerProvider(kId)).selectedPage;
    viewer->setInputs({.assessmentId = kId, .file = sheetFile("f2"), .pageIndex = static_cast<int>(selectedPage),
                       .onPageChanged = [](int) {}});
    // This one wait spans the save of the first file, the end of its session, the loading of f2
    // and the selection.
    ASSERT_TRUE(pumpUntil([&] { return editor().selectedAnnotation() != nullptr; }))
        << "measuring " << viewer->measuring() << " page " << editor().pageNumber().value_or(-1);
    EXPECT_EQ(editor().selectedAnnotation()->id, "0xb");
    // The edit made in the first file must have been written and not dropped by the change of
    // file.
    EXPECT_FALSE(writes().empty());
}

TEST_F(DocumentViewerModesTest, DeletingACombinationFromTheListSendsEachServerMember) {
    // Marks with the same group in their metadata form one combination, and deleting one of them
    // from the list deletes them all.
    auto combined = [](const std::string& id, double x) {
        auto mark = serverMark(id, x);
        mark->metadata = Json::object({{"group", "g1"}});
        return mark;
    };
    pages[2] = {.uid = "p2", .scale = 100, .paper = "A1",
                .marks = {combined("0x1", 0.1), serverMark("0x2", 0.3), combined("local-3", 0.5), combined("0x4", 0.7)}};
    open(1);
    measure();
    settle(viewer->deleteAnnotation(editor().annotations().at(0)));
    // The combination is 0x1, local-3 and 0x4. The local member has nothing on the server to
    // delete, so two requests go out, in the editor's order, and 0x2 is left untouched.
    EXPECT_EQ(pathsOf("DELETE"), (std::vector<std::string>{"/go-api/annotations/0x1", "/go-api/annotations/0x4"}));
    EXPECT_TRUE(toasted("Measurement deleted"));
    EXPECT_EQ(idsInEditor(), std::vector<std::string>{"0x2"});
    // The next save has nothing left to delete.
    save();
    // Marks deleted from the list are sent at once, unlike those removed with the toolbar. The
    // count must stay at two, or the save would delete them again.
    EXPECT_EQ(pathsOf("DELETE").size(), 2u);

    // The backend now refuses to delete this mark. The viewer has to report it and keep the mark
    // in the editor, so that the sheet does not show a deletion that failed.
    goneMarks = {"0x2"};
    settle(viewer->deleteAnnotation(editor().annotations().at(0)));
    EXPECT_TRUE(toasted("Failed to delete measurement"));
    EXPECT_TRUE(logged("Delete annotation failed: "));
    EXPECT_EQ(idsInEditor(), std::vector<std::string>{"0x2"});
}

// Keeping one's own measurement is a decision about one particular disagreement, known by its key.
// If the key changes while the decision waits for a save, it no longer applies and the user is
// asked to look again.
TEST_F(DocumentViewerModesTest, KeepMineWithAChangedReviewKeySendsNothing) {
    pages[2] = {.uid = "p2", .scale = 100, .paper = "A1", .marks = {serverMark("0x1")}};
    open(1);
    measure();
    DrawingDisagreement first;
    first.annotationIds = {"0x1"};
    first.expectedDrawingDisagreementKey = "k1";
    // An edit waits to be saved; its save brings a new reading of the mark.
    move("0x1", 0.2);
    editor().flagDisagreement({"0x1"}, first);
    // The call is started but not settled, which leaves room for the key to change from k1 to k2
    // before it gets to its own check.
    auto keep = viewer->keepMineOnServer("0x1");
    DrawingDisagreement second = first;
    second.expectedDrawingDisagreementKey = "k2";
    editor().flagDisagreement({"0x1"}, second);
    settle(keep);
    const std::size_t saves = backend.requestsTo("PATCH", "/go-api/image-measurement-results/r1").size();
    EXPECT_TRUE(toasted("The measurement changed. Review it again.")) << ::testing::PrintToString(toasts());
    EXPECT_EQ(backend.requestsTo("PATCH", "/go-api/image-measurement-results/r1").size(), saves);

    // Unchanged: saved with the decision.
    editor().flagDisagreement({"0x1"}, second);
    auto again = viewer->keepMineOnServer("0x1");
    settle(again);
    const auto bodies = bodiesTo("PATCH", "/go-api/image-measurement-results/r1");
    ASSERT_FALSE(bodies.empty());
    // The saved mark carries both the acceptance and the key it was given for, here k2, the one
    // current when the decision was made.
    const Json& sent = bodies.back().at("annotations").at(0);
    EXPECT_EQ(sent.value("acceptDrawingDisagreement", false), true);
    EXPECT_EQ(sent.value("expectedDrawingDisagreementKey", std::string()), "k2");
}

TEST_F(DocumentViewerModesTest, EditingFromTheListEntersMeasureModeOnTheMark) {
    pages[2] = {.uid = "p2", .scale = 100, .paper = "A1", .marks = {serverMark("0x1"), serverMark("0x2", 0.5)}};
    open(1);
    ASSERT_TRUE(ready());
    drainRequests();
    // The mark comes from the page overlay and not from the editor, because no session is open
    // yet. Position 1 is 0x2, so selecting the first mark by default would fail the test.
    const vondi::AnnotationPtr second = viewer->pageOverlays().at(2)->annotations.at(1);
    // One call has to enter measure mode, open the page and select the mark, in that order, as a
    // mark can be selected only once the editor holds the page.
    settle(viewer->editPageAnnotation(second));
    EXPECT_TRUE(viewer->measuring());
    EXPECT_EQ(editor().pageNumber(), 2);
    ASSERT_TRUE(editor().selectedAnnotation());
    EXPECT_EQ(editor().selectedAnnotation()->id, "0x2");
}

// Changing the page ends direct selection, but an unsent edit comes first. The session stays open
// on the old page until the save is answered, and one PATCH is enough for it.
TEST_F(DocumentViewerModesTest, DirectSelectionEndsAfterItsSaveOnAPageChange) {
    pages[2] = {.uid = "p2", .scale = 100, .paper = "A1", .marks = {serverMark("0x1")}};
    open(1);
    ASSERT_TRUE(ready());
    drainRequests();
    ASSERT_TRUE(viewer->ensureDirectSelectSession(2));
    holdSaves = true;
    // This edit leaves something unsaved, and with the saves held the session cannot finish before
    // the test has looked at it.
    move("0x1", 0.3);
    viewer->setInputs({.assessmentId = kId, .file = sheetFile("f1"), .pageIndex = 2, .onPageChanged = [](int) {}});
    drainRequests();
    // The edit goes out first; the session stays until it is answered.
    ASSERT_EQ(backend.pendingCount(), 1u) << ::testing::PrintToString(writes()) << " direct " << viewer->directSelect()
                                          << " page " << editor().pageNumber().value_or(-1);
    EXPECT_TRUE(viewer->directSelect());
    holdSaves = false;
    backend.releasePending(Reply::json(200, Json::object({{"id", "r1"}, {"annotations", Json::array({markJson(serverMark("0x1", 0.3))})}})));
    ASSERT_TRUE(pumpUntil([&] { return !viewer->directSelect(); }));
    EXPECT_FALSE(editor().pageNumber());
    EXPECT_EQ(backend.requestsTo("PATCH", "/go-api/image-measurement-results/r1").size(), 1u);
}

TEST_F(DocumentViewerModesTest, DirectSelectionWithoutAUsableScaleReadsTheStatedScale) {
    pages[2] = {.uid = "p2", .scale = 100, .paper = "A1", .marks = {serverMark("0x1")}};
    // Page 3 differs from page 2 in having no scale, which is what should cause the extra read.
    pages[3] = {.uid = "p3", .marks = {serverMark("0x3")}};
    open(1);
    ASSERT_TRUE(ready());
    drainRequests();
    // Counts the reads of one page's scale, so that the two pages can be compared separately.
    const auto sheetReads = [&](int page) {
        return backend.requestsTo("GET", "/go-api/assessments/a1/files/f1/pages/" + std::to_string(page) + "/scale").size();
    };
    ASSERT_TRUE(viewer->ensureDirectSelectSession(2));
    drainRequests();
    // Page 2 already has a scale, so opening direct selection there must not ask for one.
    EXPECT_EQ(sheetReads(2), 0u);
    // The first session is ended and settled before the page changes, so that the one on page 3
    // starts without waiting for it.
    settle(viewer->exitDirectSelect());
    viewer->setInputs({.assessmentId = kId, .file = sheetFile("f1"), .pageIndex = 2, .onPageChanged = [](int) {}});
    drainRequests();
    ASSERT_TRUE(viewer->ensureDirectSelectSession(3));
    drainRequests();
    // The stated scale is looked for; the save waits for that work.
    EXPECT_EQ(sheetReads(3), 1u);
}

TEST_F(DocumentViewerModesTest, TheArmedFilingChipShowsOnlyWhileMeasuring) {
    pages[2] = {.uid = "p2", .scale = 100, .paper = "A1"};
    open(1);
    measure();
    container->read(drawPresetProvider(kId).notifier())->request("f1", ArmedFiling{MarkFiling{}, "Roof <i>tiles</i>"});
    ASSERT_TRUE(pumpUntil([&] { return viewer->armedFiling().has_value(); }));
    // The target's name is shown with its tags as typed, which it would not be if the chip read it
    // as markup.
    EXPECT_EQ(labelOf("armed_filing_chip_label"), "Drawing: Roof <i>tiles</i>");
    settle(viewer->exitMeasureMode());
    drain();
    EXPECT_FALSE(findByName(*viewer, "armed_filing_chip"));
    // The filing stays armed for the next time.
    ASSERT_TRUE(viewer->armedFiling());
    // No new preset is requested here, so the chip comes back from the filing that stayed armed
    // between the two measure sessions.
    measure();
    EXPECT_EQ(labelOf("armed_filing_chip_label"), "Drawing: Roof <i>tiles</i>");
}

}  // namespace
}  // namespace quillory::tender_testing
