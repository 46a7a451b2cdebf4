// The Takeoff tab's shell: layouts by width, the views built for each tab,
// optional tabs, the details tab, labels, the document sync, the keyboard
// layer and the switcher, the panels' menus and the status bar.

#include "app/screens/assessments/tender/takeoff_document_pane.h"
#include "app/screens/assessments/tender/takeoff_status_bar.h"
#include "app/screens/assessments/tender/takeoff_workspace_panel.h"
#include "app/screens/assessments/tender/tests/takeoff_workspace_fixture.h"
#include "testing/shown_windows.h"
#include "app/screens/assessments/tender/widgets/assessment_measurements_panel.h"
#include "app/screens/assessments/tender/widgets/review_items_panel.h"
#include "app/screens/assessments/tender/widgets/takeoff_schedule_panel.h"
#include "app/screens/assessments/tender/widgets/twin_model_pane.h"
#include "app/screens/assessments/widgets/line_item_scopes.h"
#include "app/core/ui_preferences_controller.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/widgets/chat/floating_chat_panel_controller.h"

#include <gtest/gtest.h>

namespace takeoff_testing {
namespace {

using quillory::TakeoffWorkspaceLayout;

// Both lower bounds are inclusive: 800 is desktop and 600 narrow. The width is a double and is not
// rounded, so 799.9 is still narrow.
TEST(TakeoffWorkspaceLayoutFor, WidthThresholds) {
    const struct {
        double width;
        TakeoffWorkspaceLayout layout;
    } cases[] = {{1280, TakeoffWorkspaceLayout::desktop}, {800, TakeoffWorkspaceLayout::desktop},
                 {799.9, TakeoffWorkspaceLayout::narrow}, {600, TakeoffWorkspaceLayout::narrow},
                 {599, TakeoffWorkspaceLayout::compact}, {0, TakeoffWorkspaceLayout::compact}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(quillory::takeoffWorkspaceLayoutFor(c.width), c.layout);
    }
}

// Labels are worked out from the controller's state alone, without widgets. Records that cannot be
// found and records without a name give different texts.
TEST(TakeoffTabPresentation, DocumentLabels) {
    quillory::TenderAssessmentState state;
    state.files = {std::make_shared<vondi::AssessmentFile>("f1", std::string("plan.pdf")),
                   std::make_shared<vondi::AssessmentFile>("f2")};
    auto assessment = std::make_shared<vondi::Assessment>("t1");
    auto named = std::make_shared<vondi::AssessmentImage>("i1");
    named->name = "site.jpg";
    assessment->images = {named, std::make_shared<vondi::AssessmentImage>("i2")};
    // Called at once to copy the state and add the assessment, so the table can hold the same
    // image tab before and after the assessment has loaded.
    const auto withImages = [&] {
        auto s = state;
        s.assessment = assessment;
        return s;
    }();
    const struct {
        const char* what;
        // A reference, so both states must outlive the table, as these locals do.
        const quillory::TenderAssessmentState& state;
        TakeoffWorkTab tab;
        std::string label;
    } cases[] = {
        {"a kind", state, TakeoffWorkTab(TakeoffWorkTabKind::materialList), "Material List"},
        {"a named file", state, fileTab("f1"), "plan.pdf"},
        {"an unnamed file", state, fileTab("f2"), "Unnamed file"},
        {"a deleted file", state, fileTab("f9"), "Missing document"},
        {"images before the assessment loads", state, imageTab("i1"), "Missing document"},
        {"a named image", withImages, imageTab("i1"), "site.jpg"},
        {"an unnamed image", withImages, imageTab("i2"), "Image"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(quillory::TabPresentation::of(c.state).label(c.tab), c.label);
    }
}

// The two layouts hold the same kinds in different panels and order. The document tab f1 in the
// first one does not count, since the states become equal once the focused tab is made the same.
TEST(StatusBarState, EqualForTheSameKindsInAnyOrderAndTheSameFocusedTab) {
    const auto a = W({P("p", {files, lineItems}), P("q", {fileTab("f1"), measurements})}, "p");
    const auto b = W({P("p", {measurements, lineItems}).active(lineItems), P("q", {files})}, "p");
    auto sa = quillory::StatusBarState::of(a);
    auto sb = quillory::StatusBarState::of(b);
    EXPECT_TRUE(sa.contains(files));
    EXPECT_FALSE(sa.contains(model));
    EXPECT_NE(sa, sb);  // files against files
    // With Line Items replaced by Files as the focused tab nothing else is left to differ, which
    // shows that panels and tab order are not part of the state.
    sb.focusedTab = TakeoffWorkTab(files);
    EXPECT_EQ(sa, sb);
}

// Each tab is the view it should be.
TEST_F(WorkspaceTest, EveryTabShowsItsView) {
    open(inputs(true, true, true));
    const std::vector<TakeoffWorkTab> tabs = {files, lineItems, TakeoffWorkTabKind::materialList,
                                              TakeoffWorkTabKind::labour, measurements, model,
                                              TakeoffWorkTabKind::takeoffSchedule, TakeoffWorkTabKind::review,
                                              TakeoffWorkTabKind::guided, TakeoffWorkTabKind::todos,
                                              TakeoffWorkTabKind::pool, TakeoffWorkTabKind::summary};
    for (const auto& tab : tabs) {
        SCOPED_TRACE(tab.key());
        workbench()->show(tab, {.panelId = "primary"});
        frames(3);
        // Shown where it opened: in the first panel, or where the default layout holds it.
        auto* panel = find("takeoff_panel_content_" + layout().panelFor(tab)->id);
        ASSERT_NE(panel, nullptr);
        // Searches only the panel that holds the tab, so a view on screen in the other panel
        // cannot satisfy the check.
        auto mapped = [&](const char* name) {
            auto* w = testing_support::findByName(*panel, name);
            return w && w->get_mapped();
        };
        // The list holds kinds only and no document tabs, so kind() has a value for each entry.
        switch (*tab.kind()) {
        case TakeoffWorkTabKind::measurements:
            EXPECT_NE(testing_support::findByType<quillory::AssessmentMeasurementsPanel>(*panel), nullptr);
            break;
        case TakeoffWorkTabKind::model:
            EXPECT_NE(testing_support::findByType<quillory::TwinModelPane>(*panel), nullptr);
            break;
        case TakeoffWorkTabKind::takeoffSchedule:
            EXPECT_NE(testing_support::findByType<quillory::DockedTakeoffSchedulePane>(*panel), nullptr);
            break;
        case TakeoffWorkTabKind::review:
            EXPECT_NE(testing_support::findByType<quillory::ReviewItemsPanel>(*panel), nullptr);
            break;
        case TakeoffWorkTabKind::lineItems: {
            auto* host = testing_support::findByType<vondi::TakeoffDetailsHost>(*panel);
            ASSERT_NE(host, nullptr);
            EXPECT_NE(testing_support::findByName(*host, "view_line_items"), nullptr);
            break;
        }
        default: {
            const std::string name = "view_" + quillory::takeoffTabId(tab);
            EXPECT_TRUE(mapped(name.c_str())) << name;
        }
        }
    }
}

// Takes one workspace through the row, the narrow single panel and back. The steps build on each
// other: the chip tapped while narrow decides which panel is focused when the row returns.
TEST_F(WorkspaceTest, DesktopRowNarrowChipsAndTheResizeDrag) {
    open(inputs(), 1280);
    EXPECT_EQ(workspace->layout(), TakeoffWorkspaceLayout::desktop);
    EXPECT_TRUE(shown("takeoff_panel_primary"));
    EXPECT_TRUE(shown("takeoff_panel_secondary"));
    EXPECT_FALSE(shown("takeoff_mobile_panel_switcher"));
    EXPECT_EQ(workspace->statusBar()->get_allocated_height(), quillory::TakeoffStatusBar::kWideHeight);

    // The handle's drag moves the border as a fraction of the row; its end writes the layout at once.
    ASSERT_FALSE(storedLayout());
    // The handle with index 0 sits between the first two panels.
    auto* handle = find("takeoff_panel_resize_0");
    ASSERT_NE(handle, nullptr);
    const double before = layout().panels.front().flex;
    auto input = driver();
    const auto from = input.at(*handle);
    // 128 pixels are a tenth of the 1280-pixel row. The check asks only that the first panel grew,
    // so the handle's own offset does not matter.
    input.drag(from, {from.x + 128, from.y}, 4);
    testing_support::pumpUntilIdle();
    EXPECT_GT(layout().panels.front().flex, before);
    // The write finishes later, so it is awaited. Nothing was stored before the drag, which makes
    // any stored layout proof of the save.
    EXPECT_TRUE(pumpUntil([&] { return storedLayout().has_value(); }));

    // Narrow: the focused panel alone, with one chip per panel; a chip focuses its panel.
    resizeTo(700);
    EXPECT_EQ(workspace->layout(), TakeoffWorkspaceLayout::narrow);
    EXPECT_TRUE(shown("takeoff_panel_primary"));
    // The panel that is not focused is out of the window's widget tree at this width, not just
    // hidden, hence the test for null.
    EXPECT_EQ(find("takeoff_panel_secondary"), nullptr);
    EXPECT_TRUE(shown("takeoff_mobile_panel_switcher"));
    EXPECT_EQ(text("takeoff_mobile_panel_chip_label_secondary"), "Line Items");
    tapNamed("takeoff_mobile_panel_chip_secondary");
    EXPECT_EQ(layout().focusedPanelId, "secondary");
    EXPECT_TRUE(shown("takeoff_panel_secondary"));
    EXPECT_EQ(find("takeoff_panel_primary"), nullptr);

    // Back to the row: every panel again, the one shown alone included.
    resizeTo(1280);
    EXPECT_TRUE(shown("takeoff_panel_primary"));
    EXPECT_TRUE(shown("takeoff_panel_secondary"));
    // The tabs are checked as well as the panels, because a panel shown alone has its tabs
    // elsewhere and must get its own tab bar back.
    EXPECT_TRUE(shown("takeoff_tab_files"));
    EXPECT_TRUE(shown("takeoff_tab_line_items"));
    EXPECT_FALSE(shown("takeoff_mobile_panel_switcher"));

    // One panel: no strip.
    resizeTo(700);
    // Closing primary leaves one panel, and with nothing to switch between the strip goes although
    // the width is still narrow.
    workbench()->closePanel("primary");
    frames(2);
    EXPECT_FALSE(shown("takeoff_mobile_panel_switcher"));
}

TEST_F(WorkspaceTest, AnEmptyPanelsChipAndTheCompactBar) {
    // The focus is on secondary, so at this width the empty primary is represented only by its
    // chip.
    storeLayout(W({P("primary", {}), P("secondary", {lineItems})}, "secondary"));
    open(inputs(/*guided=*/false), 599);
    EXPECT_EQ(workspace->layout(), TakeoffWorkspaceLayout::compact);
    EXPECT_EQ(text("takeoff_mobile_panel_chip_label_primary"), "Empty panel");
    // The strip's height is fixed at 48 pixels, and the status bar uses its compact height from
    // 599 downwards, one pixel below the narrow layout.
    EXPECT_EQ(find("takeoff_mobile_panel_switcher")->get_allocated_height(), 48);
    EXPECT_EQ(workspace->statusBar()->get_allocated_height(), quillory::TakeoffStatusBar::kCompactHeight);
}

// The guided and summary tabs follow their views, once the stored layout is in.
TEST_F(WorkspaceTest, OptionalTabsFollowTheirViews) {
    storeLayout(W({P("primary", {files}), P("secondary", {lineItems, TakeoffWorkTabKind::guided}).active(TakeoffWorkTabKind::guided)},
                  "primary"));
    open(inputs(/*guided=*/true, /*summary=*/false));
    // The guided tab stays where the stored layout had it, because its view is there when the
    // layout is restored.
    EXPECT_EQ(layout().panelFor(TakeoffWorkTabKind::guided)->id, "secondary");

    // The guided view goes as a summary comes: the summary takes its place.
    auto next = given;
    // Starts from the inputs given to open(), so the other views are the same widgets and only the
    // two optional ones change.
    next.guided = nullptr;
    next.summary = standIn("view_summary");
    workspace->setInputs(next);
    frames(2);
    EXPECT_FALSE(layout().contains(TakeoffWorkTabKind::guided));
    ASSERT_TRUE(layout().contains(TakeoffWorkTabKind::summary));
    // Both changes arrive in one setInputs call. That lets the summary take over the guided tab's
    // panel, secondary, which also holds the line items.
    EXPECT_EQ(layout().panelFor(TakeoffWorkTabKind::summary)->id, "secondary");

    // Closed by the user, it stays closed while the summary stays.
    workbench()->hide(TakeoffWorkTabKind::summary);
    // The summary view is there before and after this call, so nothing has newly arrived and the
    // closed tab is not opened again.
    workspace->setInputs(next);
    frames(2);
    EXPECT_FALSE(layout().contains(TakeoffWorkTabKind::summary));
    // Gone and back: it opens again, away from the line items.
    auto without = next;
    // Only the step from no summary view to one opens the tab again, so the view is first taken
    // away for a whole update.
    without.summary = nullptr;
    workspace->setInputs(without);
    frames(2);
    auto back = without;
    back.summary = standIn("view_summary_2");
    workspace->setInputs(back);
    frames(2);
    ASSERT_TRUE(layout().contains(TakeoffWorkTabKind::summary));
    // Here no guided tab leaves a place to take, so the summary goes to a panel other than the one
    // with the line items.
    EXPECT_NE(layout().panelFor(TakeoffWorkTabKind::summary), layout().panelFor(lineItems));
    // A summary that goes closes its tab wherever it is.
    workspace->setInputs(without);
    frames(2);
    EXPECT_FALSE(layout().contains(TakeoffWorkTabKind::summary));
}

// The summary is there from the start but missing from the stored layout. The line items' panel is
// the focused one, so opening in panel_2 shows that the focus does not decide the place.
TEST_F(WorkspaceTest, ASummaryOverARestoredLayoutOpensAwayFromTheLineItems) {
    storeLayout(W({P("primary", {lineItems}), P("panel_2", {files})}, "primary"));
    open(inputs(/*guided=*/false, /*summary=*/true));
    ASSERT_TRUE(layout().contains(TakeoffWorkTabKind::summary));
    EXPECT_EQ(layout().panelFor(TakeoffWorkTabKind::summary)->id, "panel_2");
}

TEST_F(WorkspaceTest, AKindWithoutItsViewSaysSo) {
    // Staged changes left in a stored layout while none are staged.
    storeLayout(W({P("primary", {TakeoffWorkTabKind::pool, files}).active(TakeoffWorkTabKind::pool)}, "primary"));
    open(inputs());
    // The tab is kept and its content replaced by a notice, so a restored layout does not lose
    // tabs whose view is not there yet.
    EXPECT_EQ(text("takeoff_tab_unavailable"), "Staged Changes is unavailable");
}

// A selection opens the details tab only if it comes from the list and changes the id. The opening
// is put off until after a frame, which the frame counter below makes visible.
TEST_F(WorkspaceTest, ListSelectionsOpenTheDetailsTabAfterTheFrame) {
    open(inputs());
    auto selection = container->read(quillory::selectedLineItemIdProvider(kId).notifier());
    const auto details = TakeoffWorkTab(TakeoffWorkTabKind::details);
    const struct {
        const char* what;
        const char* id;
        quillory::LineItemSelectionOrigin origin;
        // The second case depends on the first: li1 is already selected, so picking it again opens
        // nothing even though the tab has been closed.
        bool opens;
    } cases[] = {
        {"from the list", "li1", quillory::LineItemSelectionOrigin::list, true},
        {"the same id again", "li1", quillory::LineItemSelectionOrigin::list, false},
        {"from the 3D model", "li2", quillory::LineItemSelectionOrigin::model, false},
        {"another id from the list", "li3", quillory::LineItemSelectionOrigin::list, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Closed before each case, so finding the tab afterwards says something about this
        // selection and not an earlier one.
        workbench()->hide(details);
        frames(1);
        GdkFrameClock* frameClock = gtk_widget_get_frame_clock(GTK_WIDGET(workspace->gobj()));
        // Real frames are counted by GDK, independent of the virtual clock. An equal count after
        // the idle run means that no frame came in between.
        const gint64 frame = gdk_frame_clock_get_frame_counter(frameClock);
        selection->select(c.id, c.origin);
        testing_support::pumpUntilIdle();
        // On a loaded machine a real frame can fall inside the idle run; then there is no "before".
        if (gdk_frame_clock_get_frame_counter(frameClock) == frame) {
            EXPECT_FALSE(layout().contains(details)) << "before the frame";
        }
        frames(2);
        EXPECT_EQ(layout().contains(details), c.opens);
        if (c.opens) {
            // The details open beside the list instead of over it, so the user can go on
            // selecting.
            EXPECT_NE(layout().panelFor(details), layout().panelFor(lineItems));
            EXPECT_TRUE(shown("view_details"));
        }
    }
}

// Checks the same label rules as the presentation test, this time through the records the backend
// sends and the labels in the tab bar.
TEST_F(WorkspaceTest, DocumentTabLabels) {
    // f3 has no name, "gone" is in no record, and i2 is an image without a name, so one layout
    // covers each fallback text.
    storeLayout(W({P("primary", {fileTab("f1"), fileTab("f3"), fileTab("gone"), imageTab("i1"), imageTab("i2")})}, "primary"));
    open(inputs());
    const struct {
        const char* tab;
        const char* label;
    } cases[] = {{"takeoff_tab_file:f1", "plan.pdf"}, {"takeoff_tab_file:f3", "Unnamed file"},
                 {"takeoff_tab_file:gone", "Missing document"}, {"takeoff_tab_image:i1", "site.jpg"},
                 {"takeoff_tab_image:i2", "Image"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        auto* tab = find(c.tab);
        ASSERT_NE(tab, nullptr);

        EXPECT_NE(testing_support::findLabelByText(*tab, c.label), nullptr);
    }
}

// The focused document tab leads the controller, step by step.
TEST_F(WorkspaceTest, TheFocusedDocumentLeadsTheController) {
    open(inputs());
    // The return type is spelled out because a plain lambda would return a copy of the whole
    // state.
    auto state = [&]() -> const quillory::TenderAssessmentState& {
        return container->read(quillory::tenderAssessmentControllerProvider(kId));
    };
    // A dash stands for no selected file, so it can be compared with the table like an id.
    auto selected = [&] { return state().selectedFile ? state().selectedFile->id : std::string("-"); };
    auto image = [&] { return state().activeSourceImage ? state().activeSourceImage->id : std::string("-"); };
    // Each step starts from the state the previous one left. The remembered pair names a tab that
    // has just lost the focus, and the page the layout must still hold for it: f1 keeps 3 after f2
    // opens at 2.
    const struct {
        const char* what;
        std::function<void()> act;
        std::string file;
        std::int64_t page;
        std::string image;
        std::optional<std::pair<TakeoffDocumentTab, int>> remembered;
    } steps[] = {
        {"a file tab selects its file at page 0", [&] { workbench()->openDocument(fileTab("f1"), {.preview = false}); }, "f1", 0, "-", {}},
        {"its page turns: only the page changes", [&] { workbench()->setDocumentPage(fileTab("f1"), 3); }, "f1", 3, "-", {}},
        {"another file at its page, the first's page kept",
         [&] { workbench()->openDocument(fileTab("f2"), {.page = 2, .preview = false}); }, "f2", 2, "-",
         std::make_pair(fileTab("f1"), 3)},
        {"an image tab opens the image", [&] { workbench()->openDocument(imageTab("i1"), {.preview = false}); }, "-",
         2, "i1", std::make_pair(fileTab("f2"), 2)},
        {"a record not found changes nothing", [&] { workbench()->openDocument(fileTab("gone"), {.preview = false}); },
         "-", 2, "i1", {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        frames(2);
        EXPECT_EQ(selected(), step.file);
        // The page is compared only while a file is selected, so the 2 in the image rows is not
        // checked.
        if (step.file != "-") EXPECT_EQ(state().selectedPage, step.page);
        EXPECT_EQ(image(), step.image);
        // The page of the tab left behind is read from the layout, since the controller holds only
        // the current document's page.
        if (step.remembered) EXPECT_EQ(layout().pageOf(step.remembered->first), step.remembered->second);

    }
}

// Counts the paints that reach the other panel while pages turn. A page turn must not lay the row
// out again, because that would repaint views that have nothing to do with the drawing.
TEST_F(WorkspaceTest, APageTurnPaintsOnlyTheDrawingsPanel) {
    storeLayout(W({P("primary", {TakeoffWorkTab(fileTab("f1"))}), P("secondary", {TakeoffWorkTabKind::lineItems})},
                  "primary"));
    // Two panels share the 1600 pixels, which leaves the drawing's pane wide enough for its page
    // list. The list is part of what a page turn updates.
    open(inputs(/*guided=*/false), 1600);
    frames(4);
    auto* drawingPanel = workspace->panelView("primary");
    auto* other = workspace->panelView("secondary");
    ASSERT_TRUE(drawingPanel && other);
    auto* pane = testing_support::findByType<quillory::TakeoffDocumentPane>(*drawingPanel);
    ASSERT_TRUE(pane && pane->navigatorShown()) << "the page list beside the viewer";
    // A panel with a window of its own is asked to draw on every frame; what counts is
    // whether the frame's clip reaches into it.
    int otherPaints = 0;
    // Connected before the default draw handler, and returning false lets the normal drawing go
    // on.
    auto counting = other->signal_draw().connect([&](const Cairo::RefPtr<Cairo::Context>& cr) {
        double x1, y1, x2, y2;
        cr->get_clip_extents(x1, y1, x2, y2);
        // The clip is in the other panel's own coordinates, so this is an overlap test against its
        // width and height. A clip that merely ends at its edge, with x2 equal to 0, does not
        // count.
        if (x2 > 0 && y2 > 0 && x1 < other->get_allocated_width() && y1 < other->get_allocated_height()) ++otherPaints;
        return false;
    }, false);
    // A frame in which what the turn asked for, and the drawing's panel, is painted.
    auto paintDrawingPanel = [&] {
        // Runs the work the page turn queued first, so what that work asks to have painted falls
        // into the frame awaited below.
        testing_support::pumpUntilIdle();
        bool painted = false;
        auto wait = engine::ui::afterNextPaint(GTK_WIDGET(window->gobj()), [&] { painted = true; });
        drawingPanel->queue_draw();
        pumpUntil([&] { return painted; });
    };
    paintDrawingPanel();
    // A baseline: painting the drawing's panel by itself does not reach the other one. Without it
    // a later count could not be put down to the page turn.
    ASSERT_EQ(otherPaints, 0);
    // Ends at page 0, so going back to the first page is covered too. The count is never reset,
    // and a paint in one turn would fail that turn and those after it.
    for (int page : {1, 2, 3, 0}) {
        SCOPED_TRACE(page);
        // What the viewer's page change does.
        controller()->selectPage(page);
        // The page lives in two places, the controller and the tab in the layout. Both are changed
        // before the paint, so the cost of both updates is measured.
        workbench()->setDocumentPage(fileTab("f1"), page);
        paintDrawingPanel();
        EXPECT_EQ(layout().pageOf(fileTab("f1")), page);
        EXPECT_EQ(otherPaints, 0);
    }
    EXPECT_TRUE(pane->navigatorShown());
    // A change of the row itself still lays out and paints every panel.
    workbench()->resize("primary", "secondary", 0.1);
    paintDrawingPanel();
    // Shows that the counter does work: a resize moves the border, so the other panel has to be
    // painted.
    EXPECT_GT(otherPaints, 0);
    // The handler captures locals by reference while the widget lives until TearDown, so it has to
    // be disconnected before the test body ends.
    counting.disconnect();
}

// Opens a known set of three panels and puts the keyboard focus inside the shell. The key tests
// then compare one short text for the focused panel and its active tab.
class KeyboardTest : public WorkspaceTest {
protected:
    // Only primary has two tabs, so the keys that change tabs have something to move between
    // there, and the number keys have three panels to reach.
    void openThreePanels(int width = 1280) {
        storeLayout(W({P("primary", {files, TakeoffWorkTabKind::labour}), P("panel_2", {TakeoffWorkTabKind::todos}),
                       P("panel_3", {TakeoffWorkTabKind::materialList})},
                      "primary"));
        open(inputs(/*guided=*/false), width);
        // A press inside gives the shell the keyboard.
        tapNamed("view_files");
        // Keys go to the focused widget, so without this the steps would pass or fail for the
        // wrong reason.
        ASSERT_TRUE(find("takeoff_workspace_keyboard")->is_focus());
    }
    // Gives text such as "primary/files", or "primary/-" when the focused panel has no active tab.
    std::string focusedActive() {
        const auto tab = layout().focusedActiveTab();
        return layout().focusedPanelId + "/" + (tab ? tab->key() : "-");
    }
    void press(unsigned keyval, Gdk::ModifierType modifiers = Gdk::ModifierType(0)) {
        driver().key(keyval, modifiers);
        frames(1);
    }
    void shortcutsOff() {
        auto preferences = container->read(quillory::uiPreferencesControllerProvider.notifier());
        // The preferences load asynchronously, and value() is read only once they are there. The
        // record is then copied and changed in one field, which keeps the user's other
        // preferences.
        ASSERT_TRUE(pumpUntil([&] { return container->read(quillory::uiPreferencesControllerProvider).hasValue(); }));
        auto record = container->read(quillory::uiPreferencesControllerProvider).value();
        record.enableKeyboardShortcuts = false;
        settle(preferences->updatePreferences(record));
        frames(1);
        // Confirms that the workspace itself has seen the change, not only the preferences.
        ASSERT_FALSE(workspace->shortcutsEnabled());
    }
};

// The steps run in order on one workspace, each from where the last one ended. With two tabs in
// primary, Right from labour wraps to files and Left from files wraps to labour.
TEST_F(KeyboardTest, BindingsStepByStep) {
    openThreePanels();
    const auto control = Gdk::CONTROL_MASK;
    const auto alt = Gdk::MOD1_MASK;
    const struct {
        const char* what;
        unsigned keyval;
        Gdk::ModifierType modifiers;
        const char* focused;
    } steps[] = {
        {"Ctrl+5 with three panels does nothing", GDK_KEY_5, control, "primary/files"},
        {"Ctrl+2 focuses the second panel", GDK_KEY_2, control, "panel_2/todos"},
        {"Ctrl+1 the first", GDK_KEY_1, control, "primary/files"},
        {"F4 with two tabs: the second", GDK_KEY_F4, {}, "primary/labour"},
        {"Ctrl+Right wraps to the first", GDK_KEY_Right, control, "primary/files"},
        {"Ctrl+Left wraps to the last", GDK_KEY_Left, control, "primary/labour"},
        {"Alt+Left goes back", GDK_KEY_Left, alt, "primary/files"},
        {"Alt+Right goes forward", GDK_KEY_Right, alt, "primary/labour"},
        {"Ctrl+W closes the active tab", GDK_KEY_w, control, "primary/files"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        press(step.keyval, step.modifiers);
        EXPECT_EQ(focusedActive(), step.focused);
    }
    EXPECT_FALSE(layout().contains(TakeoffWorkTabKind::labour));
    // A pinned tab stays.
    workbench()->togglePin(files);
    // The same key as in the last step, now on a pinned tab: it must neither close the tab nor
    // move the focus.
    press(GDK_KEY_w, control);
    EXPECT_EQ(focusedActive(), "primary/files");
}

// Each key must leave the focus at primary/files, so no reset is needed between keys. Mouse
// presses are not shortcuts and go on working, as the last tap shows.
TEST_F(KeyboardTest, ShortcutsOffActOnNothingWhilePressesStillFocusPanels) {
    openThreePanels();
    shortcutsOff();
    const struct {
        unsigned keyval;
        Gdk::ModifierType modifiers;
    } keys[] = {{GDK_KEY_2, Gdk::CONTROL_MASK}, {GDK_KEY_F2, {}},          {GDK_KEY_Right, Gdk::CONTROL_MASK},
                {GDK_KEY_Left, Gdk::MOD1_MASK}, {GDK_KEY_w, Gdk::CONTROL_MASK}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.keyval);
        press(k.keyval, k.modifiers);
        EXPECT_EQ(focusedActive(), "primary/files");
    }
    // One driver is used from press to release, so Control counts as held while Tab is pressed.
    auto input = driver();
    input.keyPress(GDK_KEY_Control_L);
    input.key(GDK_KEY_Tab);
    input.keyRelease(GDK_KEY_Control_L);
    frames(1);
    EXPECT_EQ(testing_support::findInShownWindows("takeoff_tab_switcher"), nullptr);
    tapNamed("view_todos");
    EXPECT_EQ(focusedActive(), "panel_2/todos");
}

// The rows of the open switcher (a popup window of its own), top to bottom,
// and the highlighted one.
std::vector<std::string> switcherRows(std::string* highlighted = nullptr) {
    std::vector<std::string> rows;
    const std::string prefix = "takeoff_tab_switcher_";
    auto* root = testing_support::findInShownWindows("takeoff_tab_switcher");
    // Gives an empty list when no switcher is open and leaves the highlighted text untouched, so a
    // caller that reuses the string must clear it first.
    if (!root) return rows;
    for (auto* widget : testing_support::widgetTree(*root)) {
        const std::string name = widget->get_name();
        // The whole tree is walked, not just the rows, so names without the prefix or with a
        // hyphen in the part after it are left out.
        if (name.rfind(prefix, 0) != 0 || name.find('-') != std::string::npos) continue;
        rows.push_back(name.substr(prefix.size()));
        // The highlight has no name of its own and is recognised by the style class of the chosen
        // row.
        if (highlighted && widget->get_style_context()->has_class("theme-primary-container")) *highlighted = rows.back();
    }
    return rows;
}

TEST_F(KeyboardTest, TheSwitcherListsRecentTabsFirstAndShowsTheChosenOne) {
    openThreePanels();
    workbench()->show(TakeoffWorkTabKind::todos);
    workbench()->show(TakeoffWorkTabKind::labour);
    frames(1);
    auto input = driver();
    input.keyPress(GDK_KEY_Control_L);
    input.key(GDK_KEY_Tab);
    frames(1);
    std::string highlighted;
    EXPECT_EQ(switcherRows(&highlighted),
              (std::vector<std::string>{"labour", "todos", "files", "material_list"}));
    // The first entry is the tab already in use, so one Tab press starts on the second. Releasing
    // at once takes the user back to the previous tab.
    EXPECT_EQ(highlighted, "todos");
    EXPECT_NE(testing_support::findLabelByText(*testing_support::findInShownWindows("takeoff_tab_switcher_material_list"),
                                               "Panel 3"),
              nullptr);
    // Letting go of Control is what makes the choice; until then only the highlight moves.
    input.keyRelease(GDK_KEY_Control_L);
    frames(2);
    EXPECT_EQ(focusedActive(), "panel_2/todos");

    // Reversed it starts on the last entry; with one panel no captions.
    workbench()->closePanel("panel_2");
    // Two panels are closed, so only primary and its two tabs are left.
    workbench()->closePanel("panel_3");
    frames(2);
    input.keyPress(GDK_KEY_Control_L);
    input.keyPress(GDK_KEY_Shift_L);
    input.key(GDK_KEY_Tab);
    frames(1);
    highlighted.clear();
    const auto rows = switcherRows(&highlighted);
    // The next line calls back(), which must not be done on an empty list.
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(highlighted, rows.back());
    EXPECT_EQ(
        testing_support::findLabelByText(*testing_support::findInShownWindows("takeoff_tab_switcher_files"), "Panel 1"),
        nullptr);
    input.keyRelease(GDK_KEY_Shift_L);
    input.keyRelease(GDK_KEY_Control_L);
    frames(2);
    EXPECT_EQ(testing_support::findInShownWindows("takeoff_tab_switcher"), nullptr);
}

TEST_F(KeyboardTest, NarrowOpensNoSwitcher) {
    // Opened at 700, where a single panel is shown at a time. The same keys open the switcher at
    // the default width of 1280.
    openThreePanels(700);
    ASSERT_EQ(workspace->layout(), TakeoffWorkspaceLayout::narrow);
    auto input = driver();
    input.keyPress(GDK_KEY_Control_L);
    input.key(GDK_KEY_Tab);
    frames(1);
    EXPECT_EQ(testing_support::findInShownWindows("takeoff_tab_switcher"), nullptr);
    input.keyRelease(GDK_KEY_Control_L);
}

// Reads tab menus directly from the panel views and drives panel menus and drags through the
// window, so both the entries and the widgets that use them are covered.
class PanelTest : public WorkspaceTest {
protected:
    std::string focusedActive() {
        const auto tab = layout().focusedActiveTab();
        return layout().focusedPanelId + "/" + (tab ? tab->key() : "-");
    }
    std::size_t tabsCount(const std::string& panel) { return tabsOf(panel).size(); }
    // Asks the panel for the entries without opening a popup. An unknown panel is reported as a
    // failure and gives an empty menu instead of a null dereference.
    std::vector<vondi::WorkbenchMenuEntry> menu(const std::string& panel, const TakeoffWorkTab& tab) {
        auto* view = workspace->panelView(panel);
        EXPECT_NE(view, nullptr) << panel;
        return view ? view->tabMenu(tab) : std::vector<vondi::WorkbenchMenuEntry>{};
    }
    // The pointer leads into the vector passed in, so that vector must live as long as the pointer
    // is used. Null means the menu has no such entry.
    static const vondi::WorkbenchMenuEntry* item(const std::vector<vondi::WorkbenchMenuEntry>& entries,
                                                 const std::string& key) {
        for (const auto& entry : entries) {
            if (entry.key == key) return &entry;
        }
        return nullptr;
    }
    // Unknown and empty panels both give an empty list, so this alone does not prove that a panel
    // exists.
    std::vector<std::string> tabsOf(const std::string& panel) {
        std::vector<std::string> out;
        for (const auto& p : layout().panels) {
            if (p.id != panel) continue;
            for (const auto& tab : p.tabs) out.push_back(tab.key());
        }
        return out;
    }
    // Taps an item of a panel's own menu (panel actions or add-tab).
    bool menuItemEnabled(const std::string& menuButton, const std::string& itemName) {
        // The menu is left open, so the caller either taps the item next or closes the menu with
        // Escape.
        tapNamed(menuButton);
        auto* item = find(itemName);
        const bool enabled = item && item->is_sensitive() && item->get_mapped();
        return enabled;
    }
    // The drop point is a fraction of the target's size: 0.03 across and 0.5 down lands at the
    // middle of its left edge, 0.97 at its right edge.
    void dragTab(const std::string& tabName, const std::string& target, double fx, double fy) {
        auto* tab = find(tabName);
        auto* content = find(target);
        ASSERT_NE(tab, nullptr) << tabName;
        ASSERT_NE(content, nullptr) << target;
        auto input = driver();
        input.drag(input.at(*tab), input.at(*content, content->get_allocated_width() * fx,
                                           content->get_allocated_height() * fy),
                   8);
        frames(2);
    }
};

// The tab menu and the panel actions, case by case.
TEST_F(PanelTest, TabMenuAndPanelActions) {
    storeLayout(W({P("primary", {files, lineItems, TakeoffWorkTabKind::todos}).pins(2).active(TakeoffWorkTabKind::todos),
                   P("panel_2", {TakeoffWorkTabKind::labour}), P("panel_3", {TakeoffWorkTabKind::materialList})},
                  "primary"));
    open(inputs(/*guided=*/false));
    const auto todos = TakeoffWorkTab(TakeoffWorkTabKind::todos);
    const auto labour = TakeoffWorkTab(TakeoffWorkTabKind::labour);
    {
        SCOPED_TRACE("a pinned tab offers Unpin Tab");
        const auto entries = menu("primary", files);
        ASSERT_NE(item(entries, "takeoff_tab_menu_pin_files"), nullptr);
        EXPECT_EQ(item(entries, "takeoff_tab_menu_pin_files")->label, "Unpin Tab");
        EXPECT_EQ(item(entries, "takeoff_tab_menu_keep_open_files"), nullptr);
    }
    {
        SCOPED_TRACE("Close Others with every other tab pinned");
        const auto entries = menu("primary", todos);
        EXPECT_FALSE(item(entries, "takeoff_tab_menu_close_others_todos")->enabled);
        EXPECT_FALSE(item(entries, "takeoff_tab_menu_close_right_todos")->enabled);
        EXPECT_TRUE(item(entries, "takeoff_tab_menu_close_all_todos")->enabled);
        EXPECT_EQ(item(entries, "takeoff_tab_menu_pin_todos")->label, "Pin Tab");
    }
    {
        SCOPED_TRACE("the second of three panels moves to panels 1 and 3; its only tab cannot split");
        const auto entries = menu("panel_2", labour);
        EXPECT_NE(item(entries, "takeoff_tab_menu_move_1_labour"), nullptr);
        // No entry offers to move the tab to the panel it is already in.
        EXPECT_EQ(item(entries, "takeoff_tab_menu_move_2_labour"), nullptr);
        ASSERT_NE(item(entries, "takeoff_tab_menu_move_3_labour"), nullptr);
        EXPECT_EQ(item(entries, "takeoff_tab_menu_move_3_labour")->label, "Move to Panel 3");
        EXPECT_FALSE(item(entries, "takeoff_tab_menu_split_right_labour")->enabled);
        // Labour was the only tab of panel_2, and the panel goes with it. Two panels are left,
        // which the count of four further down relies on.
        item(entries, "takeoff_tab_menu_move_3_labour")->action();
        frames(2);
        EXPECT_EQ(tabsOf("panel_3"), (std::vector<std::string>{"materialList", "labour"}));
    }
    {
        SCOPED_TRACE("Close All keeps the pinned tabs");
        // The menu is a temporary that lives until the end of the statement, so the entry's
        // pointer is still good when its action runs.
        item(menu("primary", todos), "takeoff_tab_menu_close_all_todos")->action();
        frames(2);
        EXPECT_EQ(tabsOf("primary"), (std::vector<std::string>{"files", "lineItems"}));
    }
    {
        SCOPED_TRACE("a tab dragged from another panel splits a one-tab panel at its edge");
        // hide() removes the line items although they are pinned; a pin holds off only the closing
        // commands.
        workbench()->hide(lineItems);
        frames(2);
        ASSERT_EQ(tabsOf("primary"), (std::vector<std::string>{"files"}));
        const auto before = layout().panels.size();
        // Dropping near the left edge splits the panel instead of adding a tab, and the new panel
        // goes in front. panel_3 keeps labour, so the total rises from two to three.
        dragTab("takeoff_tab_material_list", "takeoff_panel_content_primary", 0.03, 0.5);
        EXPECT_EQ(layout().panels.size(), before + 1);
        EXPECT_EQ(layout().panels.front().tabs[0], TakeoffWorkTab(TakeoffWorkTabKind::materialList));
    }
    {
        SCOPED_TRACE("four panels: no split");
        workbench()->show(todos, {.panelId = layout().panelFor(labour)->id});
        workbench()->splitWith(todos, layout().panelFor(labour)->id, quillory::TakeoffSplitSide::right);
        frames(2);
        ASSERT_EQ(layout().panels.size(), 4u);
        const std::string holder = layout().panelFor(labour)->id;
        const auto entries = menu(holder, labour);
        ASSERT_NE(item(entries, "takeoff_tab_menu_split_right_labour"), nullptr);
        EXPECT_FALSE(item(entries, "takeoff_tab_menu_split_right_labour")->enabled);
        // The panel's own menu must agree with the tab's menu, so it is opened and its split item
        // checked as well.
        EXPECT_FALSE(menuItemEnabled("takeoff_panel_menu_" + holder, "takeoff_panel_split_right_" + holder));
        driver().key(GDK_KEY_Escape);
        frames(1);
    }
    {
        SCOPED_TRACE("Close all tabs takes the panel with its tabs");
        EXPECT_TRUE(menuItemEnabled("takeoff_panel_menu_primary", "takeoff_panel_close_all_primary"));
        // Unlike Close All in a tab's menu, this also takes the pinned files tab and removes the
        // panel, which brings four panels down to three.
        tapNamed("takeoff_panel_close_all_primary");
        EXPECT_EQ(layout().panels.size(), 3u);
        EXPECT_FALSE(layout().contains(files));
    }
}

TEST_F(PanelTest, TheOnlyPanelEmptiesAndTheRightClickMenu) {
    storeLayout(W({P("primary", {files, TakeoffWorkTabKind::todos}).pins(1)}, "primary"));
    open(inputs(/*guided=*/false));
    // A right click opens the tab's menu with its items by name.
    auto input = driver();
    // Button 3 is the right button. Unlike the test above, this opens the real popup and looks for
    // its items among the widgets.
    input.click(input.at(*find("takeoff_tab_todos")), 3);
    frames(1);
    ASSERT_NE(find("takeoff_tab_menu_close_todos"), nullptr);
    EXPECT_NE(testing_support::findLabelByText(*find("takeoff_tab_menu_close_todos"), "Close"), nullptr);
    input.key(GDK_KEY_Escape);
    frames(1);
    tapNamed("takeoff_panel_menu_primary");
    tapNamed("takeoff_panel_close_all_primary");
    // The last panel is kept when its tabs go, so the layout never ends up without a panel to drop
    // a tab on.
    ASSERT_EQ(layout().panels.size(), 1u);
    EXPECT_TRUE(layout().panels.front().tabs.empty());
    EXPECT_TRUE(shown("takeoff_panel_empty"));
    EXPECT_EQ(text("workbench_empty_label"), "Drop a tab here");
    // With no tabs left there is nothing to close, so the item is there but disabled.
    EXPECT_FALSE(menuItemEnabled("takeoff_panel_menu_primary", "takeoff_panel_close_all_primary"));
}

TEST_F(PanelTest, TheAddTabMenuOffersWhatIsNotOpen) {
    const struct {
        const char* what;
        // A selected line item brings the details entry, and a staged changes view brings the pool
        // entry. Files and line items are absent because the default layout already has them open.
        bool selection;
        bool pool;
        std::vector<const char*> offered, absent;
    } cases[] = {
        {"nothing selected, nothing staged", false, false, {"takeoff_add_tab_review", "takeoff_add_tab_todos"},
         {"takeoff_add_tab_line_item_details", "takeoff_add_tab_pool", "takeoff_add_tab_files",
          "takeoff_add_tab_line_items"}},
        {"a selection and staged changes", true, true,
         {"takeoff_add_tab_line_item_details", "takeoff_add_tab_pool"}, {"takeoff_add_tab_files"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case on a fresh window and container.
        if (&c != &cases[0]) {
            // The order matters: the old window goes first, then the new store is assigned, and
            // SetUp installs that store. Otherwise the layout saved by the last case would be
            // restored.
            TearDown();
            store = vondi::Preferences::inMemory();
            SetUp();
        }
        open(inputs(/*guided=*/false, /*summary=*/false, c.pool));
        if (c.selection) {
            // Selected as if from the model, because a selection from the list would open the
            // details tab itself and the menu would no longer offer it.
            container->read(quillory::selectedLineItemIdProvider(kId).notifier())->select("li1", quillory::LineItemSelectionOrigin::model);
            frames(2);
        }
        // The menu's items are looked for only while it is open. Entries that do not apply are
        // missing from it, not disabled, hence the test for null.
        tapNamed("takeoff_add_tab");
        for (const char* name : c.offered) EXPECT_TRUE(shown(name)) << name;
        for (const char* name : c.absent) EXPECT_EQ(find(name), nullptr) << name;
        tapNamed(c.offered.front());
    }
}

TEST_F(PanelTest, DoubleTapsHistoryAndTheMouseBackButton) {
    // Primary holds files as its active tab and f1 as a preview, while the focus starts in the
    // other panel. That lets one layout serve the double taps and the history.
    storeLayout(W({P("primary", {files, fileTab("f1")}).preview(fileTab("f1")).active(files), P("panel_2", {lineItems})},
                  "panel_2"));
    open(inputs(/*guided=*/false));
    // A restored layout brings no history, so Back is disabled until a tab has been changed.
    EXPECT_FALSE(find("takeoff_panel_back_primary")->is_sensitive());
    // A double tap keeps the preview; on a kind tab it only activates.
    tapNamed("takeoff_tab_file:f1");
    // One tap activates the preview but does not keep it. The second tap below completes the
    // double tap, which does.
    ASSERT_TRUE(layout().panels.front().preview.has_value());
    tapNamed("takeoff_tab_file:f1");
    EXPECT_FALSE(layout().panels.front().preview.has_value());
    tapNamed("takeoff_tab_files");
    tapNamed("takeoff_tab_files");
    EXPECT_EQ(focusedActive(), "primary/files");
    // Keeping the preview and tapping twice on files neither adds nor removes a tab.
    EXPECT_EQ(tabsCount("primary"), 2u);
    EXPECT_TRUE(find("takeoff_panel_back_primary")->is_sensitive());

    // The mouse back button goes back in the panel pressed, whichever was focused.
    workbench()->focusPanel("panel_2");
    frames(1);
    auto input = driver();
    // Primary went from files to f1 and back to files, so Back leads to f1. The press lands in
    // primary while panel_2 is focused, and the focus moves along with it.
    input.click(input.at(*find("takeoff_panel_content_primary")), quillory::TakeoffWorkPanel::kBackButton);
    frames(1);
    EXPECT_EQ(focusedActive(), "primary/file:f1");
    input.click(input.at(*find("takeoff_panel_content_primary")), quillory::TakeoffWorkPanel::kForwardButton);
    frames(1);
    EXPECT_EQ(focusedActive(), "primary/files");
}

// The menus offer a split down to the narrow layout, but a drop at the edge splits only on the
// desktop, where the panels stand side by side.
TEST_F(PanelTest, SplitsByWidth) {
    const struct {
        const char* what;
        int width;
        bool offered;
        bool dropSplits;
    } cases[] = {{"desktop", 1280, true, true}, {"narrow", 700, true, false}, {"compact", 599, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case on a fresh window and container.
        if (&c != &cases[0]) {
            TearDown();
            store = vondi::Preferences::inMemory();
            SetUp();
        }
        storeLayout(W({P("primary", {files, TakeoffWorkTabKind::todos}), P("panel_2", {lineItems})}, "primary"));
        open(inputs(/*guided=*/false), c.width);
        const auto entries = menu("primary", TakeoffWorkTab(TakeoffWorkTabKind::todos));
        EXPECT_EQ(item(entries, "takeoff_tab_menu_split_right_todos") != nullptr, c.offered);
        tapNamed("takeoff_panel_menu_primary");
        EXPECT_EQ(find("takeoff_panel_split_right_primary") != nullptr, c.offered);
        // Closes the panel menu, which would otherwise still be open when the drag begins.
        driver().key(GDK_KEY_Escape);
        frames(1);
        if (c.width >= 600) {
            // The compact bar's tabs do not drag.
            dragTab("takeoff_tab_todos", "takeoff_panel_content_primary", 0.97, 0.5);
            // On the desktop the drop turns two panels into three. At 700 the same drag leaves
            // two.
            EXPECT_EQ(layout().panels.size(), c.dropSplits ? 3u : 2u);
        }
    }
}

class StatusBarTest : public WorkspaceTest {
protected:
    std::string tooltip(const std::string& name) {
        auto* widget = find(name);
        // A missing button gives a text that names it, so a failure does not look like a button
        // with an empty tooltip.
        return widget ? std::string(widget->get_tooltip_text()) : "<no " + name + ">";
    }
    std::vector<std::string> buttons() {
        std::vector<std::string> out;
        for (auto* widget : testing_support::widgetTree(*workspace->statusBar())) {
            // "takeoff_status_" has 15 characters, so takeoff_status_files gives "files". The bar
            // itself carries the same prefix and is left out.
            const std::string name = widget->get_name();
            if (name.rfind("takeoff_status_", 0) == 0 && name != "takeoff_status_bar") out.push_back(name.substr(15));
        }
        return out;
    }
};

// Compares names in the order they stand in the bar, so a button that has moved fails as well as
// one that is missing. The compact bar leaves out labour, review and to-dos.
TEST_F(StatusBarTest, ButtonsByWidthAndSummary) {
    const struct {
        const char* what;
        int width;
        bool summary;
        std::vector<std::string> shown;
    } cases[] = {
        {"compact with a summary", 599, true,
         {"summary", "files", "line_items", "material_list", "measurements", "model", "takeoff_schedule", "chat"}},
        {"wide without a summary view", 1280, false,
         {"files", "line_items", "material_list", "labour", "measurements", "model", "takeoff_schedule", "review",
          "todos", "chat"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (&c != &cases[0]) {
            TearDown();
            store = vondi::Preferences::inMemory();
            SetUp();
            // A stored summary tab without its view brings no button.
            storeLayout(W({P("primary", {files, TakeoffWorkTabKind::summary})}, "primary"));
        }
        open(inputs(/*guided=*/false, c.summary), c.width);
        EXPECT_EQ(buttons(), c.shown);
        EXPECT_NE(testing_support::findLabelByText(*find("takeoff_status_material_list"), "Materials"), nullptr);
        // Compact buttons share the width evenly. One pixel of difference is allowed because the
        // width may not divide exactly.
        if (c.width < 600) {
            const int width = find("takeoff_status_files")->get_allocated_width();
            for (const auto& name : c.shown) {
                EXPECT_NEAR(find("takeoff_status_" + name)->get_allocated_width(), width, 1) << name;
            }
        }
    }
}

// Taps the same button three times, each from the state the last tap left, so its three meanings
// are met in turn. The tooltip is read before each tap, as it announces what the tap will do.
TEST_F(StatusBarTest, KindButtonsShowGoToAndHide) {
    open(inputs(/*guided=*/false));
    // Files is open in primary, so moving the focus to secondary sets up the first step: open, but
    // not in the focused panel.
    workbench()->focusPanel("secondary");
    frames(1);
    const struct {
        const char* what;
        const char* tooltipBefore;
        std::string focusedAfter;
    } steps[] = {
        {"open in an unfocused panel: a tap focuses it", "Go to Files", "primary/files"},
        {"the focused panel's tab: a second tap closes it", "Hide Files", "primary/-"},
        {"not open: a tap opens it in the focused panel", "Show Files", "primary/files"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(tooltip("takeoff_status_files"), step.tooltipBefore);
        tapNamed("takeoff_status_files");
        const auto tab = layout().focusedActiveTab();
        // A dash means that the focused panel has no active tab, as after Files, the only tab
        // there, was closed.
        EXPECT_EQ(layout().focusedPanelId + "/" + (tab ? tab->key() : "-"), step.focusedAfter);
    }
}

// What a tap does depends on the width and on whether the chat is minimised. Only the wide bar
// minimises it; the compact one reveals the chat even when it is already shown.
TEST_F(StatusBarTest, TheChatButton) {
    const struct {
        const char* what;
        int width;
        bool minimizedBefore;
        const char* tooltip;
        bool minimizedAfter;
        int reveals;
    } cases[] = {
        {"wide, shown: minimises", 1280, false, "Hide Chat", true, 0},
        {"wide, minimised: restores and reveals", 1280, true, "Show Chat", false, 1},
        {"compact, shown: reveals", 599, false, "Hide Chat", false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (&c != &cases[0]) {
            TearDown();
            store = vondi::Preferences::inMemory();
            SetUp();
            // The counter belongs to the fixture, which is the same object for each case here, so
            // it must be reset by hand.
            chatReveals = 0;
        }
        open(inputs(/*guided=*/false), c.width);
        // Set after opening, and a frame is run so that the tooltip read next already follows it.
        panel()->setMinimized(c.minimizedBefore);
        frames(1);
        EXPECT_EQ(tooltip("takeoff_status_chat"), c.tooltip);
        tapNamed("takeoff_status_chat");
        EXPECT_EQ(container->read(vondi::floatingChatPanelControllerProvider).isMinimized, c.minimizedAfter);
        EXPECT_EQ(chatReveals, c.reveals);
    }
}

// The bar's buttons are made once; what it shows follows the open kinds and the
// focused panel's active tab in place.
TEST_F(StatusBarTest, RestylesInPlaceForWhatItShows) {
    open(inputs(/*guided=*/false));
    auto* bar = workspace->statusBar();
    // The count of rebuilds and the button's pointer are both taken now. Together they show that
    // later changes restyle the same widgets instead of making new ones.
    const int built = bar->rebuilds();
    auto* filesButton = find("takeoff_status_files");
    ASSERT_NE(filesButton, nullptr);
    // The steps build on each other. The first three leave a document active, so Files is open but
    // not in front and reads Go to; showing it turns that into Hide.
    const struct {
        const char* what;
        std::function<void()> act;
        const char* filesTooltip;
        const char* todosTooltip;
    } steps[] = {
        {"a document opens in the focused panel", [&] { workbench()->openDocument(fileTab("f1")); }, "Go to Files",
         "Show To-dos"},
        {"its page turns", [&] { workbench()->setDocumentPage(fileTab("f1"), 2); }, "Go to Files", "Show To-dos"},
        {"a resize", [&] { workbench()->resize("primary", "secondary", 0.05); }, "Go to Files", "Show To-dos"},
        {"the focused active tab changes", [&] { workbench()->show(files); }, "Hide Files", "Show To-dos"},
        {"a tab opened in the other panel, then the focus back", [&] {
             workbench()->show(TakeoffWorkTabKind::todos, {.panelId = "secondary"});
             // Opening a tab in the other panel takes the focus there, so it is put back to leave
             // Files as the focused active tab.
             workbench()->focusPanel("primary");
         }, "Hide Files", "Go to To-dos"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        frames(1);
        // Compared with the count from before the first step, so a single rebuild anywhere in the
        // sequence fails.
        EXPECT_EQ(bar->rebuilds(), built);
        EXPECT_EQ(find("takeoff_status_files"), filesButton);
        EXPECT_EQ(tooltip("takeoff_status_files"), step.filesTooltip);
        EXPECT_EQ(tooltip("takeoff_status_todos"), step.todosTooltip);
    }
}

// What the user left in a tab is still there when they come back, and a moved tab is the same widget.
TEST_F(WorkspaceTest, VisitedAndMovedTabsKeepTheirViews) {
    auto in = inputs(/*guided=*/false);
    // An entry replaces the usual label because typed text is lost if the widget is destroyed and
    // made again, which a label could not show.
    auto* entry = Gtk::manage(new Gtk::Entry());
    entry->set_name("view_todos_entry");
    in.todos = entry;
    open(in);
    workbench()->show(TakeoffWorkTabKind::todos, {.panelId = "primary"});
    frames(2);
    testing_support::typeInto(*entry, "typed");
    workbench()->show(files);
    frames(2);
    // The entry is off screen but not destroyed, so its pointer can still be used and its text is
    // still there on return.
    EXPECT_FALSE(entry->get_mapped());
    EXPECT_FALSE(workspace->panelView("primary") == nullptr);
    workbench()->show(TakeoffWorkTabKind::todos);
    frames(2);
    EXPECT_EQ(find("view_todos_entry"), entry);
    EXPECT_EQ(entry->get_text(), "typed");

    // Taken before the move, so the receiving panel's bar can be seen to gain a tab while the view
    // itself is not rebuilt.
    const int bars = workspace->panelView("secondary")->barRebuilds();
    workbench()->move(TakeoffWorkTab(TakeoffWorkTabKind::todos), "secondary");
    frames(2);
    // The same pointer, mapped and with its text, means the widget was given a new parent and not
    // made again in the other panel.
    EXPECT_EQ(find("view_todos_entry"), entry);
    EXPECT_TRUE(entry->get_mapped());
    EXPECT_EQ(entry->get_text(), "typed");
    EXPECT_GT(workspace->panelView("secondary")->barRebuilds(), bars);

    // The screen rebuilt with the same views: nothing is made again.
    auto* primary = workspace->panelView("primary");
    const int primaryBars = primary->barRebuilds();
    // open() took its inputs by value, so this one still holds the same view pointers. Handing
    // them in again must rebuild neither the panel nor its bar.
    workspace->setInputs(in);
    frames(2);
    EXPECT_EQ(workspace->panelView("primary"), primary);
    EXPECT_EQ(primary->barRebuilds(), primaryBars);
    EXPECT_EQ(find("view_todos_entry"), entry);
}

}  // namespace
}  // namespace takeoff_testing
