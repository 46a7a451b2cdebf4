// The brand-logo section beside its detail dialog, served by a loopback
// backend, for a look under Xvfb. DEMO_DARK=1 gives the dark theme,
// DEMO_MODE=cropping opens the dialog in crop mode with a selection,
// DEMO_MODE=section shows the section alone, DEMO_MODE=delete its delete question,
// DEMO_SECONDS ends the run.
#include "../../demo/demo_support.h"
#include "engine/async/uncaught.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/project_management/toasts/project_management_toasts.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/brand_logos/brand_logo_detail_dialog.h"
#include "vondi_common/widgets/brand_logos/company_brand_logos_section.h"

#include <cairo.h>
#include <gtkmm.h>

#include <cstdlib>
#include <string>

using namespace vondi;
using testing_support::Reply;

namespace {

// Cairo hands over the PNG in pieces, so each call appends; closure is the string passed to
// cairo_surface_write_to_png_stream.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// A wordmark on a wide white canvas with room around it, as logos are often stored.
std::string wordmarkPng() {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 800, 400);
    cairo_t* cr = cairo_create(surface);
    // A new ARGB32 surface is fully transparent, so the white canvas has to be painted before the
    // artwork.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.11, 0.45, 0.36);
    // The disc spans x 180…320 and y 130…270; the white triangle that follows lies inside it, so
    // it must be drawn later.
    cairo_arc(cr, 250, 200, 70, 0, 6.2832);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, 215, 235);
    cairo_line_to(cr, 250, 160);
    cairo_line_to(cr, 285, 235);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.12, 0.16, 0.2);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 44);
    // Text is placed by the left end of its baseline, so the letters rise above y 195.
    cairo_move_to(cr, 340, 195);
    cairo_show_text(cr, "NORTHWIND");
    cairo_set_font_size(cr, 26);
    cairo_move_to(cr, 342, 235);
    cairo_show_text(cr, "BUILDERS & CO");
    cairo_destroy(cr);
    std::string png;
    cairo_surface_write_to_png_stream(surface, appendBytes, &png);
    cairo_surface_destroy(surface);
    return png;
}

// A vector logo, so that the list shows an SVG next to the PNG.
const char* kBadgeSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="240" height="240" viewBox="0 0 240 240">)"
    R"(<rect width="240" height="240" rx="36" fill="#1d3557"/>)"
    R"(<circle cx="120" cy="104" r="52" fill="#e9c46a"/>)"
    R"(<rect x="48" y="176" width="144" height="22" rx="11" fill="#f1faee"/></svg>)";

}  // namespace

