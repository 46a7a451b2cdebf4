#include "engine/embedding/fl_view.h"

#include "engine/embedding/app_entry.h"
#include "engine/embedding/plugin_registrar_private.h"

#include <dlfcn.h>

#include <cstdlib>

struct _FlView {
    GtkEventBox parent_instance;
    FlEngineProject* project;
    FlBinaryMessenger* platform_messenger;
    FlBinaryMessenger* application_messenger;
    GPtrArray* plugin_names;  // NULL-terminated
    GHashTable* platform_views;  // gint64* id -> GtkWidget* (strong)
    GtkWindow* window;        // weak: the toplevel whose state we follow
    gboolean iconified;
    FlAppLifecycleState lifecycle_state;
    gboolean first_frame_drawn;
    gboolean focus_anticipated;  // the focused state given ahead of the window's activation
    guint launch_source;
    guint first_frame_source;
};

enum { SIGNAL_FIRST_FRAME, SIGNAL_LIFECYCLE_STATE_CHANGED, N_SIGNALS };
static guint view_signals[N_SIGNALS];

static void fl_view_plugin_registry_iface_init(FlPluginRegistryInterface* iface);

G_DEFINE_TYPE_WITH_CODE(FlView, fl_view, GTK_TYPE_EVENT_BOX,
                        G_IMPLEMENT_INTERFACE(fl_plugin_registry_get_type(), fl_view_plugin_registry_iface_init))

static FlPluginRegistrar* fl_view_get_registrar_for_plugin(FlPluginRegistry* registry, const gchar* name) {
    FlView* self = FL_VIEW(registry);
    g_ptr_array_insert(self->plugin_names, static_cast<gint>(self->plugin_names->len) - 1, g_strdup(name));
    return engine::detail::newPluginRegistrar(self, self->platform_messenger);
}

static void fl_view_plugin_registry_iface_init(FlPluginRegistryInterface* iface) {
    iface->get_registrar_for_plugin = fl_view_get_registrar_for_plugin;
}

static void set_lifecycle_state(FlView* self, FlAppLifecycleState state) {
    if (self->lifecycle_state == state) return;
    self->lifecycle_state = state;
    g_signal_emit(self, view_signals[SIGNAL_LIFECYCLE_STATE_CHANGED], 0, static_cast<gint>(state));
}

static void update_lifecycle_state(FlView* self) {
    if (self->window == nullptr) {
        set_lifecycle_state(self, FL_APP_LIFECYCLE_STATE_DETACHED);
    } else if (self->iconified) {
        set_lifecycle_state(self, FL_APP_LIFECYCLE_STATE_HIDDEN);
    } else if (gtk_window_is_active(self->window)) {
        set_lifecycle_state(self, FL_APP_LIFECYCLE_STATE_RESUMED);
    } else {
        set_lifecycle_state(self, FL_APP_LIFECYCLE_STATE_INACTIVE);
    }
}

static void unwatch_window(FlView* self) {
    if (self->window == nullptr) return;
    g_signal_handlers_disconnect_by_data(self->window, self);
    g_object_remove_weak_pointer(G_OBJECT(self->window), reinterpret_cast<gpointer*>(&self->window));
    self->window = nullptr;
    self->iconified = FALSE;
}

static void watch_window(FlView* self, GtkWindow* window);

static void on_window_active(GObject*, GParamSpec*, gpointer data) {
    FlView* self = FL_VIEW(data);
    // From here the toolkit keeps the focused state itself.
    self->focus_anticipated = FALSE;
    update_lifecycle_state(self);
}

// The window's activation gives its focus widget, this view, the focused state. Coming once the
// application's widgets have styles, that new state restyles every one of them before the first
// frame. The activation a new window gets is given here, before the application adds anything;
// a window still not active when the first frame is drawn has it taken back.
static void anticipate_focus(FlView* self) {
    GtkWidget* widget = GTK_WIDGET(self);
    GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
    if (!GTK_IS_WINDOW(toplevel) || gtk_window_get_focus(GTK_WINDOW(toplevel)) != widget) return;
    if (gtk_window_is_active(GTK_WINDOW(toplevel))) return;
    if (gtk_widget_get_state_flags(widget) & GTK_STATE_FLAG_FOCUSED) return;
    self->focus_anticipated = TRUE;
    gtk_widget_set_state_flags(widget, GTK_STATE_FLAG_FOCUSED, FALSE);
}

