#include "runner/my_application.h"

#include <fontconfig/fontconfig.h>

#include <clocale>
#include <cstring>

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include "engine/embedding/fl_embedding.h"
#include "runner/generated_plugin_registrant.h"

namespace {

constexpr const char* kApplicationId = "com.quillory.app";
constexpr const char* kTitle = "quillory";
// Relative to the working directory, as scripts/run starts us in the bundle.
constexpr const char* kIconPath = "data/assets/images/logo_small.png";

}  // namespace

struct _MyApplication {
    GtkApplication parent_instance;
    char** entrypoint_arguments;
    FlEngineProject* project;
    GThread* fontconfig;
};

G_DEFINE_TYPE(MyApplication, my_application, GTK_TYPE_APPLICATION)

// The font files in dir, in name order, as fonts of the application only.
static void add_bundle_fonts(const gchar* dir) {
    GDir* folder = dir != nullptr ? g_dir_open(dir, 0, nullptr) : nullptr;
    if (folder == nullptr) return;
    GPtrArray* files = g_ptr_array_new_with_free_func(g_free);
    for (const gchar* name = g_dir_read_name(folder); name != nullptr; name = g_dir_read_name(folder)) {
        if (g_str_has_suffix(name, ".ttf") || g_str_has_suffix(name, ".otf")) {
            g_ptr_array_add(files, g_build_filename(dir, name, nullptr));
        }
    }
    g_dir_close(folder);
    g_ptr_array_sort(files, [](gconstpointer a, gconstpointer b) {
        return strcmp(*static_cast<const gchar* const*>(a), *static_cast<const gchar* const*>(b));
    });
    FcConfig* config = FcConfigGetCurrent();
    for (guint i = 0; i < files->len; ++i) {
        const auto* path = static_cast<const gchar*>(g_ptr_array_index(files, i));
        if (g_file_test(path, G_FILE_TEST_IS_REGULAR)) FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path));
    }
    g_ptr_array_unref(files);
}

// A header bar everywhere except on X11 under a window manager other than
// GNOME Shell, where the window manager's own title bar looks right.
static gboolean use_header_bar(GtkWindow* window) {
#ifdef GDK_WINDOWING_X11
    GdkScreen* screen = gtk_window_get_screen(window);
    if (screen != nullptr && GDK_IS_X11_SCREEN(screen)) {
        const gchar* wm_name = gdk_x11_screen_get_window_manager_name(screen);
        return g_strcmp0(wm_name, "GNOME Shell") == 0;
    }
#else
    (void)window;
#endif
    return TRUE;
}

// Once the first page is drawn: decoding the logo and handing it (and its scaled
// copies) to the X server would hold up that page. A missing or unreadable logo
// only costs the icon.
static void set_window_icon(FlView* view, gpointer) {
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
    if (!GTK_IS_WINDOW(toplevel)) return;
    GError* icon_error = nullptr;
    GdkPixbuf* icon = gdk_pixbuf_new_from_file_at_size(kIconPath, 128, 128, &icon_error);
    if (icon != nullptr) {
        gtk_window_set_icon(GTK_WINDOW(toplevel), icon);
        g_object_unref(icon);
    } else {
        g_clear_error(&icon_error);
    }
}

static void my_application_activate(GApplication* application) {
    MyApplication* self = MY_APPLICATION(application);
    // Before any widget lays out text: the bundle's fonts are in by then.
    if (self->fontconfig != nullptr) g_thread_join(g_steal_pointer(&self->fontconfig));
    GtkWindow* window = GTK_WINDOW(gtk_application_window_new(GTK_APPLICATION(application)));

    if (use_header_bar(window)) {
        GtkHeaderBar* header_bar = GTK_HEADER_BAR(gtk_header_bar_new());
        gtk_widget_show(GTK_WIDGET(header_bar));
        gtk_header_bar_set_title(header_bar, kTitle);
        gtk_header_bar_set_show_close_button(header_bar, TRUE);
        gtk_window_set_titlebar(window, GTK_WIDGET(header_bar));
    } else {
        gtk_window_set_title(window, kTitle);
    }
    gtk_window_set_default_size(window, 1280, 720);

    gtk_widget_show(GTK_WIDGET(window));
    // The window maps now, while the plug-ins register and the application loads;
    // its first paint still waits for the application.
    gdk_display_flush(gtk_widget_get_display(GTK_WIDGET(window)));

    // The project whose library is loading since start-up (a later activation makes its own).
    FlEngineProject* project = self->project != nullptr ? g_steal_pointer(&self->project) : fl_engine_project_new();
    fl_engine_project_set_entrypoint_arguments(project, self->entrypoint_arguments);
    fl_engine_project_set_alternative_renderer_enabled(project, FALSE);

    FlView* view = fl_view_new(project);
    // Connected ahead of the application's own handlers, so it finds the icon in place.
    g_signal_connect(view, "first-frame", G_CALLBACK(set_window_icon), nullptr);
    gtk_widget_show(GTK_WIDGET(view));
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

    fl_register_plugins(FL_PLUGIN_REGISTRY(view));

    // GTK has set every category from the environment; numbers must still
    // print and parse with a decimal point.
    setlocale(LC_NUMERIC, "C");

    gtk_widget_grab_focus(GTK_WIDGET(view));
    g_object_unref(project);
}

