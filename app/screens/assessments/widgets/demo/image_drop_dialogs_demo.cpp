// Files dropped onto the photo panel (scripted drop events), the metadata
// dialog and the picker of other assessments' photos over a loopback backend,
// saved as PNG files: drop_overlay.png, pending_uploads.png,
// metadata_dialog.png and image_picker.png.
//   image_drop_dialogs_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
#include "app/screens/assessments/widgets/assessment_image_picker_dialog.h"
#include "app/screens/assessments/widgets/edit_image_metadata_dialog.h"
#include "app/screens/assessments/widgets/grouped_image_panel.h"
#include "app/services/providers/assessment_detail_provider.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "plugins/drop_target/client/drop_target.h"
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
#include <glib.h>
#include <gtkmm.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;
using Type = drop_target::DropEvent::Type;

// Stands in for the platform's source of drop events. events() hands out the controller's stream,
// so an event that a step adds to the controller reaches the listeners as if files had been
// dragged over the window.
class ScriptedDrops : public drop_target::DropTargetPlatform {
public:
    engine::Stream<drop_target::DropEvent> events() override { return controller.stream(); }
    engine::StreamController<drop_target::DropEvent> controller{true};
};

// A plain room drawn as a stand-in photo, as PNG bytes.
std::vector<std::uint8_t> photoBytes(double r, double g, double b) {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, 640, 480);
    auto cr = Cairo::Context::create(surface);
    cr->set_source_rgb(r, g, b);
    cr->paint();
    cr->set_source_rgb(0.45, 0.32, 0.22);
    // Starts at 340 and is 140 high, ending at the 480 pixel edge of the picture.
    cr->rectangle(0, 340, 640, 140);
    cr->fill();
    cr->set_source_rgb(0.95, 0.95, 0.93);
    cr->rectangle(240, 100, 160, 130);
    cr->fill();
    std::vector<std::uint8_t> bytes;
    // Called once for each piece of the PNG, so the pieces are appended in order; any status but
    // success would end the writing early.
    surface->write_to_png_stream([&](const unsigned char* data, unsigned int length) {
        bytes.insert(bytes.end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
    });
    return bytes;
}

}  // namespace

