// The responsive layout's two arrangements and its tab controller, the
// details panel's choice of view, and the files tab.

#include "app/core/layout/resizable_divider.h"
#include "app/screens/assessments/widgets/files_tab_view.h"
#include "app/screens/assessments/widgets/flexible_details_panel.h"
#include "app/screens/assessments/widgets/line_item_details/line_item_details_view.h"
#include "app/screens/assessments/widgets/responsive_assessment_layout.h"
#include "app/screens/assessments/widgets/tests/details_tab/details_fixture.h"
#include "app/screens/files/assessment_files_content.h"
#include "engine/ui/split_view.h"
#include "engine/ui/tab_controller.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

namespace quillory::details_testing {
namespace {

using testing_support::findByType;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;

// The label's name equals its text, so a test can find the pane it put in. It is managed, so the
// container that takes it becomes its owner.
Gtk::Widget* pane(const char* name) {
    auto* label = Gtk::manage(new Gtk::Label(name));
    label->set_name(name);
    return label;
}

// Places the layout in the fixture's window and feeds it panes that are recognised by name. The
// split controller outlives each layout a test places, and resizeEnds counts the finished drags
// across all of them.
class LayoutTest : public DetailsTabTest {
protected:
    ResponsiveAssessmentLayout* layout = nullptr;
    int resizeEnds = 0;
    std::shared_ptr<engine::ui::SplitViewController> split = std::make_shared<engine::ui::SplitViewController>(
        std::vector<engine::ui::SplitArea>{{.flex = 0.6, .minimum = 0.2}, {.flex = 0.4, .minimum = 0.2}});

