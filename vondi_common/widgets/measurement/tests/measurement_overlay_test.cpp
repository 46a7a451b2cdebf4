#include "vondi_common/widgets/measurement/measurement_overlay.h"

#include "photo_measurement_fixtures.h"
#include "testing/loop.h"
#include "testing/recording_canvas.h"
#include "testing/widgets.h"
#include "vondi_common/widgets/painter/painter_controller.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
namespace {

using testing_support::InputDriver;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;
using testing_support::RecordingCanvas;
using testing_support::WindowPoint;
using Texts = std::vector<std::string>;

// Stands in for the free-hand painter: takes every press, drag and release itself.
class PainterStandIn : public Gtk::DrawingArea {
public:
    PainterStandIn() {
        set_name("painter");
        add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::BUTTON_MOTION_MASK);
    }
    std::vector<std::string> events;

private:
    bool on_button_press_event(GdkEventButton*) override { return events.push_back("press"), true; }
    bool on_motion_notify_event(GdkEventMotion*) override { return events.push_back("motion"), true; }
    bool on_button_release_event(GdkEventButton*) override { return events.push_back("release"), true; }
};

using photo_fixtures::photoLine;

MeasurementOverlaySettings photo(std::string tool, std::shared_ptr<painter::PainterController> controller) {
    MeasurementOverlaySettings s = photo_fixtures::photo(std::move(tool));
    s.painterController = std::move(controller);
    return s;
}

// The overlay over the painter, with room beside it to leave it for.
class Host {
public:
    explicit Host(std::string tool, std::vector<painter::Drawable> drawables = {})
        : controller(std::make_shared<painter::PainterController>(std::move(drawables))) {
        painterArea = Gtk::manage(new PainterStandIn());
        overlay = Gtk::manage(new MeasurementOverlay(engine::Ref(), photo(std::move(tool), controller), *painterArea));
        overlay->set_size_request(841, 594);
        outside.set_size_request(200, 594);
        row.pack_start(*overlay, false, false);
        row.pack_start(outside, false, false);
        window.add(row);
        window.show_all();
        pumpUntil([&] { return overlay->get_mapped() && overlay->get_allocated_width() == 841; });
        pumpUntilIdle();
        input.emplace(window);
    }

    WindowPoint at(double x, double y) { return input->at(*overlay, x, y); }
    void press(double x, double y) { input->press(at(x, y)); }
    void move(double x, double y) { input->move(at(x, y)); }
    void release(double x, double y) { input->release(at(x, y)); }
    void leave() { input->move(input->at(outside)); }

    MeasurementOverlaySettings settings() const { return overlay->settings(); }
    void update(const std::function<void(MeasurementOverlaySettings&)>& change) {
        MeasurementOverlaySettings next = overlay->settings();
        change(next);
        overlay->update(std::move(next));
        pumpUntilIdle();
    }
    Texts labels() {
        RecordingCanvas canvas;
        overlay->paintLabels(canvas);
        Texts out;
        for (const auto& run : canvas.textRuns()) out.push_back(run.text);
        return out;
    }
    bool layerShown(const char* name) { return testing_support::findByName(*overlay, name)->get_visible(); }

