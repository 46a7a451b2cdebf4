// The photo measurement overlay over a sample photo, at each label detail
// and with a polygon being drawn: a few painter shapes, one finished polygon,
// a selected mark and a hovered one.
//   photo_measurement_overlay_demo OUT_DIR   (writes overlay_pointer_far.png
//                                             and overlay_pointer_closing.png)

#include "testing/widgets.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/demo/demo_support.h"
#include "vondi_common/widgets/measurement/measurement_overlay.h"
#include "vondi_common/widgets/painter/painter_controller.h"

#include <gtkmm.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace vondi;

namespace {

constexpr int kPanelWidth = 600;
constexpr int kPanelHeight = 360;

// A made-up photo of a tiled wall with a window, and the painter's shapes on it.
class SamplePhoto : public Gtk::DrawingArea {
public:
    SamplePhoto(std::shared_ptr<painter::PainterController> controller, std::vector<std::vector<CanvasPoint>> polygons,
                std::vector<CanvasPoint> drawing)
        : controller_(std::move(controller)), polygons_(std::move(polygons)), drawing_(std::move(drawing)) {
        set_size_request(kPanelWidth, kPanelHeight);
    }

private:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        auto wall = Cairo::LinearGradient::create(0, 0, kPanelWidth, kPanelHeight);
        wall->add_color_stop_rgb(0, 0.80, 0.76, 0.68);
        wall->add_color_stop_rgb(1, 0.55, 0.50, 0.44);
        cr->set_source(wall);
        cr->paint();
        cr->set_source_rgba(1, 1, 1, 0.25);
        cr->set_line_width(1);
        for (int x = 0; x < kPanelWidth; x += 40) cr->move_to(x + 0.5, 0), cr->line_to(x + 0.5, kPanelHeight);
        for (int y = 0; y < kPanelHeight; y += 40) cr->move_to(0, y + 0.5), cr->line_to(kPanelWidth, y + 0.5);
        cr->stroke();
        cr->set_source_rgb(0.45, 0.62, 0.78);
        cr->rectangle(300, 70, 160, 100);
        cr->fill();

        cr->set_source_rgb(0.86, 0.15, 0.15);
        cr->set_line_width(2.5);
        for (const painter::Drawable& d : controller_->drawables()) {
            if (const auto* line = std::get_if<painter::LineDrawable>(&d)) {
                const auto [a, b] = lineShapeEnds(*line);
                cr->move_to(a.x, a.y), cr->line_to(b.x, b.y);
            } else if (const auto* rect = std::get_if<painter::RectangleDrawable>(&d)) {
                cr->save();
                cr->translate(rect->position.x, rect->position.y);
                cr->rotate(rect->rotationAngle);
                cr->rectangle(-rect->size.width / 2, -rect->size.height / 2, rect->size.width, rect->size.height);
                cr->restore();
            } else if (const auto* stroke = std::get_if<painter::FreeStyleDrawable>(&d)) {
                for (std::size_t i = 0; i < stroke->path.size(); ++i) {
                    if (i == 0) cr->move_to(stroke->path[i].x, stroke->path[i].y);
                    else cr->line_to(stroke->path[i].x, stroke->path[i].y);
                }
            }
            cr->stroke();
        }
        cr->set_source_rgba(0.10, 0.55, 0.35, 0.35);
        for (const auto& polygon : polygons_) {
            cr->move_to(polygon[0].x, polygon[0].y);
            for (const CanvasPoint& p : polygon) cr->line_to(p.x, p.y);
            cr->close_path();
            cr->fill();
        }
        cr->set_source_rgb(0.86, 0.15, 0.15);
        for (std::size_t i = 0; i < drawing_.size(); ++i) {
            if (i == 0) cr->move_to(drawing_[i].x, drawing_[i].y);
            else cr->line_to(drawing_[i].x, drawing_[i].y);
        }
        cr->stroke();
        return true;
    }

    std::shared_ptr<painter::PainterController> controller_;
    std::vector<std::vector<CanvasPoint>> polygons_;
    std::vector<CanvasPoint> drawing_;
};

