// The page rail and the image measurement content, saved as PNG files:
//   rails.png            a PDF, a workbook and a CSV, each at 240, 150 and 60 px wide
//   export.png           the take-off export under way, with its menu open
//   image_scale.png      an image whose saved scale has no paper format: the bar and the dialog
//   page_navigator_demo OUTPUT_DIR
#include "app/screens/assessments/tender/widgets/image_measurement_content.h"
#include "app/screens/assessments/tender/widgets/page_navigator.h"
#include "app/screens/assessments/tender/widgets/pdf_document_source.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "engine/ui/view.h"
#include "testing/demo_session.h"
#include "testing/drawing_sheets.h"
#include "testing/fake_backend.h"
#include "testing/widgets.h"
#include "vondi_common/identity/identity_client.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/session/tests/scripted_identity.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/demo/demo_support.h"

#include "app/screens/assessments/tender/widgets/tests/png_bytes.h"

#include <cairo.h>
#include <gtkmm.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace quillory;
using testing_support::Reply;
using vondi::Json;

class DemoScreen : public engine::ui::View<Gtk::Box> {
public:
    explicit DemoScreen(engine::Ref ref) : View(std::move(ref), Gtk::ORIENTATION_HORIZONTAL, 10) {
        set_name("demo-screen");
        set_border_width(10);
    }
};

vondi::Bytes photoPng() {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 800, 600);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.82, 0.86, 0.9);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.55, 0.35, 0.25);
    cairo_rectangle(cr, 120, 200, 560, 330);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.3, 0.2, 0.2);
    cairo_move_to(cr, 90, 210);
    cairo_line_to(cr, 400, 60);
    cairo_line_to(cr, 710, 210);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.9, 0.95, 1);
    cairo_rectangle(cr, 200, 290, 120, 100);
    cairo_rectangle(cr, 480, 290, 120, 100);
    cairo_fill(cr);
    cairo_destroy(cr);
    vondi::Bytes out = navigator_testing::pngBytesOf(surface);
    cairo_surface_destroy(surface);
    return out;
}

std::shared_ptr<vondi::AssessmentFile> fileOf(const std::string& id, const std::string& name, const std::string& bytes) {
    vondi::S3Object object(id + "-object", "demo-bucket", name);
    if (!bytes.empty()) object.holdBytes(vondi::Bytes(bytes.begin(), bytes.end()));
    return std::make_shared<vondi::AssessmentFile>(id, name, object);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.pagenavigatordemo");
    demo::applyBrightness();
    const auto theme = vondi::AppTheme::build(std::nullopt, vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);

    testing_support::FakeBackend backend;
    backend.on("POST", "/go-api/assessments/a1/files/plan/takeoff-report", Reply::never());
    backend.on("GET", "/go-api/assessment/a1/file/photo/page/1",
               Reply::json(200, Json{{"page", Json{{"uid", "p1"},
                                                   {"PDFPage.pageNumber", 1},
                                                   {"PDFPage.fileName", "roof.png"},
                                                   {"PDFPage.scaleDenominator", 100}}}}));
    testing_support::DemoSession session(backend);
    // The image page's own requests take the signed-in user's token from the identity client.
    auto identity = std::make_shared<vondi::session_testing::ScriptedIdentity>();
    identity->signIn(vondi::session_testing::ScriptedAccount{});
    vondi::IdentityClient::setInstance(identity);

    const std::string drawing =
        testing_support::drawingSheetsPdf({.sheets = 8, .lineSegments = 1500, .hatchedRegions = 20, .textRuns = 80});
    auto pdf = fileOf("plan", "Ground floor plan.pdf", drawing);
    auto book = fileOf("book", "Cost plan.xlsx", "");
    auto csv = fileOf("rates", "Labour rates 2026.csv", "");
    for (const auto& file : {pdf}) markMainPdfReady(*file);

    Gtk::Window window;
    window.set_title("page navigator");
    window.set_default_size(1420, 760);
    auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
    toasts->setMaxVisible(3);
    auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
    toasts->setContent(*overlay);
    auto* screen = Gtk::manage(new DemoScreen(session.ref()));
    overlay->setContent(*screen);
    vondi::provideAppTheme(*toasts, theme);

    PageNavigator* exportRail = nullptr;
    const auto addRail = [&](std::shared_ptr<vondi::AssessmentFile> file, int width, int total,
                             std::optional<std::vector<std::string>> names) {
        PageNavigatorInputs inputs{.assessmentId = "a1", .file = file, .currentPage = 1};
        inputs.onPageSelected = [](int) {};
        inputs.onDelete = [](const vondi::AssessmentFile&) {};
        inputs.onDownload = [](const vondi::AssessmentFile&) {};
        inputs.totalPages = total;
        inputs.sheetNames = std::move(names);
        auto* rail = Gtk::manage(new PageNavigator(screen->scopes().ref(), std::move(inputs)));
        rail->set_size_request(width, -1);
        screen->pack_start(*rail, false, false);
        return rail;
    };
    const std::vector<std::string> sheetNames{"A-101 Ground floor", "A-102 First floor", "", "A-201 Sections"};
    for (int width : {240, 150, 60}) {
        auto* rail = addRail(pdf, width, 8, sheetNames);
        if (width == 240) exportRail = rail;
    }
    for (int width : {240, 150, 60}) addRail(book, width, 5, std::vector<std::string>{"Summary", "Substructure", "Frame"});
    for (int width : {240, 150, 60}) addRail(csv, width, 1, std::nullopt);
    window.add(*toasts);
    window.show_all();

    ImageMeasurementContent* content = nullptr;
    auto find = [&](const std::string& name) { return testing_support::findByName(window, name); };
    std::vector<std::function<void()>> steps = {
        [&] {},
        [&] {},
        [&] { demo::snapshot(window, out + "/rails.png"); },
        [&] {
            // The export entry of the first rail, then its menu opened again to show the running entry.
            auto* menu = dynamic_cast<Gtk::MenuButton*>(testing_support::findByName(*exportRail, "file-actions"));
            menu->set_active(true);
        },
        [&] {
            if (auto* entry = dynamic_cast<Gtk::Button*>(testing_support::findByName(*exportRail, "exportTakeoff")))
                entry->clicked();
        },
        [&] {
            auto* menu = dynamic_cast<Gtk::MenuButton*>(testing_support::findByName(*exportRail, "file-actions"));
            menu->set_active(true);
        },
        [&] { demo::snapshot(window, out + "/export.png"); },
        [&] {
            auto* menu = dynamic_cast<Gtk::MenuButton*>(testing_support::findByName(*exportRail, "file-actions"));
            menu->set_active(false);
            for (Gtk::Widget* child : screen->get_children()) {
                screen->remove(*child);
                delete child;
            }
            auto photo = std::make_shared<vondi::AssessmentFile>("photo", std::string("roof.png"));
            vondi::S3Object object("photo-object", "demo-bucket", "roof.png");
            object.holdBytes(photoPng());
            photo->file = object;
            content = Gtk::manage(new ImageMeasurementContent(
                screen->scopes().ref(), ImageMeasurementContentInputs{.assessmentId = "a1", .file = photo}));
            screen->pack_start(*content, true, true);
            screen->show_all();
        },
        [&] {},
        [&] {},
        [&] {
            (void)find;
            demo::snapshot(window, out + "/image_scale.png");
            window.hide();
        },
    };
    const int status = demo::runSteps(app, window, std::move(steps), argv);
    session.end();
    vondi::IdentityClient::setInstance(nullptr);
    return status;
}
