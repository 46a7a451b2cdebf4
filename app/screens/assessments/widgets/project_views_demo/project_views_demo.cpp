// The team tab, the working calendar's card and button, the linked project
// tab and the programme dialog over a loopback backend, saved as PNG files:
// team_tab.png, calendar.png (cards not linked, linked and stale, the button
// full and compact), tab_no_project.png, tab_load_error.png,
// tab_generating.png, tab_failed.png, programme_700.png and programme_500.png
// (both after a submit with a blank name).
//   assessment_project_views_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
#include "app/screens/assessments/widgets/assessment_team_tab_view.h"
#include "app/screens/assessments/widgets/assessment_working_calendar.h"
#include "app/screens/assessments/widgets/linked_project_tab_view.h"
#include "app/screens/assessments/widgets/project_programme_dialog.h"
#include "app/services/providers/project_programme_generation.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "engine/ui/view.h"
#include "engine/ui/widget_signals.h"
#include "testing/demo_session.h"
#include "testing/fake_backend.h"
#include "testing/widgets.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/demo/demo_support.h"

#include <gtkmm.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using testing_support::Reply;
using vondi::Json;

class DemoScreen : public engine::ui::View<Gtk::Box> {
public:
    explicit DemoScreen(engine::Ref ref) : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0) { set_name("demo-screen"); }
};

Json member(const std::string& id, const std::string& user, const std::string& first, const std::string& last,
            const std::string& role) {
    return Json::object({{"id", id},
                         {"role", role},
                         {"user", Json::object({{"id", user}, {"firstName", first}, {"lastName", last}})}});
}

Json calendar(const std::string& linked, const std::string& status) {
    Json holidays = Json::array();
    for (const auto& [date, name] : std::vector<std::pair<std::string, std::string>>{
             {"2026-12-25", "Christmas Day"}, {"2026-12-26", "Boxing Day"}, {"2027-01-01", "New Year's Day"},
             {"2027-01-04", "Day after New Year's Day"}, {"2027-01-25", "Auckland Anniversary Day"},
             {"2027-02-06", "Waitangi Day"}, {"2026-12-01", "Past holiday"}}) {
        holidays.push_back(Json::object({{"date", date}, {"name", name}}));
    }
    return Json::object({{"linkedProjectId", linked},
                         {"country", "NZ"},
                         {"subdivision", "AUK"},
                         {"timezone", "Pacific/Auckland"},
                         {"holidayStatus", status},
                         {"publicHolidays", holidays}});
}

