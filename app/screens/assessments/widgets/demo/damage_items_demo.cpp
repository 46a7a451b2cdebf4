// The photo viewer with damage boxes, the damage item form and delete
// question and the damage cards, saved as PNG files: viewer_held.png,
// viewer_drawing.png, form_create.png, form_edit.png, form_create_700.png,
// form_edit_700.png, delete.png and tags.png.
//   assessment_damage_items_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
#include "app/screens/assessments/handlers/data_converter.h"
#include "app/screens/assessments/widgets/bounding_box_overlay.h"
#include "app/screens/assessments/widgets/damage_item_input_dialog.h"
#include "app/screens/assessments/widgets/damage_tags.h"
#include "app/screens/assessments/widgets/image_viewer.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "engine/ui/view.h"
#include "engine/ui/widget_signals.h"
#include "testing/demo_session.h"
#include "testing/fake_backend.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/damage_item.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/demo/demo_support.h"

#include <cairomm/cairomm.h>
#include <gtkmm.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using vondi::Json;

// Holds the content that the steps swap through show(), and is the widget the dialogs are opened
// from.
class DemoScreen : public engine::ui::View<Gtk::Box> {
public:
    explicit DemoScreen(engine::Ref ref) : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0) { set_name("demo-screen"); }
};

// A kitchen wall drawn as a stand-in photo, 1200 x 800, as PNG bytes.
std::vector<std::uint8_t> photoBytes() {
    // Drawn in memory, so the demo needs no picture file beside it.
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, 1200, 800);
    auto cr = Cairo::Context::create(surface);
    auto wall = Cairo::LinearGradient::create(0, 0, 0, 800);
    wall->add_color_stop_rgb(0, 0.86, 0.83, 0.78);
    wall->add_color_stop_rgb(1, 0.70, 0.66, 0.60);
    cr->set_source(wall);
    cr->paint();
    cr->set_source_rgb(0.45, 0.32, 0.22);
    cr->rectangle(0, 560, 1200, 240);
    cr->fill();
    cr->set_source_rgb(0.93, 0.93, 0.92);
    cr->rectangle(120, 380, 960, 180);
    cr->fill();
    // The stain lies within item d1's box in main(), which is in percent of the photo. Radius 90
    // around (300, 200) spans 210 to 390 of 1200 across, or 17.5 to 32.5 %, and 110 to 290 of 800
    // down, or 13.75 to 36.25 %; the box is 16, 13, 34, 38. Moving a shape means moving its box
    // too.
    cr->set_source_rgba(0.42, 0.36, 0.25, 0.55);
    cr->arc(300, 200, 90, 0, 2 * M_PI);
    cr->fill();
    cr->set_source_rgb(0.2, 0.2, 0.2);
    cr->set_line_width(3);
    // The crack spans 760 to 800 across and 120 to 300 down, about 63 to 67 % and 15 to 37.5 %,
    // within d2's box of 60, 12, 70, 40.
    cr->move_to(760, 120);
    cr->line_to(800, 220);
    cr->line_to(780, 300);
    cr->stroke();
    auto pixbuf = Gdk::Pixbuf::create(surface, 0, 0, 1200, 800);
    gchar* buffer = nullptr;
    gsize size = 0;
    pixbuf->save_to_buffer(buffer, size, "png");
    // Copied out because save_to_buffer() allocates the buffer with GLib, and it has to be given
    // back with g_free().
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    g_free(buffer);
    return bytes;
}

// Builds an item through the model's JSON reader. extra is written last, so a key in it replaces
// id, name or boundingBox.
vondi::DamageItemPtr damage(const std::string& id, const std::string& name, std::vector<double> box, Json extra) {
    Json b = Json::array();
    for (double v : box) b.push_back(v);
    Json json = Json::object({{"id", id}, {"name", name}, {"boundingBox", b}});
    for (const auto& [key, value] : extra.items()) json[key] = value;
    return vondi::DamageItem::fromJson(json);
}

}  // namespace

