// A document with every figure and data component: a drawing page focused
// on its marks, a photo grid, a table, a cost breakdown and a gantt with a
// holiday. DEMO_DARK=1 for the dark theme; DEMO_SHOT=path saves a PNG of the
// document, then path with "-enlarged" before ".png" once the first photo
// is opened in the enlarged view. DEMO_DOCUMENT=summary or details shows the
// local service's assessment summary or line-item details document instead,
// DEMO_WIDTH wide (1280 by default).

#include "engine/state/container.h"
#include "engine/ui/overlay_layer.h"
#include "testing/fake_structured_documents.h"
#include "testing/remote_ui_compiler.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/models/pdf_page.h"
#include "vondi_common/remote_ui/remote_ui_document_view.h"
#include "vondi_common/remote_ui/remote_ui_figure.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/demo/demo_support.h"

#include <cairo.h>
#include <gtkmm.h>

#include <cmath>
#include <iostream>
#include <memory>

using namespace vondi;

namespace {

class DemoSignedOut : public AuthController {
public:
    engine::Future<UserPtr> build() override { co_return UserPtr(); }
};

cairo_status_t appendPng(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<Bytes*>(closure)->insert(static_cast<Bytes*>(closure)->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// A floor plan sheet: walls, rooms and a title block.
Bytes drawingPage() {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1400, 990);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.85, 0.88, 0.95);
    cairo_set_line_width(cr, 1);
    for (int x = 0; x < 1400; x += 35) cairo_move_to(cr, x, 0), cairo_line_to(cr, x, 990);
    for (int y = 0; y < 990; y += 35) cairo_move_to(cr, 0, y), cairo_line_to(cr, 1400, y);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.15, 0.15, 0.2);
    cairo_set_line_width(cr, 8);
    cairo_rectangle(cr, 140, 120, 900, 640);
    cairo_move_to(cr, 560, 120), cairo_line_to(cr, 560, 500);
    cairo_move_to(cr, 140, 500), cairo_line_to(cr, 820, 500);
    cairo_move_to(cr, 820, 500), cairo_line_to(cr, 820, 760);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 2);
    cairo_rectangle(cr, 1100, 800, 260, 150);
    cairo_stroke(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 28);
    cairo_move_to(cr, 1120, 850), cairo_show_text(cr, "A-101");
    cairo_set_font_size(cr, 18);
    cairo_move_to(cr, 1120, 885), cairo_show_text(cr, "Ground floor plan");
    cairo_move_to(cr, 300, 320), cairo_show_text(cr, "Kitchen");
    cairo_move_to(cr, 760, 320), cairo_show_text(cr, "Living");
    cairo_move_to(cr, 420, 640), cairo_show_text(cr, "Bedroom");
    cairo_destroy(cr);
    Bytes png;
    cairo_surface_write_to_png_stream(surface, appendPng, &png);
    cairo_surface_destroy(surface);
    return png;
}

// A site photo stand-in: sky, a wall and a window.
Bytes photo(double hue) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 800, 600);
    cairo_t* cr = cairo_create(surface);
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, 600);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.55, 0.7, 0.9);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.9, 0.93, 0.97);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);
    cairo_set_source_rgb(cr, 0.6 + 0.3 * std::sin(hue), 0.5 + 0.2 * std::cos(hue), 0.4);
    cairo_rectangle(cr, 80, 180, 640, 420);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.2, 0.25, 0.3);
    cairo_rectangle(cr, 300, 280, 200, 150);
    cairo_fill(cr);
    cairo_destroy(cr);
    Bytes png;
    cairo_surface_write_to_png_stream(surface, appendPng, &png);
    cairo_surface_destroy(surface);
    return png;
}

AnnotationPtr room(const std::string& id, const std::string& label, MarkRect box) {
    auto mark = std::make_shared<RectangleAnnotation>(id, AnnotationPaint{}, box, AnnotationType::rectangle);
    mark->label = label;
    return mark;
}