    // Each call makes new pane widgets, even under the same names, so passing the result to
    // setInputs always swaps the widgets. The split controller stays the same one.
    ResponsiveAssessmentLayoutInputs inputs(bool panel, const char* panelName = "test_panel") {
        return {.mainContent = pane("test_main"),
                .rightPanel = panel ? pane(panelName) : nullptr,
                .splitController = split,
                .onResizeEnd = [this] { ++resizeEnds; }};
    }
    void place(bool panel) { layout = &show(Gtk::manage(new ResponsiveAssessmentLayout(screenRef(), inputs(panel)))); }
    // Only tabs that are on screen are listed, so the split and the main content alone both give
    // an empty list.
    std::vector<std::string> tabTexts() {
        std::vector<std::string> texts;
        for (const char* name : {"layout_tab_viewer_label", "layout_tab_details_label"}) {
            if (shown(name)) texts.push_back(labelText(name));
        }
        return texts;
    }
};

// The breakpoint is 768 and belongs to the wide side: with a panel, 767 gives two tabs and 768
// gives the split. Without a panel, 767 still shows the single Viewer tab, while 768 shows the
// main content with no tabs.
TEST_F(LayoutTest, BelowTheBreakpointTabsFromItTheSplitOrTheMainContentAlone) {
    const struct {
        int width;
        bool panel;
        std::vector<std::string> tabs;
        const char* arrangement;
    } cases[] = {
        {767, true, {"Viewer", "Details"}, "layout_tabs"},
        {767, false, {"Viewer"}, "layout_tabs"},
        {768, true, {}, "layout_split"},
        {768, false, {}, "layout_main_only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + (c.panel ? " with a panel" : " without"));
        resize(c.width);
        place(c.panel);
        EXPECT_EQ(tabTexts(), c.tabs);
        EXPECT_TRUE(shown(c.arrangement));
        EXPECT_TRUE(shown("test_main"));
        // The controller's length follows the panel and not the arrangement: at 768 with a panel
        // no tab is drawn, yet the length is 2.
        EXPECT_EQ(layout->tabController()->length(), c.panel ? 2 : 1);
        EXPECT_EQ(layout->tabController()->index(), 0);
        if (!c.tabs.empty()) {
            // 20 px icons and a 3 px indicator under the selected tab, in the primary colour.
            int w = 0, h = 0;
            EXPECT_EQ(named("layout_tab_viewer_icon")->get_allocated_width(), 20);
            auto indicators = testing_support::findAllByName(*window, "layout_tab_indicator");
            // A fatal check, since the lines below index into the list.
            ASSERT_EQ(indicators.size(), c.tabs.size());
            indicators[0]->get_size_request(w, h);
            EXPECT_EQ(h, 3);
            EXPECT_TRUE(indicators[0]->get_visible());
            if (indicators.size() > 1) EXPECT_FALSE(indicators[1]->get_visible());
        }
        // Taking the managed layout out of the host destroys it, so the next case's lookups by
        // name cannot find panes left over from this one.
        host->remove(*layout);
        pumpUntilIdle();
    }
}

// Walks one layout through a new panel, a breakpoint crossing, the loss of its panel and its
// return. The controller carries the selected tab, so keeping the same object is what keeps the
// user on Details.
TEST_F(LayoutTest, TheControllerIsReplacedOnlyWhenThePanelComesOrGoes) {
    resize(700);
    place(true);
    auto first = layout->tabController();
    testing_support::click(*window, "layout_tab_details");
    // The tab change runs on the test's clock, so time has to be moved on before the panel counts
    // as shown and the main content as gone.
    clock->advance(std::chrono::milliseconds(400));
    pumpUntilIdle();
    EXPECT_EQ(first->index(), 1);
    EXPECT_TRUE(shown("test_panel"));
    EXPECT_FALSE(shown("test_main"));

    // Another panel: the same controller, still on Details.
    layout->setInputs(inputs(true, "other_panel"));
    pumpUntilIdle();
    EXPECT_EQ(layout->tabController(), first);
    EXPECT_EQ(first->index(), 1);
    EXPECT_TRUE(shown("other_panel"));

    // Across the breakpoint and back: kept.
    resize(1000);
    EXPECT_FALSE(layout->showsTabs());
    EXPECT_TRUE(shown("layout_split"));
    resize(700);
    EXPECT_TRUE(layout->showsTabs());
    EXPECT_EQ(layout->tabController(), first);

    // Without a panel: one tab, Viewer selected; with one again: two, Viewer selected.
    layout->setInputs(inputs(false));
    pumpUntilIdle();
    // The variable first still holds the old controller, so a new one cannot reuse its address and
    // the comparison means what it says.
    EXPECT_NE(layout->tabController(), first);
    EXPECT_EQ(layout->tabController()->length(), 1);
    EXPECT_EQ(tabTexts(), std::vector<std::string>{"Viewer"});
    EXPECT_TRUE(shown("test_main"));
    layout->setInputs(inputs(true));
    pumpUntilIdle();
    EXPECT_EQ(layout->tabController()->length(), 2);
    EXPECT_EQ(layout->tabController()->index(), 0);
    EXPECT_EQ(tabTexts(), (std::vector<std::string>{"Viewer", "Details"}));
    EXPECT_TRUE(shown("test_main"));
}

// Follows the divider's look through idle, hover and press, and counts onResizeEnd over two drags.
TEST_F(LayoutTest, EachDividerDragEndsOnceAndTheDividerShowsItsState) {
    place(true);
    Gtk::Widget* slot = named("split_divider_0");
    ASSERT_NE(slot, nullptr);
    Gtk::Widget* divider = dynamic_cast<Gtk::Bin*>(slot)->get_child();
    const auto primary = vondi::appThemeOf(*layout).colorScheme.primary;
    // The look changes over time on the test's clock. Moving it 150 ms and draining the loop gives
    // the final look, where reading at once could catch a value in between.
    const auto settled = [&] {
        clock->advance(std::chrono::milliseconds(150));
        pumpUntilIdle();
        return *drawnResizableDividerLook(*divider);
    };
    EXPECT_EQ(settled().thickness, 1);

    testing_support::InputDriver input(*window);
    const auto middle = input.at(*slot);
    // The pointer is first put 100 px to the left, so that the next move really enters the divider
    // and sets off the hover look.
    input.move({middle.x - 100, middle.y});
    input.move(middle);
    EXPECT_EQ(settled(), (ResizableDividerLook{4, vondi::withOpacity(primary, 0.5)}));
    input.press(middle);
    EXPECT_EQ(settled(), (ResizableDividerLook{4, primary}));
    // Two moves under one press must not count as two resizes: the counter stays 0 until the
    // release and is then 1.
    input.move({middle.x - 60, middle.y});
    input.move({middle.x - 120, middle.y});
    EXPECT_EQ(resizeEnds, 0);
    input.release({middle.x - 120, middle.y});
    EXPECT_EQ(resizeEnds, 1);

    // The first drag moved the divider by up to 120 px, so its middle is asked for again before
    // the second one.
    const auto again = input.at(*slot);
    input.drag(again, {again.x + 80, again.y});
    EXPECT_EQ(resizeEnds, 2);
}

// Gives the panel a selection and looks at which view it builds and what it passes on to it. The
// jump action is kept in a member so that a test can compare the very pointer that arrives in the
// view.
class PanelTest : public DetailsTabTest {
protected:
    FlexibleDetailsPanel* panel = nullptr;
    vondi::MeasurementJumpActionPtr jump =
        std::make_shared<const vondi::MeasurementJumpAction>([](const vondi::MeasurementRef&, const std::set<std::string>&) {});
    int closes = 0;

    // The inputs are always read-only and set neither an update nor a code-compliance action, so
    // any such callable found in a view was filled in by the panel.
    FlexibleDetailsPanelInputs inputs(SelectionState selection) {
        return {.selection = std::move(selection),
                .onJumpToMeasurement = jump,
                .onClose = [this] { ++closes; },
                .isReadOnly = true,
                .assessmentId = std::string(kId)};
    }
    static vondi::LineItemPtr lineItem(const std::string& id) {
        return vondi::LineItem::fromJson(lineItemJson(id, Json::object({{"name", "Line " + id}})));
    }
};

TEST_F(PanelTest, ALineItemShowsItsDetailsInsideTheJumpScope) {
    panel = &show(Gtk::manage(new FlexibleDetailsPanel(screenRef(), inputs(SelectionState::ofLineItem(lineItem("l1"))))));
    auto* view = findByType<LineItemDetailsView>(*panel);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->inputs().lineItem->id, "l1");
    EXPECT_EQ(view->inputs().assessmentId, std::optional<std::string>(kId));
    EXPECT_TRUE(view->inputs().isReadOnly);
    EXPECT_EQ(vondi::LineItemMeasurementJumpScope::maybeOf(*view), jump);
    // No update given: the view still gets one, which does nothing.
    ASSERT_TRUE(view->inputs().onUpdate);
    // Calling an empty std::function would throw, so getting past this line shows that the view's
    // action can be called without a check.
    view->inputs().onUpdate({{"name", Json("x")}});

    // The same kind again: the view is kept and follows the new item.
    panel->setInputs(inputs(SelectionState::ofLineItem(lineItem("l2"))));
    pumpUntilIdle();
    EXPECT_EQ(findByType<LineItemDetailsView>(*panel), view);
    EXPECT_EQ(view->inputs().lineItem->id, "l2");
}

TEST_F(PanelTest, ADamageItemShowsItsDetailsWithTheCloseAction) {
    panel = &show(Gtk::manage(new FlexibleDetailsPanel(screenRef(), inputs(SelectionState::ofDamageItem(damage("d1", "p1"))))));
    auto* view = findByType<DamageItemDetailsView>(*panel);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->inputs().damageItem->id, "d1");
    EXPECT_TRUE(view->inputs().readOnly);
    // Neither action is in the panel's inputs. Both must still be callable, and the two calls
    // below must pass without effect.
    ASSERT_TRUE(view->inputs().onUpdate && view->inputs().onShowCodeCompliance);
    view->inputs().onUpdate({});
    view->inputs().onShowCodeCompliance();
    // A side panel bounds the view's height: it has no footer, but the close action is passed on.
    EXPECT_FALSE(testing_support::findByName(*view, "damage_item_details_close")->get_mapped());
    ASSERT_TRUE(view->inputs().onClose);
    // The close action, unlike those two, comes from the inputs, so calling it through the view
    // must raise the test's own counter.
    view->inputs().onClose();
    EXPECT_EQ(closes, 1);
}

// The selection carries a type and an item that can disagree. The cases build it directly, without
// the ofLineItem and ofDamageItem helpers, to get a type with the other kind of item or with a
// null one.
TEST_F(PanelTest, NothingOrAnItemOfTheOtherKindAsksForASelection) {
    const struct {
        const char* what;
        SelectionState selection;
    } cases[] = {
        {"none", SelectionState::none()},
        {"line-item type holding a damage item", {SelectionType::lineItem, damage("d1", "p1")}},
        {"damage type holding a line item", {SelectionType::damageItem, lineItem("l1")}},
        {"line-item type without an item", {SelectionType::lineItem, vondi::LineItemPtr()}},
    };
    // One panel goes through all the cases, so each must also replace whatever the case before it
    // left behind.
    panel = &show(Gtk::manage(new FlexibleDetailsPanel(screenRef(), inputs(SelectionState::none()))));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        panel->setInputs(inputs(c.selection));
        pumpUntilIdle();
        EXPECT_EQ(labelText("details_panel_empty_text"), "Select an issue or line item to view details");
        EXPECT_EQ(findByType<LineItemDetailsView>(*panel), nullptr);
        EXPECT_EQ(findByType<DamageItemDetailsView>(*panel), nullptr);
    }
}

