// The 3D model pane: opening, the credential handed to the viewer, mode and
// layer, the footer and face line, picks, the layout of card and side window,
// and the edits of a picked element's mark.
#include "app/screens/assessments/tender/widgets/twin_model_pane.h"

#include "app/screens/assessments/tender/widgets/tests/twin_model_fixture.h"
#include "app/screens/assessments/tender/widgets/twin_element_popover.h"
#include "app/screens/assessments/tender/widgets/twin_model_pane_evidence.h"
#include "app/services/providers/measurement_signals.h"
#include "app/screens/assessments/widgets/tests/photo_mark_fixtures.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/remote_ui/remote_ui_figure.h"

#include <gtkmm/expander.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/togglebutton.h>

#include <filesystem>
#include <fstream>

using namespace quillory;
using namespace quillory::twin_model_testing;

namespace {

// Builds one level's pair of areas in field order. An empty optional stands for a side that has no
// figure.
TwinPlaneSplit plane(std::string tag, std::optional<double> above, std::optional<double> below) {
    return {std::move(tag), above, below};
}

// Checks the text helpers on plain values, with no pane or backend. Each expected string also
// fixes the order of its parts and the " · " between them.
TEST(TwinModelTexts, FooterFaceLineAndEmptySummary) {
    TwinModelSummary summary;
    EXPECT_EQ(twinModelFooter(summary), "0 elements");
    summary.elements = 1;
    // L2 has no figure above and L3's is NaN, so both drop out of the expected footer and L1 alone
    // is named. The figures below the levels do not show in the footer at all.
    summary.planes = {plane("L1", 14.2, 3.0), plane("L2", std::nullopt, 1.0),
                      plane("L3", std::numeric_limits<double>::quiet_NaN(), 1.0)};
    summary.doubleReadings = 2;
    EXPECT_EQ(twinModelFooter(summary), "1 element · 14.20 m² above L1 · 2 shapes measured twice — plane figures are high");
    // The whole summary is replaced here, so the planes set earlier are gone and the area part
    // disappears. A count of 1 gives "1 shape", where 2 gave "2 shapes".
    summary = {.elements = 12, .provisional = 3, .doubleReadings = 1};
    EXPECT_EQ(twinModelFooter(summary), "12 elements · 3 provisional · 1 shape measured twice — plane figures are high");

    // An absent text and one of nothing but white space both give the fallback; any other text is
    // trimmed at its ends and kept.
    EXPECT_EQ(twinEmptyModelSummary(std::nullopt), "Nothing buildable yet");
    EXPECT_EQ(twinEmptyModelSummary("  \n"), "Nothing buildable yet");
    EXPECT_EQ(twinEmptyModelSummary("  Draw a wall first. "), "Draw a wall first.");

    TwinElementSelection s;
    EXPECT_EQ(twinFaceLine(s), "");
    // L2 has a figure above but none below, and the expected line speaks of L1 alone.
    s.planes = {plane("L1", 6.1, 2.3), plane("L2", 1.0, std::nullopt)};
    TwinFace face;
    face.totalM2 = 9.6;
    face.topZWitness = "schedule";
    face.provisional = true;
    s.face = face;
    EXPECT_EQ(twinFaceLine(s), "6.10 m² above L1, 2.30 below · face 9.60 m² · height from schedule · provisional");
}

// Checks the layout as a pure function of width, height, tool and whether a card is wanted.
// Drawing rows take 42% of the width, 1200 giving 504 and 900 giving 378, up to 720, where 2000
// would have given 840. Properties takes 380 at 700, but 350 at 650, which leaves 300 for the
// viewer.
TEST(TwinModelLayout, WidthAndSideToolPlaceTheSlots) {
    using Tool = std::optional<TwinSideTool>;
    struct Case {
        int width;
        Tool tool;
        bool narrow;
        int sideWidth;
        // Whether the card has room beside the side window: 1200 less 504 leaves 696 and it shows,
        // 900 less 378 leaves 522 and it does not. With no tool open it shows even at 599.
        bool card;
    } cases[] = {
        {599, TwinSideTool::drawing, true, 0, false},      {1200, TwinSideTool::drawing, false, 504, true},
        {900, TwinSideTool::drawing, false, 378, false},   {700, TwinSideTool::properties, false, 380, false},
        {650, TwinSideTool::properties, false, 350, false}, {2000, TwinSideTool::drawing, false, 720, true},
        {599, std::nullopt, true, 0, true},                 {800, std::nullopt, false, 0, true},
    };
    for (const auto& c : cases) {
        // The height stays at 1000 and a card is wanted in each row, so the differences come from
        // width and tool. The width is printed with a failure to tell the rows apart.
        const auto layout = twinPaneLayout(c.width, 1000, c.tool, true);
        EXPECT_EQ(layout.narrow, c.narrow) << c.width;
        EXPECT_EQ(layout.sideWidth, c.sideWidth) << c.width;
        EXPECT_EQ(layout.card, c.card) << c.width;
        EXPECT_EQ(layout.side, c.tool.has_value()) << c.width;
    }
    // In the narrow layout the slots lie below the viewer and are sized by height: of 1000, the
    // side window gets 550 and the card at most 450.
    EXPECT_EQ(twinPaneLayout(599, 1000, TwinSideTool::drawing, true).sideHeight, 550);
    EXPECT_EQ(twinPaneLayout(599, 1000, std::nullopt, true).cardMaxHeight, 450);
    // Room alone does not bring up a card; with the last argument false there is none even at
    // 1200.
    EXPECT_FALSE(twinPaneLayout(1200, 1000, std::nullopt, false).card);
}

// ---- Opening ----

using TwinModelPaneTest = TwinModelTest;

TEST_F(TwinModelPaneTest, OpensOnceTheCredentialIsInAndHandsTheViewerItsAddresses) {
    // The gate holds back the token fetch, which makes the loading state observable. Without it
    // the fetch could finish before the first check.
    auto gate = std::make_shared<engine::Completer<void>>();
    identity->fetchGate = gate;
    open();
    EXPECT_TRUE(shows("twin_model_loading"));
    EXPECT_FALSE(ready());
    gate->complete();
    // Completing the gate only lets the fetch go on, so the test has to wait until the pane has
    // taken in the result.
    advanceUntil([&] { return ready(); });
    EXPECT_FALSE(shows("twin_model_loading"));
    const std::string token = handedToken();
    EXPECT_TRUE(issued(token));
    EXPECT_EQ(viewer().modelUrl, backend.baseUrl() + "/go-api/assessments/a1/twin");
    EXPECT_EQ(viewer().manifestUrl, backend.baseUrl() + "/go-api/assessments/a1/twin/manifest");
    EXPECT_EQ(viewer().mode, TwinViewMode::model);
    EXPECT_EQ(viewer().theme.size(), 12u);
    // Seven characters is the length of a "#" followed by six hex digits.
    EXPECT_EQ(viewer().theme.value("bg", "").size(), 7u);
    EXPECT_EQ(textOf("twin_model_footer"), "0 elements");
    EXPECT_EQ(textOf("twin_model_hint"), "Orbit to look around; reshape marks on the 2D plan");
    // The edit callbacks are set because the pane was opened for editing; a read-only pane leaves
    // both empty, and the last test checks that.
    EXPECT_TRUE(viewer().onGeometryEdit && viewer().onEditOnDrawing);
    // The credential is handed to the viewer and must not appear in any log line.
    EXPECT_FALSE(loggedContaining(token));
}

// The slash in "a/1" must be sent as %2F. Left as it is, it would split the id into two path
// segments and the address would name another route.
TEST_F(TwinModelPaneTest, AnIdWithASlashIsOneSegmentOfTheModelAddress) {
    // The pane is built by hand because this test needs its own assessment id. The window it is
    // put into takes ownership through Gtk::manage.
    pane = Gtk::manage(new TwinModelPane(scope->ref(), {"a/1", false, {}}));
    showInWindow(*pane, 800, 600);
    advanceUntil([&] { return ready(); });
    EXPECT_EQ(pane->viewInputs().modelUrl, backend.baseUrl() + "/go-api/assessments/a%2F1/twin");
}

TEST_F(TwinModelPaneTest, AFailingTokenSourceOnlySaysTheModelCouldNotBeOpened) {
    // Many faults are queued, so that a retry meets another failure and not a good token.
    for (int i = 0; i < 25; ++i) {
        identity->fetchFaults.push_back(std::make_exception_ptr(std::runtime_error("refresh refused")));
    }
    open();
    EXPECT_EQ(textOf("twin_model_notice"), "The 3D model could not be opened.");
    EXPECT_FALSE(ready());
    // The cause goes to the log, while the notice shown to the user stays general.
    EXPECT_TRUE(loggedContaining("TwinModelPane: could not read the session credential: "));
    // Final for the pane: a later report changes nothing.
    viewer().onReady({.elements = 3});
    settleUi();
    EXPECT_EQ(textOf("twin_model_notice"), "The 3D model could not be opened.");
    EXPECT_FALSE(ready());
}

// Follows one credential up to its renewal and checks that the viewer gets the new one while the
// pane stays open.
TEST_F(TwinModelPaneTest, TheCredentialIsScopedAndRenewedFiveMinutesBeforeExpiry) {
    open();
    ASSERT_TRUE(ready());
    const std::string first = handedToken();
    EXPECT_TRUE(issued(first));
    // The list of created web views can be empty, so the origins are checked just when there is
    // one. The second allowed origin is the backend's own, taken from its base address without a
    // path.
    if (!web->created.empty()) {
        const auto& origins = web->created[0].allowedOrigins;
        ASSERT_EQ(origins.size(), 2u);
        EXPECT_EQ(origins[1], *vondi::urlOrigin(backend.baseUrl()));
    }
    // At 54 minutes the first credential is still in use, and one minute later it is replaced.
    // That is five minutes before the end of a life of 60 minutes.
    clock->advance(std::chrono::minutes(54));
    settleUi();
    EXPECT_EQ(viewer().authorization, "Bearer " + first);
    clock->advance(std::chrono::minutes(1));
    // The renewal is asynchronous, so the test waits for the header to change and does not read it
    // straight after moving the clock.
    advanceUntil([&] { return viewer().authorization != "Bearer " + first; });
    const std::string second = handedToken();
    EXPECT_NE(second, first);
    EXPECT_TRUE(issued(second));
    EXPECT_FALSE(loggedContaining(first));
    EXPECT_FALSE(loggedContaining(second));
}

// The mode and the layer are stored under keys that end in the assessment id, here "a1".
TEST_F(TwinModelPaneTest, StoredModeAndLayerOpenThePane) {
    struct Case {
        std::optional<std::string> stored;
        // Of the stored values "plan" is taken over; an empty text, an unknown word and no entry
        // at all open in model mode.
        TwinViewMode mode;
    } cases[] = {{"plan", TwinViewMode::plan}, {"", TwinViewMode::model}, {"x", TwinViewMode::model},
                 {std::nullopt, TwinViewMode::model}};
    for (const auto& c : cases) {
        prefs = vondi::Preferences::inMemory(c.stored ? Json{{"twin_model_mode_a1", *c.stored}} : Json::object());
        // The store has to be in place before the pane opens, because the pane reads the saved
        // mode while opening.
        vondi::Preferences::setInstance(prefs);
        open();
        EXPECT_EQ(viewer().mode, c.mode) << c.stored.value_or("none");
        EXPECT_EQ(viewer().layer, std::nullopt);
        // Each row needs a fresh opening, since a pane already open would keep the mode it started
        // with.
        closeWindow();
    }
    // A layer the page reports is stored and given on the next opening.
    open();
    viewer().onLayerChanged("L2");
    settleUi();
    // Reading the store directly shows that the layer was really written. The reopening below then
    // shows that it is read back.
    EXPECT_EQ(settle(prefs->getString("twin_model_layer_a1")), std::optional<std::string>("L2"));
    closeWindow();
    open();
    EXPECT_EQ(viewer().layer, std::optional<std::string>("L2"));
}

// Covers both directions of a broken store. Neither may keep the pane from opening or the user
// from changing the view.
TEST_F(TwinModelPaneTest, AFailedReadOpensInModelModeAndAFailedStoreKeepsTheMode) {
    // The process id in the folder name keeps test runs that go on at the same time out of each
    // other's files.
    const auto dir = std::filesystem::temp_directory_path() / ("twin-prefs-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of the statement, so the broken text is on disk
    // before the store is made on it.
    std::ofstream(dir / "bad.json") << "{not json";
    vondi::Preferences::setInstance(std::make_shared<vondi::Preferences>(dir / "bad.json"));
    open();
    // The unreadable file costs the saved settings and nothing more: the pane gets ready with its
    // defaults and logs the cause.
    EXPECT_TRUE(ready());
    EXPECT_EQ(viewer().mode, TwinViewMode::model);
    EXPECT_EQ(viewer().layer, std::nullopt);
    EXPECT_TRUE(loggedContaining("TwinModelPane: could not read the saved layer: "));
    closeWindow();

    // A store whose folder is a file takes no write.
    std::ofstream(dir / "file") << "x";
    vondi::Preferences::setInstance(std::make_shared<vondi::Preferences>(dir / "file" / "prefs.json"));
    open();
    // Setting the toggle button active emits the same signal as a click, so this runs the pane's
    // own handler.
    dynamic_cast<Gtk::ToggleButton*>(find("twin_model_mode_plan"))->set_active(true);
    settleUi();
    // The mode and its hint change although the save fails; the failure is only logged.
    EXPECT_EQ(viewer().mode, TwinViewMode::plan);
    EXPECT_EQ(textOf("twin_model_hint"), "Plan of one storey; drag a chosen mark's corners to reshape it");
    EXPECT_TRUE(loggedContaining("TwinModelPane: could not save the mode: "));
    std::filesystem::remove_all(dir);
}

// Feeds the viewer's callbacks by hand, as the page would. The flag given to onError decides where
// the text goes: true means an empty model and fills the footer, false takes over the whole pane.
TEST_F(TwinModelPaneTest, ReportsFillTheFooterAndOtherErrorsTakeThePane) {
    open();
    viewer().onReady({.elements = 1, .doubleReadings = 2, .planes = {plane("L1", 14.2, 3.0), plane("L2", std::nullopt, 1.0)}});
    settleUi();
    EXPECT_EQ(textOf("twin_model_footer"),
              "1 element · 14.20 m² above L1 · 2 shapes measured twice — plane figures are high");
    // A blank summary falls back to the standard sentence, by the same rule as
    // twinEmptyModelSummary.
    viewer().onError("  ", true);
    settleUi();
    EXPECT_EQ(textOf("twin_model_footer"), "Nothing buildable yet");
    // An empty model is not final: the next ready report brings the element count back.
    viewer().onReady({.elements = 2});
    settleUi();
    EXPECT_EQ(textOf("twin_model_footer"), "2 elements");

    auto selection = wall();
    TwinFace face;
    face.totalM2 = 9.6;
    face.topZWitness = "schedule";
    face.provisional = true;
    selection.face = face;
    selection.planes = {plane("L1", 6.1, 2.3)};
    pick(selection);
    EXPECT_EQ(textOf("twin_model_face"), "6.10 m² above L1, 2.30 below · face 9.60 m² · height from schedule · provisional");

    viewer().onError("The model could not be shown.", false);
    settleUi();
    EXPECT_EQ(textOf("twin_model_notice"), "The model could not be shown.");
    // After an error with the flag false the pane no longer counts as ready, unlike after the
    // empty model above.
    EXPECT_FALSE(ready());
}

// ---- Selection ----

TEST_F(TwinModelPaneTest, APickSelectsItsLineItemLightsItAndShowsTheCard) {
    // One pick has four effects that are checked in turn: the selected line item, the shared
    // highlight, the card, and the guid handed back to the viewer.
    open();
    pick(wall());
    EXPECT_EQ(selected(), std::optional<std::string>("li-1"));
    // The origin tells a selection made in the model from one made in the list; a later test finds
    // "list" kept when a pick has no line item to select.
    EXPECT_EQ(container->read(selectedLineItemIdProvider("a1").notifier())->origin(), LineItemSelectionOrigin::model);
    const auto lit = highlight();
    EXPECT_EQ(lit.elementGuid, std::optional<std::string>("g1"));
    // The highlight carries sets of ids for line items, marks, measurements and materials, so one
    // element can light up several entries in each.
    EXPECT_EQ(lit.lineItemIds, (std::set<std::string>{"li-1"}));
    EXPECT_EQ(lit.markIds, (std::set<std::string>{"mA"}));
    EXPECT_EQ(lit.measurementIds, (std::set<std::string>{"ms-1"}));
    EXPECT_EQ(lit.materialNames, (std::set<std::string>{"gypsum"}));
    EXPECT_TRUE(shows("twin_card_g1"));
    EXPECT_EQ(viewer().selectedGuid, std::optional<std::string>("g1"));

    // The same line item again keeps the card; another one closes it.
    selectElsewhere("li-1");
    EXPECT_TRUE(shows("twin_card_g1"));
    // The card's element belongs to li-1 and not to li-2, so the selection has moved away from it.
    // Card, highlight and the viewer's guid go together.
    selectElsewhere("li-2");
    EXPECT_EQ(find("twin_card_g1"), nullptr);
    EXPECT_TRUE(highlight().isEmpty());
    EXPECT_EQ(viewer().selectedGuid, std::nullopt);
}

// A second pick refills the card that is there and does not build a new one, yet nothing of the
// first element may remain in it.
TEST_F(TwinModelPaneTest, AnotherPickKeepsTheCardAndShowsTheNewElementInIt) {
    open();
    pick(wall());
    auto* card = pane->card();
    ASSERT_NE(card, nullptr);
    // A new card could by chance get the address of the old one and pass the pointer comparison.
    // The mark set on the widget itself rules that out.
    testing_support::markWidget(*card, "first-card");
    // The section is opened so that the test can see it closed again for the next element.
    dynamic_cast<Gtk::Expander*>(find("twin_popover_prices"))->set_expanded(true);
    settleUi();

    auto partition = wall("g2");
    partition.name = "Partition A";
    // Without a mark of its own the element has nothing to edit or delete, so the card must drop
    // its row of actions.
    partition.markId.reset();
    partition.marks.clear();
    partition.lineItemIds = {"li-2"};
    pick(partition);
    ASSERT_EQ(pane->card(), card);
    EXPECT_TRUE(testing_support::hasMark(*pane->card(), "first-card"));
    EXPECT_TRUE(shows("twin_card_g2"));
    EXPECT_EQ(find("twin_card_g1"), nullptr);
    EXPECT_EQ(textOf("twin_popover_title"), "Partition A");
    EXPECT_EQ(find("twin_popover_actions"), nullptr) << "no mark of its own: no edits";
    EXPECT_FALSE(dynamic_cast<Gtk::Expander*>(find("twin_popover_prices"))->get_expanded());
    EXPECT_EQ(highlight().elementGuid, std::optional<std::string>("g2"));
    // The card's actions are the new element's.
    testing_support::tap(*find("twin_popover_open_details"));
    settleUi();
    // A handler still bound to the first element would select li-1 here.
    EXPECT_EQ(selected(), std::optional<std::string>("li-2"));
    EXPECT_TRUE(shows("twin_card_g2"));
}

// With no line item to select, the pick must leave li-9 and its origin as they were and still show
// the element's card.
TEST_F(TwinModelPaneTest, AnElementWithoutLineItemsKeepsTheSelectionAndShowsItsCard) {
    open();
    selectElsewhere("li-9");
    auto loose = wall("g2");
    loose.lineItemIds.clear();
    pick(loose);
    EXPECT_EQ(selected(), std::optional<std::string>("li-9"));
    EXPECT_EQ(container->read(selectedLineItemIdProvider("a1").notifier())->origin(), LineItemSelectionOrigin::list);
    EXPECT_TRUE(shows("twin_card_g2"));
}

TEST_F(TwinModelPaneTest, APickOfNothingClearsCardAndHighlightButKeepsTheSideWindow) {
    // At 1400 a properties window and the card fit side by side, so a missing card can be put down
    // to the empty pick and not to lack of room.
    open(false, 1400, 800);
    pick(wall());
    pane->openProperties(wall());
    settleUi();
    ASSERT_TRUE(shows("twin_side_window"));
    // The highlight and the card follow the pick, while the side window has a life of its own and
    // stays until it is closed or another pick moves it.
    pick(std::nullopt);
    EXPECT_TRUE(highlight().isEmpty());
    EXPECT_EQ(find("twin_card_g1"), nullptr);
    EXPECT_TRUE(shows("twin_side_window"));

    // Closing the pane clears the highlight once it has gone.
    pick(wall());
    EXPECT_FALSE(highlight().isEmpty());
    closeWindow();
    // The highlight is shared state that outlives the pane. It is cleared after the close, so the
    // main loop has to run first.
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(highlight().isEmpty());
}

// Rebuilding a slot on a resize would lose what the user has opened or typed in it, so the test
// compares the widgets themselves before and after.
TEST_F(TwinModelPaneTest, AResizeMovesTheSlotsAndRebuildsNeither) {
    open(false, 1200, 800);
    pick(wall());
    pane->onEditOnDrawing(TwinEditRequest::of(wall()));
    settleUi();
    ASSERT_TRUE(shows("twin_side_window")) << pane->layout().side << " " << pane->layout().sideWidth << " "
                                           << (pane->sideWindow() != nullptr) << " " << pane->get_allocated_width()
                                           << " " << toastTexts().size();
    EXPECT_TRUE(shows("twin_card_g1"));
    // The expected width comes from what the pane was really allocated, since the display server
    // need not grant exactly 1200.
    EXPECT_EQ(pane->layout().sideWidth, twinPaneLayout(pane->get_allocated_width(), 1, TwinSideTool::drawing, true).sideWidth);
    auto* card = pane->card();
    auto* side = pane->sideWindow();
    // A size request is a minimum in GTK, and a window does not shrink below what its content asks
    // for. It is therefore lowered before the window is resized.
    pane->set_size_request(599, 800);
    window->resize(599, 800);
    // The window's resize goes through the display server: frames until the pane is placed narrow.
    for (int frame = 0; frame < 50 && !pane->layout().narrow; ++frame) settleUi();
    EXPECT_TRUE(pane->layout().narrow);
    EXPECT_TRUE(shows("twin_side_window"));
    EXPECT_FALSE(shows("twin_card_g1")) << "narrow: the side window takes the place below the viewer";
    // The card is hidden but still held by the pane, so the same widget can return when there is
    // room again.
    EXPECT_EQ(pane->card(), card);
    EXPECT_EQ(pane->sideWindow(), side);
}

TEST_F(TwinModelPaneTest, AShortPaneLetsTheCardScrollToItsActions) {
    open(false, 1200, 300);
    pick(wall());
    settleUi();
    auto* scroller = testing_support::findByType<Gtk::ScrolledWindow>(*pane->card());
    ASSERT_NE(scroller, nullptr);
    auto adjustment = scroller->get_vadjustment();
    EXPECT_LT(pane->card()->get_allocated_height(), 300);
    // The adjustment's upper end is the height of the content and its page size is the visible
    // part; a larger upper end means there is something to scroll.
    EXPECT_GT(adjustment->get_upper(), adjustment->get_page_size()) << "the actions are reached by scrolling";
    // The largest value an adjustment takes is its upper end less one page, which is the bottom of
    // the content.
    adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
    settleUi();
    int x = 0, y = 0;
    // The position is translated into the card's coordinates. The actions are fully in view when
    // their top edge plus their height does not go past the card's height.
    ASSERT_TRUE(find("twin_popover_actions")->translate_coordinates(*pane->card(), 0, 0, x, y));
    EXPECT_LE(y + find("twin_popover_actions")->get_allocated_height(), pane->card()->get_allocated_height());
}

// ---- Opening reasons and edit on drawing ----

TEST_F(TwinModelPaneTest, TheSideWindowSaysWhyItCannotOpen) {
    // Each copy of the wall lacks one thing a tool needs: the drawing needs a file, properties
    // needs a component, and both need a mark.
    open(false, 1400, 800);
    auto noDrawing = wall();
    noDrawing.fileId.reset();
    pane->onEditOnDrawing(TwinEditRequest::of(noDrawing));
    auto noComponent = wall();
    noComponent.componentId.reset();
    pane->openProperties(noComponent);
    auto noMark = wall();
    noMark.markId.reset();
    pane->openProperties(noMark);
    settleUi();
    // The three calls were made without a pause, so the list also shows that the reasons appear in
    // the order of the calls.
    EXPECT_EQ(toastTexts(), (std::vector<std::string>{
                                "Wall 3 names no drawing.", "Wall 3 has no component to set.",
                                "Wall 3 carries no mark of its own."}));
    EXPECT_EQ(find("twin_side_window"), nullptr);
    closeWindow();

    open(false, 1400, 800);
    // The same element without a mark gets a longer reason here than from openProperties, as the
    // drawing tool words it for itself.
    pane->onEditOnDrawing(TwinEditRequest::of(noMark));
    settleUi();
    EXPECT_EQ(toastTexts(), (std::vector<std::string>{
                                "Wall 3 carries no mark of its own — there is nothing on the drawing to edit."}));
    EXPECT_EQ(find("twin_side_window"), nullptr);
}

// An element can be built from several marks, but just its own is opened. The toast names the rest
// by label, so of A, B and C it lists B and C.
TEST_F(TwinModelPaneTest, EditOnDrawingNamesTheOtherMarksAndOpensTheElementsOwn) {
    open(false, 1400, 800);
    auto built = wall();
    built.marks = {markOf("mA", "A"), markOf("mB", "B"), markOf("mC", "C")};
    pane->onEditOnDrawing(TwinEditRequest::of(built));
    settleUi();
    EXPECT_EQ(toastTexts(),
              (std::vector<std::string>{"Opening the mark Wall 3 was built from. Also built from: B, C."}));
    ASSERT_NE(pane->sideWindow(), nullptr);
    EXPECT_EQ(pane->sideWindow()->inputs().markId, "mA");
    EXPECT_EQ(pane->sideWindow()->inputs().tool, TwinSideTool::drawing);
    // The page index counts from 0 and the page shown from 1, so page 3 has index 2.
    EXPECT_EQ(pane->sidePageIndex(), 2);
    EXPECT_EQ(textOf("twin_side_subtitle"), "Edit on drawing · page 3");
}

// A pick while properties is open is not a request to open it. The window follows to the new mark
// if it can, and otherwise closes without the toast that openProperties would show.
TEST_F(TwinModelPaneTest, ANewPickMovesAPropertiesWindowQuietlyOrClosesIt) {
    open(false, 1400, 800);
    pane->openProperties(wall());
    settleUi();
    ASSERT_NE(pane->sideWindow(), nullptr);
    auto next = wall("g2");
    next.markId = "mB";
    pick(next);
    ASSERT_NE(pane->sideWindow(), nullptr);
    EXPECT_EQ(pane->sideWindow()->inputs().markId, "mB");
    auto bare = wall("g3");
    // Without a component there is nothing for the window to set, so it closes.
    bare.componentId.reset();
    pick(bare);
    EXPECT_EQ(pane->sideWindow(), nullptr);
    EXPECT_TRUE(toastTexts().empty());
}

// ---- Delete ----

TEST_F(TwinModelPaneTest, DeleteSendsOneSegmentAndSaysWhatHappened) {
    open();
    int replies = 0;
    // The reply depends on a count that runs on through all three openings: first a clean delete,
    // then one whose follow-up failed, then a refusal.
    backend.on("DELETE", "/go-api/annotations/:id", [&](const LoggedRequest&) {
        ++replies;
        if (replies == 1) return Reply::json(200, Json{{"changes", Json::array()}});
        if (replies == 2) return Reply::json(200, Json{{"propagationError", "boom"}});
        return Reply::json(500, Json{{"error", "store down"}});
    });
    auto odd = wall();
    // The slash in the id has to arrive as %2F, so that the id stays one segment of the address.
    odd.markId = "m/1";
    pick(odd);
    const int before = version();
    settle(pane->deleteMark(odd));
    settleUi();
    EXPECT_EQ(backend.requestsTo("DELETE", "/go-api/annotations/m%2F1").size(), 1u);
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Measurement deleted"});
    EXPECT_EQ(pane->selection(), std::nullopt);
    EXPECT_TRUE(highlight().isEmpty());
    // A delete raises the measurement version by exactly one; a failed one, further down, leaves
    // it alone.
    EXPECT_EQ(version(), before + 1);

    closeWindow();
    open();
    pick(wall());
    settle(pane->deleteMark(wall()));
    settleUi();
    // A propagation error still means that the mark is gone. The card closes as after a clean
    // delete, and just the wording differs.
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Measurement deleted; linked quantities need review."});
    EXPECT_EQ(find("twin_card_g1"), nullptr);

    closeWindow();
    open();
    pick(wall());
    const int kept = version();
    settle(pane->deleteMark(wall()));
    settleUi();
    ASSERT_EQ(toastTexts().size(), 1u);
    // Searching backwards from position 0 can match at the start alone, so this tests the
    // beginning of the toast and leaves the cause after it open.
    EXPECT_EQ(toastTexts()[0].rfind("Could not delete the mark: ", 0), 0u) << toastTexts()[0];
    EXPECT_TRUE(loggedContaining("TwinModelPane: could not delete the mark: "));
    // After a refusal the mark still exists, so selection, highlight and version all stay as they
    // were.
    EXPECT_TRUE(pane->selection().has_value());
    EXPECT_FALSE(highlight().isEmpty());
    EXPECT_EQ(version(), kept);
}

TEST_F(TwinModelPaneTest, ADeleteOutlivesAPaneClosedMeanwhileAndShowsNothing) {
    open();
    auto gate = std::make_shared<bool>(false);
    backend.on("DELETE", "/go-api/annotations/:id",
               Reply::json(200, Json{{"changes", Json::array()}}).after(std::chrono::seconds(2)));
    pick(wall());
    // The running delete is kept in a variable and not waited for, so that the pane can be closed
    // while the reply is still due.
    auto deleting = pane->deleteMark(wall());
    settleUi();
    closeWindow();
    // The request must have reached the backend before the clock moves. The reply takes 2 seconds,
    // and the 3 seconds below go past it.
    advanceUntil([&] { return backend.requestsTo("DELETE", "/go-api/annotations/mA").size() == 1; });
    clock->advance(std::chrono::seconds(3));
    settleUi();
    EXPECT_EQ(backend.requestsTo("DELETE", "/go-api/annotations/mA").size(), 1u);
    EXPECT_TRUE(toastTexts().empty());
}

// ---- Restate ----

TEST_F(TwinModelPaneTest, RestatingSendsTheFigureOrTheHeightInMillimetres) {
    open();
    backend.on("PATCH", "/go-api/annotations/:id", Reply::json(200, Json{{"changes", Json::array()}}));
    Json sections = Json{{"updated", 1}, {"rederived", Json::array()}};
    // The handler reads the variable at each request, so a later assignment to it changes the next
    // reply.
    backend.on("PATCH", "/go-api/assessments/a1/component-sections",
               [&](const LoggedRequest&) { return Reply::json(200, sections); });
    TwinEditableFigure length{.field = TwinEditableField::length, .value = 4, .measurementId = "ms-1", .label = "Length"};
    settle(pane->restateFigure(wall(), length, 4.2));
    auto patched = backend.requestsTo("PATCH", "/go-api/annotations/mA");
    ASSERT_EQ(patched.size(), 1u);
    EXPECT_EQ(Json::parse(patched[0].body), Json::parse(R"({"figures":[{"measurementId":"ms-1","value":4.2}]})"));

    struct Height {
        std::optional<std::string> unit;
        double value;
        // The millimetres expected in the request: 2.4 in metres becomes 2400, a missing unit
        // counts as metres, and a value already in "mm" passes unchanged.
        double sent;
    } heights[] = {{"m", 2.4, 2400}, {std::nullopt, 2.4, 2400}, {"mm", 2400, 2400}};
    for (const auto& h : heights) {
        TwinEditableFigure height{.field = TwinEditableField::height, .value = 2, .unit = h.unit};
        settle(pane->restateFigure(wall(), height, h.value));
        const auto bodies = backend.requestsTo("PATCH", "/go-api/assessments/a1/component-sections");
        // The log keeps the requests of earlier rows too, so the last one belongs to this row.
        const Json body = Json::parse(bodies.back().body);
        EXPECT_EQ(body["annotationIds"], Json::array({"mA"})) << h.unit.value_or("none");
        EXPECT_DOUBLE_EQ(body["z"]["heightMM"].get<double>(), h.sent) << h.unit.value_or("none");
        EXPECT_EQ(body["z"].value("basis", ""), "person");
    }
    // This length has no measurement id, so there is nothing to address and the call fails.
    TwinEditableFigure plain{.field = TwinEditableField::length, .value = 4};
    EXPECT_EQ(failureOf(pane->restateFigure(wall(), plain, 5)), "This figure has no editable measurement");
    auto noMark = wall();
    noMark.markId.reset();
    EXPECT_EQ(failureOf(pane->restateFigure(noMark, length, 5)), "This measurement cannot be edited");
    // Still the one request from the first restatement: both refusals came before anything was
    // sent.
    EXPECT_EQ(backend.requestsTo("PATCH", "/go-api/annotations/mA").size(), 1u);

    clock->advance(std::chrono::seconds(6));  // the earlier toasts have gone
    settleUi();
    // One entry with status LOCKED gives the "1 locked quantities" in the toast. The save itself
    // counts as a success.
    sections = Json{{"updated", 1}, {"rederived", Json::array({Json{{"kind", "LINE_ITEM"}, {"status", "LOCKED"}}})}};
    TwinEditableFigure height{.field = TwinEditableField::height, .value = 2, .unit = "m"};
    settle(pane->restateFigure(wall(), height, 2.5));
    settleUi();
    EXPECT_EQ(toastTexts().back(), "height saved · 1 locked quantities preserved");
    clock->advance(std::chrono::seconds(6));
    settleUi();
    sections = Json{{"updated", 1}, {"notRederived", Json::array({Json{{"item", "Linings"}}, Json{{"item", "Paint"}}})}};
    // The value is saved, yet the call fails, and its message names the items that were not worked
    // out again, joined as "Linings, Paint".
    EXPECT_NE(failureOf(pane->restateFigure(wall(), height, 2.6)).find("Linings, Paint"), std::string::npos);
    settleUi();
    EXPECT_EQ(toastTexts().back(), "Measurement saved; dependent quantities need review.");
}

// ---- Reshape ----

TEST_F(TwinModelPaneTest, ReshapeOutcomesBecomeToastsAndRaiseTheVersion) {
    open();
    // The stored mark runs from (0.1, 0.1) to (0.3, 0.1). The rows below are measured against this
    // line.
    auto line = std::make_shared<vondi::LinearAnnotation>("mA", photo_marks_test::kRedPaint, vondi::MarkPoint{0.1, 0.1},
                                                          vondi::MarkPoint{0.3, 0.1}, vondi::AnnotationType::line);
    const Json record = pageRecordJson({line});
    backend.on("GET", "/go-api/pdf-pages/:id", Reply::json(200, record));
    bool patchFails = false;
    backend.on("PATCH", "/go-api/image-measurement-results/:id", [&](const LoggedRequest&) {
        if (patchFails) return Reply::json(500, Json{{"error", "store down"}});
        // The same disagreement is returned twice, and the toast is expected to say it once.
        Json same{{"message", "Reads 4.1 m."}, {"annotationIds", Json::array({"mA"})}};
        return Reply::json(200, Json{{"id", "r1"}, {"drawingDisagreements", Json::array({same, same})}});
    });
    pages["7"] = Json{{"uid", "pg-7"}, {"PDFPage.scaleDenominator", 100}};
    struct Case {
        const char* what;
        std::string mark;
        int64_t page;
        std::vector<TwinPagePoint> points;
        bool fails;
        std::string toast;
        // How far the version rises in this row alone.
        int raised;
        // The total of saves since the test began, not those of this row, because the backend's
        // log is not emptied between rows. It stays at 1 until the last row sends the second one.
        std::size_t patches;
    } cases[] = {
        {"saved with two alike disagreements", "mA", 3, {{0.1, 0.1}, {0.5, 0.1}}, false,
         "Wall 3 reshaped. Reads 4.1 m. Review the drawing badges.", 1, 1},
        {"points put back", "mA", 3, {{0.1, 0.1}, {0.3, 0.1}}, false, "Wall 3 reshaped", 1, 1},
        {"no scale", "mA", 7, {{0.1, 0.1}, {0.5, 0.1}}, false,
         "Set the scale for page 7 to save this change. It has not been saved, so the quantities have not moved.", 1, 1},
        {"gone from its drawing", "mZ", 3, {{0.1, 0.1}, {0.5, 0.1}}, false,
         "The mark Wall 3 was built from is no longer on its drawing.", 1, 1},
        {"three points", "mA", 3, {{0.1, 0.1}, {0.2, 0.1}, {0.5, 0.1}}, false,
         "Wall 3 cannot be reshaped on the plan; reshape it on its drawing.", 1, 1},
        {"the save fails", "mA", 3, {{0.1, 0.1}, {0.6, 0.1}}, true, "Could not save the mark: ", 1, 2},
    };
    for (const auto& c : cases) {
        // A fresh window starts with no toasts, so the one found below belongs to this row.
        closeWindow();
        open();
        patchFails = c.fails;
        const int before = version();
        TwinGeometryEdit edit;
        edit.selection = wall();
        edit.selection.markId = c.mark;
        edit.selection.page = c.page;
        edit.points = c.points;
        edit.pageWidthMM = 841;
        edit.pageHeightMM = 594;
        viewer().onGeometryEdit(edit);
        advanceUntil([&] { return !toastTexts().empty(); });
        ASSERT_EQ(toastTexts().size(), 1u) << c.what;
        // Compares just as many characters as the row expects, which lets the failing save carry
        // its cause after the colon.
        EXPECT_EQ(toastTexts()[0].substr(0, c.toast.size()), c.toast) << c.what;
        EXPECT_EQ(version(), before + c.raised) << c.what;
        EXPECT_EQ(backend.requestsTo("PATCH", "/go-api/image-measurement-results/r1").size(), c.patches) << c.what;
    }
    EXPECT_TRUE(loggedContaining("TwinModelPane: could not save the reshaped mark: "));
    // The disagreement does not stop the save, but it is logged with the mark's id and the
    // message.
    EXPECT_TRUE(loggedContaining("Twin reshape of mA disagrees with the drawing, saved anyway: Reads 4.1 m."));
}

// ---- Evidence ----

TEST_F(TwinModelPaneTest, EvidenceShowsOnlyThisMarkOnAFoundPageAndOpensIt) {
    TwinMarkEvidence* missing = nullptr;
    TwinMarkEvidence* found = nullptr;
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    // Page 5 is not among the pages served, so this widget must finish its lookup and stay hidden.
    // Not finding the page is an expected result and is not logged as a failure.
    missing = Gtk::manage(new TwinMarkEvidence(scope->ref(), {"a1", "f1", 5, "mA", [] {}}));
    int opened = 0;
    found = Gtk::manage(new TwinMarkEvidence(scope->ref(), {"a1", "f1", 3, "mA", [&] { ++opened; }}));
    box->pack_start(*missing, false, false);
    box->pack_start(*found, false, false);
    showInWindow(*box, 600, 600);
    // Both lookups must be over first; otherwise the hidden widget might merely be one that is
    // still waiting.
    advanceUntil([&] { return missing->lookedUp() && found->lookedUp(); });
    EXPECT_FALSE(missing->get_visible());
    EXPECT_FALSE(loggedContaining("could not find the mark's page"));
    EXPECT_EQ(found->pageId(), std::optional<std::string>("pg-3"));
    auto* figure = dynamic_cast<vondi::RemoteUiAnnotatedFigure*>(find("twin_mark_evidence_figure"));
    ASSERT_NE(figure, nullptr);
    // A tap on the figure runs the callback given at construction, which counts once.
    figure->figure().tap();
    EXPECT_EQ(opened, 1);
}

// ---- Read-only ----

TEST_F(TwinModelPaneTest, ReadOnlyOffersNoEditsButSwitchesAndStoresTheMode) {
    open(true);
    // Empty callbacks tell the viewer that there is nothing to edit. The calls below go to the
    // pane directly and check that its own methods refuse as well.
    EXPECT_FALSE(viewer().onGeometryEdit);
    EXPECT_FALSE(viewer().onEditOnDrawing);
    // The backend would accept a delete, so the empty request log further down shows that the pane
    // did not send one.
    backend.on("DELETE", "/go-api/annotations/:id", Reply::json(200, Json::object()));
    pick(wall());
    settle(pane->deleteMark(wall()));
    pane->openProperties(wall());
    pane->onEditOnDrawing(TwinEditRequest::of(wall()));
    TwinEditableFigure length{.field = TwinEditableField::length, .value = 4, .measurementId = "ms-1"};
    // Being read-only gives the same message as an element without a mark, even though this figure
    // has both a mark and a measurement.
    EXPECT_EQ(failureOf(pane->restateFigure(wall(), length, 5)), "This measurement cannot be edited");
    settle(pane->saveReshape(TwinGeometryEdit{.selection = wall(), .points = {{0, 0}, {1, 1}}}));
    settleUi();
    EXPECT_TRUE(backend.requestsTo("DELETE", "/go-api/annotations/mA").empty());
    EXPECT_EQ(pane->sideWindow(), nullptr);
    EXPECT_TRUE(toastTexts().empty());
    EXPECT_TRUE(shows("twin_card_g1"));
    // Switching the view changes no measurement, so it works and is remembered here too.
    dynamic_cast<Gtk::ToggleButton*>(find("twin_model_mode_plan"))->set_active(true);
    settleUi();
    EXPECT_EQ(viewer().mode, TwinViewMode::plan);
    EXPECT_EQ(settle(prefs->getString("twin_model_mode_a1")), std::optional<std::string>("plan"));
}

}  // namespace
