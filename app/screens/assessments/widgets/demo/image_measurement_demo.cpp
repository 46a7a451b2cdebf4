// The image measurement view on a photo stored turned a quarter (EXIF
// orientation 6), saved as PNG files in OUTPUT_DIR:
//   measure_wide.png: lines, a rectangle and a polygon labelled at 1:50 on A3;
//   measure_polygons.png: a polygon placed tap by tap and closed, labelled, and a second one being drawn;
//   measure_zoomed.png: two steps of zoom in;
//   measure_label_menu.png: the menu of a tapped label;
//   measure_agent.png: the "Measure with AI" dialog;
//   measure_pitch.png: the pitch dialog with "5 in 12" typed;
//   measure_narrow.png: the narrow layout with its chips.
//   image_measurement_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
#include "app/screens/assessments/widgets/image_measurement_view.h"
#include "app/screens/assessments/widgets/measurement_painter_controller.h"
#include "app/screens/assessments/widgets/rename_measurement_dialog.h"
#include "app/screens/assessments/widgets/tests/image_measurement/turned_jpeg.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "testing/widgets.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/demo/demo_support.h"
#include "vondi_common/widgets/measurement/measurement_overlay_state.h"
#include "vondi_common/widgets/painter/painter_controller.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdkmm/general.h>
#include <gtkmm.h>

#include <cmath>

namespace {

using vondi::painter::Offset;

// A room seen from the front, drawn upright, then stored turned a quarter
// anticlockwise with the tag that turns it back.
std::shared_ptr<const vondi::Bytes> turnedRoomPhoto() {
    // The drawing's size in pixels. main() writes its marks as fractions over 1600 and 1200, and
    // its window and door corners repeat the rectangles drawn here, so a shape moved here has to
    // be moved there too, or its mark no longer sits on it.
    const int w = 1600, h = 1200;
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, w, h);
    auto cr = Cairo::Context::create(surface);
    cr->set_source_rgb(0.93, 0.91, 0.86);
    cr->paint();
    cr->set_source_rgb(0.55, 0.42, 0.3);  // floor
    cr->rectangle(0, 900, w, 300);
    cr->fill();
    cr->set_source_rgb(0.75, 0.85, 0.95);  // window
    cr->rectangle(300, 250, 500, 400);
    cr->fill();
    cr->set_source_rgb(0.3, 0.3, 0.35);
    cr->set_line_width(12);
    cr->rectangle(300, 250, 500, 400);
    cr->stroke();
    cr->set_source_rgb(0.45, 0.3, 0.2);  // door
    cr->rectangle(1050, 350, 300, 550);
    cr->fill();
    cr->set_source_rgb(0.1, 0.1, 0.1);
    cr->select_font_face("sans", Cairo::FONT_SLANT_NORMAL, Cairo::FONT_WEIGHT_BOLD);
    cr->set_font_size(64);
    cr->move_to(60, 120);
    cr->show_text("UP");
    GdkPixbuf* upright = gdk_pixbuf_get_from_surface(surface->cobj(), 0, 0, w, h);
    // The rotated pixbuf is a new one, 1200 wide and 1600 high, so the upright one can be released
    // straight after. Orientation 6 asks a reader for a clockwise quarter turn, which brings back
    // 1600 by 1200; storing it turned clockwise would show the room upside down.
    GdkPixbuf* stored = gdk_pixbuf_rotate_simple(upright, GDK_PIXBUF_ROTATE_COUNTERCLOCKWISE);
    g_object_unref(upright);
    const std::string jpeg = image_measurement_testing::jpegWithOrientation(stored, 6, "90");
    g_object_unref(stored);
    return std::make_shared<const vondi::Bytes>(jpeg.begin(), jpeg.end());
}

