// The measure toolbar over a real editor: its tools and their tooltips, the
// press of the current tool, finish buttons, the layer menu, the selection
// actions, and the strip's one scroll to the actions when they first appear.
#include "app/screens/assessments/tender/widgets/measure_toolbar.h"

#include "app/models/traced_region.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "app/screens/assessments/widgets/current_layer_menu.h"
#include "app/widgets/scrollable_tool_strip/scrollable_tool_strip.h"
#include "engine/async/clock.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/models/annotation.h"

#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/window.h>

#include <chrono>

namespace quillory::measure_toolbar_testing {
namespace {

using namespace std::chrono_literals;
using testing_support::findByName;
using testing_support::pumpUntil;
using vondi::AnnotationPtr;

AnnotationPtr square(const std::string& id, double at) {
    return std::make_shared<vondi::RectangleAnnotation>(id, vondi::AnnotationPaint{},
                                                        vondi::MarkRect{at, at, at + 0.05, at + 0.05},
                                                        vondi::AnnotationType::rectangle);
}

AnnotationPtr line(const std::string& id) {
    return std::make_shared<vondi::LinearAnnotation>(id, vondi::AnnotationPaint{}, vondi::MarkPoint{0.6, 0.6},
                                                     vondi::MarkPoint{0.9, 0.9}, vondi::AnnotationType::line);
}

class MeasureToolbarTest : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    std::unique_ptr<Gtk::Window> window;
    std::shared_ptr<PdfMeasurementEditorController> editor = std::make_shared<PdfMeasurementEditorController>(
        [] { return DrawingLayerTarget{}; }, [] {}, [](const AnnotationPtr&) {}, [](const std::vector<AnnotationPtr>&) {});
    std::shared_ptr<ToolStripScroll> scroll = std::make_shared<ToolStripScroll>();
    MeasureToolbar* toolbar = nullptr;
    std::vector<PdfMeasureTool> pressed;
    std::vector<std::string> chosenLayers;

    void show(bool withLayers = true, int width = 1800) {
        editor->startSession({square("0xa", 0.1), square("0xb", 0.2), square("local-c", 0.3), line("0xline")},
                             "page-1", 1, std::nullopt, std::nullopt, std::nullopt);
        MeasureToolbarInputs inputs;
        inputs.editor = editor;
        inputs.scroll = scroll;
        inputs.withLayers = withLayers;
        inputs.layers = [] { return std::vector<MeasurementLayer>{{.name = "Roof", .count = 2, .colour = 0xFF112233u}}; };
        inputs.currentLayer = [] { return std::optional<std::string>("Roof"); };
        inputs.chooseLayer = [this](std::string layer) { chosenLayers.push_back(std::move(layer)); };
        inputs.onToolPressed = [this](PdfMeasureTool tool) { pressed.push_back(tool); };
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, 60);
        toolbar = Gtk::manage(new MeasureToolbar(engine::Ref(), std::move(inputs)));
        window->add(*toolbar);
        window->show_all();
        ASSERT_TRUE(pumpUntil([&] { return toolbar->get_mapped(); }));
    }

    Gtk::Widget* named(const char* name) { return findByName(*toolbar, name); }
    std::string tooltip(const char* name) {
        Gtk::Widget* widget = named(name);
        return widget ? std::string(widget->get_tooltip_text()) : "<absent>";
    }
    bool enabled(const char* name) { return named(name) && named(name)->get_sensitive(); }
    // The strip's children in order, by name.
    std::vector<std::string> stripNames() {
        std::vector<std::string> names;
        for (const char* part : {"measure_lasting_tools", "measure_changing_tools"}) {
            auto* box = dynamic_cast<Gtk::Container*>(findByName(*toolbar, part));
            for (Gtk::Widget* child : box->get_children()) names.push_back(child->get_name());
        }
        return names;
    }
};

