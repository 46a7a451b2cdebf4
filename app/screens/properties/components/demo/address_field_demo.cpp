// The address field's typed states against the fake address search, saved as
// PNG files: the open list with two-line rows, a search under way, the list
// with no match, and a chosen address with its check.
//   address_field_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look,
//   DEMO_WIDTH=600 for a narrow window; 1024 by default)
#include "vondi_common/widgets/demo/demo_support.h"
#include "app/screens/properties/components/address_suggestions_list.h"
#include "app/screens/properties/components/address_text_field.h"
#include "engine/async/uncaught.h"
#include "testing/demo_session.h"
#include "testing/fake_backend.h"
#include "testing/fake_service.h"
#include "testing/widgets.h"
#include "vondi_common/models/address.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtkmm.h>

#include <cstdlib>
#include <string>

using namespace quillory;
using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    const char* widthText = std::getenv("DEMO_WIDTH");
    const int width = widthText ? std::atoi(widthText) : 1024;
    auto app = Gtk::Application::create("app.quillory.addressfielddemo", Gio::APPLICATION_NON_UNIQUE);
    app->register_application();
    engine::installGlibExceptionHandler();
    vondi::registerIconFonts(QUILLORY_SOURCE_DATA_DIR "/fonts");
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const vondi::AppThemeData theme =
        vondi::AppTheme::getTheme(vondi::kDefaultSeedColor, vondi::AppStyle::material, dark, 1);
    vondi::installAppTheme(theme);
    const std::string suffix = "_" + std::to_string(width) + (dark ? "_dark" : "");

    // "Wait…" is held, so the search stays under way; everything else is answered from the fake table.
    testing_support::FakeBackend backend;
    backend.on("GET", "/go-api/addresses/search", [](const LoggedRequest& request) {
        const std::string q = request.queryValue("q").value_or("");
        if (q.starts_with("Wait")) return Reply::never();
        return Reply::json(200, Json::object({{"addresses", testing_support::fakeAddressesMatching(q)}}));
    });
    testing_support::DemoSession session(backend);

    Gtk::Window window;
    window.set_title("address field");
    window.set_default_size(width, 520);
    Gtk::Box page(Gtk::ORIENTATION_VERTICAL, 24);
    page.set_name("demo_page");
    page.set_border_width(24);
    vondi::provideAppTheme(page, theme);
    vondi::setOwnStylesheet(page, "demo-page", "box { background-color: @theme_base_color; }");

    auto controller = Gtk::EntryBuffer::create();
    auto* field = Gtk::manage(new AddressTextField(session.ref(), controller, "Address", "Enter the property address",
                                                   "location_on", true, nullptr));
    page.pack_start(*field, false, false);
    // The list with no match, as it shows when it is open with nothing in it.
    auto* emptyAnchor = Gtk::manage(new Gtk::Label("No match for \"Zzz\""));
    emptyAnchor->set_xalign(0);
    emptyAnchor->set_margin_top(260);
    page.pack_start(*emptyAnchor, false, false);
    AddressSuggestionsList emptyList(*emptyAnchor, nullptr);
    window.add(page);
    window.show_all();

    std::vector<std::function<void()>> steps = {
        [&] {
            field->entry().grab_focus();
            controller->set_text("Harbour");
        },
        [] {},  // the search waits half a second, then answers
        [] {},
        [&] { demo::snapshot(window, out + "/address_list" + suffix + ".png"); },
        [&] { controller->set_text("Wait here"); },
        [] {},
        [] {},
        [&] { demo::snapshot(window, out + "/address_searching" + suffix + ".png"); },
        [&] {
            controller->set_text("17 Geo");
        },
        [] {},
        [] {},
        [&] { testing_support::tap(*testing_support::findAllByName(*field, "address_suggestion").at(0)); },
        [&] { emptyList.open(); },
        [&] { demo::snapshot(window, out + "/address_chosen" + suffix + ".png"); },
        [&] { window.hide(); },
    };
    const int status = demo::runSteps(app, window, std::move(steps), argv);
    session.end();
    return status;
}
