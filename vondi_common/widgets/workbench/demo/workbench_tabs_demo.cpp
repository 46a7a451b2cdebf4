// Workbench tab bars (pinned, preview, focused and not, compact, empty) with
// a tab dragged over another, with DEMO_SCENE=zone a tab dragged over a
// pane's right split zone, with DEMO_SCENE=menu a tab's context menu. DEMO_DARK=1 for the dark theme; quits after
// DEMO_SECONDS (default 6).
#include "engine/async/timer.h"
#include "engine/ui/overlay_layer.h"
#include "testing/widgets.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/workbench/tests/workbench_test_support.h"
#include "vondi_common/widgets/workbench/workbench_pane_drop_target.h"
#include "vondi_common/widgets/workbench/workbench_tab_bar.h"

#include <gtkmm.h>

#include <cstdlib>
#include <string>

using namespace vondi;

namespace {

using Settings = WorkbenchTabBarSettings<std::string>;

// The lists in main fill the flags by position, as active, pinned, preview. {"files", "Files",
// "folder", false, true} is therefore a pinned tab that is not in front, and flags left out stay
// false.
struct DemoTab {
    std::string id, title, icon;
    bool active = false, pinned = false, preview = false;
};

// Makes the settings of one bar. pane is both its id and its key prefix, and the drag timer in
// main relies on that: it looks up tab "review" of bar "a" as a_tab_review. Two bars with the same
// pane name would make such lookups ambiguous.
Settings bar(const std::string& pane, std::vector<DemoTab> tabs, bool focused, bool compact = false) {
    Settings s;
    s.paneId = pane;
    s.keyPrefix = pane;
    s.focused = focused;
    s.compact = compact;
    s.height = compact ? 48 : 38;
    s.emptyLabel = "Drop a tab here";
    // The id fills both of the first two fields, the tab type here being std::string.
    for (auto& t : tabs) s.tabs.push_back({t.id, t.id, t.title, t.icon, t.active, t.pinned, t.preview});
    // Does nothing, so a tab dropped by hand leaves the bar's list of tabs as it is.
    s.onDrop = [](const WorkbenchTabDrag<std::string>&, std::optional<int>) {};
    // pane is captured by copy because the settings keep this function after bar has returned. The
    // inner lambda may capture by reference, as it is used up within the call.
    s.menuFor = [pane](const std::string& tab) {
        auto entry = [&](const std::string& label, const std::string& id, bool enabled = true) {
            // The key joins pane, action and tab: Close on tab "review" of bar "a" becomes
            // a_tab_menu_close_review. The actions are empty, so choosing an entry changes no tab.
            return WorkbenchMenuEntry{label, pane + "_tab_menu_" + id + "_" + tab, [] {}, enabled, false, 48};
        };
        return std::vector<WorkbenchMenuEntry>{entry("Close", "close"),
                                               entry("Close Others", "close_others"),
                                               entry("Close to the Right", "close_right", false),
                                               entry("Close All", "close_all"),
                                               WorkbenchMenuEntry{.divider = true},
                                               entry("Pin Tab", "pin"),
                                               entry("Split Right", "split_right"),
                                               entry("Move to Panel 2", "move_2")};
    };
    return s;
}

// The label is managed, so the box it is packed into takes care of deleting it; the caller must
// pack it and not delete it.
Gtk::Widget& caption(const std::string& text) {
    auto* label = Gtk::manage(new Gtk::Label(text, Gtk::ALIGN_START));
    label->set_margin_top(10);
    label->set_margin_bottom(2);
    return *label;
}

}  // namespace