static void end_anticipated_focus(FlView* self) {
    if (!self->focus_anticipated) return;
    self->focus_anticipated = FALSE;
    if (!gtk_widget_has_focus(GTK_WIDGET(self))) gtk_widget_unset_state_flags(GTK_WIDGET(self), GTK_STATE_FLAG_FOCUSED);
}

static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    FlView* self = FL_VIEW(data);
    self->iconified = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    update_lifecycle_state(self);
    return FALSE;
}

static void on_window_destroy(GtkWidget*, gpointer data) { watch_window(FL_VIEW(data), nullptr); }

static void watch_window(FlView* self, GtkWindow* window) {
    if (self->window != window) {
        unwatch_window(self);
        if (window) {
            self->window = window;
            g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&self->window));
            g_signal_connect(window, "notify::is-active", G_CALLBACK(on_window_active), self);
            g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), self);
            g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroy), self);
            GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
            self->iconified = gdk_window && (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_ICONIFIED) != 0;
        }
    }
    update_lifecycle_state(self);
}

static void fl_view_hierarchy_changed(GtkWidget* widget, GtkWidget* previous_toplevel) {
    if (GTK_WIDGET_CLASS(fl_view_parent_class)->hierarchy_changed) {
        GTK_WIDGET_CLASS(fl_view_parent_class)->hierarchy_changed(widget, previous_toplevel);
    }
    GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
    bool in_window = toplevel != widget && gtk_widget_is_toplevel(toplevel) && GTK_IS_WINDOW(toplevel);
    watch_window(FL_VIEW(widget), in_window ? GTK_WINDOW(toplevel) : nullptr);
}

static gboolean emit_first_frame(gpointer data) {
    FlView* self = FL_VIEW(data);
    self->first_frame_source = 0;
    end_anticipated_focus(self);
    g_signal_emit(self, view_signals[SIGNAL_FIRST_FRAME], 0);
    return G_SOURCE_REMOVE;
}

static gboolean fl_view_draw(GtkWidget* widget, cairo_t* cr) {
    gboolean handled = GTK_WIDGET_CLASS(fl_view_parent_class)->draw(widget, cr);
    FlView* self = FL_VIEW(widget);
    // A frame drawn while the application is still starting shows none of it: the window's
    // own background, which the frame clock may paint while the start waits on a worker.
    if (!self->first_frame_drawn && gtk_bin_get_child(GTK_BIN(widget)) != nullptr) {
        self->first_frame_drawn = TRUE;
        // Runs once the paint that called us has finished the frame.
        self->first_frame_source = g_idle_add(emit_first_frame, self);
    }
    return handled;
}

[[noreturn]] static void fail_launch(const gchar* text) {
    g_printerr("%s\n", text);
    exit(1);
}

static void launch_application(FlView* self) {
    const gchar* path = fl_engine_project_get_application_library_path(self->project);
    fl_engine_project_wait_for_application_library(self->project);
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        g_autofree gchar* text = g_strdup_printf("Cannot load the application library %s: %s", path, dlerror());
        fail_launch(text);
    }
    // The library stays loaded for the rest of the process: its code runs on the loop.
    dlerror();
    auto entry = reinterpret_cast<QuilloryAppEntry>(dlsym(library, QUILLORY_APP_ENTRY_SYMBOL));
    if (entry == nullptr) {
        const char* reason = dlerror();
        g_autofree gchar* text = g_strdup_printf("The application library %s has no entry point %s: %s", path,
                                                 QUILLORY_APP_ENTRY_SYMBOL, reason ? reason : "symbol is NULL");
        fail_launch(text);
    }
    anticipate_focus(self);
    gchar** argv = fl_engine_project_get_entrypoint_arguments(self->project);
    int status = entry(self, static_cast<int>(g_strv_length(argv)), argv);
    if (status != 0) {
        g_printerr("The application entry point in %s failed with status %d\n", path, status);
        exit(status);
    }
}

static gboolean launch_cb(gpointer data) {
    FlView* self = FL_VIEW(data);
    self->launch_source = 0;
    launch_application(self);
    return G_SOURCE_REMOVE;
}

static void fl_view_dispose(GObject* object) {
    FlView* self = FL_VIEW(object);
    g_clear_handle_id(&self->launch_source, g_source_remove);
    g_clear_handle_id(&self->first_frame_source, g_source_remove);
    unwatch_window(self);
    // Drops every channel handler, and with them the plug-ins they keep alive.
    if (self->platform_messenger) fl_binary_messenger_shutdown(self->platform_messenger);
    g_clear_object(&self->platform_messenger);
    g_clear_object(&self->application_messenger);
    g_clear_object(&self->project);
    if (self->platform_views) g_hash_table_remove_all(self->platform_views);
    G_OBJECT_CLASS(fl_view_parent_class)->dispose(object);
}