Reply project(const std::string& id, const std::string& status) {
    return Reply::json(200, Json::object({{"project", Json::object({{"id", id}, {"name", "Harbour fit-out"}, {"status", status}})}}));
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.projectviewsdemo");
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const vondi::AppThemeData theme = vondi::AppTheme::build(
        std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);

    testing_support::FakeBackend backend;
    backend.on("GET", "/go-api/assessments/a-open/working-calendar", Reply::json(200, calendar("", "ok")));
    backend.on("GET", "/go-api/assessments/a-linked/working-calendar", Reply::json(200, calendar("p-7", "ok")));
    backend.on("GET", "/go-api/assessments/a-stale/working-calendar", Reply::json(200, calendar("", "stale")));
    for (const char* id : {"a-none", "a-broken", "a-gen", "a-fail"}) {
        backend.on("GET", std::string("/go-api/assessments/") + id + "/working-calendar",
                   Reply::json(200, calendar(id == std::string("a-none") ? "" : "p-7", id == std::string("a-gen") ? "stale" : "ok")));
    }
    backend.on("GET", "/go-api/assessments/a-none/project", Reply::json(200, Json::object({{"project", nullptr}})));
    backend.on("GET", "/go-api/assessments/a-broken/project", Reply::json(500, Json::object({{"error", "down"}})));
    backend.on("GET", "/go-api/assessments/a-gen/project", project("p-gen", "IN_PROGRESS"));
    backend.on("GET", "/go-api/assessments/a-fail/project", project("p-fail", "ERRORED"));
    testing_support::DemoSession session(backend);

    Gtk::Window window;
    window.set_title("team, calendar and linked project");
    window.set_default_size(900, 640);
    auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
    auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
    toasts->setContent(*overlay);
    auto* screen = Gtk::manage(new DemoScreen(session.ref()));
    overlay->setContent(*screen);
    vondi::provideAppTheme(*toasts, theme);
    window.add(*toasts);

    auto show = [&](Gtk::Widget* content, int width, int height) {
        engine::ui::destroyChildrenOnIdle(*screen);
        screen->pack_start(*content, true, true);
        screen->show_all();
        window.resize(width, height);
    };
    auto assessment = vondi::Assessment::fromJson(Json::object(
        {{"id", "a-open"},
         {"name", "Harbour fit-out"},
         {"userRoles", Json::array({member("r1", "u1", "Ann", "Lee", "OWNER"), member("r2", "u2", "Ben", "Ito", "EDITOR"),
                                    member("r3", "u3", "Cara", "Diaz", "VIEWER")})}}));
    auto generation = [&](const std::string& id) {
        return session.container().read(quillory::projectProgrammeGenerationControllerProvider(id).notifier());
    };
    auto tab = [&](const std::string& id, bool canGenerate) {
        return Gtk::manage(new quillory::LinkedProjectTab(
            session.ref(), {.assessmentId = id, .canGenerate = canGenerate, .onGenerate = canGenerate ? std::function<void()>([] {}) : nullptr}));
    };
    engine::Future<std::optional<quillory::ProjectProgrammeDialogResult>> programme;
    window.show_all();

    std::vector<std::function<void()>> steps = {
        [&] { show(Gtk::manage(new quillory::AssessmentTeamTab(session.ref(), assessment)), 900, 520); },
        [&] {},
        [&] { demo::snapshot(window, out + "/team_tab.png"); },
        [&] {
            auto* grid = Gtk::manage(new Gtk::Grid());
            grid->set_row_spacing(16);
            grid->set_column_spacing(16);
            grid->set_border_width(16);
            grid->set_column_homogeneous(true);
            int column = 0;
            for (const char* id : {"a-open", "a-linked", "a-stale"}) {
                auto* card = Gtk::manage(new quillory::AssessmentWorkingCalendarCard(session.ref(), id));
                card->set_valign(Gtk::ALIGN_START);
                grid->attach(*card, column++, 0);
            }
            auto* buttons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
            buttons->pack_start(*Gtk::manage(new quillory::AssessmentWorkingCalendarButton(session.ref(), "a-stale", "p-7", false)),
                                Gtk::PACK_SHRINK);
            buttons->pack_start(*Gtk::manage(new quillory::AssessmentWorkingCalendarButton(session.ref(), "a-stale", "p-7", true)),
                                Gtk::PACK_SHRINK);
            buttons->pack_start(*Gtk::manage(new quillory::AssessmentWorkingCalendarButton(session.ref(), "a-open", "p-7", false)),
                                Gtk::PACK_SHRINK);
            buttons->pack_start(*Gtk::manage(new quillory::AssessmentWorkingCalendarButton(session.ref(), "a-open", "p-7", true)),
                                Gtk::PACK_SHRINK);
            grid->attach(*buttons, 0, 1, 3, 1);
            show(grid, 1100, 480);
        },
        [&] {},
        [&] { demo::snapshot(window, out + "/calendar.png"); },
        [&] { show(tab("a-none", true), 900, 640); },
        [&] {},
        [&] { demo::snapshot(window, out + "/tab_no_project.png"); },
        [&] { show(tab("a-broken", true), 900, 420); },
        // The client tries a failing read three times over three seconds.
        [&] {}, [&] {}, [&] {}, [&] {}, [&] {}, [&] {}, [&] {},
        [&] { demo::snapshot(window, out + "/tab_load_error.png"); },
        [&] { show(tab("a-gen", true), 1100, 420); },
        [&] {},
        [&] { demo::snapshot(window, out + "/tab_generating.png"); },
        [&] {
            generation("a-fail")->setState({.error = "  The agent stopped after creating 12 of 40 tasks.\n"});
            show(tab("a-fail", true), 800, 420);
        },
        [&] {},
        [&] { demo::snapshot(window, out + "/tab_failed.png"); },
        [&] {
            show(Gtk::manage(new Gtk::Label("Assessment screen")), 700, 720);
        },
        [&] { programme = quillory::ProjectProgrammeDialog::show(*screen, " "); },
        [&] {
            if (auto* submit = dynamic_cast<Gtk::Button*>(testing_support::findByName(window, "project-programme-submit"))) submit->clicked();
        },
        [&] { demo::snapshot(window, out + "/programme_700.png"); },
        [&] { window.resize(500, 720); },
        [&] {},
        [&] {
            demo::snapshot(window, out + "/programme_500.png");
            window.hide();
        },
    };
    const int status = demo::runSteps(app, window, std::move(steps), argv);
    session.end();
    return status;
}
