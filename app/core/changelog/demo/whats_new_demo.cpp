// The What's New dialog over a dashboard page at 1280x720, saved as PNG:
//   whats_new_demo OUT.png [dark]
#include "app/core/changelog/changelog.h"
#include "app/core/changelog/whats_new_dialog.h"
#include "engine/ui/overlay_layer.h"
#include "testing/loop.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtkmm.h>

#include <iostream>
#include <string>

// Builds the dialog in an offscreen window, lets the main loop draw it and saves the pixels. A
// missing output path returns 2 before GTK is started.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: whats_new_demo OUT.png [dark]\n";
        return 2;
    }
    const std::string out = argv[1];
    const bool dark = argc > 2 && std::string(argv[2]) == "dark";
    gtk_init(nullptr, nullptr);
    // gtk_init starts only the C library; gtkmm's wrappers must be registered before C++ widgets
    // are created.
    Gtk::Main::init_gtkmm_internals();
    vondi::registerIconFonts(WHATS_NEW_DEMO_FONTS_DIR);
    const vondi::AppThemeData theme = vondi::AppTheme::getTheme(std::nullopt, std::nullopt, dark, 1);
    vondi::installAppTheme(theme);

    // Covers the four categories and several kinds of inline Markdown, so one picture shows them
    // together.
    const quillory::Changelog changelog = quillory::_parseChangelog(
        "## 1.2.0\n"
        "- [Added] Share a report straight from the **Reports** tab.\n"
        "- [Improved] Faster loading of large projects.\n"
        "- [Fixed] Dates in exported quotes follow your *time zone*.\n"
        "- [Update] New notification settings under `Settings > Notifications`.\n"
        "## 1.1.0\n"
        "- [Added] Dark mode with your own accent colour.\n"
        "- [Fixed] The sidebar keeps its width after a restart.\n"
        "## 1.0.0\n"
        "- [Added] Quillory for the Linux desktop. See [the guide](https://example.com/guide).\n");

    Gtk::OffscreenWindow window;
    window.set_default_size(1280, 720);
    engine::ui::OverlayLayer layer;
    layer.set_size_request(1280, 720);
    vondi::provideAppTheme(layer, theme);
    auto* page = Gtk::manage(new Gtk::Label("Dashboard"));
    layer.setContent(*page);
    window.add(layer);
    window.show_all();
    // The future is kept but not awaited: it is the open dialog that has to be in the picture.
    auto closed = quillory::WhatsNewDialog::show(*page, changelog);
    // get_pixbuf is empty until the offscreen window has been drawn.
    testing_support::pumpUntil([&] { return bool(window.get_pixbuf()); });
    // The condition never holds, so the loop runs for the whole 300 ms and later frames can settle
    // before the picture is taken.
    testing_support::pumpUntil([] { return false; }, std::chrono::milliseconds(300));
    window.get_pixbuf()->save(out, "png");
    std::cout << out << "\n";
    return 0;
}
