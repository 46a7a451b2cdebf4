// The to-do dialog over a loopback backend, saved as PNG files in OUTPUT_DIR:
//   todo_dialog_open.png: an open check with its items; todo_dialog_selection.png:
//   a sheet of its items selected; todo_dialog_settled.png: a settled task with
//   messages and files; todo_dialog_read_only.png: the check read-only.
//   todo_dialog_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
#include "app/screens/assessments/widgets/assessment_todo_dialog.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "testing/demo_session.h"
#include "testing/fake_backend.h"
#include "testing/widgets.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/widgets/demo/demo_support.h"

#include <gtkmm.h>

#include <functional>
#include <string>
#include <vector>

using namespace quillory;
using vondi::Json;

namespace {

// The counts agree with itemsJson: 45 annotations spread over two sheets. A change in one needs
// the same change in the other for the pictures to make sense.
Json checkJson() {
    return Json::object({{"id", "t1"}, {"todoType", "check"}, {"status", "NOT_STARTED"},
                         {"name", "Wall heights on A-201 look low"}, {"priority", "high"},
                         {"details", "Eleven marks measure 2.1 m where the section says 2.4 m."},
                         {"annotationCount", 45}, {"sheetCount", 2}, {"coveredRefCount", 0}});
}

// Holds a resolved task with a note. One message has an empty sender and one attachment has an id
// but no name, so the picture also shows how such incomplete entries look.
Json taskJson() {
    return Json::object({
        {"id", "t2"}, {"todoType", "task"}, {"status", "SUCCEEDED"}, {"name", "Confirm the roof finish"},
        {"priority", "medium"}, {"resolution", "done"}, {"resolvedBy", "person"}, {"resolutionNote", "Slate confirmed"},
        {"messages", Json::array({Json::object({{"id", "m1"}, {"sender", "Ann Lee"}, {"content", "Client says slate."}}),
                                  Json::object({{"id", "m2"}, {"sender", ""}, {"content", "Noted."}})})},
        {"attachments", Json::array({Json::object({{"id", "f1"}, {"name", "roof-notes.pdf"}}), Json::object({{"id", "f2"}})})},
    });
}

// Items 0 to 29 lie on page 3 of fA and items 30 to 44 on page 5 of fB, which gives the list two
// sheet groups. Every ninth item is decided: 0, 9, 18, 27 and 36, matching the "decided" count of
// 5 in the reply.
Json itemsJson() {
    Json items = Json::array();
    for (int i = 0; i < 45; ++i) {
        const bool second = i >= 30;
        Json item = Json::object({{"kind", "annotation"}, {"label", "Wall mark " + std::to_string(i + 1)},
                                  {"ref", "r" + std::to_string(i)}, {"fileUid", second ? "fB" : "fA"},
                                  {"page", second ? 5 : 3}, {"decided", i % 9 == 0}, {"value", 2.1 + i * 0.01},
                                  {"unit", "m"}});
        // Even items are on "Walls" on both sheets, while odd ones are on "Partitions" on the
        // first sheet and have no layer on the second. Sheet fA thus splits into two layers of 15
        // items each.
        if (i % 2 == 0) item["layer"] = "Walls";
        if (i % 2 == 1 && !second) item["layer"] = "Partitions";
        items.push_back(item);
    }
    // With hasMore false the section stops after this page, so the route can give the same reply
    // whatever page is asked for.
    return Json::object({{"items", items}, {"page", 1}, {"total", 45}, {"decided", 5}, {"hasMore", false}});
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.tododialogdemo");
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const vondi::AppThemeData theme = vondi::AppTheme::build(
        std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);
    testing_support::FakeBackend backend;
    using testing_support::Reply;
    // The replies are registered before the session and the dialogs exist, so the first request
    // already finds its route.
    backend.on("GET", "/go-api/assessments/a1/todos",
               Reply::json(200, Json::object({{"todos", Json::array({checkJson()})}, {"hasMore", false}})));
    backend.on("GET", "/go-api/assessments/a1/todos/t2", Reply::json(200, taskJson()));
    backend.on("GET", "/go-api/assessments/a1/todos/t1/items", Reply::json(200, itemsJson()));
    backend.on("GET", "/go-api/assessment/:id/clarifications", Reply::json(200, Json::parse(R"({"clarifications":[]})")));
    testing_support::DemoSession session(backend);

    Gtk::Window window;
    window.set_default_size(1280, 800);
    // The layers are nested from the outside in: toasts, overlay, then the host box from which the
    // dialogs are opened. The theme is provided on the outermost one to cover everything inside.
    auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
    auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
    toasts->setContent(*overlay);
    auto* host = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    overlay->setContent(*host);
    vondi::provideAppTheme(*toasts, theme);
    window.add(*toasts);
    window.show_all();

    auto shot = [&](const std::string& name) { demo::snapshot(window, out + "/" + name + ".png"); };
    auto open = [&](const char* taskId, bool readOnly) {
        // The future is not awaited, because the step has to return while the dialog is still open
        // for the next step to take its picture.
        engine::unawaited(showAssessmentTodoDialog(*host, session.ref(),
                                                   {.assessmentId = "a1", .taskId = taskId, .readOnly = readOnly}));
    };
    auto close = [&] {
        // If the button isn't found the cast gives null and the step does nothing, so a renamed
        // button shows up as a wrong picture rather than a crash.
        if (auto* button = dynamic_cast<Gtk::Button*>(testing_support::findByName(window, "pane_dialog_close"))) button->clicked();
    };
    auto tick = [&](const char* name) {
        // Activating the box emits the same toggled signal as a click, so the real selection code
        // runs. The redraw waits for the main loop to be idle, which is why the picture is taken
        // in a separate step.
        if (auto* box = dynamic_cast<Gtk::CheckButton*>(testing_support::findByName(window, name))) box->set_active(true);
    };
    // The order matters: each dialog is closed before the next one opens. The ticked box is the
    // "Walls" layer on page 3 of fA, with 15 items of which 0 and 18 are decided, leaving 13 to
    // select. The check is opened a second time for the read-only picture, after the settled task.
    const std::vector<std::function<void()>> steps = {
        [&] { open("t1", false); },
        [&] { shot("todo_dialog_open"); },
        [&] { tick("todo_items_select_layer_fA#3~Walls"); },
        [&] { shot("todo_dialog_selection"); },
        [&] { close(); },
        [&] { open("t2", false); },
        [&] { shot("todo_dialog_settled"); },
        [&] { close(); },
        [&] { open("t1", true); },
        [&] { shot("todo_dialog_read_only"); },
        [&] { window.hide(); },
    };
    const int status = demo::runSteps(app, window, steps, argv);
    // The session is ended after the steps have run and before its backend is destroyed on return.
    session.end();
    return status;
}
