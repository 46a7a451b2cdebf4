// Every icon name the code uses, plus one unknown name (the fallback square),
// at 24 and 40 pixels on a light and a dark panel, for a look under Xvfb.
// Quits by itself after DEMO_SECONDS (default 6).
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>

#include "vondi_common/theme/icons/icon_names.h"
#include "vondi_common/theme/icons/material_icons.h"

namespace {

GtkWidget* panel(const char* background, const char* foreground) {
    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
    gtk_container_set_border_width(GTK_CONTAINER(grid), 16);
    const std::string css =
        std::string("grid { background: ") + background + "; } * { color: " + foreground + "; }";
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);

    int row = 0;
    auto addRow = [&](std::string_view name) {
        GtkWidget* cells[] = {vondi::materialIcon(name, 24), vondi::materialIcon(name, 40),
                              gtk_label_new(std::string(name).c_str())};
        gtk_widget_set_halign(cells[2], GTK_ALIGN_START);
        for (int column = 0; column < 3; ++column) {
            gtk_style_context_add_provider(gtk_widget_get_style_context(cells[column]), GTK_STYLE_PROVIDER(provider),
                                           GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
            gtk_grid_attach(GTK_GRID(grid), cells[column], column, row, 1, 1);
        }
        ++row;
    };
    for (std::string_view name : vondi::kMaterialIconNames) addRow(name);
    addRow("not_an_icon");
    gtk_style_context_add_provider(gtk_widget_get_style_context(grid), GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
    return grid;
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    // The font as the bundle ships it, next to the program's bundle.
    const char* fonts = std::getenv("DEMO_FONTS_DIR");
    vondi::registerIconFonts(fonts ? fonts : MATERIAL_ICONS_DEMO_FONTS_DIR);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "material icons");
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_box_pack_start(GTK_BOX(row), panel("#FFFFFF", "#1A1C1B"), TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(row), panel("#0A0A0A", "#E1E3E0"), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window), row);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);

    const char* seconds = std::getenv("DEMO_SECONDS");
    g_timeout_add_seconds(seconds ? std::atoi(seconds) : 6, [](gpointer) -> gboolean { gtk_main_quit(); return FALSE; },
                          nullptr);
    gtk_main();
    return 0;
}
