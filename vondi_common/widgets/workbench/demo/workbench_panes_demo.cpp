// Three workbench panes side by side with resize handles, each showing its
// front tab's content; DEMO_SWITCHER=1 opens the tab switcher over them,
// DEMO_DARK=1 the dark theme, DEMO_SECONDS (default 6) ends the run.
#include "engine/async/timer.h"
#include "engine/ui/overlay_layer.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/workbench/workbench_pane_content.h"
#include "vondi_common/widgets/workbench/workbench_pane_row.h"
#include "vondi_common/widgets/workbench/workbench_shortcuts.h"
#include "vondi_common/widgets/workbench/workbench_tab_switcher.h"

#include <gtkmm.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Only the exact text 1 counts: unset, empty, "true" and "01" all give false.
bool flag(const char* name) {
    const char* value = std::getenv(name);
    return value && std::string(value) == "1";
}

// front has to equal one of tabs for tabStrip to mark it. share is the pane's fraction of the row;
// the three in main add up to 1 (0.3 + 0.45 + 0.25).
struct DemoPane {
    std::vector<std::string> tabs;
    std::string front;
    double share;
};

// A stand-in for the tab bar (another part of the kit): the tab titles, the front one marked.
Gtk::Widget* tabStrip(const DemoPane& pane) {
    auto* strip = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    strip->set_size_request(-1, 38);
    vondi::applyThemeRole(GTK_WIDGET(strip->gobj()), vondi::ThemeRole::surfaceContainer);
    for (const auto& tab : pane.tabs) {
        auto* label = Gtk::make_managed<Gtk::Label>(tab);
        label->set_margin_start(10);
        label->set_margin_end(10);
        // Tabs are compared by title, so two tabs of a pane with the same title would both be
        // marked.
        if (tab == pane.front) vondi::applyThemeRole(GTK_WIDGET(label->gobj()), vondi::ThemeRole::primary);
        else vondi::applyThemeRole(GTK_WIDGET(label->gobj()), vondi::ThemeRole::onSurfaceVariant);
        strip->pack_start(*label, false, false);
    }
    return strip;
}

// The builder that main hands to each pane's content widget. The entry's text and the list's
// scroll position are state that lives in these widgets, so a rebuild would show up as text gone
// back to "Notes for ..." and a list back at the top.
Gtk::Widget* tabContent(const std::string& tab) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    box->set_border_width(16);
    auto* title = Gtk::make_managed<Gtk::Label>();
    // set_markup parses its argument, so the title is escaped first: a bare & or < in it would
    // make the markup invalid.
    title->set_markup("<b>" + Glib::Markup::escape_text(tab) + "</b>");
    title->set_xalign(0);
    box->pack_start(*title, false, false);
    auto* entry = Gtk::make_managed<Gtk::Entry>();
    entry->set_text("Notes for " + tab);
    box->pack_start(*entry, false, false);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    for (int i = 1; i <= 30; ++i) {
        auto* row = Gtk::make_managed<Gtk::Label>(tab + " — line " + std::to_string(i));
        row->set_xalign(0);
        list->pack_start(*row, false, false);
    }
    scroller->add(*list);
    box->pack_start(*scroller, true, true);
    return box;
}

}  // namespace

int main(int argc, char** argv) {
    // NON_UNIQUE makes each process its own instance, so a light and a dark run can be open side
    // by side.
    auto app = Gtk::Application::create("app.quillory.workbenchpanesdemo", Gio::APPLICATION_NON_UNIQUE);
    // Registering runs the application's startup, where GTK is initialised. The fonts, theme and
    // widgets below depend on that, so it comes first.
    app->register_application();
    const char* fonts = std::getenv("DEMO_FONTS_DIR");
    // A set DEMO_FONTS_DIR wins over the directory compiled in, even when it is empty.
    vondi::registerIconFonts(fonts ? fonts : WORKBENCH_DEMO_FONTS_DIR);
    const bool dark = flag("DEMO_DARK");
    const auto theme = vondi::AppTheme::getTheme(std::nullopt, std::nullopt, dark, 1);
    vondi::installAppTheme(theme);

    Gtk::Window window;
    window.set_title(dark ? "workbench panes: dark" : "workbench panes: light");
    window.set_default_size(1400, 900);
    engine::ui::OverlayLayer layer;
    vondi::provideAppTheme(layer, theme);

    std::vector<DemoPane> panes{
        {{"Files", "Line items", "Labour"}, "Line items", 0.3},
        {{"Drawing A-201", "Drawing A-202"}, "Drawing A-201", 0.45},
        {{"Measurements", "To-dos"}, "Measurements", 0.25},
    };
    // The three panes share one set of keys. A tab's content hangs on its key and not on a pane,
    // which is what lets it move to another pane without being rebuilt.
    auto keys = std::make_shared<vondi::WorkbenchContentKeys<std::string>>();
    std::vector<vondi::WorkbenchPaneSlot> slots;
    for (std::size_t i = 0; i < panes.size(); ++i) {
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        column->pack_start(*tabStrip(panes[i]), false, false);
        auto* placeholder = Gtk::make_managed<Gtk::Label>("Open or drag a tab into this panel");
        auto* content = Gtk::make_managed<vondi::WorkbenchPaneContent<std::string>>(
            keys, [](const std::string& tab) { return tabContent(tab); }, *placeholder);
        // The builder runs for the front tab, so of the seven tabs here three get content.
        content->update(panes[i].tabs, panes[i].front);
        column->pack_start(*content, true, true);
        slots.push_back({"takeoff_panel_" + std::to_string(i + 1), panes[i].share, column});
    }
    // row, shortcuts and layer are locals and not managed widgets: C++ deletes them at the end of
    // main, in reverse order of declaration. The empty callbacks leave handle drags without a
    // receiver.
    vondi::WorkbenchPaneRow row("takeoff_panel_resize", {});
    // At a row width of 1400 the two handles take 12 pixels, and the other 1388 divide into about
    // 416, 625 and 347.
    row.setSlots(slots);
    vondi::WorkbenchShortcuts shortcuts(row, {});
    vondi::applyThemeRole(GTK_WIDGET(shortcuts.gobj()), vondi::ThemeRole::surface);
    layer.setContent(shortcuts);
    window.add(layer);
    window.show_all();

    // The front tab of each pane comes first, then two background tabs; Labour and To-dos are not
    // listed. Each entry begins with the same string that names the tab in panes.
    std::vector<vondi::WorkbenchSwitcherEntry<std::string>> entries{
        {"Line items", "line_items", "Line items", "list", "Panel 1"},
        {"Drawing A-201", "file_a201", "Drawing A-201", "description", "Panel 2"},
        {"Measurements", "measurements", "Measurements", "straighten", "Panel 3"},
        {"Files", "files", "Files", "folder", "Panel 1"},
        {"Drawing A-202", "file_a202", "Drawing A-202 — ground floor plan with the long title", "description",
         "Panel 2"},
    };
    // The callback refers to shortcuts and entries. Both are declared before the timer and so
    // outlive it.
    engine::Timer openSwitcher(std::chrono::milliseconds(400), [&] {
        if (flag("DEMO_SWITCHER")) vondi::showWorkbenchTabSwitcher(shortcuts, entries, false, "takeoff").ignoreError();
    });
    const char* seconds = std::getenv("DEMO_SECONDS");
    // Hiding the window passed to run ends the application, and run returns. Text that is no
    // number becomes 0 through atoi, which closes the window at once.
    engine::Timer quit(std::chrono::seconds(seconds ? std::atoi(seconds) : 6), [&] { window.hide(); });
    return app->run(window, argc, argv);
}
