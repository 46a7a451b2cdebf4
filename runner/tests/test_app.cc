// A stand-in application library for the runner's tests. It records what the
// runner set up, as "key=value" lines in the file named by
// QUILLORY_TEST_REPORT, once the first frame is drawn. Then it closes the
// window, which ends the program, unless QUILLORY_TEST_HOLD is set.
#include "engine/embedding/app_entry.h"

#include <fontconfig/fontconfig.h>
#include <gdk/gdkx.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>

namespace {

void add(std::string& report, const char* key, const std::string& value) {
    report.append(key).append("=").append(value).append("\n");
}

std::string sizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

// Libraries that only a plug-in's first use should bring in, as mapped now.
std::string heavyLibraries() {
    std::set<std::string> found;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const std::string file = line.substr(line.rfind('/') + 1);
        for (const char* prefix : {"libwebkit2gtk", "libjavascriptcoregtk", "libavcodec", "libavutil", "libpulse",
                                   "libweb_view_plugin_impl", "libsonvelle_plugin_impl",
                                   "libaudio_recorder_plugin_impl"}) {
            if (line.find('/') != std::string::npos && file.rfind(prefix, 0) == 0) found.insert(file);
        }
    }
    std::string names;
    for (const std::string& name : found) names += (names.empty() ? "" : ",") + name;
    return names;
}

// Fontconfig's application fonts, by file name, in the order they were added.
std::string applicationFonts() {
    std::string names;
    if (FcFontSet* fonts = FcConfigGetFonts(FcConfigGetCurrent(), FcSetApplication)) {
        for (int i = 0; i < fonts->nfont; ++i) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
            g_autofree gchar* name = g_path_get_basename(reinterpret_cast<const char*>(file));
            names += (names.empty() ? "" : ",") + std::string(name);
        }
    }
    return names;
}

gboolean closeWindow(gpointer window) {
    gtk_widget_destroy(GTK_WIDGET(window));
    return G_SOURCE_REMOVE;
}

void onFirstFrame(FlView* view, gpointer data) {
    auto* report = static_cast<std::string*>(data);
    GtkWindow* window = GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view)));
    const gchar* title = gtk_window_get_title(window);
    add(*report, "title", title ? title : "");
    GtkWidget* titlebar = gtk_window_get_titlebar(window);
    if (titlebar != nullptr && GTK_IS_HEADER_BAR(titlebar)) {
        GtkHeaderBar* header_bar = GTK_HEADER_BAR(titlebar);
        const gchar* header_title = gtk_header_bar_get_title(header_bar);
        add(*report, "titlebar", "header_bar");
        add(*report, "header_bar_title", header_title ? header_title : "");
        add(*report, "header_bar_close_button", gtk_header_bar_get_show_close_button(header_bar) ? "1" : "0");
        add(*report, "header_bar_visible", gtk_widget_get_visible(titlebar) ? "1" : "0");
    } else {
        add(*report, "titlebar", titlebar ? G_OBJECT_TYPE_NAME(titlebar) : "none");
    }
    int width = 0, height = 0;
    gtk_window_get_default_size(window, &width, &height);
    add(*report, "default_size", sizeText(width, height));
    gtk_window_get_size(window, &width, &height);
    add(*report, "size", sizeText(width, height));
    GdkPixbuf* icon = gtk_window_get_icon(window);
    add(*report, "icon", icon ? sizeText(gdk_pixbuf_get_width(icon), gdk_pixbuf_get_height(icon)) : "none");
    add(*report, "xid", std::to_string(GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(window)))));
    add(*report, "heavy_libraries", heavyLibraries());
    add(*report, "application_fonts", applicationFonts());

    const char* path = g_getenv("QUILLORY_TEST_REPORT");
    if (path != nullptr) g_file_set_contents(path, report->c_str(), -1, nullptr);
    if (g_getenv("QUILLORY_TEST_HOLD") == nullptr) g_idle_add(closeWindow, window);
}

}  // namespace

extern "C" int quillory_app_main(FlView* view, int argc, const char* const* argv) {
    auto* report = new std::string;
    add(*report, "pid", std::to_string(getpid()));
    add(*report, "argc", std::to_string(argc));
    for (int i = 0; i < argc; ++i) add(*report, "arg", argv[i]);

    std::string plugins;
    for (const gchar* const* name = fl_view_get_registered_plugin_names(view); *name != nullptr; ++name) {
        if (!plugins.empty()) plugins += ",";
        plugins += *name;
    }
    add(*report, "plugins", plugins);
    add(*report, "alternative_renderer",
        fl_engine_project_get_alternative_renderer_enabled(fl_view_get_project(view)) ? "1" : "0");
    add(*report, "view_has_focus", gtk_widget_is_focus(GTK_WIDGET(view)) ? "1" : "0");

    add(*report, "lc_numeric", setlocale(LC_NUMERIC, nullptr));
    add(*report, "lc_time", setlocale(LC_TIME, nullptr));
    char number[32];
    std::snprintf(number, sizeof number, "%.1f", 1.5);
    add(*report, "number", number);

    g_signal_connect_data(view, "first-frame", G_CALLBACK(onFirstFrame), report,
                          [](gpointer data, GClosure*) { delete static_cast<std::string*>(data); },
                          G_CONNECT_DEFAULT);
    // The view's first frame is the first with the application's widget in it.
    GtkWidget* content = gtk_label_new("test application");
    gtk_widget_show(content);
    gtk_container_add(GTK_CONTAINER(view), content);
    return 0;
}