static void fl_view_finalize(GObject* object) {
    FlView* self = FL_VIEW(object);
    g_ptr_array_unref(self->plugin_names);
    g_hash_table_unref(self->platform_views);
    G_OBJECT_CLASS(fl_view_parent_class)->finalize(object);
}

static void fl_view_class_init(FlViewClass* klass) {
    G_OBJECT_CLASS(klass)->dispose = fl_view_dispose;
    G_OBJECT_CLASS(klass)->finalize = fl_view_finalize;
    GTK_WIDGET_CLASS(klass)->draw = fl_view_draw;
    GTK_WIDGET_CLASS(klass)->hierarchy_changed = fl_view_hierarchy_changed;
    view_signals[SIGNAL_FIRST_FRAME] = g_signal_new("first-frame", fl_view_get_type(), G_SIGNAL_RUN_LAST, 0, nullptr,
                                                    nullptr, nullptr, G_TYPE_NONE, 0);
    view_signals[SIGNAL_LIFECYCLE_STATE_CHANGED] =
        g_signal_new("lifecycle-state-changed", fl_view_get_type(), G_SIGNAL_RUN_LAST, 0, nullptr, nullptr, nullptr,
                     G_TYPE_NONE, 1, G_TYPE_INT);
}

static void fl_view_init(FlView* self) {
    self->plugin_names = g_ptr_array_new_with_free_func(g_free);
    g_ptr_array_add(self->plugin_names, nullptr);
    self->platform_views = g_hash_table_new_full(g_int64_hash, g_int64_equal, g_free, g_object_unref);
    self->lifecycle_state = FL_APP_LIFECYCLE_STATE_DETACHED;
    // The runner gives the view the keyboard focus before the application has added anything.
    gtk_widget_set_can_focus(GTK_WIDGET(self), TRUE);
}

FlView* fl_view_new(FlEngineProject* project) {
    g_return_val_if_fail(FL_IS_ENGINE_PROJECT(project), nullptr);
    FlView* self = FL_VIEW(g_object_new(fl_view_get_type(), nullptr));
    self->project = FL_ENGINE_PROJECT(g_object_ref(project));
    fl_binary_messenger_new_pair(&self->platform_messenger, &self->application_messenger);
    // On the loop, so the runner registers its plug-ins first; ahead of the
    // redraw, so the first frame already shows the application.
    self->launch_source = g_idle_add_full(G_PRIORITY_DEFAULT, launch_cb, self, nullptr);
    return self;
}

FlEngineProject* fl_view_get_project(FlView* self) {
    g_return_val_if_fail(FL_IS_VIEW(self), nullptr);
    return self->project;
}

FlBinaryMessenger* fl_view_get_application_messenger(FlView* self) {
    g_return_val_if_fail(FL_IS_VIEW(self), nullptr);
    return self->application_messenger;
}

FlAppLifecycleState fl_view_get_lifecycle_state(FlView* self) {
    g_return_val_if_fail(FL_IS_VIEW(self), FL_APP_LIFECYCLE_STATE_DETACHED);
    return self->lifecycle_state;
}

const gchar* const* fl_view_get_registered_plugin_names(FlView* self) {
    g_return_val_if_fail(FL_IS_VIEW(self), nullptr);
    return reinterpret_cast<const gchar* const*>(self->plugin_names->pdata);
}

gboolean fl_view_register_platform_view(FlView* self, gint64 id, GtkWidget* widget) {
    g_return_val_if_fail(FL_IS_VIEW(self), FALSE);
    g_return_val_if_fail(GTK_IS_WIDGET(widget), FALSE);
    if (g_hash_table_contains(self->platform_views, &id)) return FALSE;
    g_hash_table_insert(self->platform_views, g_memdup2(&id, sizeof id), g_object_ref_sink(widget));
    return TRUE;
}

GtkWidget* fl_view_get_platform_view(FlView* self, gint64 id) {
    g_return_val_if_fail(FL_IS_VIEW(self), nullptr);
    return GTK_WIDGET(g_hash_table_lookup(self->platform_views, &id));
}

gboolean fl_view_unregister_platform_view(FlView* self, gint64 id) {
    g_return_val_if_fail(FL_IS_VIEW(self), FALSE);
    return g_hash_table_remove(self->platform_views, &id);
}
