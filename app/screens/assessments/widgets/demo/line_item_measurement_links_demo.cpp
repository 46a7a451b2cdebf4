// A line item's measurement links over a loopback backend, saved as PNG files
// in OUTPUT_DIR:
//   measurement_links.png: two references (one drawn on page 3, one the agent
//     found on a photo whose unlink awaits review) and one awaiting link;
//   measurement_picker.png: "Add measurement" over three drawing pages, with
//     two layers on one page and a row in another unit;
//   measurement_picker_ticked.png: two rows ticked, "Link 2";
//   measurement_picker_query.png: the list searched for "wall";
//   measurement_picker_units.png: searched for "openings": an awaiting row
//     and a row in metres for an item in square metres.
//   line_item_measurement_links_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
#include "app/screens/assessments/widgets/annotation_link_dialogs.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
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
#include "vondi_common/utils/json.h"
#include "vondi_common/widgets/demo/demo_support.h"

#include <gtkmm.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using testing_support::Reply;
using vondi::Json;

// The line item is served by the backend in its tree and parsed again in main(), so the dialog
// opens on the same id and references that the backend returns. Its second measurement has an
// empty label and is anchored to an image instead of a page.
Json brickwork() {
    auto measured = [](std::string id, std::string label, std::string method, double value, Json anchor) {
        return Json{{"id", id},         {"label", label}, {"value", value}, {"unit", "m2"},
                    {"method", method}, {"sourceAnchors", Json::array({anchor})}};
    };
    return Json{{"id", "li-brick"},
                {"name", "Facing brickwork, stretcher bond"},
                {"unit", "m2"},
                {"measurements",
                 Json::array({measured("m-wall", "North elevation wall", "takeoff", 42.5,
                                       {{"id", "s1"}, {"annotationId", "0xA1"}, {"pageId", "pg3"}, {"pageNumber", 3}}),
                              measured("m-photo", "", "ai_vision", 6.2,
                                       {{"id", "s2"}, {"annotationId", "0xB2"}, {"imageId", "img-7"}})})}};
}

// Builds a proposed change to a mark's line items. The before and after values are JSON written as
// text, not arrays: going from ["li-brick"] to [] proposes an unlink, the reverse a link.
Json proposal(const std::string& mark, const char* before, const char* after) {
    return Json{{"id", "p-" + mark}, {"subjectType", "OVERLAY"}, {"subjectUid", mark}, {"field", "lineItems"},
                {"beforeValue", before}, {"proposedValue", after}, {"state", "PROPOSED"}};
}

// File, page and mark go in twice, at the top of the row and in its single source anchor, so the
// two places agree whichever is read. The anchor's id comes from the row's, "a-m-wall" for
// "m-wall".
Json measurement(std::string id, std::string label, std::string mark, std::string file, std::string fileName,
                 int page, std::string layer, double value, std::string unit) {
    return Json{{"id", id},
                {"label", label},
                {"value", value},
                {"unit", unit},
                {"sourceFileUID", file},
                {"sourcePage", page},
                {"layer", layer},
                {"annotationId", mark},
                {"sourceAnchors",
                 Json::array({Json{{"id", "a-" + id}, {"annotationId", mark}, {"fileId", file}, {"fileName", fileName},
                                   {"pageNumber", page}}})}};
}

