// The direct-select overlay over a rendered sample drawing with four saved
// marks, saved as PNG files:
//   direct_select_reading.png   the saved page, no session (the page's own layer paints the marks)
//   direct_select_editing.png   after a double tap on the polygon: the session
//                               with the polygon selected, its handles and the delete button
//   direct_select_editing_detail.png   the selected polygon at twice the size
//   direct_select_overlay_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
#include "app/screens/assessments/tender/widgets/direct_select_overlay.h"
#include "testing/drawing_sheets.h"
#include "testing/widgets.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/demo/demo_support.h"
#include "vondi_common/widgets/measurement/annotation_overlay_data.h"
#include "vondi_common/widgets/measurement/annotation_overlay_painter.h"
#include "vondi_common/widgets/measurement/cairo_measurement_canvas.h"
#include "vondi_common/widgets/measurement/measurement_units.h"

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

// The window, the page layer and the rendered sheet all use this one size, so a mark's page
// fraction times the width or height is its pixel in the window. The ratio 1192 / 842 is about
// 1.416, that of an A1 sheet lying on its long side.
constexpr int kWidth = 1192;
constexpr int kHeight = 842;

vondi::AnnotationPaint paint(std::uint32_t color) { return {.color = color, .strokeWidth = 3}; }

// Marks are placed in fractions of the page, from 0 at the left and top to 1 at the right and
// bottom, so they hold at whatever size the page is drawn.
std::vector<AnnotationPtr> savedMarks() {
    // An L-shaped room of six corners. At 1192 × 842 it spans about x 215 to 501 and y 185 to 438,
    // which lies inside the 340 × 330 crop from (190, 130) that main enlarges. If the corners
    // move, the crop and the double tap in main have to move with them.
    auto room = std::make_shared<vondi::FreeformAnnotation>(
        "0x01", paint(0xFF1E88E5),
        std::vector<MarkPoint>{{0.18, 0.22}, {0.42, 0.22}, {0.42, 0.38}, {0.34, 0.38}, {0.34, 0.52}, {0.18, 0.52}},
        vondi::AnnotationType::freeform);
    // The corner list does not repeat its first point, so this flag is what makes the outline a
    // closed shape.
    room->isClosed = true;
    room->label = "Living room";
    // The last two numbers of the rectangle are its right and bottom edges, not a size: 0.55 to
    // 0.72 across and 0.25 to 0.45 down.
    auto kitchen = std::make_shared<vondi::RectangleAnnotation>("0x02", paint(0xFF43A047),
                                                                vondi::MarkRect{0.55, 0.25, 0.72, 0.45},
                                                                vondi::AnnotationType::rectangle);
    kitchen->label = "Kitchen";
    auto wall = std::make_shared<vondi::LinearAnnotation>("0x03", paint(0xFFE53935), MarkPoint{0.18, 0.66},
                                                          MarkPoint{0.72, 0.66}, vondi::AnnotationType::line);
    wall->label = "South wall";
    auto store = std::make_shared<vondi::FreeformAnnotation>(
        "0x04", paint(0xFFFB8C00), std::vector<MarkPoint>{{0.80, 0.06}, {0.94, 0.06}, {0.94, 0.20}, {0.80, 0.20}},
        vondi::AnnotationType::freeform);
    store->isClosed = true;
    store->label = "Store";
    return {room, kitchen, wall, store};
}

// The page image, drawn once at the demo's size.
Cairo::RefPtr<Cairo::ImageSurface> renderedSheet() {
    // One dense sheet is enough, as only page 0 is rendered below.
    const std::string pdf = testing_support::drawingSheetsPdf(
        {.sheets = 1, .lineSegments = 3000, .hatchedRegions = 40, .textRuns = 300});
    // g_bytes_new copies the data, and the document keeps its own reference to the bytes, so the
    // local reference can be dropped straight after the document is made.
    GBytes* bytes = g_bytes_new(pdf.data(), pdf.size());
    PopplerDocument* document = poppler_document_new_from_bytes(bytes, nullptr, nullptr);
    g_bytes_unref(bytes);
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, kWidth, kHeight);
    auto cr = Cairo::Context::create(surface);
    // A new ARGB32 surface is transparent and rendering a PDF page adds no paper of its own, so
    // white goes down first.
    cr->set_source_rgb(1, 1, 1);
    cr->paint();
    // No error object is asked for, so a PDF that fails to load shows up only as a null document.
    // The sheet then stays plain white and the demo still runs.
    if (document) {
        PopplerPage* page = poppler_document_get_page(document, 0);
        double w = 0, h = 0;
        poppler_page_get_size(page, &w, &h);
        // Turns PDF points into pixels, each axis on its own so that the page fills the image
        // exactly. An A1 page about 2384 points wide gives 1192 / 2384 = 0.5.
        cr->scale(kWidth / w, kHeight / h);
        poppler_page_render(page, cr->cobj());
        g_object_unref(page);
        g_object_unref(document);
    }
    return surface;
}

}  // namespace