TEST_F(PanelTest, SwitchingKindsBuildsAnotherView) {
    panel = &show(Gtk::manage(new FlexibleDetailsPanel(screenRef(), inputs(SelectionState::ofLineItem(lineItem("l1"))))));
    // Marked, as a view built again may take the address of the one dropped.
    testing_support::markWidget(*panel->content(), "first");
    panel->setInputs(inputs(SelectionState::ofDamageItem(damage("d1", "p1"))));
    pumpUntilIdle();
    EXPECT_FALSE(testing_support::hasMark(*panel->content(), "first"));
    testing_support::markWidget(*panel->content(), "second");
    panel->setInputs(inputs(SelectionState::ofLineItem(lineItem("l1"))));
    pumpUntilIdle();
    // The first mark is looked for again after switching back to a line item: the original view
    // must not be brought out once more, even for the same item l1.
    EXPECT_FALSE(testing_support::hasMark(*panel->content(), "first"));
    EXPECT_FALSE(testing_support::hasMark(*panel->content(), "second"));
    EXPECT_NE(findByType<LineItemDetailsView>(*panel), nullptr);
    EXPECT_EQ(findByType<DamageItemDetailsView>(*panel), nullptr);
}

// The tab starts with no assessment, gets one, and then goes through a page change and a repeated
// setAssessment. The content must remain the same widget, as a new one would lose what it holds.
TEST_F(DetailsTabTest, TheFilesTabShowsTheListOrItsEmptyStateAndKeepsItAcrossTabs) {
    auto* notebook = Gtk::manage(new Gtk::Notebook());
    auto* files = Gtk::manage(new FilesTabView(screenRef(), nullptr));
    notebook->append_page(*files, "Files");
    notebook->append_page(*pane("other_tab"), "Other");
    show(notebook);
    EXPECT_EQ(labelText("files_tab_empty_title"), "No files or images");
    EXPECT_EQ(labelText("files_tab_empty_hint"), "Uploaded images and files will appear here.");
    EXPECT_EQ(findByType<AssessmentFilesContent>(*files), nullptr);

    const auto assessment = given(kId);
    files->setAssessment(assessment);
    pumpUntilIdle();
    auto* content = findByType<AssessmentFilesContent>(*files);
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->assessment(), assessment);
    EXPECT_EQ(content->viewMode(), FilesViewMode::list);
    // The empty state has to leave the widget tree and not merely be hidden, as the lookup by name
    // also finds hidden widgets.
    EXPECT_EQ(named("files_tab_empty_title"), nullptr);

    notebook->set_current_page(1);
    pumpUntilIdle();
    notebook->set_current_page(0);
    files->setAssessment(given(kId));  // the screen's next build hands the same assessment again
    pumpUntilIdle();
    EXPECT_EQ(findByType<AssessmentFilesContent>(*files), content);
}

}  // namespace
}  // namespace quillory::details_testing