TEST_F(MeasureToolbarTest, ToolsInOrderWithTheirTooltipsThenTheWallsView) {
    show();
    const std::vector<std::string> names = stripNames();
    const std::vector<std::string> expected = {
        "measure-tool-select", "measure-tool-line", "measure-tool-rectangle", "measure-tool-polygon",
        "measure-tool-arc", "measure-tool-circle", "measure-tool-corner", "measure-tool-space",
        "measure-tool-candidates", "measure-tool-magnetic", "measure-tool-fill", "measure-tool-alike",
        "measure-tool-count", "measure-tool-frame", "measure-tool-boundary", "measure-tool-combine",
        "measure-tool-cut-out", "measure-walls-view"};
    ASSERT_GE(names.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + expected.size()), expected);
    EXPECT_EQ(tooltip("measure-tool-line"), "Line");
    EXPECT_EQ(tooltip("measure-tool-circle"), "Circle — press at the centre and drag out to the edge");
    EXPECT_EQ(tooltip("measure-tool-boundary"),
              "Add boundary — draw the line the drawing leaves out, across a doorway or an open side, and the magnetic "
              "trace will stop against it");
    EXPECT_EQ(tooltip("measure-tool-cut-out"),
              "Cut out — click the area being cut into FIRST, then every shape coming out of it: a plant void, a stair "
              "well, a lightwell, a bay somebody else is pricing. The order is what says which is which");
    // A new session starts on select, which is the one button shown selected.
    EXPECT_TRUE(dynamic_cast<Gtk::ToggleButton*>(named("measure-tool-select"))->get_active());
    EXPECT_FALSE(dynamic_cast<Gtk::ToggleButton*>(named("measure-tool-line"))->get_active());
}

TEST_F(MeasureToolbarTest, PressingTheCurrentToolKeepsItsDraftsAndRunsItsPressAgain) {
    show();
    testing_support::tap(*named("measure-tool-polygon"));
    for (double x : {0.1, 0.5, 0.5}) editor->addPolygonVertex({x, x == 0.1 ? 0.1 : 0.9});
    ASSERT_EQ(editor->draftCorners().size(), 3u);
    testing_support::tap(*named("measure-tool-polygon"));
    EXPECT_EQ(editor->tool(), PdfMeasureTool::polygon);
    EXPECT_EQ(editor->draftCorners().size(), 3u);
    EXPECT_TRUE(dynamic_cast<Gtk::ToggleButton*>(named("measure-tool-polygon"))->get_active());
    testing_support::tap(*named("measure-tool-space"));
    testing_support::tap(*named("measure-tool-space"));
    EXPECT_EQ(pressed, (std::vector<PdfMeasureTool>{PdfMeasureTool::polygon, PdfMeasureTool::polygon,
                                                    PdfMeasureTool::space, PdfMeasureTool::space}));
    // Another tool drops the drafts.
    EXPECT_TRUE(editor->draftCorners().empty());
}

TEST_F(MeasureToolbarTest, FinishButtonsFollowTheDrafts) {
    show();
    editor->setTool(PdfMeasureTool::polygon);
    editor->addPolygonVertex({0.1, 0.1});
    editor->addPolygonVertex({0.5, 0.1});
    EXPECT_FALSE(named("polygon-finish"));
    editor->addPolygonVertex({0.5, 0.5});
    ASSERT_TRUE(named("polygon-finish"));
    testing_support::tap(*named("polygon-finish"));
    EXPECT_EQ(editor->annotations().size(), 5u);
    EXPECT_FALSE(named("polygon-finish"));

    editor->setTool(PdfMeasureTool::arc);
    editor->addArcPoint({0.1, 0.1});
    EXPECT_FALSE(named("arc-chain-finish"));
    EXPECT_FALSE(named("arc-chain-close"));
    editor->addArcPoint({0.2, 0.05});
    editor->addArcPoint({0.3, 0.1});
    EXPECT_TRUE(named("arc-chain-finish"));
    EXPECT_EQ(named("arc-chain-close") != nullptr, editor->canCloseArcChain());
    // A third joint makes an outline of the chain.
    editor->addArcPoint({0.3, 0.3});
    editor->addArcPoint({0.1, 0.3});
    ASSERT_TRUE(named("arc-chain-close"));
    testing_support::tap(*named("arc-chain-close"));
    EXPECT_FALSE(named("arc-chain-close"));
    EXPECT_EQ(editor->annotations().size(), 6u);

    editor->setTool(PdfMeasureTool::corner);
    editor->addPolygonVertex({0.1, 0.1});
    editor->addPolygonVertex({0.4, 0.1});
    EXPECT_FALSE(named("corner-finish"));
    editor->addPolygonVertex({0.4, 0.4});
    EXPECT_TRUE(named("corner-finish"));
}

TEST_F(MeasureToolbarTest, TheLayerMenuOnlyWithAnAssessmentAndItSetsTheLayer) {
    show(false);
    EXPECT_FALSE(named("measure_layer_menu"));
    show(true);
    auto* menu = dynamic_cast<CurrentLayerMenu*>(named("measure_layer_menu"));
    ASSERT_NE(menu, nullptr);
    testing_support::runUntilComplete(menu->onChoice(LayerChoice{false, "Walls"}));
    EXPECT_EQ(chosenLayers, (std::vector<std::string>{"Walls"}));
}

