// The edit overlay over a rendered sample drawing in measure mode, driven
// through the input driver and saved as PNG files:
//   edit_overlay_polygon.png        three corners of a polygon placed, the pointer at a fourth
//   edit_overlay_badge_menu.png     the disagreement badge on the kitchen with its menu open (the screen)
//   edit_overlay_details.png        the badge's "Details" dialog
//   edit_overlay_card_below.png     the candidates tool: the card below and right of the pointer
//   edit_overlay_card_above.png     the card above and left of the pointer, near the bottom-right
//   edit_overlay_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look; run under a screen of at least 1300 × 950)
#include "app/screens/assessments/tender/widgets/pdf_measurement_edit_overlay.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "testing/drawing_sheets.h"
#include "testing/widgets.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/demo/demo_support.h"

#include <cairo.h>
#include <gtkmm.h>
#include <poppler.h>

#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace quillory;
using vondi::AnnotationPtr;
using vondi::MarkPoint;

// Window, page layer and sheet image share this size, and the pointer positions in main are
// fractions of it.
constexpr int kWidth = 1192;
constexpr int kHeight = 842;

vondi::AnnotationPaint paint(std::uint32_t color) { return {.color = color, .strokeWidth = 3}; }

// The two marks the session starts with, in fractions of the page. The kitchen's id "0x02" is also
// the one main flags and looks up the badge by.
std::vector<AnnotationPtr> marks() {
    auto room = std::make_shared<vondi::FreeformAnnotation>(
        "0x01", paint(0xFF1E88E5),
        std::vector<MarkPoint>{{0.18, 0.22}, {0.42, 0.22}, {0.42, 0.38}, {0.34, 0.38}, {0.34, 0.52}, {0.18, 0.52}},
        vondi::AnnotationType::freeform);
    room->isClosed = true;
    room->label = "Living room";
    auto kitchen = std::make_shared<vondi::RectangleAnnotation>("0x02", paint(0xFF43A047),
                                                                vondi::MarkRect{0.55, 0.25, 0.72, 0.45},
                                                                vondi::AnnotationType::rectangle);
    kitchen->label = "Kitchen";
    return {room, kitchen};
}

// Hand-made candidates, one wall and one space, placed so that hovering them puts the card in its
// two positions. Lengths and areas are given as plain figures and are not worked out from the
// outlines.
DrawingCandidatesResult candidates() {
    DrawingCandidatesResult result;
    // Page 1 at 1:100, as in the session main starts.
    result.pageNumber = 1;
    result.scaleDenominator = 100;
    DrawingCandidate wall;
    wall.id = "wall-north-12";
    wall.kind = CandidateKind::wall;
    // A level wall near the top. Main hovers at (0.25, 0.125), which is 0.005 of the height, about
    // 4 pixels, below this line.
    wall.chain = {{0.05, 0.12}, {0.50, 0.12}};
    wall.lengthM = 12.4;
    wall.thicknessMM = 229.5;
    wall.external = true;
    wall.filable = true;
    wall.lettering = {"North wall"};
    // One side has no room names and the full 12.4 length. The two that name rooms cover 6.2 + 3.1
    // = 9.3 of it, so the card has uneven sides to list.
    wall.sides = {{true, {}, 12.4}, {false, {"Living room"}, 6.2}, {false, {"Hall"}, 3.1}};
    DrawingCandidate store;
    store.id = "space-store";
    store.kind = CandidateKind::space;
    // Four corners near the bottom right, the first not repeated at the end. The hover at (0.86,
    // 0.80) falls inside.
    store.ring = {{0.78, 0.70}, {0.95, 0.70}, {0.95, 0.92}, {0.78, 0.92}};
    store.areaM2 = 14.2;
    store.lengthM = 15.6;
    store.labels = {"Store"};
    result.candidates = {wall, store};
    return result;
}

