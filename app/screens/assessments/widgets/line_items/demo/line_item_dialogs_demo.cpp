// The add and edit line-item dialogs over a loopback backend, saved as PNG files:
//   line_item_dialogs_demo OUTPUT_DIR [WIDTH]   (DEMO_DARK=1 for the dark look)
// add_dialog_WIDTH.png: the add dialog for a child, with the parent's cost
// impact and a missing description; edit_dialog_WIDTH.png: the edit dialog of a
// group with the cost-code list open. Shots are of the whole screen, so that
// the drop-down's own window is in them: run it on a screen the window's size.
#include "app/screens/assessments/widgets/add_line_item_dialog.h"
#include "app/screens/assessments/widgets/line_items/edit_line_item_dialog.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "testing/fake_backend.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/currency_scope.h"
#include "vondi_common/widgets/demo/demo_support.h"

#include <gtkmm.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using testing_support::Reply;
using vondi::Json;

void screenShot(const std::string& path) {
    auto root = Gdk::Window::get_default_root_window();
    Gdk::Pixbuf::create(root, 0, 0, root->get_width(), root->get_height())->save(path, "png");
}

Json code(const std::string& id, const std::string& number, const char* type, const std::string& description) {
    Json json = Json::object({{"id", id}, {"code", number}, {"description", description}});
    if (type) json["costType"] = type;
    return json;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    const int width = argc > 2 ? std::atoi(argv[2]) : 1280;
    auto app = Gtk::Application::create("app.quillory.lineitemdialogsdemo");
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    vondi::installAppTheme(vondi::AppTheme::build(
        std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::material, 1.0));
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);

    testing_support::FakeBackend backend;
    backend.on("GET", "/go-api/cost-codes",
               Reply::json(200, Json::object({{"costCodes", Json::array({code("cc1", "100", "LABOUR", "Site labour"),
                                                                         code("cc2", "210", "MATERIALS", "Framing timber"),
                                                                         code("cc3", "300", "SUBCONTRACT", "Electrical"),
                                                                         code("cc4", "900", nullptr, "Sundries")})},
                                              {"total", 4}})));
    vondi::Config::resetForTesting();
    auto settings = vondi::Config::deploymentSettings();
    settings.prodRestUrl = backend.baseUrl();
    vondi::Config::setDeploymentSettings(settings);
    auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("demo-token")); };
    auto container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
        .overrides = {vondi::httpClientProvider.overrideWithValue(std::make_shared<vondi::HttpClientWrapper>(token, token))}});
    container->setUserScope("demo");
    engine::initializeGlobalProviderContainer(container);
    engine::ListenerScope root(*container);

    Gtk::Window window;
    window.set_title("line-item dialogs");
    window.set_default_size(width, 800);
    window.move(0, 0);
    auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
    auto* layer = Gtk::manage(new engine::ui::OverlayLayer());
    auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    page->pack_start(*Gtk::manage(new Gtk::Label("Estimate: Harbour Street")), false, false);
    vondi::CurrencyScope::provide(*page, vondi::CurrencyFormat{std::string("NZD"), "NZ$"});
    layer->setContent(*page);
    toasts->setContent(*layer);
    window.add(*toasts);
    window.show_all();

    auto parent = vondi::LineItem::fromJson(Json::object(
        {{"id", "g1"}, {"name", "Wall framing"}, {"lineItemType", "GROUP"},
         {"childLineItems", Json::array({Json::object({{"id", "c1"}, {"lineItemType", "MATERIAL"}, {"cost", 420}}),
                                         Json::object({{"id", "c2"}, {"lineItemType", "LABOUR"}, {"cost", 380}})})}}));
    parent->costCode = vondi::CostCode::fromJson(code("cc2", "210", "MATERIALS", "Framing timber"));
    auto find = [&](const char* name) { return testing_support::findByName(window, name); };
    auto entry = [&](const char* name) { return dynamic_cast<Gtk::Entry*>(find(name)); };
    std::vector<std::function<void()>> steps = {
        [&] {
            quillory::AddLineItemDialog::show(*page, root.ref(),
                                              {.onAdd = [](vondi::LineItemPtr) {}, .parentLineItem = parent});
        },
        [&] {
            entry("add_item_name")->set_text("Nogs 90x45");
            entry("add_item_quantity")->set_text("40");
            entry("add_item_unit_price")->set_text("4.20");
            entry("add_item_margin")->set_text("20");
            dynamic_cast<Gtk::Button*>(find("add_item_confirm"))->clicked();
        },
        [&] {
            auto adjustment = dynamic_cast<Gtk::ScrolledWindow*>(find("add_item_form"))->get_vadjustment();
            adjustment->set_value(adjustment->get_upper());
        },
        [&] { screenShot(out + "/add_dialog_" + std::to_string(width) + ".png"); },
        [&] {
            layer->closeTop();
            quillory::EditLineItemDialog::show(*page, root.ref(),
                                               {.lineItem = parent,
                                                .onSave = [](vondi::LineItemPtr, Json) { return engine::makeReadyFuture(); }});
        },
        [&] { dynamic_cast<Gtk::ComboBox*>(find("edit_item_cost_code"))->popup(); },
        [&] {
            screenShot(out + "/edit_dialog_" + std::to_string(width) + ".png");
            window.hide();
        },
    };
    return demo::runSteps(app, window, std::move(steps), argv);
}
