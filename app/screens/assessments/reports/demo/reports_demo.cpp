// The reports tab, the HTML report body and the generation options over a
// loopback backend, saved as PNG files: tab_list.png (900 px), tab_grid.png
// (1280 px), tab_empty.png, tab_loading.png, actions_menu.png, body_loading.png,
// body_error.png, body_empty.png, body_banner.png and options_dialog.png.
//   assessment_reports_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
#include "app/screens/assessments/reports/report_generation_options_dialog.h"
#include "app/screens/assessments/reports/report_html_body.h"
#include "app/screens/assessments/reports/reports_tab.h"
#include "app/services/report_renderer/tests/payload_fixtures.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "engine/ui/view.h"
#include "engine/ui/widget_signals.h"
#include "testing/demo_session.h"
#include "testing/fake_backend.h"
#include "testing/widgets.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/report.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/demo/demo_support.h"

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;

class DemoScreen : public engine::ui::View<Gtk::Box> {
public:
    explicit DemoScreen(engine::Ref ref) : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0) { set_name("demo-screen"); }
};

Json report(const std::string& id, const std::string& name, const char* updatedAt) {
    Json r = Json::object({{"id", id}, {"name", name}, {"assessment", Json::object({{"id", "asm-1"}})}});
    if (updatedAt) r["updatedAt"] = updatedAt;
    return r;
}

vondi::ReportPtr reportRecord(const std::string& id, const std::string& name) {
    auto r = std::make_shared<vondi::Report>(id);
    r->name = name;
    r->assessment = std::make_shared<vondi::Assessment>("asm-1");
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.reportsdemo");
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const vondi::AppThemeData theme = vondi::AppTheme::build(
        std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);

    testing_support::FakeBackend backend;
    const Json reports = Json::array({report("r1", "Storm damage report", "2026-12-14T09:30:00Z"),
                                      report("r2", "Insurer summary", "2026-12-12T16:00:00Z"),
                                      report("r3", "Scope of works", "2026-12-01T08:15:00Z"),
                                      report("r4", "Roof inspection notes", "2026-11-20T10:00:00Z"),
                                      report("r5", "", nullptr)});
    backend.on("GET", "/go-api/assessments/:id/reports", [&](const LoggedRequest& request) {
        const std::string& id = request.params.at("id");
        if (id == "asm-slow") return Reply::never();
        return Reply::json(200, Json::object({{"reports", id == "asm-1" ? reports : Json::array()}}));
    });
    backend.on("GET", "/go-api/report-templates",
               Reply::json(200, Json::object({{"templates",
                                               Json::array({Json::object({{"id", "t1"},
                                                                          {"name", "formal"},
                                                                          {"title", "Formal insurer report"},
                                                                          {"description", "Cover page, findings, "
                                                                                          "photos and the priced schedule."},
                                                                          {"renderTemplate", "report"}}),
                                                            Json::object({{"id", "t2"},
                                                                          {"name", "Scope of works"},
                                                                          {"title", ""},
                                                                          {"renderTemplate", "scope-of-works"}})})}})));
    backend.on("GET", "/go-api/reports/:id/render-payload", [](const LoggedRequest& request) {
        const std::string& id = request.params.at("id");
        if (id == "r-slow") return Reply::never();
        if (id == "r-broken") return Reply::json(422, Json::object({{"error", "broken"}}));
        if (id == "r-empty") return Reply::json(200, quillory::render_testing::reportPayloadJson({}));
        Json stale = quillory::render_testing::reportPayloadJson({"<p>Report</p>"});
        stale["programmeStale"] = true;
        return Reply::json(200, stale);
    });
    testing_support::DemoSession session(backend);

    Gtk::Window window;
    window.set_title("reports");
    window.set_default_size(900, 700);
    auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
    auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
    toasts->setContent(*overlay);
    auto* screen = Gtk::manage(new DemoScreen(session.ref()));
    overlay->setContent(*screen);
    vondi::provideAppTheme(*toasts, theme);
    window.add(*toasts);
    window.show_all();

    auto show = [&](Gtk::Widget* widget) {
        engine::ui::destroyChildrenOnIdle(*screen);
        screen->pack_start(*widget, true, true);
        widget->show_all();
    };
    auto tab = [&](const std::string& id, bool mayChange = true) {
        return Gtk::manage(new quillory::ReportsTab(screen->scopes().ref(), std::make_shared<vondi::Assessment>(id),
                                                    mayChange));
    };
    auto body = [&](const std::string& id, bool withChat = false) {
        std::function<void()> openChat;
        if (withChat) openChat = [] {};
        return Gtk::manage(new quillory::ReportHtmlBody(screen->scopes().ref(), reportRecord(id, "Storm damage report"),
                                                        openChat));
    };
    engine::Future<std::optional<quillory::ReportGenerationOptions>> options;

    std::vector<std::function<void()>> steps = {
        [&] { show(tab("asm-1")); },
        [&] {},
        [&] { demo::snapshot(window, out + "/tab_list.png"); },
        [&] { window.resize(1280, 700); },
        [&] {},
        [&] { demo::snapshot(window, out + "/tab_grid.png"); },
        [&] { static_cast<Gtk::MenuButton*>(testing_support::findByName(*screen, "reports_header_actions"))->set_active(true); },
        [&] { demo::snapshot(window, out + "/actions_menu.png"); },
        [&] {
            static_cast<Gtk::MenuButton*>(testing_support::findByName(*screen, "reports_header_actions"))->set_active(false);
            window.resize(900, 700);
            show(tab("asm-none"));
        },
        [&] { demo::snapshot(window, out + "/tab_empty.png"); },
        [&] { show(tab("asm-slow")); },
        [&] { demo::snapshot(window, out + "/tab_loading.png"); },
        [&] { show(body("r-slow")); },
        [&] { demo::snapshot(window, out + "/body_loading.png"); },
        [&] { show(body("r-broken")); },
        [&] { demo::snapshot(window, out + "/body_error.png"); },
        [&] { show(body("r-empty", true)); },
        [&] { demo::snapshot(window, out + "/body_empty.png"); },
        [&] { show(body("r1")); },
        [&] { demo::snapshot(window, out + "/body_banner.png"); },
        [&] {
            options = quillory::ReportGenerationOptionsDialog::show(*screen, screen->scopes().ref(),
                                                                    std::make_shared<vondi::Assessment>("asm-1"));
        },
        [&] {
            if (auto* picker = dynamic_cast<Gtk::ComboBoxText*>(
                    testing_support::findByName(*overlay, "report_generation_template"))) {
                picker->set_active_id("t1");
            }
        },
        [&] {
            demo::snapshot(window, out + "/options_dialog.png");
            window.hide();
        },
    };
    const int status = demo::runSteps(app, window, std::move(steps), argv);
    session.end();
    return status;
}
