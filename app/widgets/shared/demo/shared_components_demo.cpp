// The shared creation views against a loopback backend, saved as PNG files:
// the property section with the address suggestions for "12 Q" open, the
// type choice, the details toggle in both states, then the confirmation
// dialog over them.
//   shared_components_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look,
//   DEMO_WIDTH=600 for the narrow layout; 1024 by default)
#include "vondi_common/widgets/demo/demo_support.h"
#include "app/screens/properties/components/address_text_field.h"
#include "app/widgets/shared/components/confirmation_dialog.h"
#include "app/widgets/shared/components/details_mode_toggle.h"
#include "app/widgets/shared/components/inline_property_section.h"
#include "engine/async/uncaught.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "testing/fake_backend.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtkmm.h>

#include <cstdlib>
#include <string>

using namespace quillory;
using testing_support::Reply;
using vondi::Json;

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    const char* widthText = std::getenv("DEMO_WIDTH");
    const int width = widthText ? std::atoi(widthText) : 1024;
    auto app = Gtk::Application::create("app.quillory.sharedcomponentsdemo", Gio::APPLICATION_NON_UNIQUE);
    app->register_application();
    engine::installGlibExceptionHandler();
    vondi::registerIconFonts(QUILLORY_SOURCE_DATA_DIR "/fonts");
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const vondi::AppThemeData theme =
        vondi::AppTheme::getTheme(vondi::kDefaultSeedColor, vondi::AppStyle::material, dark, 1);
    vondi::installAppTheme(theme);
    const std::string suffix = "_" + std::to_string(width) + (dark ? "_dark" : "");

    testing_support::FakeBackend backend;
    backend.on("GET", "/go-api/addresses/search",
               Reply::json(200, Json::object({{"addresses",
                                               Json::array({Json::object({{"id", "a-nz"},
                                                                          {"fullAddress", "12 Quay Street, Auckland Central, Auckland 1010"},
                                                                          {"country", "NZ"}}),
                                                            Json::object({{"id", "a-us"},
                                                                          {"fullAddress", "12 Queen Street, Springfield, IL 62701"},
                                                                          {"country", "US"},
                                                                          {"building", "Queen Street Lofts"}})})}})));
    vondi::Config::resetForTesting();
    auto settings = vondi::Config::deploymentSettings();
    settings.prodRestUrl = backend.baseUrl();
    vondi::Config::setDeploymentSettings(settings);
    auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("demo-token")); };
    auto container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
        .overrides = {vondi::httpClientProvider.overrideWithValue(
            std::make_shared<vondi::HttpClientWrapper>(token, token, false))}});
    engine::initializeGlobalProviderContainer(container);
    engine::ListenerScope scope(*container);

    Gtk::Window window;
    window.set_title("shared creation views");
    window.set_default_size(width, width < 768 ? 1500 : 1080);
    engine::ui::OverlayLayer layer;
    Gtk::Box page(Gtk::ORIENTATION_VERTICAL, 16);
    page.set_name("demo_page");
    page.set_border_width(24);
    vondi::provideAppTheme(layer, theme);
    vondi::setOwnStylesheet(page, "demo-page", "box { background-color: @theme_base_color; }");

    InlinePropertySection::Controllers controllers;
    controllers.name = Gtk::EntryBuffer::create("Harbour View Apartments");
    controllers.address = Gtk::EntryBuffer::create();
    controllers.owner = Gtk::EntryBuffer::create("Aroha Ngata");
    controllers.squareMeter = Gtk::EntryBuffer::create("145");
    controllers.yearBuilt = Gtk::EntryBuffer::create("1985");
    controllers.bedrooms = Gtk::EntryBuffer::create("3");
    auto* section = Gtk::manage(new InlinePropertySection(scope.ref(), controllers, vondi::PropertyType::residential,
                                                          nullptr, nullptr));
    section->setPropertyType(vondi::PropertyType::commercial);
    page.pack_start(*section, false, false);
    auto* shown = Gtk::manage(new DetailsModeToggle(scope.ref(), true, nullptr, "Hide Details", "Fill Details"));
    page.pack_start(*shown, false, false);
    auto* hidden = Gtk::manage(new DetailsModeToggle(scope.ref(), false, nullptr, "Hide Details", "Fill Details"));
    page.pack_start(*hidden, false, false);
    layer.setContent(page);
    window.add(layer);
    window.show_all();

    std::vector<std::function<void()>> steps = {
        [&] {
            section->addressField().entry().grab_focus();
            controllers.address->set_text("12 Q");
        },
        [] {},  // the search waits half a second, then answers
        [] {},
        [&] { demo::snapshot(window, out + "/property_section" + suffix + ".png"); },
        [&] {
            // As a tap elsewhere would: the address field lets its list go.
            testing_support::findByName(*section, "property_owner_entry")->grab_focus();
            engine::unawaited(ConfirmationDialog::show(
                page, {"Clear chat?", "This will remove the current chat history. This action cannot be undone.",
                       "Clear", "Cancel", "delete_sweep"}));
        },
        [&] { demo::snapshot(window, out + "/confirmation_dialog" + suffix + ".png"); },
        [&] { window.hide(); },
    };
    const int status = demo::runSteps(app, window, std::move(steps), argv);
    engine::initializeGlobalProviderContainer(nullptr);
    container->dispose();
    return status;
}
