// The assessment creation button, saved as a PNG: idle ("New Assessment"),
// busy (its spinner while a creation runs) and the event form ("Create
// Assessment").
//   assessment_creation_button_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
#include "vondi_common/widgets/demo/demo_support.h"
#include "app/services/handlers/assessment_creation_handler.h"
#include "app/widgets/shared/components/assessment_creation_button.h"
#include "engine/async/uncaught.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "vondi_common/models/property.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtkmm.h>

#include <string>

using namespace quillory;

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.creationbuttondemo", Gio::APPLICATION_NON_UNIQUE);
    app->register_application();
    engine::installGlibExceptionHandler();
    vondi::registerIconFonts(QUILLORY_SOURCE_DATA_DIR "/fonts");
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const vondi::AppThemeData theme =
        vondi::AppTheme::getTheme(vondi::kDefaultSeedColor, vondi::AppStyle::material, dark, 1);
    vondi::installAppTheme(theme);

    auto container = std::make_shared<engine::ProviderContainer>();
    engine::ListenerScope scope(*container);

    Gtk::Window window;
    window.set_title("assessment creation button");
    window.set_default_size(520, 200);
    engine::ui::ToastLayer toasts;
    engine::ui::OverlayLayer layer;
    Gtk::Box page(Gtk::ORIENTATION_HORIZONTAL, 16);
    page.set_border_width(32);
    page.set_valign(Gtk::ALIGN_START);
    vondi::provideAppTheme(toasts, theme);
    vondi::setOwnStylesheet(page, "demo-page", "box { background-color: @theme_base_color; }");

    // The busy one runs a creation that does not end while the demo runs.
    auto* idle = AssessmentCreationButton::forProperty(scope.ref(), nullptr, std::make_shared<vondi::Property>());
    engine::Completer<void> never;
    auto* busy = Gtk::manage(new AssessmentCreationButton(
        scope.ref(), AssessmentCreationContext::standalone(), nullptr,
        [never](const AssessmentCreationHandler&, AssessmentCreationContext, AssessmentCreationCallbacks) {
            return never.future();
        }));
    auto* event = Gtk::manage(new AssessmentCreationButton(
        scope.ref(), AssessmentCreationContext::forEvent(nullptr, "DAMAGEASSESSMENT"), nullptr));
    for (Gtk::Widget* button : {static_cast<Gtk::Widget*>(idle), static_cast<Gtk::Widget*>(busy),
                                static_cast<Gtk::Widget*>(event)}) {
        button->set_valign(Gtk::ALIGN_START);
        page.pack_start(*button, false, false);
    }
    layer.setContent(page);
    toasts.setContent(layer);
    window.add(toasts);
    window.show_all();

    std::vector<std::function<void()>> steps = {
        [&] { busy->clicked(); },
        [] {},
        [&] {
            demo::snapshot(window, out + "/assessment_creation_button" + std::string(dark ? "_dark" : "") + ".png");
        },
        [&] { window.hide(); },
    };
    const int status = demo::runSteps(app, window, std::move(steps), argv);
    container->dispose();
    return status;
}