const char* const kDocument = R"({"imports": ["quillory"], "components": {
  "root": {"$": "widget", "name": "Column", "args": {"children": [
    {"$": "widget", "name": "AnnotatedFigure", "args": {"ref": "assessment-page:p1", "height": 260,
      "caption": "Sheet A-101, ground floor: kitchen and living walls", "focusAnnotations": true,
      "annotationIds": ["m-kitchen", "m-living"], "onOpen": {"$": "event", "name": "openFigure", "args": {}}}},
    {"$": "widget", "name": "ImageGrid", "args": {"columns": 3, "eventArgument": "imageId", "data": [
      {"id": "ph1", "mediaRef": "assessment-image:ph1", "label": "North wall"},
      {"id": "ph2", "mediaRef": "assessment-image:ph2", "label": "Kitchen window"},
      {"id": "ph3", "mediaRef": "assessment-image:ph3", "label": "Roof line"}],
      "onOpen": {"$": "event", "name": "openImage", "args": {}}}},
    {"$": "widget", "name": "Table", "args": {"caption": "Rates from the supplier list, excluding tax",
      "columns": ["item", {"key": "unit_price", "label": "Unit price", "align": "right"},
                  {"key": "qty", "align": "right"}, {"key": "unit", "align": "center"}],
      "rows": {"$": "data", "path": ["rates"]}}},
    {"$": "widget", "name": "CostBreakdown", "args": {"data": [
      {"label": "Framing", "value": "$12,400", "amount": 12400}, {"label": "Lining", "value": "$7,250", "amount": 7250},
      {"label": "Painting", "value": "$3,100", "amount": 3100}, {"label": "Credit", "value": "−$500", "amount": -500}]}},
    {"$": "widget", "name": "Gantt", "args": {"title": "Programme", "rowHeight": 30,
      "calendar": {"workingDays": [1, 2, 3, 4, 5], "nonWorkingDates": [
        {"date": "2025-12-25", "kind": "holiday", "name": "Christmas Day"},
        {"date": "2025-12-26", "kind": "holiday", "name": "Boxing Day"}]},
      "data": [
        {"id": "p1", "name": "Framing", "kind": "phase", "timeStart": "2025-12-15", "timeEnd": "2025-12-24"},
        {"id": "t1", "name": "Wall frames", "parentId": "p1", "timeStart": "2025-12-15", "timeEnd": "2025-12-19"},
        {"id": "t2", "name": "Roof trusses", "parentId": "p1", "timeStart": "2025-12-19", "timeEnd": "2025-12-24", "dependsOn": ["t1"]},
        {"id": "p2", "name": "Lining", "kind": "phase", "timeStart": "2025-12-29", "timeEnd": "2026-01-09"},
        {"id": "t3", "name": "Plasterboard", "parentId": "p2", "timeStart": "2025-12-29", "timeEnd": "2026-01-06", "dependsOn": ["t2"]},
        {"id": "m1", "name": "Handover", "kind": "milestone", "timeStart": "2026-01-09", "dependsOn": ["t3"]}],
      "onOpen": {"$": "event", "name": "openItem", "args": {}}}}]}}}})";

}  // namespace