// Renders the sheet once into an image, so that each redraw of the page layer only has to copy
// pixels. If the PDF cannot be opened, the image is blank white.
Cairo::RefPtr<Cairo::ImageSurface> renderedSheet() {
    const std::string pdf = testing_support::drawingSheetsPdf(
        {.sheets = 1, .lineSegments = 3000, .hatchedRegions = 40, .textRuns = 300});
    GBytes* bytes = g_bytes_new(pdf.data(), pdf.size());
    PopplerDocument* document = poppler_document_new_from_bytes(bytes, nullptr, nullptr);
    g_bytes_unref(bytes);
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kWidth, kHeight);
    auto cr = Cairo::Context::create(surface);
    cr->set_source_rgb(1, 1, 1);
    cr->paint();
    if (document) {
        PopplerPage* page = poppler_document_get_page(document, 0);
        double w = 0, h = 0;
        poppler_page_get_size(page, &w, &h);
        // The scale goes on after the white fill and applies to the page alone. It maps the page's
        // size in points onto the full image.
        cr->scale(kWidth / w, kHeight / h);
        poppler_page_render(page, cr->cobj());
        // The page and the document are each owned by this function, so both are released once the
        // surface holds the pixels.
        g_object_unref(page);
        g_object_unref(document);
    }
    return surface;
}

// The whole screen: the badge's menu is a window of its own.
void screenShot(const std::string& path) {
    // Whatever else is on the screen gets into the picture too, and the demo window has to fit on
    // the screen to be shown whole.
    auto root = Gdk::Window::get_default_root_window();
    Gdk::Pixbuf::create(root, 0, 0, root->get_width(), root->get_height())->save(path, "png");
}

}  // namespace