int main(int argc, char** argv) {
    // Without an argument the pictures go to the current directory.
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.damageitemsdemo");
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const vondi::AppThemeData theme = vondi::AppTheme::build(
        std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);
    // Declared before the session built on it, so it is destroyed after the session.
    testing_support::FakeBackend backend;
    testing_support::DemoSession session(backend);
    Gtk::Window window;
    window.set_title("damage items");
    window.set_default_size(960, 680);
    // The nesting from the outside in is window, toasts, overlay, screen. Dialogs opened from
    // screen land in overlay, which is why closeDialogs works on that layer.
    auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
    auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
    toasts->setContent(*overlay);
    auto* screen = Gtk::manage(new DemoScreen(session.ref()));
    overlay->setContent(*screen);
    vondi::provideAppTheme(*toasts, theme);
    window.add(*toasts);

    vondi::S3Object object("o1", "test-bucket", "photos/kitchen.png");
    // The bytes go in before the image is made from object, so even a copy of it carries them.
    object.holdBytes(photoBytes());
    auto image = std::make_shared<vondi::AssessmentImage>("p1", object);
    // Boxes are left, top, right, bottom in percent. d1 is filled in fully, d2 partly, and d3 has
    // neither a damage type nor a payout type, so the screens are drawn with sparse data too.
    std::vector<vondi::DamageItemPtr> items{
        damage("d1", "Water stain", {16, 13, 34, 38},
               Json::object({{"damageType", "MOISTURE_WATER"}, {"severity", "High"}, {"policyPayoutType", "GRADUAL"},
                             {"description", "Brown ring below the ceiling, **dry** to the touch."},
                             {"materials", "Plasterboard, paint"}, {"damageCause", "WEARANDTEAR"}})),
        damage("d2", "Hairline crack", {60, 12, 70, 40}, Json::object({{"damageType", "IMPACT"}, {"severity", "Low"},
                                                                       {"policyPayoutType", "SUDDEN"}})),
        damage("d3", "Chipped benchtop", {40, 46, 58, 70}, Json::object({{"severity", "Medium"}}))};
    // Only boxMode differs between calls, so passing the result to setInputs() later turns drawing
    // on and leaves the rest as it was.
    auto viewerInputs = [&](bool boxMode) {
        return quillory::ImageViewerInputs{.imageData = {.authenticity = 93.4, .isChecked = false},
                                           .onImageAuthenticity = [] {},
                                           .image = image,
                                           .damageItems = items,
                                           .activeDamageItem = items[0],
                                           .onDamageItemChanged = [](vondi::DamageItemPtr) {},
                                           .onNewDamageBoxes = [](std::vector<quillory::DamageBox>) {},
                                           .boxMode = boxMode};
    };
    // Set by the first step and shared by those that follow. It must not be used once show() has
    // put other content in place of the viewer.
    quillory::ImageViewer* viewer = nullptr;
    auto show = [&](Gtk::Widget* content, int width, int height) {
        engine::ui::destroyChildrenOnIdle(*screen);
        screen->pack_start(*content, true, true);
        screen->show_all();
        window.resize(width, height);
    };
    // A null item opens the create form with a preset box, one edge of it fractional; an existing
    // item opens the edit form and brings its own box.
    auto form = [&](vondi::DamageItemPtr item) {
        quillory::DamageItemInputDialog::Options options;
        if (!item) options.boundingBox = std::vector<double>{10, 20, 35.5, 40};
        options.damageItem = item;
        options.ref = session.ref();
        quillory::DamageItemInputDialog::show(*screen, std::move(options));
    };
    auto closeDialogs = [&] { overlay->closeTop(); };
    window.show_all();
    // The entries depend on their order, since each one works on the window as the previous ones
    // left it. The empty ones add a turn between opening something and taking its picture.
    std::vector<std::function<void()>> steps = {
        [&] {
            viewer = Gtk::manage(new quillory::ImageViewer(session.ref(), viewerInputs(false)));
            show(viewer, 960, 680);
        },
        [&] {},
        [&] {
            // The active box selected, then hovered on its corner: handles and the resize cursor.
            auto& layer = viewer->overlay();
            // Positions are fractions of the layer, so they hit the same boxes at whatever size it
            // was given. (0.25, 0.25) falls inside d1, which spans 16 to 34 % across and 13 to 38
            // % down, and (0.34, 0.38) is its lower right corner.
            const double w = layer.get_allocated_width();
            const double h = layer.get_allocated_height();
            layer.handlePanStart({0.25 * w, 0.25 * h});
            layer.handlePanEnd();
            layer.handleHover({0.34 * w, 0.38 * h});
        },
        [&] { demo::snapshot(window, out + "/viewer_held.png"); },
        [&] { viewer->setInputs(viewerInputs(true)); },
        [&] {
            auto& layer = viewer->overlay();
            const double w = layer.get_allocated_width();
            const double h = layer.get_allocated_height();
            // The drag starts on bare photo: 72 % across is to the right of all three boxes, the
            // widest reaching 70 %. It is left open here so that the next picture catches the box
            // while it is being drawn.
            layer.handlePanStart({0.72 * w, 0.5 * h});
            layer.handlePanUpdate({0.9 * w, 0.8 * h});
        },
        [&] { demo::snapshot(window, out + "/viewer_drawing.png"); },
        [&] {
            // Ends the open drag before show() replaces the viewer; this is the last use of the
            // pointer. The empty box then leaves a plain background behind the dialogs.
            viewer->overlay().handlePanEnd();
            show(Gtk::manage(new Gtk::Box()), 1280, 800);
        },
        [&] { form(nullptr); },
        [&] {},
        [&] { demo::snapshot(window, out + "/form_create.png"); },
        [&] {
            // The create form is closed first, or it would still be open under the edit form.
            closeDialogs();
            form(items[0]);
        },
        [&] {},
        [&] { demo::snapshot(window, out + "/form_edit.png"); },
        [&] {
            closeDialogs();
            // The narrow size is requested a step before the form opens, so the form is not opened
            // in the same step as the resize.
            window.resize(700, 900);
        },
        [&] { form(nullptr); },
        [&] {},
        [&] { demo::snapshot(window, out + "/form_create_700.png"); },
        [&] {
            closeDialogs();
            form(items[0]);
        },
        [&] {},
        [&] { demo::snapshot(window, out + "/form_edit_700.png"); },
        [&] {
            closeDialogs();
            window.resize(960, 680);
        },
        [&] {
            // The dialog takes a DamageTag and not the model item, hence the conversion.
            quillory::DeleteDamageItemDialog::show(*screen, session.ref(),
                                                   quillory::DataConverter::convertToDamageTag(*items[0], 0), {}, {});
        },
        [&] {},
        [&] { demo::snapshot(window, out + "/delete.png"); },
        [&] {
            closeDialogs();
            auto tags = quillory::DataConverter::convertToDamageTagList(items);
            // The details, edit and delete callbacks are set, if only to empty lambdas, because a
            // card has no button for one that is unset. Three tags fit in the first batch of six,
            // so the cards are all built before show() runs.
            auto* tagView = Gtk::manage(new quillory::DamageTags(
                session.ref(), {.tags = tags,
                                .selectedTag = quillory::DataConverter::getSelectedDamageTag(items[0], items),
                                .onTagSelected = [](const quillory::DamageTag&) {},
                                .onTagDetails = [](const quillory::DamageTag&) {},
                                .onTagEdit = [](const quillory::DamageTag&) {},
                                .onTagDelete = [](const quillory::DamageTag&) {}}));
            show(tagView, 960, 300);
        },
        [&] {},
        [&] {
            demo::snapshot(window, out + "/tags.png");
            // Hidden only after the picture is saved, as the snapshot is taken from this window.
            window.hide();
        },
    };
    const int status = demo::runSteps(app, window, std::move(steps), argv);
    // The steps use session.ref(), so the session is ended only after they have run.
    session.end();
    return status;
}
