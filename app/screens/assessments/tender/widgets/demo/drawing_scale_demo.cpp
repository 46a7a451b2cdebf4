// The drawing viewer's scale status and the scale dialog, saved as PNG files:
//   scale_badge.png        measure mode on a page saved at 1:100 on A1
//   scale_dialog.png       the dialog over it, a line selected, a true length typed
//   scale_notice.png       a page whose sheet states several scales
//   scale_detecting.png    the same page while detection runs
//   drawing_scale_demo OUTPUT_DIR
#include "app/screens/assessments/tender/widgets/demo/drawing_demo_backend.h"
#include "app/screens/assessments/tender/widgets/document_viewer.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "engine/ui/view.h"
#include "testing/demo_session.h"
#include "testing/fake_backend.h"
#include "testing/widgets.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/demo/demo_support.h"

#include <gtkmm.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace quillory;
using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;

// Supplies the scope that the viewer in main is built from.
class DemoScreen : public engine::ui::View<Gtk::Box> {
public:
    explicit DemoScreen(engine::Ref ref) : View(std::move(ref), Gtk::ORIENTATION_VERTICAL) { set_name("demo-screen"); }
};

// A level line across half the page. On an 841 mm wide A1 sheet that is 420.5 mm, or 42.05 m at
// 1:100, the very length that main types into the dialog.
Json lineMark() {
    vondi::LinearAnnotation line("0xL1", vondi::AnnotationPaint{}, {0.25, 0.5}, {0.75, 0.5}, vondi::AnnotationType::line);
    line.label = "Grid A-B";
    return line.toJson();
}

}  // namespace

// Shows page 1 with its saved scale first, then moves the same viewer to page 2, whose replies are
// set up here. The order is fixed: the dialog needs the selected line, and detection starts from
// the notice on page 2.
int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.drawingscaledemo");
    demo::applyBrightness();
    const auto theme = vondi::AppTheme::build(std::nullopt, vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);

    demo::DrawingDemoBackend fixture(3, Json::array({lineMark()}));
    auto& backend = fixture.backend;
    // No single scale was found, yet two regions came back. That pairing is what brings up the
    // notice about several scales.
    backend.on("GET", "/go-api/assessments/a1/files/f1/pages/2/scale",
               Reply::json(200, Json::object({{"found", false},
                                              {"regions", Json::array({Json::object(), Json::object()})}})));
    // This reply never comes, so detection is still running when its picture is taken, however
    // long the steps need.
    backend.on("POST", "/go-api/assessment/a1/file/f1/page/2/extract-scale", Reply::never());
    testing_support::DemoSession session(backend);

    Gtk::Window window;
    window.set_title("drawing scale");
    window.set_default_size(1280, 820);
    auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
    auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
    toasts->setContent(*overlay);
    auto* screen = Gtk::manage(new DemoScreen(session.ref()));
    overlay->setContent(*screen);
    vondi::provideAppTheme(*toasts, theme);

    auto file = fixture.file();
    auto* viewer = Gtk::manage(new DocumentViewer(
        screen->scopes().ref(), {.assessmentId = "a1", .file = file, .pageIndex = 0, .onPageChanged = [](int) {}}));
    screen->pack_start(*viewer, true, true);
    window.add(*toasts);
    window.show_all();

    // Searches the whole window by widget name, so it also finds widgets in a dialog opened on the
    // overlay layer.
    auto find = [&](const std::string& name) { return testing_support::findByName(window, name); };
    // A name that is not found is passed over without an error. If a widget is renamed, the demo
    // still finishes and only the pictures show that the tap did not happen.
    auto tap = [&](const std::string& name) {
        if (auto* widget = find(name)) testing_support::tap(*widget);
    };
    // Fixed sizes for the editor, so that the pictures do not hang on the window's own layout.
    auto sized = [&] {
        viewer->editor().pageSize = {testing_support::kA1WidthPt, testing_support::kA1HeightPt};
        viewer->editor().viewSize = {1000, 706};
    };
    std::vector<std::function<void()>> steps = {
        [&] {},
        [&] {},
        [&] { viewer->toggleMeasureMode(); },
        [&] {},
        [&] {
            // The line is selected before the badge is tapped, because the dialog measures the
            // true length against the selected line.
            sized();
            viewer->editor().selectById("0xL1");
        },
        [&] { demo::snapshot(window, out + "/scale_badge.png"); },
        [&] { tap("scale_status_badge"); },
        [&] {
            // A dynamic_cast of null gives null, so a missing field and a widget of another type
            // are both skipped. The text agrees with the saved 1:100 scale: 0.5 × 841 mm × 100 =
            // 42.05 m.
            if (auto* entry = dynamic_cast<Gtk::Entry*>(find("calibration_length_field"))) entry->set_text("42.05");
        },
        [&] { demo::snapshot(window, out + "/scale_dialog.png"); },
        [&] {
            // The dialog lies on the overlay layer, outside the viewer, so it is closed here
            // before the page changes.
            overlay->closeTop();
            // Index 1 is page 2, the page the two extra routes answer for. The whole set of inputs
            // is passed again, with the same file, and only the index differs.
            viewer->setInputs({.assessmentId = "a1", .file = file, .pageIndex = 1, .onPageChanged = [](int) {}});
        },
        [&] {},
        [&] {},
        [&] { demo::snapshot(window, out + "/scale_notice.png"); },
        [&] { tap("scale_status_detect"); },
        [&] {},
        [&] {
            demo::snapshot(window, out + "/scale_detecting.png");
            window.hide();
        },
    };
    // Runs every step before the session is ended, as the viewer uses the session's scope
    // throughout.
    const int status = demo::runSteps(app, window, std::move(steps), argv);
    session.end();
    return status;
}
