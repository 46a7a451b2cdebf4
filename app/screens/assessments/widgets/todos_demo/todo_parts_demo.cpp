// The to-do list views, the three decision controls and the note dialog of a
// check's "Dismiss", saved as PNG files in OUTPUT_DIR:
//   todo_parts.png: the views and controls; todo_decision_menu.png: the decide
//   menu open; todo_note_dialog.png: the note dialog.
//   todo_parts_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
#include "app/screens/assessments/widgets/todo_decision_controls.h"
#include "app/screens/assessments/widgets/todo_list_parts_views.h"
#include "app/screens/assessments/widgets/todo_note_dialog.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "testing/demo_session.h"
#include "testing/fake_backend.h"
#include "testing/widgets.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/demo/demo_support.h"

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace quillory;

int main(int argc, char** argv) {
    // Without an argument the pictures go to the current directory.
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.todopartsdemo");
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const vondi::AppThemeData theme = vondi::AppTheme::build(
        std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);
    // No routes are registered, as the widgets here are filled from local objects rather than from
    // requests.
    testing_support::FakeBackend backend;
    testing_support::DemoSession session(backend);

    Gtk::Window window;
    window.set_default_size(1280, 800);
    auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
    auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
    toasts->setContent(*overlay);
    // The box is the parent of the sample tiles and also the widget from which the note dialog is
    // opened later.
    auto* host = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    host->set_border_width(24);
    overlay->setContent(*host);
    vondi::provideAppTheme(*toasts, theme);

    // Shared ownership lets the check hold the task while the note step still reads its priority
    // long after this setup.
    auto task = std::make_shared<vondi::LineItem>("t-7");
    task->name = "Wall height on sheet A-201 looks low";
    task->priority = "high";
    AssessmentTodo check;
    check.task = task;
    check.todoType = TodoType::check;
    // These counts feed the scope line in the sample row, which describes three annotations on one
    // sheet.
    check.annotationCount = 3;
    check.sheetCount = 1;
    check.coveredRefCount = 1;

    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    row->pack_start(*Gtk::manage(new TodoTypeBadge(check)), false, false);
    row->pack_start(*todoPlainLabel(check.name(), "demo_title"), false, false);
    row->pack_start(*Gtk::manage(new TodoNeedsAnswerDot()), false, false);
    row->pack_start(*Gtk::manage(new TodoAssigneeAvatar("Ann Lee")), false, false);
    row->pack_start(*todoPlainLabel(todoScopeLine(check), "demo_scope"), false, false);

    // Taken after the check's fields are filled in, since the choice of decisions is made from
    // them. The same list goes to all the controls, so their pictures can be compared directly.
    const auto decisions = TodoDecision::availableFor(check);
    auto* body = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    body->pack_start(*row, false, false);
    body->pack_start(*Gtk::manage(new TodoFixHint("Set the wall height in the component's properties rather than "
                                                 "redrawing the marks.")),
                     false, false);
    // The three button rows differ only in their arguments: a plain one, one with both trailing
    // flags set, and one with a null callback. The callbacks do nothing, because the look is what
    // matters here.
    body->pack_start(*Gtk::manage(new TodoDecisionButtons("row", decisions, [](const TodoDecision&) {})), false, false);
    body->pack_start(*Gtk::manage(new TodoDecisionButtons("busy", decisions, [](const TodoDecision&) {}, true, true)),
                     false, false);
    body->pack_start(*Gtk::manage(new TodoDecisionButtons("off", decisions, nullptr)), false, false);
    auto* compact = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    compact->pack_start(*Gtk::manage(new TodoDecisionIconButtons("icons", decisions, [](const TodoDecision&) {})),
                        false, false);
    // Kept in a variable, unlike the other controls, because a later step clicks it to open the
    // menu.
    auto* menu = Gtk::manage(new TodoDecisionMenu("menu", decisions, [](const TodoDecision&) {}));
    compact->pack_start(*menu, false, false);
    body->pack_start(*compact, false, false);
    // The two tiles show both states: the first is open and holds all the samples, the second is
    // closed and has no children.
    host->pack_start(*Gtk::manage(new TodoGroupTile("Checks", todoTypeIcon(TodoType::check), PaneTone::neutral, true,
                                                    {body})),
                     false, false);
    host->pack_start(*Gtk::manage(new TodoGroupTile("Tasks", todoTypeIcon(TodoType::task), PaneTone::neutral, false, {})),
                     false, false);
    window.add(*toasts);
    // Called once the whole tree is in place, because show_all reaches just the widgets that exist
    // at that moment.
    window.show_all();

    auto shot = [&](const std::string& name) { demo::snapshot(window, out + "/" + name + ".png"); };
    // Opening something and taking its picture are separate steps, which gives the main loop a
    // chance to draw in between. The lambdas refer to locals of main, so they must run before it
    // returns.
    const std::vector<std::function<void()>> steps = {
        [&] { shot("todo_parts"); },
        [&] { menu->clicked(); },
        [&] { shot("todo_decision_menu"); },
        [&] {
            // Closes the menu so that it doesn't cover the note dialog in the next picture. If the
            // entries or their popover aren't found, nothing happens.
            if (auto* entries = testing_support::findByName(window, "menu_menu_entries"))
                if (auto* popover = entries->get_ancestor(GTK_TYPE_POPOVER)) static_cast<Gtk::Popover*>(popover)->popdown();
        },
        [&] {
            // The prompt and the label come from the dismiss decision itself, so the picture
            // follows any change to its wording. The future is left unawaited to let the next step
            // run while the dialog is open.
            engine::unawaited(showTodoNoteDialog(*host, "Check", "The wall measures 2.1 m where the drawing says 2.4 m.",
                                                 std::string(TodoDecision::dismiss.notePrompt),
                                                 todoTypeIcon(TodoType::check), check.name(),
                                                 todoPriorityTone(task->priority),
                                                 std::string(TodoDecision::dismiss.label)));
        },
        [&] { shot("todo_note_dialog"); },
        [&] { window.hide(); },
    };
    const int status = demo::runSteps(app, window, steps, argv);
    session.end();
    return status;
}
