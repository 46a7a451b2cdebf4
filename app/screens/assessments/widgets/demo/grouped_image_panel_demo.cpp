// The grouped photo panel over a loopback backend, saved as PNG files:
// panel_wide.png, panel_260.png, drag_over.png, selection_bar.png and
// move_sheet.png.
//   grouped_image_panel_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
#include "app/screens/assessments/widgets/grouped_image_panel.h"
#include "app/screens/inspections/site_visit_cards_section.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "testing/demo_session.h"
#include "testing/fake_backend.h"
#include "testing/widgets.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/demo/demo_support.h"

#include <cairomm/cairomm.h>
#include <gtkmm.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing_support::Reply;
using vondi::Json;

// A plain room drawn as a stand-in photo, as PNG bytes.
std::vector<std::uint8_t> photoBytes(double r, double g, double b) {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, 800, 600);
    auto cr = Cairo::Context::create(surface);
    auto wall = Cairo::LinearGradient::create(0, 0, 0, 600);
    wall->add_color_stop_rgb(0, r, g, b);
    // The wall darkens to 70 percent of its colour at the bottom: a red of 0.86 at the top ends at
    // 0.602.
    wall->add_color_stop_rgb(1, r * 0.7, g * 0.7, b * 0.7);
    cr->set_source(wall);
    cr->paint();
    cr->set_source_rgb(0.45, 0.32, 0.22);
    // The floor starts at 430 and is 170 high, so it ends exactly at the 600 pixel edge. A new
    // picture height needs new numbers here.
    cr->rectangle(0, 430, 800, 170);
    cr->fill();
    cr->set_source_rgb(0.95, 0.95, 0.93);
    cr->rectangle(300, 120, 200, 160);
    cr->fill();
    std::vector<std::uint8_t> bytes;
    // Cairo hands over the PNG in pieces, so each piece is appended to the end. The callback has
    // to return success each time, because any other status stops the writing.
    surface->write_to_png_stream(
        [&](const unsigned char* data, unsigned int length) {
            bytes.insert(bytes.end(), data, data + length);
            return CAIRO_STATUS_SUCCESS;
        });
    return bytes;
}

// Builds a photo whose other names all follow from the id: "k2" gives object "o-k2", key
// "photos/k2.png" and name "IMG_k2". Location and score are optional, and leaving them empty is a
// case the panel is shown with.
vondi::AssessmentImagePtr photo(const std::string& id, std::optional<std::string> location, std::optional<double> score,
                                double r, double g, double b) {
    vondi::S3Object object("o-" + id, "test-bucket", "photos/" + id + ".png");
    // The picture is given to the object directly, as the faked backend has no route that would
    // serve it.
    object.holdBytes(photoBytes(r, g, b));
    auto image = std::make_shared<vondi::AssessmentImage>(id, object);
    image->name = "IMG_" + id;
    image->location = std::move(location);
    image->authenticity = score;
    return image;
}

}  // namespace