TEST_F(MeasureToolbarTest, SelectionActionsTable) {
    show();
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string rename, del, group, pitch;
        bool pitchEnabled, link, file, undo;
    };
    const std::string absent = "<absent>";
    const std::vector<Case> cases = {
        {"nothing", [&] {}, "Rename", "Delete", absent, "Set surface pitch", false, false, false, false},
        {"a saved line", [&] { editor->selectById("0xline"); }, "Rename", "Delete", absent, "Set surface pitch", false,
         true, true, false},
        {"an unsaved area", [&] { editor->selectById("local-c"); }, "Rename", "Delete", absent, "Set surface pitch",
         true, false, false, false},
        {"a pitched saved area",
         [&] {
             editor->selectById("0xa");
             editor->setSelectedPitchDegrees(30);
         },
         "Rename", "Delete", absent, "Pitch: " + describePitch(30), true, true, true, true},
        {"two picks", [&] { editor->pickIn({0.05, 0.05, 0.27, 0.27}); }, "Rename 2 marks", "Delete 2 marks",
         "Make these 2 marks one take-off", "Set surface pitch", false, false, false, true},
        {"a selection and three picks",
         [&] {
             editor->pickIn({0.05, 0.05, 0.37, 0.37});
             editor->selectById("0xa");
         },
         "Rename 3 marks",
         "Delete 3 marks", "Make these 3 marks one take-off", "Pitch: " + describePitch(30), true, true, true, true},
    };
    for (const Case& c : cases) {
        c.arrange();
        SCOPED_TRACE(std::string(c.what) + " selected " +
                     (editor->selectedAnnotation() ? editor->selectedAnnotation()->id : std::string("none")) + ", " +
                     std::to_string(editor->boxPicks().size()) + " picks");
        EXPECT_EQ(tooltip("measure_rename"), c.rename);
        EXPECT_EQ(tooltip("measure_delete"), c.del);
        EXPECT_EQ(tooltip("measure_group"), c.group);
        EXPECT_EQ(tooltip("measure_pitch"), c.pitch);
        EXPECT_EQ(enabled("measure_pitch"), c.pitchEnabled);
        EXPECT_EQ(named("selected_mark_link") != nullptr, c.link);
        EXPECT_EQ(tooltip("selected_mark_file"), c.file ? "File where it counts" : absent);
        EXPECT_EQ(enabled("measure_undo"), c.undo);
        EXPECT_EQ(enabled("measure_undo"), editor->canUndo());
        EXPECT_EQ(enabled("measure_redo"), editor->canRedo());
        EXPECT_EQ(enabled("measure_rename"), editor->selectedAnnotation() || !editor->boxPicks().empty());
    }
    editor->undo();
    EXPECT_TRUE(enabled("measure_redo"));
}

TEST_F(MeasureToolbarTest, TheStripScrollsToTheActionsOnlyWhenTheyFirstAppear) {
    show(true, 420);
    ASSERT_TRUE(pumpUntil([&] { return scroll->maxExtent() > 0; }));
    ASSERT_DOUBLE_EQ(scroll->offset(), 0);
    const int before = toolbar->builds();
    editor->selectById("0xa");
    EXPECT_EQ(toolbar->builds(), before + 1);
    ASSERT_TRUE(pumpUntil([&] { return scroll->animating(); }));
    clock->advance(MeasureToolbar::kRevealDuration + 20ms);
    ASSERT_TRUE(pumpUntil([&] { return scroll->offset() == scroll->maxExtent(); }));
    // Another mark while the actions stay: no scroll.
    scroll->jumpTo(0);
    editor->selectById("0xb");
    testing_support::pumpUntilIdle();
    clock->advance(MeasureToolbar::kRevealDuration + 20ms);
    testing_support::pumpUntilIdle();
    EXPECT_DOUBLE_EQ(scroll->offset(), 0);
    EXPECT_FALSE(scroll->animating());
    // Gone and back: they appear again, and the strip goes to them.
    editor->select(std::nullopt);
    editor->selectById("0xa");
    ASSERT_TRUE(pumpUntil([&] { return scroll->animating(); }));
    clock->advance(MeasureToolbar::kRevealDuration + 20ms);
    EXPECT_TRUE(pumpUntil([&] { return scroll->offset() > 0 && scroll->offset() == scroll->maxExtent(); }));
}

}  // namespace
}  // namespace quillory::measure_toolbar_testing