    Gtk::Window window;
    Gtk::Box row{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::Label outside{"outside"};
    std::shared_ptr<painter::PainterController> controller;
    PainterStandIn* painterArea = nullptr;
    MeasurementOverlay* overlay = nullptr;
    std::optional<InputDriver> input;
};

TEST(MeasurementOverlay, gesturesOfEachTool) {
    const struct {
        const char* tool;
        std::vector<CanvasPoint> stroke;
        Texts whileDragging;
        Texts afterRelease;
    } cases[] = {
        {"line", {{100, 100}, {150, 125}, {200, 150}}, {"1.12 m"}, {}},
        {"rectangle", {{100, 100}, {200, 150}}, {"1.00 m", "1.00 m", "0.500 m", "0.500 m", "0.50 m²"}, {}},
        // Ends more than 30 px apart: an open stroke measures nothing once released.
        {"draw", {{100, 100}, {200, 100}, {200, 200}, {100, 200}, {100, 131}}, {}, {}},
        // Ends 30 px apart: the closed stroke keeps its live area.
        {"draw", {{100, 100}, {200, 100}, {200, 200}, {100, 200}, {100, 130}}, {"1.00 m²"}, {"1.00 m²"}},
        {"move", {{100, 100}, {200, 150}}, {}, {}},
        {"select", {{100, 100}, {200, 150}}, {}, {}},
        {"erase", {{100, 100}, {200, 150}}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        Host host(c.tool);
        host.press(c.stroke[0].x, c.stroke[0].y);
        for (std::size_t i = 1; i < c.stroke.size(); ++i) host.move(c.stroke[i].x, c.stroke[i].y);
        const std::string tool = c.tool;
        EXPECT_EQ(host.overlay->gesture().isDragging, tool == "line" || tool == "rectangle" || tool == "draw");
        EXPECT_EQ(host.labels(), c.whileDragging);
        host.release(c.stroke.back().x, c.stroke.back().y);
        EXPECT_FALSE(host.overlay->gesture().isDragging);
        EXPECT_FALSE(host.overlay->gesture().lineStart);
        EXPECT_EQ(host.labels(), c.afterRelease);
        // The painter below still got every event.
        Texts expected{"press"};
        for (std::size_t i = 1; i < c.stroke.size(); ++i) expected.push_back("motion");
        expected.push_back("release");
        EXPECT_EQ(host.painterArea->events, expected);
    }
}

TEST(MeasurementOverlay, switchingTheToolMidDragDropsTheDragAndTheStroke) {
    for (const char* tool : {"line", "draw"}) {
        SCOPED_TRACE(tool);
        Host host(tool);
        host.press(100, 100);
        host.move(200, 100);
        host.move(200, 110);
        host.update([](MeasurementOverlaySettings& s) { s.currentTool = "polygon"; });
        const MeasurementOverlayGesture& gesture = host.overlay->gesture();
        EXPECT_FALSE(gesture.isDragging);
        EXPECT_FALSE(gesture.lineStart);
        EXPECT_FALSE(gesture.lineEnd);
        EXPECT_TRUE(gesture.freehandPoints.empty());
        host.update([&](MeasurementOverlaySettings& s) { s.currentTool = tool; });
        host.move(250, 110);
        EXPECT_TRUE(host.labels().empty());
        host.release(250, 110);
    }
}

TEST(MeasurementOverlay, withoutUnitsNothingHappens) {
    const std::vector<std::function<void(MeasurementOverlaySettings&)>> withouts = {
        [](MeasurementOverlaySettings& s) { s.scaleDenominator.reset(); },
        [](MeasurementOverlaySettings& s) { s.paperFormat.reset(); },
        [](MeasurementOverlaySettings& s) { s.imageSize.reset(); },
        [](MeasurementOverlaySettings& s) { s.containerSize.reset(); },
    };
    for (std::size_t i = 0; i < withouts.size(); ++i) {
        SCOPED_TRACE(i);
        Host host("line", {photoLine(100, 300, 100)});
        host.update([](MeasurementOverlaySettings& s) { s.measurementIndices = {0}; });
        EXPECT_TRUE(host.layerShown("measurement_overlay_labels"));
        EXPECT_TRUE(host.overlay->hitTestMeasurement({100, 300}));
        host.update(withouts[i]);
        EXPECT_FALSE(host.layerShown("measurement_overlay_labels"));
        EXPECT_FALSE(host.overlay->hitTestMeasurement({100, 300}));
        host.press(100, 100);
        host.move(200, 100);
        EXPECT_FALSE(host.overlay->gesture().isDragging);
        EXPECT_FALSE(host.overlay->gesture().lineStart);
        host.release(200, 100);
        EXPECT_EQ(host.painterArea->events, (Texts{"press", "motion", "release"}));
    }
}

TEST(MeasurementOverlay, polygonRubberBandFollowsHoverMoves) {
    Host host("polygon", {photoLine(100, 300, 100)});
    EXPECT_FALSE(host.layerShown("measurement_overlay_polygon_preview"));
    host.update([](MeasurementOverlaySettings& s) {
        s.measurementIndices = {0};
        s.isDrawingPolygon = true;
        s.polygonPoints = {{400, 100}, {500, 100}};
    });
    EXPECT_TRUE(host.layerShown("measurement_overlay_polygon_preview"));
    // Over no mark, then over the same mark twice: the band moves each time.
    for (CanvasPoint at : {CanvasPoint{600, 200}, CanvasPoint{90, 300}, CanvasPoint{110, 302}}) {
        host.move(at.x, at.y);
        EXPECT_EQ(host.overlay->gesture().polygonCursor, at);
        RecordingCanvas canvas;
        host.overlay->paintPolygonPreview(canvas);
        ASSERT_FALSE(canvas.strokes().empty());
        const auto& dashes = canvas.strokes()[0].path.ops();
        EXPECT_EQ(dashes.front().v[0], 500);
        // The last dash ends within a dash and a gap of the pointer, on the way to it.
        const CanvasPoint end{dashes.back().v[0], dashes.back().v[1]};
        EXPECT_LE(pointDistance(end, at), 10);
        EXPECT_NEAR(pointDistance({500, 100}, end) + pointDistance(end, at), pointDistance({500, 100}, at), 1e-9);
    }
    EXPECT_EQ(host.overlay->gesture().hoveredDrawableIndex, 0);
}

TEST(MeasurementOverlay, hoverNamesTheMarkUntilTheMouseLeaves) {
    Host host("select", {photoLine(100, 300, 100), photoLine(120, 300, 100)});
    host.update([](MeasurementOverlaySettings& s) {
        s.measurementIndices = {0, 1};
        s.drawableNames = {{0, "Wall"}, {1, "Skirting"}};
    });
    host.move(110, 305);
    // Overlapping shapes: the lower index is the one under the mouse.
    EXPECT_EQ(host.overlay->gesture().hoveredDrawableIndex, 0);
    EXPECT_EQ(host.overlay->hitTestMeasurement({110, 305}), (LabelHitTarget{0, std::nullopt}));
    EXPECT_EQ(host.labels(), (Texts{"Wall: 1.00 m", "1.00 m"}));
    host.leave();
    EXPECT_FALSE(host.overlay->gesture().hoveredDrawableIndex);
    EXPECT_EQ(host.labels(), (Texts{"1.00 m", "1.00 m"}));

    host.update([](MeasurementOverlaySettings& s) { s.labelDetail = MeasurementLabelDetail::none; });
    host.move(110, 305);
    EXPECT_EQ(host.labels(), (Texts{"Wall: 1.00 m"}));
    host.leave();
    EXPECT_TRUE(host.labels().empty());
}

TEST(MeasurementOverlay, labelsFollowThePainterAndPublishTheirTargets) {
    Host host("select", {photoLine(100, 300, 100)});
    host.update([](MeasurementOverlaySettings& s) { s.measurementIndices = {0, 1}; });
    ASSERT_TRUE(pumpUntil([&] { return host.overlay->labelHitTargets().value().size() == 1; }));
    host.controller->addDrawable(photoLine(400, 300, 200));
    ASSERT_TRUE(pumpUntil([&] { return host.overlay->labelHitTargets().value().size() == 2; }));
    EXPECT_EQ(host.overlay->labelHitTargets().value()[1], (LabelHitTarget{1, std::nullopt}));

    // A new controller is listened to instead of the old one.
    auto next = std::make_shared<painter::PainterController>();
    host.update([&](MeasurementOverlaySettings& s) { s.painterController = next; });
    ASSERT_TRUE(pumpUntil([&] { return host.overlay->labelHitTargets().value().empty(); }));
    next->addDrawable(photoLine(100, 100, 50));
    ASSERT_TRUE(pumpUntil([&] { return host.overlay->labelHitTargets().value().size() == 1; }));
    EXPECT_FALSE(host.controller->hasListeners());
}

}  // namespace
}  // namespace vondi
