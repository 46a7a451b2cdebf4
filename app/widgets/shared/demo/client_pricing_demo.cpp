// The client pricing section and the price list picker against a loopback
// backend, saved as PNG files: the section empty, with a client and three
// chips (one expired, one required), with the hint rows, with the load error
// and disabled; the client field's suggestions with the create row and while
// adding; the picker with and without the general row and with no match.
//   client_pricing_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
#include "vondi_common/widgets/demo/demo_support.h"
#include "app/widgets/shared/client_pricing_controller.h"
#include "app/widgets/shared/components/client_pricing_section.h"
#include "app/widgets/shared/components/price_list_picker_dialog.h"
#include "engine/async/uncaught.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "testing/fake_backend.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/crm/finance_contact_picker_field.h"

#include <gtkmm.h>

#include <string>

using namespace quillory;
using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;

namespace {

Json priceList(const std::string& id, const std::string& name, Json extra = Json::object()) {
    Json list = Json::object({{"id", id}, {"name", name}, {"priority", 10}});
    for (const auto& [key, value] : extra.items()) list[key] = value;
    return list;
}

Json contact(const std::string& uid, const std::string& name, const std::string& company, const std::string& email) {
    return Json::object({{"uid", uid}, {"displayName", name}, {"companyName", company}, {"email", email},
                         {"category", "CLIENT"}});
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.clientpricingdemo", Gio::APPLICATION_NON_UNIQUE);
    app->register_application();
    engine::installGlibExceptionHandler();
    vondi::registerIconFonts(QUILLORY_SOURCE_DATA_DIR "/fonts");
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const vondi::AppThemeData theme =
        vondi::AppTheme::getTheme(vondi::kDefaultSeedColor, vondi::AppStyle::material, dark, 1);
    vondi::installAppTheme(theme);
    const std::string suffix = dark ? "_dark" : "";

    const Json residential = priceList("pl-res", "Residential 2026", Json::object({{"enforcement", "REQUIRED"}}));
    const Json legacy = priceList("pl-legacy", "Legacy rates 2024", Json::object({{"validTo", "2025-12-31"}}));
    const Json commercial = priceList("pl-com", "Commercial <b>Roofing</b>", Json::object({{"priceBasis", "SELL"}}));
    const Json insurer = priceList("pl-ins", "Insurer panel rates");
    const Json storm = priceList("pl-storm", "Storm response 2026");
    const Json contacts = Json::array({contact("c-harbour", "Harbour Property Group", "Harbour Holdings Ltd", "ops@harbour.test"),
                                       contact("c-aroha", "Aroha Ngata", "", "aroha@ngata.test"),
                                       contact("c-kauri", "Kauri Insurance", "Kauri Mutual", "claims@kauri.test"),
                                       contact("c-down", "Hapuku Builders", "", "office@hapuku.test")});

    testing_support::FakeBackend backend;
    backend.on("GET", "/go-api/marketing/contacts",
               Reply::json(200, Json::object({{"items", contacts}, {"total", contacts.size()}})));
    backend.on("POST", "/go-api/marketing/contacts", Reply::never());
    backend.on("GET", "/go-api/price-lists", [&](const LoggedRequest& request) {
        const std::string customer = request.queryValue("customer").value_or("");
        if (customer == "c-down") return Reply::json(400, Json::object({{"error", "rate book offline"}}));
        if (customer == "c-kauri") return Reply::json(200, Json::object({{"priceLists", Json::array({insurer, storm})}}));
        if (!customer.empty()) return Reply::json(200, Json::object({{"priceLists", Json::array()}}));
        return Reply::json(200, Json::object({{"priceLists", Json::array({residential, legacy, commercial, insurer, storm})}}));
    });
    vondi::Config::resetForTesting();
    auto settings = vondi::Config::deploymentSettings();
    settings.prodRestUrl = backend.baseUrl();
    vondi::Config::setDeploymentSettings(settings);
    auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("demo-token")); };
    auto container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
        .overrides = {vondi::httpClientProvider.overrideWithValue(
            std::make_shared<vondi::HttpClientWrapper>(token, token, false))}});
    container->setUserScope("demo-user");
    engine::initializeGlobalProviderContainer(container);
    engine::ListenerScope scope(*container);

    Gtk::Window window;
    window.set_title("client pricing");
    window.set_default_size(1100, 1000);
    engine::ui::ToastLayer toasts;
    engine::ui::OverlayLayer layer;
    Gtk::Grid page;
    page.set_name("demo_page");
    page.set_border_width(24);
    page.set_row_spacing(28);
    page.set_column_spacing(40);
    page.set_column_homogeneous(true);
    vondi::provideAppTheme(toasts, theme);
    vondi::setOwnStylesheet(page, "demo-page", "grid { background-color: @theme_base_color; }");

    const vondi::DateTime day = vondi::DateTime::local(2026, 6, 15, 12);
    const auto reading = [](const Json& json) { return vondi::PriceList::fromJson(json); };
    const auto client = [&](int index) { return vondi::Contact::fromJson(contacts[static_cast<std::size_t>(index)]); };
    auto empty = std::make_shared<ClientPricingController>();
    auto chips = std::make_shared<ClientPricingController>(
        client(0), std::vector{reading(residential), reading(legacy), reading(commercial)});
    auto hinted = std::make_shared<ClientPricingController>(client(2), std::vector{reading(storm)});
    auto failing = std::make_shared<ClientPricingController>();
    auto disabled = std::make_shared<ClientPricingController>(client(1), std::vector{reading(residential), reading(commercial)});
    int row = 0;
    const auto place = [&](const char* caption, std::shared_ptr<ClientPricingController> controller, bool hint,
                           bool enabled, int column) -> ClientPricingSection& {
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
        auto* title = Gtk::manage(new Gtk::Label(caption));
        title->set_halign(Gtk::ALIGN_START);
        vondi::setOwnStylesheet(*title, "demo-caption", "label { font-weight: bold; opacity: 0.6; }");
        box->pack_start(*title, false, false);
        auto* section = Gtk::manage(new ClientPricingSection(scope.ref(), std::move(controller), day, hint, enabled));
        box->pack_start(*section, false, false);
        page.attach(*box, column, row / 2);
        ++row;
        return *section;
    };
    ClientPricingSection& emptySection = place("Empty", empty, false, true, 0);
    place("A client and three chips (one expired, one required)", chips, false, true, 1);
    place("Edit mode: the client's lists not attached", hinted, true, true, 0);
    ClientPricingSection& failingSection = place("The client's lists failed to load", failing, false, true, 1);
    place("Disabled while saving", disabled, false, false, 0);
    layer.setContent(page);
    toasts.setContent(layer);
    window.add(toasts);
    window.show_all();

    const auto pick = [](ClientPricingSection& section, const char* typed) {
        auto& entry = section.clientField().entry();
        entry.grab_focus();
        entry.set_text(typed);
        entry.activate();
    };
    std::optional<engine::Future<std::optional<PriceListSelection>>> picker;
    const auto closePicker = [&] {
        layer.closeTop();
        picker.reset();
    };
    std::vector<std::function<void()>> steps = {
        [&] { pick(failingSection, "Hapuku"); },
        [] {},
        [&] {
            emptySection.clientField().entry().grab_focus();
            emptySection.clientField().entry().set_text("Ha");
        },
        [] {},
        [&] { demo::snapshot(window, out + "/client_pricing_sections" + suffix + ".png"); },
        [&] { emptySection.clientField().entry().set_text("Tui Homes"); },
        [&] { demo::snapshot(window, out + "/client_field_create_row" + suffix + ".png"); },
        [&] { emptySection.clientField().entry().activate(); },
        [] {},
        [&] { demo::snapshot(window, out + "/client_field_adding" + suffix + ".png"); },
        [&] {
            picker = PriceListPickerDialog::show(page, scope.ref(),
                                                 {.title = "Price list for \"Ridge capping\"",
                                                  .allowGeneral = true,
                                                  .referenceDate = day});
        },
        [] {},
        [&] { demo::snapshot(window, out + "/price_list_picker_general" + suffix + ".png"); },
        closePicker,
        [&] {
            picker = PriceListPickerDialog::show(
                page, scope.ref(), {.excludedIds = {"pl-storm"}, .currentId = "pl-res", .referenceDate = day});
        },
        [] {},
        [&] { demo::snapshot(window, out + "/price_list_picker" + suffix + ".png"); },
        [&] { testing_support::typeInto(layer, "price_list_picker_search", "zzz"); },
        [&] { demo::snapshot(window, out + "/price_list_picker_no_match" + suffix + ".png"); },
        closePicker,
        [&] { window.hide(); },
    };
    const int status = demo::runSteps(app, window, std::move(steps), argv);
    engine::initializeGlobalProviderContainer(nullptr);
    container->dispose();
    return status;
}