std::vector<painter::Drawable> shapes() {
    painter::LineDrawable head;
    head.position = {150, 50};
    head.length = 180;
    head.rotationAngle = 0.12;
    painter::RectangleDrawable window;
    window.position = {380, 120};
    window.size = {160, 100};
    painter::FreeStyleDrawable patch;
    for (int k = 0; k <= 10; ++k) {
        const double a = k * 0.6;
        patch.path.push_back({500 + 45 * std::cos(a), 280 + 35 * std::sin(a)});
    }
    painter::LineDrawable crack;
    crack.position = {120, 180};
    crack.length = 130;
    crack.rotationAngle = 1.2;
    return {head, window, patch, crack};
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.photooverlaydemo");
    demo::applyBrightness();
    const AppThemeData theme = AppTheme::build(std::nullopt, demo::darkRequested() ? Brightness::dark : Brightness::light,
                                               AppStyle::cupertino, 1.0);
    installAppTheme(theme);

    Gtk::Window window;
    window.set_title("photo measurement overlay");
    Gtk::Grid grid;
    grid.set_row_spacing(6);
    grid.set_column_spacing(12);
    grid.set_border_width(12);
    provideAppTheme(grid, theme);

    const std::vector<std::vector<CanvasPoint>> finished{{{40, 250}, {200, 262}, {190, 345}, {55, 335}}};
    const std::vector<CanvasPoint> drawing{{270, 215}, {390, 205}, {420, 320}};
    const struct {
        const char* caption;
        MeasurementLabelDetail detail;
        bool drawingPolygon;
    } panels[] = {
        {"Labels (full); the window hovered", MeasurementLabelDetail::full, false},
        {"Totals (quantity)", MeasurementLabelDetail::quantity, false},
        {"No labels (none); the door head selected", MeasurementLabelDetail::none, false},
        {"Polygon tool, a polygon being drawn (full)", MeasurementLabelDetail::full, true},
    };
    std::vector<MeasurementOverlay*> overlays;
    for (int i = 0; i < 4; ++i) {
        auto controller = std::make_shared<painter::PainterController>(shapes());
        MeasurementOverlaySettings s;
        s.currentTool = panels[i].drawingPolygon ? "polygon" : "select";
        s.scaleDenominator = 20;
        s.paperFormat = "A3";
        s.imageSize = MarkSize{1200, 720};
        s.containerSize = MarkSize{kPanelWidth, kPanelHeight};
        s.completedPolygons = finished;
        s.measurementIndices = {0, 1, 2, 3};
        s.painterController = controller;
        s.drawableNames = {{0, "Door head"}, {1, "Window"}, {3, "Crack"}};
        s.polygonNames = {{0, "Floor tiles"}};
        s.labelDetail = panels[i].detail;
        if (i == 2) s.selectedDrawableIndex = 0;
        if (panels[i].drawingPolygon) {
            s.polygonPoints = drawing;
            s.isDrawingPolygon = true;
        }
        auto* photo = Gtk::manage(new SamplePhoto(controller, finished, panels[i].drawingPolygon ? drawing
                                                                                                : std::vector<CanvasPoint>{}));
        auto* overlay = Gtk::manage(new MeasurementOverlay(engine::Ref(), std::move(s), *photo));
        overlays.push_back(overlay);
        auto* caption = Gtk::manage(new Gtk::Label(panels[i].caption));
        caption->set_halign(Gtk::ALIGN_START);
        grid.attach(*caption, i % 2, (i / 2) * 2, 1, 1);
        grid.attach(*overlay, i % 2, (i / 2) * 2 + 1, 1, 1);
    }
    window.add(grid);
    window.show_all();

    std::optional<testing_support::InputDriver> input;
    std::vector<std::function<void()>> steps = {
        [&] {
            input.emplace(window);
            // Hover the window in the first panel, then the rubber band in the last.
            input->move(input->at(*overlays[0], 380, 120));
        },
        [&] {
            input.reset();
            testing_support::InputDriver again(window);
            again.move(again.at(*overlays[3], 330, 300));
        },
        [&] { demo::snapshot(window, out + "/overlay_pointer_far.png"); },
        [&] {
            testing_support::InputDriver again(window);
            again.move(again.at(*overlays[3], 282, 226));
        },
        [&] {
            demo::snapshot(window, out + "/overlay_pointer_closing.png");
            window.hide();
        },
    };
    return demo::runSteps(app, window, std::move(steps), argv);
}
