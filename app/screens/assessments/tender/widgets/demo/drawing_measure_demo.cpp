// The drawing viewer's measure mode, saved as PNG files:
//   measure_toolbar.png   a narrow window, a mark selected: the strip scrolled to the selection actions
//   armed_filing.png      measure mode with a filing armed from a draw request
//   direct_select.png     a saved mark edited in place with its chip
//   revealed.png          a small mark revealed from elsewhere, selected and framed
//   drawing_measure_demo OUTPUT_DIR
#include "app/screens/assessments/tender/widgets/demo/drawing_demo_backend.h"
#include "app/screens/assessments/tender/widgets/document_viewer.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "app/services/providers/draw_preset_provider.h"
#include "engine/state/observer.h"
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

// Gives the viewer a parent with a scope: main builds the viewer from this screen's scopes and not
// from the session's ref.
class DemoScreen : public engine::ui::View<Gtk::Box> {
public:
    explicit DemoScreen(engine::Ref ref) : View(std::move(ref), Gtk::ORIENTATION_VERTICAL) { set_name("demo-screen"); }
};

// The marks in the JSON form the fake backend serves. Their ids matter, since the steps in main
// select "0xR1" and reveal "0xR2".
Json marks() {
    vondi::LinearAnnotation line("0xL1", vondi::AnnotationPaint{}, {0.25, 0.5}, {0.75, 0.5}, vondi::AnnotationType::line);
    line.label = "Grid A-B";
    vondi::RectangleAnnotation room("0xR1", vondi::AnnotationPaint{}, {0.3, 0.2, 0.45, 0.35}, vondi::AnnotationType::rectangle);
    room.label = "Bedroom 2";
    // Only 0.03 of the page each way, about 30 × 21 pixels in a 1000 × 706 view, so the reveal
    // step has something small to frame.
    vondi::RectangleAnnotation store("0xR2", vondi::AnnotationPaint{}, {0.55, 0.62, 0.58, 0.65}, vondi::AnnotationType::rectangle);
    store.label = "Riser";
    return Json::array({line.toJson(), room.toJson(), store.toJson()});
}

}  // namespace

// One viewer goes through all four pictures in turn: measure mode with a selection, an armed
// filing, direct select, then a reveal. Each state is left before the next is entered, so the
// order of the steps matters.
int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.drawingmeasuredemo");
    demo::applyBrightness();
    const auto theme = vondi::AppTheme::build(std::nullopt, vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);

    // Two sheets, though the fixture has page data for page 1 alone. It is declared before the
    // session, so it is destroyed after it and the session never outlives its backend.
    demo::DrawingDemoBackend fixture(2, marks());
    auto& backend = fixture.backend;
    testing_support::DemoSession session(backend);

    Gtk::Window window;
    window.set_title("drawing measure mode");
    window.set_default_size(760, 720);
    // The layers nest as toasts, overlay, screen, viewer. Each is managed, so its parent owns it,
    // and the window owns the outermost one.
    auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
    auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
    toasts->setContent(*overlay);
    auto* screen = Gtk::manage(new DemoScreen(session.ref()));
    overlay->setContent(*screen);
    vondi::provideAppTheme(*toasts, theme);

    auto file = fixture.file();
    // The page index counts from 0, so this opens page 1, the page the fixture answers for. The
    // assessment id must match the "a1" in its routes.
    auto* viewer = Gtk::manage(new DocumentViewer(
        screen->scopes().ref(), {.assessmentId = "a1", .file = file, .pageIndex = 0, .onPageChanged = [](int) {}}));
    screen->pack_start(*viewer, true, true);
    window.add(*toasts);
    window.show_all();

    // Gives the editor a known page and view size instead of relying on what layout produced. The
    // view keeps the sheet's shape: 1000 / 706 is about 1.416. It is called again once the
    // direct-select session is open.
    auto sized = [&] {
        viewer->editor().pageSize = {testing_support::kA1WidthPt, testing_support::kA1HeightPt};
        viewer->editor().viewSize = {1000, 706};
    };
    // Toggling the mode, leaving it and revealing marks can all take more than one turn to finish,
    // so empty steps stand between such a call and whatever relies on it.
    std::vector<std::function<void()>> steps = {
        [&] {},
        [&] {},
        [&] { viewer->toggleMeasureMode(); },
        [&] {},
        [&] {
            // The sizes are set before the selection, so whatever the selection lays out works
            // from them.
            sized();
            viewer->editor().selectById("0xR1");
        },
        [&] {},
        [&] { demo::snapshot(window, out + "/measure_toolbar.png"); },
        [&] {
            // The narrow window served the scrolled strip. From here on the wide one is used, with
            // the selection cleared so that its actions do not show beside the armed filing.
            window.resize(1280, 820);
            viewer->editor().select(std::nullopt);
            // The request goes through the provider and not to the viewer directly, as a draw
            // request from another screen would. The provider key is the assessment id and "f1" is
            // the open file, so both must match what the viewer was given.
            session.container().read(drawPresetProvider("a1").notifier())
                ->request("f1", ArmedFiling{MarkFiling{.mode = MarkFilingMode::intoItem, .lineItemId = "li-walls", .width = 90, .height = 2400},
                                            "Internal walls"});
        },
        [&] {},
        [&] { demo::snapshot(window, out + "/armed_filing.png"); },
        [&] { engine::unawaited(viewer->exitMeasureMode()); },
        [&] {},
        [&] {
            // Pages count from 1 here, unlike pageIndex above. The session has to be open before a
            // mark in it can be selected.
            viewer->ensureDirectSelectSession(1);
            sized();
            viewer->editor().selectById("0xR1");
        },
        [&] {},
        [&] { demo::snapshot(window, out + "/direct_select.png"); },
        [&] { engine::unawaited(viewer->exitDirectSelect()); },
        [&] {},
        [&] { engine::unawaited(viewer->revealLinkedAnnotations({"0xR2"})); },
        [&] {},
        [&] {},
        [&] {
            demo::snapshot(window, out + "/revealed.png");
            window.hide();
        },
    };
    // The status is kept so that the session can be ended after the last step and before main
    // returns.
    const int status = demo::runSteps(app, window, std::move(steps), argv);
    session.end();
    return status;
}