int main(int, char** argv) {
    auto app = Gtk::Application::create("app.quillory.remoteuicomponentsdemo");
    registerIconFonts(REMOTE_UI_DEMO_FONTS_DIR);
    demo::applyBrightness();
    const AppThemeData theme = AppTheme::getTheme(std::nullopt, std::nullopt, demo::darkRequested(), 1);
    installAppTheme(theme);

    auto resolve = [](engine::Ref&, std::string reference) -> engine::Future<std::optional<RemoteUiFigureMedia>> {
        RemoteUiFigureMedia media;
        media.image = S3Object(reference, "demo", reference + ".png");
        if (reference == "assessment-page:p1") {
            media.image.holdBytes(drawingPage());
            auto result = std::make_shared<ImageMeasurementResult>("r1");
            result->annotations = {room("m-kitchen", "Kitchen 24.0 m²", {0.1, 0.121, 0.4, 0.505}),
                                   room("m-living", "Living 17.3 m²", {0.4, 0.121, 0.743, 0.505}),
                                   room("m-bed", "Bedroom", {0.1, 0.505, 0.586, 0.768})};
            media.results = {result};
            media.paperFormat = "A3";
            media.scaleDenominator = 100;
        } else {
            media.image.holdBytes(photo(static_cast<double>(reference.back())));
        }
        co_return media;
    };
    engine::ProviderContainer container({.overrides = {
        remoteUiFigureMediaResolverProvider.overrideWithValue(resolve),
        authControllerProvider.overrideWith([] { return std::make_shared<DemoSignedOut>(); })}});
    engine::ListenerScope scope(container);

    Gtk::Window window;
    window.set_title("document components");
    window.set_default_size(760, 1600);
    engine::ui::OverlayLayer layer;
    Gtk::ScrolledWindow scroll;
    scroll.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    layer.setContent(scroll);
    window.add(layer);
    provideAppTheme(window, theme);

    using H = RemoteUiHostValue;
    H::List rates;
    const char* items[] = {"Pine framing 90×45", "Plasterboard 10 mm", "Stopping compound", "Acrylic paint",
                           "Skirting MDF", "Batts R2.6", "Screws 6g box", "Primer sealer", "Cornice 55 mm",
                           "Door jamb set", "Architrave", "Sanding sheets"};
    for (int i = 0; i < 12; ++i)
        rates.push_back(H::Map{{std::string("item"), H(items[i])}, {std::string("unit_price"), H(4.5 + i * 3.25)},
                               {std::string("qty"), H(10 + i * 7)}, {std::string("unit"), H(i % 2 ? "m" : "ea")}});
    RemoteUiDocumentViewInputs inputs;
    inputs.document = testing_support::compileRemoteUiDocument(
        kDocument, {.surface = "assessment.summary", .events = {"openFigure", "openImage", "openItem"}});
    inputs.data = std::make_shared<const RemoteUiHostData>(RemoteUiHostData{{"rates", H(rates)}});
    inputs.onEvent = [](const std::string& name, const RemoteUiMap& args) {
        std::cout << name << " with " << args.size() << " arguments\n";
    };
    const char* chosen = std::getenv("DEMO_DOCUMENT");
    const std::string which = chosen ? chosen : "";
    if (which == "summary" || which == "details") {
        const bool summary = which == "summary";
        inputs.document = testing_support::compileRemoteUiDocument(
            summary ? testing_support::structuredSummaryDocument() : testing_support::structuredLineItemDocument(),
            {.surface = summary ? "assessment.summary" : "lineItem.details",
             .events = {"openItem", "focusMeasurement"}});
        const char* width = std::getenv("DEMO_WIDTH");
        window.set_default_size(width ? std::atoi(width) : 1280, summary ? 2200 : 1300);
    }
    AppThemeForNewWidgets newWidgets(theme);
    auto* view = Gtk::manage(new RemoteUiDocumentView(scope.ref(), inputs));
    view->set_border_width(16);
    scroll.add(*view);
    window.show_all();

    const char* shot = std::getenv("DEMO_SHOT");
    const std::string path = shot ? shot : "";
    std::string enlarged = path;
    if (const auto dot = enlarged.rfind(".png"); dot != std::string::npos) enlarged.insert(dot, "-enlarged");
    std::vector<std::function<void()>> steps = {
        [] {}, [] {}, [&] {
            if (!path.empty()) demo::snapshot(window, path);
        },
        [&] {
            std::vector<Gtk::Widget*> stack{view};
            while (!stack.empty()) {
                Gtk::Widget* w = stack.back();
                stack.pop_back();
                if (auto* figure = dynamic_cast<RemoteUiFigure*>(w); figure && figure->inputs().enlargeOnTap) {
                    figure->tap();
                    return;
                }
                if (auto* c = dynamic_cast<Gtk::Container*>(w))
                    for (Gtk::Widget* child : c->get_children()) stack.push_back(child);
            }
        },
        [] {}, [&] {
            if (!path.empty()) demo::snapshot(window, enlarged);
        },
        [&] { window.hide(); }};
    return demo::runSteps(app, window, steps, argv);
}