// Turns two end points into the middle, length and angle that a line drawable holds. From (0, 0)
// to (30, 40) it gives position (15, 20), length 50 and atan2(40, 30), about 0.93 radians. With y
// growing downwards, a line from top to bottom gets plus half pi.
vondi::painter::LineDrawable lineOf(Offset a, Offset b) {
    return {.position = {(a.x + b.x) / 2, (a.y + b.y) / 2},
            .length = std::hypot(b.x - a.x, b.y - a.y),
            .rotationAngle = std::atan2(b.y - a.y, b.x - a.x),
            .paint = {.color = 0xFFF44336u, .strokeWidth = 3}};
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.imagemeasurementdemo");
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const vondi::AppThemeData theme = vondi::AppTheme::build(
        std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);

    Gtk::Window window;
    window.set_title("image measurement");
    window.set_default_size(1200, 820);
    auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
    auto* layer = Gtk::manage(new engine::ui::OverlayLayer());
    toasts->setContent(*layer);
    vondi::provideAppTheme(*toasts, theme);
    auto image = std::make_shared<vondi::AssessmentImage>("img-demo");
    image->name = "Living room.jpg";
    auto container = std::make_shared<engine::ProviderContainer>();
    engine::ListenerScope scope(*container);
    // No photo record at first: nothing is fetched; the agent's dialog gets one, and is cancelled.
    quillory::ImageMeasurementViewInputs inputs{.imageBytes = turnedRoomPhoto(), .title = "Living room.jpg",
                                                .scaleDenominator = 50.0, .paperFormat = "A3", .unitSystem = "metric"};
    auto* view = Gtk::manage(new quillory::ImageMeasurementView(scope.ref(), inputs));
    layer->setContent(*view);
    window.add(*toasts);
    window.show_all();

    // Marks placed on the photo's own features, as fractions of the upright photo.
    auto place = [view] {
        // Without an image rectangle there is nothing to take fractions of, so no marks are
        // placed. The empty first step keeps this call one step away from showing the window.
        const auto rect = view->getCurrentDrawables();
        if (!rect) return;
        // Maps a fraction of the photo to a painter position: with origin (10, 20) and extent 800
        // by 600, at(0.5, 0.5) is (410, 320).
        auto at = [&](double fx, double fy) {
            return Offset{rect->imageOrigin.x + fx * rect->imageExtent.width,
                          rect->imageOrigin.y + fy * rect->imageExtent.height};
        };
        std::vector<vondi::painter::Drawable> marks;
        marks.push_back(lineOf(at(300 / 1600.0, 680 / 1200.0), at(800 / 1600.0, 680 / 1200.0)));  // under the window
        marks.push_back(lineOf(at(1380 / 1600.0, 350 / 1200.0), at(1380 / 1600.0, 900 / 1200.0)));  // door height
        // Two opposite corners of the window. The drawable is placed by its centre, so position is
        // the mean of the two, (550, 450) in photo pixels, and size is their difference, 500 by
        // 400.
        const Offset a = at(300 / 1600.0, 250 / 1200.0), b = at(800 / 1600.0, 650 / 1200.0);
        marks.push_back(vondi::painter::RectangleDrawable{.position = {(a.x + b.x) / 2, (a.y + b.y) / 2},
                                                          .size = {b.x - a.x, b.y - a.y},
                                                          .paint = {.color = 0xFF2196F3u, .strokeWidth = 3}});
        std::vector<Offset> floor{at(0.05, 0.78), at(0.95, 0.78), at(0.95, 0.97), at(0.05, 0.97)};
        std::vector<Offset> outline = floor;
        // The drawn path repeats its first point to close, five points for four corners, while
        // completedPolygons below takes the four corners without the repeat.
        outline.push_back(floor.front());
        marks.push_back(vondi::painter::FreeStyleDrawable{.path = outline, .color = 0xFF4CAF50u, .strokeWidth = 3});
        view->tools().painterController->setDrawables(std::move(marks));
        view->tools().completedPolygons = {floor};
        // Runs once the drawables and the polygon are both in place, so that the entries take in
        // both. Renaming comes last because it goes by number: 3, counted from zero, is the floor
        // outline, after two lines and the rectangle.
        view->rebuildMeasurementEntries();
        view->onMeasurementRenamed(3, "Floor");
    };
    auto find = [&](const char* name) { return testing_support::findByName(window, name); };
    auto shot = [&](const std::string& name) { demo::snapshot(window, out + "/" + name + ".png"); };
    // A change and its snapshot are separate steps, which lets the window redraw between them. The
    // lambdas hold main()'s locals by reference, so they must not be kept beyond the call to
    // runSteps().
    const std::vector<std::function<void()>> steps = {
        [&] {},
        [&] { place(); },
        [&] { shot("measure_wide"); },
        [&] {
            const auto rect = view->getCurrentDrawables();
            auto at = [&](double fx, double fy) {
                return Offset{rect->imageOrigin.x + fx * rect->imageExtent.width,
                              rect->imageOrigin.y + fy * rect->imageExtent.height};
            };
            auto& tools = view->tools();
            // The tool is picked before the taps that are meant for it. The door's last tap is at
            // (1052, 352), 2 photo pixels across and down from its first corner at (1050, 350):
            // near enough to close the polygon without hitting the same point.
            tools.onToolPolygon();
            // The door, corner by corner, closed on its first corner.
            for (auto [fx, fy] : std::vector<std::pair<double, double>>{
                     {1050 / 1600.0, 350 / 1200.0}, {1350 / 1600.0, 350 / 1200.0}, {1350 / 1600.0, 900 / 1200.0},
                     {1050 / 1600.0, 900 / 1200.0}, {1052 / 1600.0, 352 / 1200.0}})
                tools.handleTapDown(at(fx, fy));
            // Brings the entries up to date with the closed door. The three taps that follow have
            // no closing tap, so that polygon is still open in the picture.
            view->rebuildMeasurementEntries();
            // The window's pane, three corners placed so far.
            for (auto [fx, fy] : std::vector<std::pair<double, double>>{
                     {320 / 1600.0, 270 / 1200.0}, {780 / 1600.0, 270 / 1200.0}, {780 / 1600.0, 630 / 1200.0}})
                tools.handleTapDown(at(fx, fy));
        },
        [&] { shot("measure_polygons"); },
        [&] {
            view->tools().onToolSelect();
            view->rebuildMeasurementEntries();
        },
        [&] {
            view->zoomIn();
            view->zoomIn();
        },
        [&] { shot("measure_zoomed"); },
        [&] {
            view->resetZoom();
            const auto rect = view->getCurrentDrawables();
            // Drawable 0 is the line under the window. It spans 0.1875 to 0.5 of the width at 680
            // / 1200, about 0.567 of the height, so (0.34, 0.57) is close to its middle. The
            // rectangle is read again after resetZoom(), not kept from before the zoom.
            view->onLabelTapped({.drawableIndex = 0},
                                {rect->imageOrigin.x + 0.34 * rect->imageExtent.width,
                                 rect->imageOrigin.y + 0.57 * rect->imageExtent.height});
        },
        [&] { shot("measure_label_menu"); },
        [&] {
            if (auto* popover = dynamic_cast<Gtk::Popover*>(find("image_measurement_label_menu")->get_parent()))
                popover->popdown();
            // The view was built without a photo record, so update() hands it over before
            // triggerAIMeasurement() is called. The task is not awaited: the dialog has to stay
            // open for the next step's picture, and the step after that presses its cancel button.
            inputs.image = image;
            view->update(inputs);
            auto task = view->triggerAIMeasurement();
            (void)task;
        },
        [&] { shot("measure_agent"); },
        [&] {
            if (auto* b = dynamic_cast<Gtk::Button*>(find("ai_measure_cancel"))) b->clicked();
            // Taken as degrees, 22.619 is the angle whose tangent is about 5 / 12, the same slope
            // that the next step types as "5 in 12".
            auto pitch = quillory::showSetPitchDialog(*view, 22.619);
            (void)pitch;
        },
        [&] {
            if (auto* e = dynamic_cast<Gtk::Entry*>(find("set_pitch_field"))) e->set_text("5 in 12");
        },
        [&] { shot("measure_pitch"); },
        [&] {
            if (auto* b = dynamic_cast<Gtk::Button*>(find("set_pitch_cancel"))) b->clicked();
            // Takes the width from 1200 to 700 for the narrow layout. Selecting an entry is left
            // to the following step, after the resize.
            window.resize(700, 820);
        },
        [&] { view->selectEntry(1); },
        [&] { shot("measure_narrow"); },
        [&] { window.hide(); },
    };
    return demo::runSteps(app, window, steps, argv);
}