// Builds one panel and keeps it for the whole run. The steps resize the window around it and then
// drive it with pointer input, so each picture depends on the state that earlier steps left
// behind.
int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.groupedimagepaneldemo");
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const vondi::AppThemeData theme = vondi::AppTheme::build(
        std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);

    testing_support::FakeBackend backend;
    // Whichever photo is changed, the reply is the same and names the id "x", not the photo that
    // was sent.
    backend.on("PATCH", "/go-api/assessment-images/:id", Reply::json(200, Json::object({{"id", "x"}})));
    testing_support::DemoSession session(backend);

    Gtk::Window window;
    window.set_title("grouped image panel");
    window.set_default_size(640, 900);
    auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
    auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
    toasts->setContent(*overlay);
    auto* host = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    overlay->setContent(*host);
    vondi::provideAppTheme(*toasts, theme);
    window.add(*toasts);

    // This photo's id is used again below as the key of the processing status, so the status on
    // the photo and the one in the map agree.
    auto analyzing = photo("a1b2c3d4e5", "Kitchen", 93.6, 0.86, 0.83, 0.78);
    analyzing->metadataAnalysisStatus = "IN_PROGRESS";
    auto checked = photo("k2", "Kitchen", 81.2, 0.80, 0.85, 0.80);
    checked->isChecked = true;
    // The set covers the grouping cases: "Kitchen" twice and "kitchen" once in lower case, a
    // Bathroom photo without a score, and a photo without a location.
    std::vector<vondi::AssessmentImagePtr> images{
        analyzing,
        checked,
        photo("k3", "kitchen", 64.0, 0.75, 0.80, 0.88),
        photo("b1", "Bathroom", 97.0, 0.70, 0.82, 0.86),
        photo("b2", "Bathroom", std::nullopt, 0.88, 0.80, 0.72),
        photo("n1", std::nullopt, 72.5, 0.82, 0.82, 0.82),
    };
    auto assessment = std::make_shared<vondi::Assessment>("a1");
    assessment->category = "DAMAGE";
    quillory::GroupedImagePanelInputs inputs;
    inputs.images = images;
    // Picks "b1" by its place in the list, so adding a photo before it changes the selection.
    inputs.selectedImage = images[3];
    inputs.onImageSelected = [](vondi::AssessmentImagePtr) {};
    inputs.onImagesUploaded = [](std::vector<vondi::AssessmentImagePtr>) {};
    inputs.onImagesUpdated = [](std::vector<vondi::AssessmentImagePtr>) {};
    inputs.processingStatus = {{analyzing->id, vondi::ProcessingStatus::inProgress}};
    // Answers true at once, without a request to the backend.
    inputs.onDeleteImage = [](vondi::AssessmentImagePtr) { return engine::makeReadyFuture(true); };
    inputs.onEditImage = [](vondi::AssessmentImagePtr) {};
    inputs.assessment = assessment;
    inputs.siteVisitsSection =
        Gtk::manage(new quillory::SiteVisitCardsSection(session.ref(), {"a1", true, std::string("Demo job"), {}}));
    // The inputs are moved into the panel and must not be read after this line.
    auto* panel = Gtk::manage(new quillory::GroupedImagePanel(session.ref(), std::move(inputs)));
    host->pack_start(*panel, true, true);
    window.show_all();

    // Kept outside the steps because the button is pressed in one step and released in a later
    // one, and the same driver must do both.
    std::unique_ptr<testing_support::InputDriver> input;
    // Throws when a widget is not found, so a renamed widget stops the run with its name in the
    // message instead of giving a wrong picture.
    auto named = [&](const std::string& name) -> Gtk::Widget& {
        auto* widget = testing_support::findByName(window, name);
        if (!widget) throw std::runtime_error("no widget " + name);
        return *widget;
    };
    // After each resize an empty step gives GTK a turn to lay the panel out before the picture is
    // taken.
    std::vector<std::function<void()>> steps = {
        [&] {},
        [&] {},
        [&] { demo::snapshot(window, out + "/panel_wide.png"); },
        [&] { window.resize(260, 900); },
        [&] {},
        [&] { demo::snapshot(window, out + "/panel_260.png"); },
        [&] { window.resize(160, 900); },
        [&] {},
        [&] { demo::snapshot(window, out + "/panel_160.png"); },
        [&] { window.resize(640, 900); },
        [&] {
            // The pointer first moves a little inside the tile and then on to the Kitchen header,
            // since a drag starts only after the pointer has travelled some way with the button
            // down. The button stays down through the next step, so the picture shows the drag
            // over the group.
            input = std::make_unique<testing_support::InputDriver>(window);
            input->press(input->at(named("image_tile_b2")));
            input->move(input->at(named("image_tile_b2"), 40, 40));
            input->move(input->at(named("image_group_header_Kitchen"), 120, 16));
        },
        [&] { demo::snapshot(window, out + "/drag_over.png"); },
        [&] {
            // The drag has to end before the taps, as the button is still held. The two ticked
            // photos come from different groups, Kitchen and Bathroom, and the move sheet opened
            // later acts on that selection.
            input->release(input->at(named("image_group_header_Kitchen"), 120, 16));
            testing_support::tap(named("image_tile_select_k2"));
            testing_support::tap(named("image_tile_select_b1"));
        },
        [&] {},
        [&] { demo::snapshot(window, out + "/selection_bar.png"); },
        [&] { testing_support::tap(named("image_selection_move")); },
        [&] {},
        [&] { demo::snapshot(window, out + "/move_sheet.png"); },
        [&] { window.close(); },
    };
    return demo::runSteps(app, window, std::move(steps), argv);
}