// Starts with no session, so the first picture shows the marks painted by the page layer. The
// double tap then makes the overlay open a session through ensureSession, and the later pictures
// show that state. Handlers and steps hold main's locals by reference, so these have to live until
// runSteps returns.
int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.directselectdemo");
    demo::applyBrightness();
    const auto brightness = demo::darkRequested() ? vondi::Brightness::dark : vondi::Brightness::light;
    const auto theme = vondi::AppTheme::build(std::nullopt, brightness, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);
    const vondi::AppSemanticColors semantic = vondi::semanticColors(theme);

    const std::vector<AnnotationPtr> saved = savedMarks();
    // The callbacks given to the controller do nothing, so no edit is stored through them.
    auto controller = std::make_shared<PdfMeasurementEditorController>(
        [] { return DrawingLayerTarget{}; }, [] {}, [](const AnnotationPtr&) {},
        [](const std::vector<AnnotationPtr>&) {});
    // Has to be set before the first draw, because the page layer works out the physical sheet
    // size from it.
    controller->pageSize = {testing_support::kA1WidthPt, testing_support::kA1HeightPt};
    const auto sheet = renderedSheet();

    Gtk::Window window;
    window.set_title("direct select over a drawing");
    window.set_default_size(kWidth, kHeight);
    Gtk::Overlay stack;
    vondi::provideAppTheme(stack, theme);
    // Stands in for the page view: the drawing, and the saved marks while no session is open.
    Gtk::DrawingArea pageLayer;
    pageLayer.set_size_request(kWidth, kHeight);
    pageLayer.signal_draw().connect([&](const Cairo::RefPtr<Cairo::Context>& cr) {
        cr->set_source(sheet, 0, 0);
        cr->paint();
        // A page number means a session is open. The overlay shows the marks then, and painting
        // them here too would draw them twice.
        if (controller->pageNumber()) return true;
        vondi::AnnotationOverlayData data;
        data.pageUid = "page-1";
        // The same scale and paper as in startSession below, so lengths read alike with and
        // without a session. The south wall covers 0.72 - 0.18 = 0.54 of an 841 mm wide sheet,
        // about 454 mm, which is 45.4 m at 1:100.
        data.scaleDenominator = 100;
        data.paperFormat = "A1";
        data.physicalPageSizeMM = vondi::pdfPhysicalPageSizeMM(controller->pageSize);
        data.annotations = saved;
        vondi::CairoMeasurementCanvas canvas(cr->cobj());
        vondi::AnnotationOverlayPainter::paint(canvas, {0, 0, kWidth, kHeight}, semantic.warning, data, semantic.info,
                                               theme.colorScheme.primary, 1, nullptr,
                                               vondi::MeasurementLabelDetail::full, std::nullopt);
        return true;
    });
    // Opening or ending a session changes what the page layer has to paint, yet nothing else here
    // would ask it to redraw.
    auto pageChanged = controller->addListener([&] { pageLayer.queue_draw(); });
    stack.add(pageLayer);

    auto* overlay = Gtk::manage(new DirectSelectOverlay(
        engine::Ref(), {.controller = controller,
                        .savedAnnotations = saved,
                        .ensureSession =
                            [&] {
                                // Starts a session only when none is open, so that another call
                                // during editing does not replace the running one with the saved
                                // marks.
                                if (!controller->pageNumber()) {
                                    controller->startSession(saved, "page-1", 1, "A1", std::nullopt, 100);
                                }
                                return true;
                            },
                        .onExit = [&] { controller->endSession(); },
                        .onDeleteSelected = [] { std::cout << "delete asked\n"; },
                        .highlightColor = theme.colorScheme.primary,
                        .areaLabelColor = semantic.warning,
                        .lengthLabelColor = semantic.info,
                        .onToggleFocus = [](const std::string& id) { std::cout << "focus toggled: " << id << "\n"; }}));
    overlay->set_name("direct_select_overlay_1");
    // Overlay children lie above the main child, so the pointer reaches the direct-select overlay
    // before the page layer.
    stack.add_overlay(*overlay);
    window.add(stack);
    window.show_all();

    // The empty steps change nothing. They put a turn between an action and its picture, so that
    // layout and redraws can catch up.
    std::vector<std::function<void()>> steps = {
        [&] {},
        [&] { demo::snapshot(window, out + "/direct_select_reading.png"); },
        [&] {
            // A double tap inside the living room.
            auto input = testing_support::InputDriver::of(overlay->area());
            // Pixel (298, 269), well inside the upper arm of the L and clear of its corners and
            // edges.
            const auto point = input.at(overlay->area(), 0.25 * kWidth, 0.32 * kHeight);
            input.click(point);
            input.click(point);
        },
        [&] {},
        [&] {
            // The null check matters when the taps selected nothing: the line then prints "none"
            // in place of an id.
            std::cout << "editing: " << overlay->editing() << ", selected: "
                      << (controller->selectedAnnotation() ? controller->selectedAnnotation()->id : "none") << "\n";
            demo::snapshot(window, out + "/direct_select_editing.png");
            // The selected polygon at twice the size, to look at its handles and the button.
            Gdk::Pixbuf::create(window.get_window(), 190, 130, 340, 330)
                ->scale_simple(680, 660, Gdk::INTERP_NEAREST)
                ->save(out + "/direct_select_editing_detail.png", "png");
            window.hide();
        },
    };
    return demo::runSteps(app, window, std::move(steps), argv);
}