int main(int argc, char** argv) {
    auto app = Gtk::Application::create("app.quillory.workbenchtabsdemo", Gio::APPLICATION_NON_UNIQUE);
    // Startup, and with it GTK's initialisation, happens here, ahead of the fonts, theme and
    // widgets.
    app->register_application();
    registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);
    const char* darkEnv = std::getenv("DEMO_DARK");
    const bool dark = darkEnv && std::string(darkEnv) == "1";
    const char* sceneEnv = std::getenv("DEMO_SCENE");
    // The timer below tests for "zone" and "menu" and treats any other text like "line", so a
    // misspelt scene drags a tab within bar a.
    const std::string scene = sceneEnv ? sceneEnv : "line";
    const AppThemeData theme = AppTheme::getTheme(std::nullopt, std::nullopt, dark, 1);
    installAppTheme(theme);

    Gtk::Window window;
    window.set_title("workbench tabs");
    window.set_default_size(1300, 820);
    engine::ui::OverlayLayer layer;
    Gtk::Box page(Gtk::ORIENTATION_VERTICAL, 0);
    page.set_border_width(16);
    provideAppTheme(layer, theme);

    // Covers the tab states in one bar: two pinned tabs, measurements in front, doc as the preview
    // with a long title, and two plain tabs. doc spells out false, false to reach the third flag.
    const std::vector<DemoTab> tools = {{"files", "Files", "folder", false, true},
                                        {"line_items", "Line items", "list", false, true},
                                        {"measurements", "Measurements", "straighten", true},
                                        {"review", "Review", "rate_review"},
                                        {"doc", "Level 2 floor plan, revision C (issued for tender).pdf", "description",
                                         false, false, true},
                                        {"todos", "To-dos", "checklist"}};
    page.pack_start(caption("Focused pane: two pinned tabs, front tab, preview tab in italics"), false, false);
    page.pack_start(*Gtk::manage(new WorkbenchTabBar<std::string>(bar("a", tools, true))), false, false);
    page.pack_start(caption("Pane without focus"), false, false);
    page.pack_start(*Gtk::manage(new WorkbenchTabBar<std::string>(
                        bar("b", {{"model", "Model", "view_in_ar", true}, {"summary", "Summary", "summarize"},
                                  {"pool", "Pool", "layers"}},
                            false))),
                    false, false);
    page.pack_start(caption("Compact (touch) layout"), false, false);
    // The last two arguments are focused and compact; compact raises the bar from 38 to 48 pixels.
    page.pack_start(*Gtk::manage(new WorkbenchTabBar<std::string>(
                        bar("c", {{"schedule", "Schedule", "table_chart", false, true},
                                  {"guided", "Guided", "assistant", true}, {"labour", "Labour", "engineering"}},
                            true, true))),
                    false, false);
    page.pack_start(caption("Empty pane"), false, false);
    page.pack_start(*Gtk::manage(new WorkbenchTabBar<std::string>(bar("d", {}, false))), false, false);

    // Stays null unless the scene is "zone". The timer dereferences it under the same test of
    // scene, so the two conditions have to change together.
    Gtk::Widget* paneTarget = nullptr;
    if (scene == "zone") {
        page.pack_start(caption("Pane content with a tab dragged near its right edge"), false, false);
        auto* content = Gtk::manage(new Gtk::Frame());
        content->add(*Gtk::manage(new Gtk::Label("Open or drag a tab into this panel")));
        WorkbenchPaneDropTargetSettings<std::string> pane;
        pane.child = content;
        pane.keyPrefix = "takeoff";
        pane.canSplit = [](const WorkbenchTabDrag<std::string>&) { return true; };
        auto* target = Gtk::manage(new WorkbenchPaneDropTarget<std::string>(std::move(pane)));
        // The drag below aims at x 930, 70 pixels from the right edge of a target 1000 wide.
        // Without the start alignment the box would stretch the target to the page's inner width,
        // 1300 - 2 * 16 = 1268, and the same point would lie well away from the edge.
        target->set_size_request(1000, 360);
        target->set_halign(Gtk::ALIGN_START);
        page.pack_start(*target, false, false);
        paneTarget = target;
    }
    layer.setContent(page);
    window.add(layer);
    window.show_all();

    // A drag under way, once the window is shown.
    engine::Timer drag(std::chrono::milliseconds(600), [&] {
        // The names are a bar's key prefix, "_tab_" and the tab's id, so a renamed pane or tab id
        // in main has to be renamed here too. The menu scene returns before it uses source.
        auto* source = testing_support::findByName(window, scene == "zone" ? "b_tab_summary" : "a_tab_review");
        testing_support::InputDriver input(window);
        if (scene == "menu") {
            auto* tab = testing_support::findByName(window, "a_tab_review");
            // Button 3 is the secondary button, which opens the tab's context menu.
            input.click(input.at(*tab, 20, 20), 3);
            // Without a window manager the window is never active, and a modal popover closes then.
            auto* menu = testing_support::findByName(window, "a_tab_menu");
            // If no menu was found, or its parent is not a popover, popover is null and this step
            // is skipped.
            if (auto* popover = menu ? dynamic_cast<Gtk::Popover*>(menu->get_parent()) : nullptr) {
                popover->set_modal(false);
            }
            return;
        }
        if (scene == "zone") {
            // Without the drop the button stays down, which keeps the drag and its split zone on
            // screen until the quit timer.
            input.drag(input.at(*source), input.at(*paneTarget, 930, 160), 4, /*drop=*/false);
        } else {
            auto* target = testing_support::findByName(window, "a_tab_todos");
            // The point is 20 pixels in from the left of the To-dos tab and 18 down, about half
            // the bar's height of 38.
            input.drag(input.at(*source), input.at(*target, 20, 18), 4, /*drop=*/false);
        }
    });
    const char* seconds = std::getenv("DEMO_SECONDS");
    engine::Timer quit(std::chrono::seconds(seconds ? std::atoi(seconds) : 6), [&] {
        // The line and zone scenes leave their drag undropped, so it is ended before the window it
        // runs in goes away. The menu scene gets here too, with no drag started by the timer.
        WorkbenchDragSession::cancel();
        window.hide();
    });
    return app->run(window, argc, argv);
}