// Writes the files to drop, fakes the upload and listing routes, and builds the panel on scripted
// drops. The steps then go through the drop, the metadata dialog and the picker in turn, and the
// temporary directory is removed at the end.
int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.imagedropdialogsdemo");
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const vondi::AppThemeData theme = vondi::AppTheme::build(
        std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);

    // GLib replaces the X characters to get an unused name and creates the directory. The returned
    // text belongs to the caller, so it is copied into a string and then freed.
    gchar* made = g_dir_make_tmp("image-drop-demo-XXXXXX", nullptr);
    const std::string dir = made;
    g_free(made);
    // The stream is a temporary that is closed at the end of its statement, so the file is
    // complete on disk before its path is returned.
    auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path;
    };
    // Two real pictures and a file that is not an image. The PDF holds just its four opening
    // characters, enough for a file to drop but not a document that can be opened.
    const std::vector<std::string> dropped = {write("kitchen.png", photoBytes(0.86, 0.83, 0.78)),
                                              write("hallway.png", photoBytes(0.70, 0.80, 0.88)),
                                              write("quote.pdf", {'%', 'P', 'D', 'F'})};
    // The compiler joins the neighbouring literals into one string, so the pieces have to stay
    // adjacent, with no commas between them.
    const std::string plan = R"(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="90">)"
                             R"(<rect width="120" height="90" fill="#f4f1ea"/><rect x="10" y="10" width="60" height="45" )"
                             R"(fill="none" stroke="#345" stroke-width="3"/><rect x="70" y="10" width="40" height="70" )"
                             R"(fill="none" stroke="#345" stroke-width="3"/><circle cx="40" cy="70" r="10" fill="#c63"/></svg>)";
    // The plan goes in first and the others are added after it, so the drop carries four paths:
    // floor_plan.svg, kitchen.png, hallway.png, quote.pdf.
    std::vector<std::string> droppedWithPlan = {write("floor_plan.svg", std::vector<std::uint8_t>(plan.begin(), plan.end()))};
    droppedWithPlan.insert(droppedWithPlan.end(), dropped.begin(), dropped.end());

    testing_support::FakeBackend backend;
    // Counts the uploads that reach the PUT route. The handler holds a reference to it, so the
    // count carries over from one request to the next.
    int puts = 0;
    // Says for each hash that nothing is stored under it yet, so no dropped file is taken for one
    // already uploaded.
    backend.on("GET", "/go-api/s3-objects/by-hash/:hash", Reply::json(404, Json::object({{"error", "none"}})));
    // The key is made from the hash in the request, so different files get different keys: a hash
    // of "ab12" gives "c/ab12". The "proxy" mode goes with the upload-proxy route below.
    backend.on("POST", "/go-api/s3-objects/upload-intent", [](const LoggedRequest& request) {
        Json intent = Json::parse(request.body);
        return Reply::json(200, Json::object({{"bucket", "b"}, {"key", "c/" + intent["fileHash"].get<std::string>()},
                                              {"mode", "proxy"}}));
    });
    // The first upload is held; the second one's photo record is refused.
    backend.on("PUT", "/go-api/s3-objects/upload-proxy/:hash",
               [&puts](const LoggedRequest&) { return ++puts == 1 ? Reply::never() : Reply::empty(200); });
    // Sends the posted record back with an id added, so the reply keeps the fields of the request.
    backend.on("POST", "/go-api/s3-objects", [](const LoggedRequest& request) {
        Json record = Json::parse(request.body);
        record["id"] = "obj-new";
        return Reply::json(201, record);
    });
    backend.on("POST", "/go-api/assessment-images", Reply::json(400, Json::object({{"error", "refused"}})));
    // The list holds the current assessment "a1" as well as three others. "a1" is also the id
    // given to the picker later.
    Json others = Json::array();
    others.push_back(Json::object({{"id", "a1"}, {"name", "This job"}}));
    for (const auto& [id, name] : std::vector<std::pair<std::string, std::string>>{
             {"h1", "12 Harbour View, water damage"}, {"h2", "Hill Road roof survey"}, {"h3", "Quay St fit-out"}})
        others.push_back(Json::object({{"id", id}, {"name", name}}));
    backend.on("POST", "/go-api/assessments", Reply::json(200, others));
    // Builds the photo list from the id in the path: "h1" has three photos, and any other id gets
    // the same two roof photos.
    backend.on("GET", "/go-api/assessments/:id/files", [](const LoggedRequest& request) {
        const std::string id = request.params.at("id");
        Json images = Json::array();
        const std::vector<std::pair<std::string, std::string>> photos =
            id == "h1" ? std::vector<std::pair<std::string, std::string>>{{"Ceiling stain", "Living Room"},
                                                                          {"", "Bathroom"},
                                                                          {"Skirting swelling", ""}}
                       : std::vector<std::pair<std::string, std::string>>{{"North slope", "Roof"}, {"Gutter", "Roof"}};
        int n = 0;
        for (const auto& [name, location] : photos) {
            // The count is raised before use, so numbering starts at 1: "h1-p1" to "h1-p3", and
            // "h2-p1" and "h2-p2". The picker steps tap ticks by these ids, so a change in the
            // order of the photos changes which ones are ticked.
            const std::string photoId = id + "-p" + std::to_string(++n);
            images.push_back(Json::object({{"id", photoId},
                                           {"name", name},
                                           {"location", location},
                                           {"image", Json::object({{"id", "o-" + photoId}, {"bucket", "b"}, {"key", "k"}})}}));
        }
        return Reply::json(200, Json::object({{"images", images}, {"files", Json::array()}}));
    });
    testing_support::DemoSession session(backend);
    auto drops = std::make_shared<ScriptedDrops>();
    // Set before the panel is built, so that a panel listening for drops finds the scripted source
    // and not the real one.
    drop_target::DropTargetPlatform::setInstance(drops);

    Gtk::Window window;
    window.set_title("image drop and dialogs");
    window.set_default_size(720, 1040);
    auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
    auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
    toasts->setContent(*overlay);
    auto* host = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    overlay->setContent(*host);
    vondi::provideAppTheme(*toasts, theme);
    window.add(*toasts);

    auto assessment = std::make_shared<vondi::Assessment>("a1");
    assessment->category = "DAMAGE";
    // Holds a listener on the detail state for the whole run, so the state has one even when no
    // widget is watching it. The callback is empty because only the subscription matters; dropping
    // the variable would end it.
    auto keep = session.container().listen(quillory::assessmentDetailProvider("a1"), [](const auto&) {});
    vondi::S3Object object("o-k1", "test-bucket", "photos/k1.png");
    // The bytes are put into the object because no faked route serves them.
    object.holdBytes(photoBytes(0.80, 0.85, 0.80));
    auto existing = std::make_shared<vondi::AssessmentImage>("k1", object);
    existing->name = "Bench top";
    existing->location = "Kitchen";
    quillory::GroupedImagePanelInputs inputs;
    inputs.images = {existing};
    inputs.assessment = assessment;
    inputs.onImageSelected = [](vondi::AssessmentImagePtr) {};
    auto* panel = Gtk::manage(new quillory::GroupedImagePanel(session.ref(), std::move(inputs)));
    host->pack_start(*panel, true, true);
    window.show_all();

    // Throws if the widget is missing, so a step cannot go on quietly and save a picture of the
    // wrong state.
    auto named = [&](const std::string& name) -> Gtk::Widget& {
        auto* widget = testing_support::findByName(window, name);
        if (!widget) throw std::runtime_error("no widget " + name);
        return *widget;
    };
    // Turns the point 80, 200 inside the panel into window coordinates. It is worked out on each
    // call, so it follows the panel if the layout has moved it.
    auto at = [&] {
        int x = 0, y = 0;
        panel->translate_coordinates(window, 80, 200, x, y);
        return std::pair<double, double>(x, y);
    };
    std::vector<std::function<void()>> steps = {
        [&] {},
        [&] {
            // The enter event carries a position but no paths; the file list comes with the drop.
            auto [x, y] = at();
            drops->controller.add({Type::enter, x, y, {}});
        },
        [&] { demo::snapshot(window, out + "/drop_overlay.png"); },
        [&] {
            auto [x, y] = at();
            // The leave goes in before the drop, so the hover ends first and the files arrive
            // after it. The drop uses the same point in the panel as the enter event.
            drops->controller.add({Type::leave, 0, 0, {}});
            drops->controller.add({Type::drop, x, y, droppedWithPlan});
        },
        [&] {
            // The demo session's uploads do not reach the loopback store: the second one is shown failed.
            auto controller = session.container().read(quillory::assessmentDetailControllerProvider("a1").notifier());
            // This is a copy, so the change to it shows only once setState hands it back to the
            // controller below.
            auto state = session.container().read(quillory::assessmentDetailProvider("a1"));
            // With fewer than two uploads pending there is no second entry to change, and the list
            // goes back as it was.
            if (state.pendingUploads.size() > 1)
                state.pendingUploads[1] = state.pendingUploads[1].copyWith(nullptr, quillory::ImageUploadPhase::error,
                                                                           std::string("refused"));
            controller->setState(state);
        },
        [&] {},
        [&] { demo::snapshot(window, out + "/pending_uploads.png"); },
        [&] {
            // A separate object with the id of the photo in the panel, so what is typed into the
            // dialog does not touch that one. It has a description but no location; the next step
            // types "room" into that field.
            auto image = std::make_shared<vondi::AssessmentImage>("k1", vondi::S3Object("o-k1", "test-bucket", "photos/k1.png"));
            image->name = "Bench top";
            image->description = "Water marks along the back edge of the bench top.";
            // The future is not waited for, because the dialog has to stay open while the
            // following steps type into it and take its picture.
            engine::unawaited(
                quillory::EditImageMetadataDialog::show(*host, session.ref(), image, [](vondi::AssessmentImagePtr) {}));
        },
        [&] { testing_support::typeInto(window, "image_metadata_location", "room"); },
        [&] { demo::snapshot(window, out + "/metadata_dialog.png"); },
        [&] { overlay->closeTop(); },
        [&] {
            // Runs after closeTop has taken the metadata dialog away, so the picker is the only
            // dialog in the picture. The next steps open the rows "h1" and "h2" before ticking,
            // since the ticks are for photos listed under those rows.
            engine::unawaited(quillory::AssessmentImagePickerDialog::show(*host, session.ref(), "a1", {}));
        },
        [&] { testing_support::tap(named("image_picker_row_toggle_h1")); },
        [&] { testing_support::tap(named("image_picker_row_toggle_h2")); },
        [&] { testing_support::tap(named("image_picker_tick_h1-p1")); },
        [&] { testing_support::tap(named("image_picker_tick_h2-p2")); },
        [&] { demo::snapshot(window, out + "/image_picker.png"); },
        [&] {
            // Closes the picker before its window goes away.
            overlay->closeTop();
            window.close();
        },
    };
    const int status = demo::runSteps(app, window, std::move(steps), argv);
    // Runs after the steps have finished, because the dropped paths point into this directory. The
    // status is saved first so that it can still be returned.
    std::filesystem::remove_all(dir);
    return status;
}