// Seven rows over three pages, and one more added below. "m-wall" repeats the id and mark of a
// measurement the item already has, the mark of "m-door" is the one with a link proposed in
// main(), and "m-cill" and "m-dpc" are in metres while the item is in square metres. Changing an
// id or mark here breaks those pairings.
Json measurements() {
    Json list = Json::array({
        measurement("m-wall", "North elevation wall", "0xA1", "f-elev", "Elevations.pdf", 3, "External walls", 42.5, "m2"),
        measurement("m-south", "South elevation wall", "0xA2", "f-elev", "Elevations.pdf", 3, "External walls", 38.75, "m2"),
        measurement("m-gable", "Gable end", "0xA3", "f-elev", "Elevations.pdf", 3, "Gables", 12.4, "m2"),
        measurement("m-door", "Garage door opening", "0xD4", "f-elev", "Elevations.pdf", 4, "Openings", 5.04, "m2"),
        measurement("m-cill", "Window cill run", "0xE5", "f-elev", "Elevations.pdf", 4, "Openings", 14.2, "m"),
        measurement("m-dpc", "Damp course", "0xF6", "f-plan", "Ground floor plan.pdf", 1, "Substructure", 48, "m"),
        measurement("m-party", "Party wall", "0xF7", "f-plan", "Ground floor plan.pdf", 1, "Walls", 21.3, "m2"),
    });
    // This row has neither a mark nor source anchors, just a file and a page, so nothing in it
    // points to a drawn shape. It shares its page and layer with "m-party".
    Json loose{{"id", "m-est"}, {"label", "Allowance for returns"}, {"value", 3}, {"unit", "m2"}, {"layer", "Walls"},
               {"sourceFileUID", "f-plan"}, {"sourcePage", 1}};
    list.push_back(loose);
    return Json{{"objects", list}};
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.measurementlinksdemo");
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const vondi::AppThemeData theme = vondi::AppTheme::build(
        std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);

    testing_support::FakeBackend backend;
    backend.on("GET", "/go-api/assessments/:a/line-items-tree",
               Reply::json(200, Json{{"allItems", Json::array({brickwork()})}}));
    // The first proposal takes li-brick off the mark of "m-photo", the second puts it on the mark
    // of "m-door". They give the reference whose unlink awaits review and the picker's awaiting
    // row.
    backend.on("GET", "/go-api/pm/projects/:p/proposals",
               Reply::json(200, Json::array({proposal("0xB2", "[\"li-brick\"]", "[]"),
                                             proposal("0xD4", "[]", "[\"li-brick\"]")})));
    backend.on("GET", "/go-api/assessments/:a/objects/measurements", Reply::json(200, measurements()));
    // The reset comes before the settings are read, so the copy starts from the reset state. One
    // field is changed, the REST address, and the backend has to exist by now to supply it.
    vondi::Config::resetForTesting();
    auto settings = vondi::Config::deploymentSettings();
    settings.prodRestUrl = backend.baseUrl();
    vondi::Config::setDeploymentSettings(settings);
    // Gives a token that is ready at once, so no sign-in takes part. The client takes two such
    // functions and gets the same one for both.
    auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("demo-token")); };
    auto http = std::make_shared<vondi::HttpClientWrapper>(token, token);
    // The override makes the provider yield this client to whatever reads it through the
    // container, which is how the dialogs reach the loopback backend.
    engine::ProviderContainer container(
        engine::ProviderContainerOptions{.overrides = {vondi::httpClientProvider.overrideWithValue(http)}});
    container.setUserScope("demo-user");
    engine::ListenerScope scope(container);

    Gtk::Window window;
    window.set_title("line item measurement links");
    window.set_default_size(900, 700);
    auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
    auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
    auto* page = Gtk::manage(new Gtk::Label("Material list · Facing brickwork, stretcher bond"));
    overlay->setContent(*page);
    toasts->setContent(*overlay);
    vondi::provideAppTheme(*toasts, theme);
    window.add(*toasts);
    window.show_all();

    const auto item = vondi::LineItem::fromJson(brickwork());
    auto find = [&](const std::string& name) { return testing_support::findByName(window, name); };
    auto shot = [&](const std::string& name) { demo::snapshot(window, out + "/" + name + ".png"); };
    // Ticks the picker's row for a measurement id: "m-south" looks for
    // "measurement_pick_check_m-south". A row that is absent or not a check button is passed over,
    // and a ticked one stays ticked.
    auto tick = [&](const std::string& id) {
        if (auto* check = dynamic_cast<Gtk::CheckButton*>(find("measurement_pick_check_" + id))) check->set_active(true);
    };
    // An empty step follows each opening of a dialog and each change of query, leaving time for
    // replies and redrawing before the snapshot. Ticking rows is followed by its snapshot
    // directly.
    const std::vector<std::function<void()>> steps = {
        [&] {
            (void)quillory::showLineItemMeasurementLinksDialog(
                "asm-demo", *page, *item, [](const vondi::MeasurementRef&, const std::vector<std::string>&) {},
                scope.ref());
        },
        [&] {},
        [&] { shot("measurement_links"); },
        [&] {
            if (auto* add = dynamic_cast<Gtk::Button*>(find("line_item_add_measurement"))) add->clicked();
        },
        [&] {},
        [&] { shot("measurement_picker"); },
        [&] {
            // One row in square metres, like the item, and one in metres, so the two ticks cover
            // both units.
            tick("m-south");
            tick("m-cill");
        },
        [&] { shot("measurement_picker_ticked"); },
        [&] {
            if (auto* entry = dynamic_cast<Gtk::Entry*>(find("measurement_pick_search"))) entry->set_text("wall");
        },
        [&] {},
        [&] { shot("measurement_picker_query"); },
        [&] {
            // set_text() replaces "wall" and does not add to it. "Openings" is the layer of
            // "m-door" and "m-cill" and stands in neither label, so these rows are found by their
            // layer, whatever the letter case.
            if (auto* entry = dynamic_cast<Gtk::Entry*>(find("measurement_pick_search"))) entry->set_text("openings");
        },
        [&] {},
        [&] { shot("measurement_picker_units"); },
        [&] { window.close(); },
    };
    return demo::runSteps(app, window, steps, argv);
}
