// The viewer's marks popover: its rows by layer and combination, its toggles,
// its scopes and where its panel sits; and the label-detail button.
#include "app/screens/assessments/tender/widgets/tests/document_viewer_saving_fixture.h"

#include "app/screens/assessments/tender/widgets/annotations_popover.h"
#include "app/services/providers/takeoff_overlay_visibility_provider.h"
#include "app/services/providers/tender_assessment_provider.h"

#include <gtkmm/button.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/togglebutton.h>

namespace quillory::tender_testing {
namespace {

using testing_support::findByName;
using testing_support::findLabelByText;
using testing_support::pumpUntil;

vondi::AnnotationPtr piece(const std::string& id, double x, const std::string& layer, const std::string& group = "") {
    auto mark = serverMark(id, x);
    if (!layer.empty()) mark->metadata["layer"] = layer;
    if (!group.empty()) mark->metadata["group"] = group;
    return mark;
}

class AnnotationsPopoverTest : public DocumentViewerSavingTest {
protected:
    void SetUp() override {
        DocumentViewerSavingTest::SetUp();
        backend.on("GET", "/go-api/assessments/:a/files/:f/takeoff",
                   [](const LoggedRequest&) { return Reply::json(200, Json::object({{"layers", Json::array()}})); });
        trees[kId] = treeReply({lineItemJson("li-1")});
    }
    void showMarks(std::vector<vondi::AnnotationPtr> marks) {
        vondi::AnnotationOverlayData data;
        data.pageUid = "p2";
        data.annotations = std::move(marks);
        viewer->adoptPageOverlay(2, data);
        drain();
    }
    TakeoffOverlayVisibility visibility(const std::string& file = "f1") {
        return container->read(takeoffOverlayVisibilityProvider({kId, file}));
    }
    Gtk::Widget* named(const std::string& name) {
        drain();
        return findByName(*window, name);
    }
    std::string tooltipOf(const std::string& name) {
        Gtk::Widget* widget = named(name);
        return widget ? std::string(widget->get_tooltip_text()) : "<none>";
    }
    void press(const std::string& name) {
        auto* button = dynamic_cast<Gtk::Button*>(named(name));
        ASSERT_TRUE(button) << name;
        button->clicked();
        drain();
    }
    std::vector<std::string> rowIds() {
        std::vector<std::string> out;
        drain();
        for (Gtk::Widget* widget : testing_support::widgetTree(*window)) {
            const std::string name = widget->get_name();
            if (name.rfind("annotations_popover_row_", 0) == 0) out.push_back(name.substr(24));
            if (name.rfind("annotations_popover_layer_", 0) == 0 && name != "annotations_popover_layer_text")
                out.push_back("[" + name.substr(26) + "]");
        }
        return out;
    }
};

TEST(AnnotationsPopoverPlace, ThePanelKeepsOffBothEdges) {
    struct Case {
        double right, width, x;
    };
    for (const Case& c : std::vector<Case>{{390, 400, 8}, {300, 1920, 8}, {1000, 1920, 560}, {1910, 1920, 1470}, {1950, 1920, 1472}}) {
        const auto [x, y] = AnnotationsPopover::panelOrigin(c.right, 50, c.width);
        EXPECT_DOUBLE_EQ(x, c.x) << c.right << " on " << c.width;
        EXPECT_DOUBLE_EQ(y, 86);
    }
}

TEST_F(AnnotationsPopoverTest, RowsByLayerAndCombination) {
    open(1);
    ASSERT_TRUE(ready());
    showMarks({piece("0xa", 0.1, "Walls", "g"), piece("0xb", 0.2, "Walls", "g"), piece("0xc", 0.3, "Walls", "g"),
               piece("0xd", 0.4, ""), piece("0xe", 0.5, "Doors", "h"), piece("0xf", 0.6, "Walls", "h")});
    press("document_viewer_marks");
    ASSERT_TRUE(viewer->popoverOpen());
    EXPECT_TRUE(findLabelByText(*window, "Measurements on this page"));
    EXPECT_EQ(tooltipOf("annotations_popover_scope"), "Show the whole drawing");
    EXPECT_EQ(tooltipOf("annotations_popover_all"), "Hide all");
    EXPECT_EQ(tooltipOf("annotations_popover_close"), "Close");
    // One row per combination in each layer; the unlayered mark without a header where it first comes.
    EXPECT_EQ(rowIds(), (std::vector<std::string>{"[Walls]", "0xa", "0xf", "0xd", "[Doors]", "0xe"}));
    EXPECT_TRUE(findLabelByText(*window, "Walls  ×4"));
    EXPECT_EQ(tooltipOf("annotations_popover_eye_0xa"), "Hide on the drawing");

    // The combination's eye hides its three pieces.
    press("annotations_popover_eye_0xa");
    EXPECT_EQ(visibility().hiddenOverlayIds.items(), (std::set<std::string>{"0xa", "0xb", "0xc"}));
    EXPECT_TRUE(viewer->popoverOpen()) << "rebuilt, not closed";
    EXPECT_EQ(tooltipOf("annotations_popover_eye_0xa"), "Show on the drawing");
    press("annotations_popover_eye_0xa");
    EXPECT_TRUE(visibility().hiddenOverlayIds.empty());

    // A hidden layer, with one mark shown by its own toggle.
    press("annotations_popover_layer_Walls");
    EXPECT_TRUE(visibility().hiddenLayers.contains("Walls"));
    EXPECT_EQ(tooltipOf("annotations_popover_eye_0xf"), "Show on the drawing");
    press("annotations_popover_eye_0xf");
    EXPECT_TRUE(visibility().shownOverlayIds.contains("0xf"));
    EXPECT_EQ(tooltipOf("annotations_popover_eye_0xf"), "Hide on the drawing");

    // Hide all and show all leave the compared mark and the label detail.
    auto notifier = container->read(takeoffOverlayVisibilityProvider({kId, "f1"}).notifier());
    notifier->toggleCompared("0xs");
    notifier->cycleLabelDetail();
    drain();
    viewer->rebuildAnnotationsPopover();
    press("annotations_popover_all");
    EXPECT_EQ(visibility().hiddenOverlayIds.size(), 6u);
    EXPECT_TRUE(visibility().hiddenLayers.empty());
    EXPECT_TRUE(visibility().shownOverlayIds.empty());
    EXPECT_EQ(tooltipOf("annotations_popover_all"), "Show all");
    press("annotations_popover_all");
    EXPECT_TRUE(visibility().hiddenOverlayIds.empty());
    EXPECT_EQ(visibility().comparedMarkId, "0xs");
    EXPECT_EQ(visibility().labelDetail, vondi::MeasurementLabelDetail::quantity);

    press("annotations_popover_close");
    EXPECT_FALSE(viewer->popoverOpen());
}

TEST_F(AnnotationsPopoverTest, SelectingARowHighlightsItsCombination) {
    open(1);
    ASSERT_TRUE(ready());
    showMarks({piece("0xa", 0.1, "Walls", "g"), piece("0xb", 0.2, "Walls", "g"), piece("0xc", 0.3, "Walls", "g")});
    viewer->openAnnotationsPopover();
    drain();
    ASSERT_TRUE(pumpUntil([&] { return named("annotations_popover_rows") != nullptr; }));
    EXPECT_EQ(viewer->combinationIds("0xb"), (std::set<std::string>{"0xa", "0xb", "0xc"}));
    auto entries = viewer->currentPageAnnotationEntries();
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->front().pieceCount, 3);
}

TEST_F(AnnotationsPopoverTest, APageWithoutMarksOpensOnTheWholeDrawingAndStaysThere) {
    open(1);
    ASSERT_TRUE(ready());
    showMarks({});
    press("document_viewer_marks");
    EXPECT_TRUE(findLabelByText(*window, "Measurements on this drawing"));
    EXPECT_EQ(tooltipOf("annotations_popover_scope"), "Show this page");
    EXPECT_FALSE(named("annotations_popover_all")) << "absent in whole-drawing scope";
    press("annotations_popover_close");
    press("document_viewer_marks");
    EXPECT_TRUE(findLabelByText(*window, "Measurements on this drawing"));
    // The scope button still takes the user to the (empty) page list.
    press("annotations_popover_scope");
    EXPECT_TRUE(findLabelByText(*window, "Measurements on this page"));
    Gtk::Widget* all = named("annotations_popover_all");
    ASSERT_TRUE(all);
    EXPECT_FALSE(all->get_sensitive()) << "nothing to hide";
}

// The panel sits in a fixed layer, which gives a child only its least size:
// the body must still show its rows, and the panel stay under the button in
// either scope (the scope's rebuild lays the toolbar out after the panel).
TEST_F(AnnotationsPopoverTest, TheBodyShowsItsRowsUnderTheButtonInBothScopes) {
    open(1);
    ASSERT_TRUE(ready());
    showMarks({piece("0xa", 0.1, "Walls", "g"), piece("0xd", 0.4, "")});
    const auto below = [this] {
        int x = 0, buttonBottom = 0, panelTop = 0;
        named("document_viewer_marks")->translate_coordinates(*window, 0, named("document_viewer_marks")->get_allocated_height(), x, buttonBottom);
        named("annotations_popover_panel")->translate_coordinates(*window, 0, 0, x, panelTop);
        return panelTop - buttonBottom;
    };
    press("document_viewer_marks");
    Gtk::Widget* rows = named("annotations_popover_rows");
    ASSERT_TRUE(rows);
    int minimum = 0, natural = 0;
    rows->get_preferred_height_for_width(AnnotationsPopover::kPanelWidth, minimum, natural);
    ASSERT_GT(natural, 40);
    // The opened panel is laid out at a later frame: a loaded machine can reach here first.
    testing_support::pumpUntil([&] { return named("annotations_popover_body")->get_allocated_height() > 1; });
    EXPECT_GE(named("annotations_popover_body")->get_allocated_height(), natural);
    EXPECT_GT(below(), 0);
    press("annotations_popover_scope");
    EXPECT_TRUE(findLabelByText(*window, "Measurements on this drawing"));
    // Laid out again at a later frame too.
    testing_support::pumpUntil([&] { return named("annotations_popover_body")->get_allocated_height() > 1; });
    EXPECT_EQ(named("annotations_popover_body")->get_allocated_height(), AnnotationsPopover::kBodyMaxHeight);
    EXPECT_GT(below(), 0);
}

// A long page list builds its rows as they scroll into view: the first ones
// fill more than the body, so it scrolls, and scrolling down builds more.
TEST_F(AnnotationsPopoverTest, ALongListBuildsItsRowsAsTheyScrollIntoView) {
    open(1);
    ASSERT_TRUE(ready());
    std::vector<vondi::AnnotationPtr> marks;
    for (int i = 0; i < 100; ++i) marks.push_back(piece("0xm" + std::to_string(i), 0.001 * i, ""));
    showMarks(std::move(marks));
    press("document_viewer_marks");
    const std::size_t first = rowIds().size();
    EXPECT_LT(first, 100u);
    Gtk::Widget* rows = named("annotations_popover_rows");
    ASSERT_TRUE(rows);
    int minimum = 0, natural = 0;
    rows->get_preferred_height_for_width(AnnotationsPopover::kPanelWidth, minimum, natural);
    EXPECT_GT(natural, AnnotationsPopover::kBodyMaxHeight);
    auto* body = dynamic_cast<Gtk::ScrolledWindow*>(named("annotations_popover_body"));
    ASSERT_TRUE(body);
    auto adjustment = body->get_vadjustment();
    ASSERT_TRUE(testing_support::pumpUntil([&] { return adjustment->get_upper() > adjustment->get_page_size(); }));
    adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
    EXPECT_GT(rowIds().size(), first);
}

TEST_F(AnnotationsPopoverTest, MeasureModeListsTheMarksDrawnSinceTheSave) {
    pages[2] = {.uid = "p2", .marks = {serverMark("0x1")}};
    open(1);
    ASSERT_TRUE(ready());
    measure();
    drawLine({0.5, 0.5}, {0.7, 0.5});
    viewer->openAnnotationsPopover();
    drain();
    std::size_t marks = 0;
    bool drawn = false;
    for (const std::string& id : rowIds()) {
        if (id.front() == '[') continue;
        ++marks;
        drawn = drawn || id != "0x1";
    }
    EXPECT_EQ(marks, 2u) << testing::PrintToString(rowIds());
    EXPECT_TRUE(drawn) << "the unsaved line is listed";
}

TEST_F(AnnotationsPopoverTest, LabelDetailCyclesPerFile) {
    open(1);
    ASSERT_TRUE(ready());
    const auto pressDetail = [&] {
        auto* toggle = dynamic_cast<Gtk::ToggleButton*>(named("document_viewer_label_detail"));
        ASSERT_TRUE(toggle);
        toggle->set_active(!toggle->get_active());
        drain();
    };
    for (const char* tooltip : {"Labels: all figures — tap for totals only", "Labels: totals only — tap to hide",
                                "Labels hidden — tap to show all figures"}) {
        EXPECT_EQ(tooltipOf("document_viewer_label_detail"), tooltip);
        pressDetail();
    }
    EXPECT_EQ(visibility().labelDetail, vondi::MeasurementLabelDetail::full) << "three presses return to all figures";
    pressDetail();
    EXPECT_EQ(visibility().labelDetail, vondi::MeasurementLabelDetail::quantity);
    EXPECT_EQ(visibility("f2").labelDetail, vondi::MeasurementLabelDetail::full) << "another file keeps its own";
}

}  // namespace
}  // namespace quillory::tender_testing