// The session, the candidates and the disagreement are all in place before the window is shown.
// The steps then only drive tools and pointer, and each leaves the state that the next one starts
// from.
int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.editoverlaydemo");
    demo::applyBrightness();
    const auto brightness = demo::darkRequested() ? vondi::Brightness::dark : vondi::Brightness::light;
    const auto theme = vondi::AppTheme::build(std::nullopt, brightness, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);
    const vondi::AppSemanticColors semantic = vondi::semanticColors(theme);

    // Do-nothing callbacks, so drawing in the demo stores nothing through them.
    auto controller = std::make_shared<PdfMeasurementEditorController>(
        [] { return DrawingLayerTarget{}; }, [] {}, [](const AnnotationPtr&) {},
        [](const std::vector<AnnotationPtr>&) {});
    controller->pageSize = {testing_support::kA1WidthPt, testing_support::kA1HeightPt};
    controller->startSession(marks(), "page-1", 1, "A1", std::nullopt, 100);
    controller->setCandidates(candidates());
    DrawingDisagreement disagreement;
    disagreement.message = "The drawing reads this room as 3.40 m × 2.90 m; your shape is 3.20 m × 2.90 m.";
    disagreement.details = "The east wall on the drawing sits 0.20 m further out than the shape's east edge.";
    disagreement.expectedDrawingDisagreementKey = "review-kitchen-1";
    disagreement.useDrawingOutlinePath = "/go-api/measurements/0x02/use-drawing-outline";
    // Flags by mark id. It must be the id of a mark in the session, as the steps later ask the
    // overlay for the badge of "0x02".
    controller->flagDisagreement({"0x02"}, disagreement);
    const auto sheet = renderedSheet();

    Gtk::Window window;
    window.set_title("edit overlay over a drawing");
    window.set_default_size(kWidth, kHeight);
    auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
    auto* dialogs = Gtk::manage(new engine::ui::OverlayLayer());
    toasts->setContent(*dialogs);
    Gtk::Overlay stack;
    vondi::provideAppTheme(*toasts, theme);
    Gtk::DrawingArea pageLayer;
    pageLayer.set_size_request(kWidth, kHeight);
    // Paints the sheet and nothing else, since a session is open throughout and the edit overlay
    // shows the marks.
    pageLayer.signal_draw().connect([&](const Cairo::RefPtr<Cairo::Context>& cr) {
        cr->set_source(sheet, 0, 0);
        cr->paint();
        return true;
    });
    stack.add(pageLayer);
    PdfMeasurementEditOverlayFields fields;
    fields.controller = controller;
    fields.look.areaLabelColor = semantic.warning;
    fields.look.lengthLabelColor = semantic.info;
    fields.look.primaryColor = theme.colorScheme.primary;
    // The field wants a Future, and co_return makes this lambda a coroutine that returns one. It
    // prints and finishes without waiting on anything.
    fields.onKeepMine = [](const std::string& id) -> engine::Future<void> {
        std::cout << "keep mine: " << id << "\n";
        co_return;
    };
    fields.onUseDrawingOutline = [](const std::string& id, const DrawingDisagreement&) {
        std::cout << "use drawing: " << id << "\n";
    };
    // The overlay needs a ref. A container with default options and a root scope on it are enough
    // here, with no session or backend.
    auto container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{});
    engine::ListenerScope root(*container);
    // The fields are moved into the overlay and must not be used after this line.
    auto* overlay = Gtk::manage(new PdfMeasurementEditOverlay(root.ref(), std::move(fields)));
    stack.add_overlay(*overlay);
    // The drawing sits inside the dialog layer, so the "Details" dialog opens above it and within
    // the same window.
    dialogs->setContent(stack);
    window.add(*toasts);
    window.show_all();

    // Left empty until the window is shown, then filled by the second step. The steps after it,
    // and the at helper, use it without a check, so that step has to stay ahead of them.
    std::optional<testing_support::InputDriver> input;
    // Turns page fractions into a pointer position over the overlay: (0.08, 0.60) is 95 pixels
    // across and 505 down.
    const auto at = [&](double fx, double fy) { return input->at(overlay->area(), fx * kWidth, fy * kHeight); };
    std::vector<std::function<void()>> steps = {
        [&] {},
        [&] {
            input.emplace(window);
            // The tool is chosen before the clicks, so that they place corners. The last call only
            // moves the pointer, which leaves the fourth corner pending and the polygon open for
            // the picture.
            controller->setTool(PdfMeasureTool::polygon);
            input->click(at(0.08, 0.60));
            input->click(at(0.30, 0.60));
            input->click(at(0.30, 0.85));
            input->move(at(0.12, 0.80));
        },
        [&] { demo::snapshot(window, out + "/edit_overlay_polygon.png"); },
        [&] {
            // Drops the three placed corners first, or the unfinished polygon could show in the
            // later pictures.
            controller->cancelDrafts();
            controller->setTool(PdfMeasureTool::select);
            // The badge pointer may be null, in which case nothing is clicked. It is fetched
            // afresh in each step that needs it and not kept between them.
            if (DisagreementBadge* badge = overlay->badge("0x02")) input->click(input->at(*badge));
        },
        [&] {
            screenShot(out + "/edit_overlay_badge_menu.png");
            if (DisagreementBadge* badge = overlay->badge("0x02")) {
                // The menu is closed before the choice is made, so that it does not stay open over
                // the dialog. The choice is then made by its key, with no click on the menu entry.
                if (badge->menu()) badge->menu()->popdown();
                badge->choose("details");
            }
        },
        [&] {
            // A tooltip left over from the pointer resting on the badge would otherwise get into
            // the picture.
            demo::hideTooltips();
            demo::snapshot(window, out + "/edit_overlay_details.png");
            // Closes the dialog through its own button, so that the candidate cards are not hidden
            // behind it.
            if (auto* close = testing_support::findByName(window, "mark_disagreement_details_close")) {
                testing_support::tap(*close);
            }
        },
        [&] {
            // Hovering brings up a card only with this tool active, so it is set before the
            // pointer moves onto the wall.
            controller->setTool(PdfMeasureTool::candidates);
            input->move(at(0.25, 0.125));
        },
        [&] { demo::snapshot(window, out + "/edit_overlay_card_below.png"); },
        [&] { input->move(at(0.86, 0.80)); },
        [&] {
            // The pointer is at about (1025, 674), with some 167 pixels left to the right and 168
            // below, so the card goes to the other side of it.
            demo::snapshot(window, out + "/edit_overlay_card_above.png");
            window.hide();
        },
    };
    return demo::runSteps(app, window, std::move(steps), argv);
}