static gboolean my_application_local_command_line(GApplication* application, gchar*** arguments, int* exit_status) {
    MyApplication* self = MY_APPLICATION(application);
    // Everything after the program name; an empty argv (possible with execve) has none.
    gchar** args = *arguments;
    g_strfreev(self->entrypoint_arguments);
    self->entrypoint_arguments = g_strdupv(args != nullptr && args[0] != nullptr ? args + 1 : args);
    if (self->entrypoint_arguments == nullptr) self->entrypoint_arguments = g_new0(gchar*, 1);

    GError* error = nullptr;
    if (!g_application_register(application, nullptr, &error)) {
        g_warning("Failed to register: %s", error->message);
        g_clear_error(&error);
        *exit_status = 1;
        return TRUE;
    }

    g_application_activate(application);
    *exit_status = 0;
    return TRUE;
}

static void my_application_startup(GApplication* application) {
    MyApplication* self = MY_APPLICATION(application);
    // Fontconfig reads its configuration and font caches on a worker while GTK starts,
    // then adds the bundle's own fonts (the icon fonts): the first page's text and icons
    // would wait for that.
    if (self->project == nullptr) self->project = fl_engine_project_new();
    g_autofree gchar* fonts_dir = g_build_filename(fl_engine_project_get_assets_path(self->project), "fonts", nullptr);
    self->fontconfig = g_thread_new("fontconfig", [](gpointer dir) -> gpointer {
        FcInit();
        add_bundle_fonts(static_cast<const gchar*>(dir));
        g_free(dir);
        return nullptr;
    }, g_steal_pointer(&fonts_dir));
    // The display first (GTK's own start does this just the same, once): the loader's
    // work for it, the GL probe's libraries, is done before the worker below holds the
    // loader, and the rest of GTK's start runs beside the worker.
    const gboolean display_open = gtk_init_check(nullptr, nullptr);
#ifdef GDK_WINDOWING_X11
    // Xlib opens its cursor helper library the first time a bitmap is made (the window
    // icon's mask makes one): made here first, that open does not wait for the loader
    // while the worker below holds it.
    GdkDisplay* display = gdk_display_get_default();
    if (display != nullptr && GDK_IS_X11_DISPLAY(display)) {
        Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
        XFreePixmap(xdisplay, XCreatePixmap(xdisplay, DefaultRootWindow(xdisplay), 1, 1, 1));
    }
#endif
    // Likewise GIO's modules: the toolkit's start below reads its theme through GIO, whose
    // first use opens them, and that open would wait for the whole load on the worker.
    if (display_open) g_vfs_get_default();
    // The application library, with the C++ bindings it needs (the program does not link
    // them: their relocations would come before main), loads on a worker while GTK's
    // start finishes and the window is made and maps; the view's launch waits for it.
    // Without a display GTK's start below ends the program: nothing to load for.
    if (display_open) {
        fl_engine_project_preload_application_library(self->project);
    }
    G_APPLICATION_CLASS(my_application_parent_class)->startup(application);
}

static void my_application_shutdown(GApplication* application) {
    G_APPLICATION_CLASS(my_application_parent_class)->shutdown(application);
}

static void my_application_dispose(GObject* object) {
    MyApplication* self = MY_APPLICATION(object);
    if (self->fontconfig != nullptr) g_thread_join(g_steal_pointer(&self->fontconfig));
    g_clear_pointer(&self->entrypoint_arguments, g_strfreev);
    g_clear_object(&self->project);
    G_OBJECT_CLASS(my_application_parent_class)->dispose(object);
}

static void my_application_class_init(MyApplicationClass* klass) {
    G_APPLICATION_CLASS(klass)->startup = my_application_startup;
    G_APPLICATION_CLASS(klass)->activate = my_application_activate;
    G_APPLICATION_CLASS(klass)->local_command_line = my_application_local_command_line;
    G_APPLICATION_CLASS(klass)->shutdown = my_application_shutdown;
    G_OBJECT_CLASS(klass)->dispose = my_application_dispose;
}

static void my_application_init(MyApplication*) {}

MyApplication* my_application_new(void) {
    g_set_prgname(kApplicationId);
    return MY_APPLICATION(g_object_new(my_application_get_type(), "application-id", kApplicationId, "flags",
                                       G_APPLICATION_NON_UNIQUE, nullptr));
}
