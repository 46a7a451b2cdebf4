// The assessment dialog against a loopback backend, saved as PNG files: on
// create at 1280 px with the details open, at 600 px as a page, and on edit
// with its property, while creating, and with a follow-up failure and "Finish".
//   assessment_dialog_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
#include "vondi_common/widgets/demo/demo_support.h"
#include "app/widgets/shared/components/assessment_creation_dialog.h"
#include "engine/async/uncaught.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "testing/demo_session.h"
#include "testing/fake_backend.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/property.h"
#include "vondi_common/models/user.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtkmm.h>

#include <string>

using namespace quillory;
using testing_support::Reply;
using vondi::Json;

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.assessmentdialogdemo", Gio::APPLICATION_NON_UNIQUE);
    app->register_application();
    engine::installGlibExceptionHandler();
    vondi::registerIconFonts(QUILLORY_SOURCE_DATA_DIR "/fonts");
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const vondi::AppThemeData theme =
        vondi::AppTheme::getTheme(vondi::kDefaultSeedColor, vondi::AppStyle::material, dark, 1);
    vondi::installAppTheme(theme);
    const std::string suffix = dark ? "_dark" : "";

    testing_support::FakeBackend backend;
    backend.on("GET", "/go-api/marketing/contacts", Reply::json(200, Json::object({{"items", Json::array()}, {"total", 0}})));
    backend.on("POST", "/go-api/assessments", Reply::json(200, Json::array()));
    backend.on("POST", "/go-api/assessments/create", Reply::never());
    backend.on("POST", "/go-api/assessments/:id/inspections/attach",
               Reply::json(500, Json::object({{"message", "site visit service unavailable"}})));
    vondi::Config::resetForTesting();
    testing_support::DemoSession session(backend);

    Gtk::Window window;
    window.set_title("assessment dialog");
    window.set_default_size(1280, 1000);
    engine::ui::ToastLayer toasts;
    engine::ui::OverlayLayer layer;
    Gtk::Box page(Gtk::ORIENTATION_VERTICAL);
    page.set_name("demo_page");
    vondi::provideAppTheme(toasts, theme);
    vondi::setOwnStylesheet(page, "demo-page", "box { background-color: @theme_base_color; }");
    layer.setContent(page);
    toasts.setContent(layer);
    window.add(toasts);
    window.show_all();

    auto property = vondi::Property::fromJson(Json::parse(
        R"({"id":"p1","name":"Harbour View Apartments","address":"12 Quay Street, Auckland","country":"NZ",
            "propertyOwner":"Harbour Holdings","squareMeter":240,"bedrooms":3,"bathrooms":2,"yearBuilt":1998})"));
    auto edited = vondi::Assessment::fromJson(Json::parse(
        R"({"id":"a1","name":"Storm damage – level 3","description":"Water came in through the north windows.",
            "weather":"Heavy rain","taxName":"GST","taxRate":0.15,"category":"DAMAGEASSESSMENT",
            "dateInspected":"2026-11-02T21:00:00.000Z","metadata":"{\"claim\":\"CL-2211\"}",
            "property":{"id":"p1","name":"Harbour View Apartments","address":"12 Quay Street, Auckland",
                        "squareMeter":240,"bedrooms":3,"bathrooms":2,"yearBuilt":1998}})"));
    std::optional<engine::Future<vondi::AssessmentPtr>> shown;
    const auto open = [&](AssessmentCreationContext context, vondi::AssessmentPtr editing) {
        shown = AssessmentCreationDialog::show(page, session.ref(), std::move(context), std::move(editing));
    };
    const auto close = [&] {
        layer.closeTop();
        shown.reset();
    };
    const auto resize = [&](int width) { window.resize(width, 1000); };
    std::vector<std::function<void()>> steps = {
        [&] { open(AssessmentCreationContext::forProperty(property), nullptr); },
        [] {},
        [&] { testing_support::tap(*testing_support::findByName(layer, "details_mode_toggle")); },
        [] {},
        [&] { demo::snapshot(window, out + "/assessment_dialog_create" + suffix + ".png"); },
        close,
        [&] { resize(600); },
        [] {},
        [&] { open(AssessmentCreationContext::standalone(), nullptr); },
        [] {},
        [&] { demo::snapshot(window, out + "/assessment_dialog_page" + suffix + ".png"); },
        close,
        [&] { resize(1280); },
        [] {},
        [&] { open(AssessmentCreationContext::standalone(), edited); },
        [] {},
        [&] { demo::snapshot(window, out + "/assessment_dialog_edit" + suffix + ".png"); },
        close,
        [&] { open(AssessmentCreationContext::standalone({.inspectionRecordIds = {"r1"}}), nullptr); },
        [] {},
        [&] { testing_support::tap(*testing_support::findByName(layer, "assessment_creation_submit")); },
        [] {},
        [] {},
        [&] { demo::snapshot(window, out + "/assessment_dialog_creating" + suffix + ".png"); },
        [&] {
            backend.releasePending(Reply::json(200, Json::parse(
                R"({"id":"role-1","role":"OWNER","assessment":{"id":"as-1","name":"New Assessment"}})")));
        },
        [] {},
        [] {},
        [] {},
        [&] { demo::snapshot(window, out + "/assessment_dialog_follow_up" + suffix + ".png"); },
        close,
        [&] { window.hide(); },
    };
    const int status = demo::runSteps(app, window, std::move(steps), argv);
    session.end();
    return status;
}
