#include "plugins/drop_target/drop_target_plugin.h"

#include <gtk/gtk.h>

#include "engine/embedding/fl_embedding.h"

G_DECLARE_FINAL_TYPE(DropTargetPlugin, drop_target_plugin, DROP_TARGET, PLUGIN, GObject)

struct _DropTargetPlugin {
    GObject parent_instance;
    FlEventChannel* events;  // weak: the messenger holds it
    GtkWidget* view;         // weak
    gboolean listening;
    gboolean inside;         // "enter" sent, "leave" not yet
};

G_DEFINE_TYPE(DropTargetPlugin, drop_target_plugin, G_TYPE_OBJECT)

namespace {

constexpr const char* kEventChannel = "com.quillory/drop_target/events";

void send(DropTargetPlugin* self, const char* type, FlValue* paths, gint x, gint y, bool with_position) {
    if (self->events == nullptr) return;
    g_autoptr(FlValue) event = fl_value_new_map();
    fl_value_set_string_take(event, "type", fl_value_new_string(type));
    if (with_position) {
        fl_value_set_string_take(event, "x", fl_value_new_float(x));
        fl_value_set_string_take(event, "y", fl_value_new_float(y));
    }
    if (paths != nullptr) fl_value_set_string(event, "paths", paths);
    fl_event_channel_send(self->events, event, nullptr, nullptr);
}

gboolean on_drag_motion(GtkWidget*, GdkDragContext*, gint x, gint y, guint, gpointer data) {
    auto* self = DROP_TARGET_PLUGIN(data);
    send(self, self->inside ? "move" : "enter", nullptr, x, y, true);
    self->inside = TRUE;
    // The default motion handling answers the source; let other handlers see the motion too.
    return FALSE;
}

void on_drag_leave(GtkWidget*, GdkDragContext*, guint, gpointer data) {
    auto* self = DROP_TARGET_PLUGIN(data);
    if (!self->inside) return;
    self->inside = FALSE;
    send(self, "leave", nullptr, 0, 0, false);
}

// A file: URI on this machine, as a path; NULL for anything else.
gchar* local_path(const gchar* uri) {
    g_autofree gchar* hostname = nullptr;
    gchar* path = g_filename_from_uri(uri, &hostname, nullptr);
    if (path != nullptr && hostname != nullptr && g_ascii_strcasecmp(hostname, "localhost") != 0 &&
        g_ascii_strcasecmp(hostname, g_get_host_name()) != 0) {
        g_clear_pointer(&path, g_free);
    }
    return path;
}

void on_drag_data_received(GtkWidget*, GdkDragContext*, gint x, gint y, GtkSelectionData* selection, guint, guint,
                           gpointer data) {
    auto* self = DROP_TARGET_PLUGIN(data);
    g_auto(GStrv) uris = gtk_selection_data_get_uris(selection);
    if (uris == nullptr) return;
    g_autoptr(FlValue) paths = fl_value_new_list();
    for (gchar** uri = uris; *uri != nullptr; ++uri) {
        g_autofree gchar* path = local_path(*uri);
        if (path != nullptr) fl_value_append_take(paths, fl_value_new_string(path));
    }
    if (fl_value_get_length(paths) > 0) send(self, "drop", paths, x, y, true);
}

void stop_listening(DropTargetPlugin* self) {
    if (self->listening && self->view != nullptr) {
        gtk_drag_dest_unset(self->view);
        g_signal_handlers_disconnect_by_data(self->view, self);
    }
    self->listening = FALSE;
    self->inside = FALSE;
}

FlMethodErrorResponse* listen_cb(FlEventChannel*, FlValue*, gpointer data) {
    auto* self = DROP_TARGET_PLUGIN(data);
    if (self->view == nullptr) return fl_method_error_response_new("no_view", "the view is gone", nullptr);
    if (self->listening) return nullptr;
    // The default handling answers the source and fetches the data on drop.
    gtk_drag_dest_set(self->view, static_cast<GtkDestDefaults>(GTK_DEST_DEFAULT_MOTION | GTK_DEST_DEFAULT_DROP),
                      nullptr, 0, GDK_ACTION_COPY);
    gtk_drag_dest_add_uri_targets(self->view);
    g_signal_connect(self->view, "drag-motion", G_CALLBACK(on_drag_motion), self);
    g_signal_connect(self->view, "drag-leave", G_CALLBACK(on_drag_leave), self);
    g_signal_connect(self->view, "drag-data-received", G_CALLBACK(on_drag_data_received), self);
    self->listening = TRUE;
    return nullptr;
}

FlMethodErrorResponse* cancel_cb(FlEventChannel*, FlValue*, gpointer data) {
    stop_listening(DROP_TARGET_PLUGIN(data));
    return nullptr;
}

}  // namespace

static void drop_target_plugin_dispose(GObject* object) {
    auto* self = DROP_TARGET_PLUGIN(object);
    stop_listening(self);
    if (self->view != nullptr) {
        g_object_remove_weak_pointer(G_OBJECT(self->view), reinterpret_cast<gpointer*>(&self->view));
        self->view = nullptr;
    }
    if (self->events != nullptr) {
        g_object_remove_weak_pointer(G_OBJECT(self->events), reinterpret_cast<gpointer*>(&self->events));
        self->events = nullptr;
    }
    G_OBJECT_CLASS(drop_target_plugin_parent_class)->dispose(object);
}

static void drop_target_plugin_class_init(DropTargetPluginClass* klass) {
    G_OBJECT_CLASS(klass)->dispose = drop_target_plugin_dispose;
}

static void drop_target_plugin_init(DropTargetPlugin*) {}

void drop_target_plugin_register_with_registrar(FlPluginRegistrar* registrar) {
    auto* self = DROP_TARGET_PLUGIN(g_object_new(drop_target_plugin_get_type(), nullptr));
    FlView* view = fl_plugin_registrar_get_view(registrar);
    if (view != nullptr) {
        self->view = GTK_WIDGET(view);
        g_object_add_weak_pointer(G_OBJECT(self->view), reinterpret_cast<gpointer*>(&self->view));
    }

    g_autoptr(FlStandardMethodCodec) codec = fl_standard_method_codec_new();
    g_autoptr(FlEventChannel) events =
        fl_event_channel_new(fl_plugin_registrar_get_messenger(registrar), kEventChannel, FL_METHOD_CODEC(codec));
    self->events = events;
    g_object_add_weak_pointer(G_OBJECT(self->events), reinterpret_cast<gpointer*>(&self->events));
    // The messenger keeps the channel while its handlers are set, and the channel the plug-in.
    fl_event_channel_set_stream_handlers(events, listen_cb, cancel_cb, self, g_object_unref);
}