int main(int argc, char** argv) {
    // With NON_UNIQUE each run is its own instance, instead of handing over to a demo that is
    // already running.
    auto app = Gtk::Application::create("app.quillory.brandlogosdemo", Gio::APPLICATION_NON_UNIQUE);
    // Registering runs the application's startup, which initialises GTK; the widgets below are
    // built before run() is called and depend on it.
    app->register_application();
    engine::installGlibExceptionHandler();
    registerIconFonts(QUILLORY_SOURCE_DATA_DIR "/fonts");
    const bool dark = demo::darkRequested();
    const char* mode = std::getenv("DEMO_MODE");
    // mode is null when the variable is unset, and a std::string must not be built from null, so
    // each comparison tests it first.
    const bool cropping = mode && std::string(mode) == "cropping";
    const AppThemeData theme = AppTheme::getTheme(kDefaultSeedColor, AppStyle::material, dark, 1);
    installAppTheme(theme);

    // Declared before the window and its widgets, so it is destroyed after them. Its address is
    // needed early, as the logo list holds full image addresses.
    testing_support::FakeBackend backend;
    const std::string base = backend.baseUrl();
    // The third logo has just an id, to show how the list takes an entry without a name or image.
    backend.on("GET", "/go-api/user/brand-logos",
               Reply::json(200, Json::array({
                                    Json::object({{"id", "l1"}, {"name", "Northwind wordmark"},
                                                  {"imageUrl", base + "/logos/wordmark.png"}}),
                                    Json::object({{"id", "l2"}, {"name", "Site badge"},
                                                  {"imageUrl", base + "/logos/badge.svg"}}),
                                    Json::object({{"id", "l3"}}),
                                })));
    backend.on("GET", "/logos/wordmark.png", Reply::text(200, wordmarkPng(), "image/png"));
    backend.on("GET", "/logos/badge.svg", Reply::text(200, kBadgeSvg, "image/svg+xml"));

    Config::resetForTesting();
    // The settings are read, changed in one field and stored back, so the other fields keep their
    // values while REST calls go to the loopback backend.
    auto settings = Config::deploymentSettings();
    settings.prodRestUrl = base;
    Config::setDeploymentSettings(settings);
    // A ready future, so no sign-in is involved; the same function fills both token arguments of
    // the client.
    auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("demo-token")); };
    auto container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
        .overrides = {httpClientProvider.overrideWithValue(std::make_shared<HttpClientWrapper>(token, token, false))}});
    engine::initializeGlobalProviderContainer(container);
    // Locals go in reverse order, so this scope, whose ref the section receives, is still there
    // when the window and page are destroyed.
    engine::ListenerScope scope(*container);

    Gtk::Window window;
    window.set_title(std::string("brand logos: ") + (cropping ? "cropping" : "viewing") + (dark ? ", dark" : ", light"));
    window.set_default_size(1400, 900);
    engine::ui::ToastLayer toasts;
    engine::ui::OverlayLayer layer;
    Gtk::Box page(Gtk::ORIENTATION_VERTICAL);
    page.set_border_width(32);
    provideAppTheme(page, theme);
    // Gtk::manage leaves the section to the page that it is packed into. The toast callback holds
    // page by reference, which works because page is the section's parent and outlives it.
    auto* section = Gtk::manage(new CompanyBrandLogosSection(
        scope.ref(), "co-1", true, [&](BrandLogoToastLevel level, const std::string& message) {
            if (level == BrandLogoToastLevel::error) {
                ProjectManagementBuildContextExtensions::showErrorToast(page, message);
            } else {
                ProjectManagementBuildContextExtensions::showInfoToast(page, message);
            }
        }));
    section->set_size_request(480, -1);
    section->set_halign(Gtk::ALIGN_START);
    page.pack_start(*section, false, false);
    // The page sits in the overlay layer, that in the toast layer, and that in the window.
    layer.setContent(page);
    toasts.setContent(layer);
    window.add(toasts);
    window.show_all();

    // Once the list shows, open the first logo; in crop mode, select its artwork.
    const bool sectionOnly = mode && std::string(mode) == "section";
    // The three timers are steps of one sequence at 700, 1500 and 2200 ms: open the dialog, enter
    // crop mode, drag the selection. Each relies on the one before having taken effect, so a
    // slower load needs longer delays.
    engine::Timer open(std::chrono::milliseconds(700), [&] {
        if (mode && std::string(mode) == "delete") {
            testing_support::click(window, "brand_logo_delete_l1");
        } else if (!sectionOnly) {
            testing_support::click(window, "brand_logo_row_l1");
        }
    });
    engine::Timer crop(std::chrono::milliseconds(1500), [&] {
        if (!cropping) return;
        testing_support::click(window, "brand_logo_dialog_crop");
    });
    engine::Timer select(std::chrono::milliseconds(2200), [&] {
        // The cast gives null both for a missing dialog and for a widget of another type, and the
        // overlay may be absent too, so the drags run only when all are there.
        auto* dialog = dynamic_cast<BrandLogoDetailDialog*>(testing_support::findByName(window, "brand_logo_dialog"));
        if (!cropping || !dialog || !dialog->cropOverlay()) return;
        CropRectOverlay* overlay = dialog->cropOverlay();
        const double w = overlay->get_allocated_width();
        const double h = overlay->get_allocated_height();
        // Starting from a full selection, the first drag takes the top-left corner and gives 0.22,
        // 0.25, 1, 1; the second takes the bottom-right and gives 0.22, 0.25, 0.93, 0.75. On the
        // 800 × 400 wordmark that is x 176…744 and y 100…300. The second drag builds on the first
        // only once the dialog has passed the reported rectangle back through setRect.
        overlay->panStart(0, 0);
        overlay->panUpdate(0.22 * w, 0.25 * h);
        overlay->panStart(w, h);
        overlay->panUpdate(0.93 * w, 0.75 * h);
    });
    auto quit = demo::quitLater(window);
    // The timers above are locals and fire inside this call, so they have to stay in scope until
    // it returns.
    const int status = app->run(window, argc, argv);
    // The global is cleared before the container is disposed, so it never refers to a disposed
    // one.
    engine::initializeGlobalProviderContainer(nullptr);
    container->dispose();
    return status;
}
