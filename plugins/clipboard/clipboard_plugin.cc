#include "plugins/clipboard/clipboard_plugin.h"

#include <gtk/gtk.h>

#include <string>
#include <string_view>

#include "engine/embedding/fl_embedding.h"
#include "plugins/common/method_call.h"

G_DECLARE_FINAL_TYPE(ClipboardPlugin, clipboard_plugin, CLIPBOARD, PLUGIN, GObject)

struct _ClipboardPlugin {
    GObject parent_instance;
    FlView* view;  // weak: its display's clipboard is the one served
};

G_DEFINE_TYPE(ClipboardPlugin, clipboard_plugin, G_TYPE_OBJECT)

namespace {

constexpr const char* kChannel = "com.quillory/clipboard";

using plugin_support::CallError;
using plugin_support::respondError;
using plugin_support::respondSuccess;

GtkClipboard* clipboard_for(ClipboardPlugin* self) {
    GdkDisplay* display =
        self->view != nullptr ? gtk_widget_get_display(GTK_WIDGET(self->view)) : gdk_display_get_default();
    return display != nullptr ? gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD) : nullptr;
}

GdkAtom png_atom() { return gdk_atom_intern_static_string("image/png"); }

// value: transfer full.
void respond_value(FlMethodCall* call, FlValue* value) {
    respondSuccess(call, value);
    fl_value_unref(value);
}

// The image we put on the clipboard, kept until another owner replaces it.
struct OfferedImage {
    GdkPixbuf* pixbuf;
    GBytes* png;  // the caller's own bytes when they were PNG, else NULL
};

void offer_image(GtkClipboard*, GtkSelectionData* selection, guint, gpointer data) {
    auto* image = static_cast<OfferedImage*>(data);
    if (image->png != nullptr && gtk_selection_data_get_target(selection) == png_atom()) {
        gsize size = 0;
        const auto* bytes = static_cast<const guchar*>(g_bytes_get_data(image->png, &size));
        gtk_selection_data_set(selection, png_atom(), 8, bytes, static_cast<gint>(size));
    } else {
        gtk_selection_data_set_pixbuf(selection, image->pixbuf);
    }
}

void release_image(GtkClipboard*, gpointer data) {
    auto* image = static_cast<OfferedImage*>(data);
    g_object_unref(image->pixbuf);
    if (image->png) g_bytes_unref(image->png);
    delete image;
}

void set_image(GtkClipboard* clipboard, FlMethodCall* call) {
    FlValue* bytes = nullptr;
    try {
        bytes = plugin_support::requiredMember(fl_method_call_get_args(call), "bytes", FL_VALUE_TYPE_UINT8_LIST,
                                               "a byte list");
    } catch (const CallError& e) {
        respondError(call, e);
        return;
    }
    const guchar* data = fl_value_get_uint8_list(bytes);
    gsize size = fl_value_get_length(bytes);
    g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new();
    g_autoptr(GError) error = nullptr;
    bool read = size > 0 && gdk_pixbuf_loader_write(loader, data, size, &error);
    // Close even after a failed write, as the loader expects.
    read = gdk_pixbuf_loader_close(loader, read ? &error : nullptr) && read;
    GdkPixbuf* pixbuf = read ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf == nullptr) {
        respondError(call, "invalid_image", error ? error->message : "no image data");
        return;
    }
    GdkPixbufFormat* format = gdk_pixbuf_loader_get_format(loader);
    g_autofree gchar* format_name = format ? gdk_pixbuf_format_get_name(format) : nullptr;

    auto* image = new OfferedImage{GDK_PIXBUF(g_object_ref(pixbuf)),
                                   g_strcmp0(format_name, "png") == 0 ? g_bytes_new(data, size) : nullptr};
    GtkTargetList* list = gtk_target_list_new(nullptr, 0);
    gtk_target_list_add_image_targets(list, 0, TRUE);
    gint n_targets = 0;
    GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &n_targets);
    gboolean owned = gtk_clipboard_set_with_data(clipboard, targets, static_cast<guint>(n_targets), offer_image,
                                                 release_image, image);
    gtk_target_table_free(targets, n_targets);
    gtk_target_list_unref(list);
    if (!owned) {
        release_image(clipboard, image);
        respondError(call, "unavailable", "the clipboard cannot be set");
        return;
    }
    // A clipboard manager may keep it after we quit.
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    respondSuccess(call, nullptr);
}

void set_text(GtkClipboard* clipboard, FlMethodCall* call) {
    std::string text;
    try {
        text = plugin_support::requiredString(fl_method_call_get_args(call), "text");
    } catch (const CallError& e) {
        respondError(call, e);
        return;
    }
    gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
    gtk_clipboard_set_can_store(clipboard, nullptr, 0);
    respondSuccess(call, nullptr);
}

void text_received(GtkClipboard*, const gchar* text, gpointer data) {
    g_autoptr(FlMethodCall) call = FL_METHOD_CALL(data);
    respond_value(call, text ? fl_value_new_string(text) : fl_value_new_null());
}

void image_received(GtkClipboard*, GdkPixbuf* pixbuf, gpointer data) {
    g_autoptr(FlMethodCall) call = FL_METHOD_CALL(data);
    if (pixbuf == nullptr) {
        respond_value(call, fl_value_new_null());
        return;
    }
    g_autofree gchar* buffer = nullptr;
    gsize size = 0;
    g_autoptr(GError) error = nullptr;
    if (!gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", &error, nullptr)) {
        respondError(call, "unavailable", error->message);
        return;
    }
    respond_value(call, fl_value_new_uint8_list(reinterpret_cast<const uint8_t*>(buffer), size));
}

void png_received(GtkClipboard* clipboard, GtkSelectionData* selection, gpointer data) {
    gint length = gtk_selection_data_get_length(selection);
    if (length > 0) {
        g_autoptr(FlMethodCall) call = FL_METHOD_CALL(data);
        respond_value(call, fl_value_new_uint8_list(gtk_selection_data_get_data(selection), length));
        return;
    }
    // No PNG on offer: take any image type and convert it.
    gtk_clipboard_request_image(clipboard, image_received, data);
}

void method_call_cb(FlMethodChannel*, FlMethodCall* call, gpointer user_data) {
    auto* self = CLIPBOARD_PLUGIN(user_data);
    std::string_view method = fl_method_call_get_name(call);
    if (method != "setText" && method != "getText" && method != "setImage" && method != "getImage") {
        fl_method_call_respond_not_implemented(call, nullptr);
        return;
    }
    GtkClipboard* clipboard = clipboard_for(self);
    if (clipboard == nullptr) {
        respondError(call, "unavailable", "there is no display");
        return;
    }
    if (method == "getText") {
        gtk_clipboard_request_text(clipboard, text_received, g_object_ref(call));
    } else if (method == "getImage") {
        gtk_clipboard_request_contents(clipboard, png_atom(), png_received, g_object_ref(call));
    } else if (method == "setText") {
        set_text(clipboard, call);
    } else {
        set_image(clipboard, call);
    }
}

}  // namespace

static void clipboard_plugin_dispose(GObject* object) {
    auto* self = CLIPBOARD_PLUGIN(object);
    if (self->view != nullptr) {
        g_object_remove_weak_pointer(G_OBJECT(self->view), reinterpret_cast<gpointer*>(&self->view));
        self->view = nullptr;
    }
    G_OBJECT_CLASS(clipboard_plugin_parent_class)->dispose(object);
}

static void clipboard_plugin_class_init(ClipboardPluginClass* klass) {
    G_OBJECT_CLASS(klass)->dispose = clipboard_plugin_dispose;
}

static void clipboard_plugin_init(ClipboardPlugin*) {}

void clipboard_plugin_register_with_registrar(FlPluginRegistrar* registrar) {
    auto* self = CLIPBOARD_PLUGIN(g_object_new(clipboard_plugin_get_type(), nullptr));
    self->view = fl_plugin_registrar_get_view(registrar);
    if (self->view != nullptr) g_object_add_weak_pointer(G_OBJECT(self->view), reinterpret_cast<gpointer*>(&self->view));

    g_autoptr(FlStandardMethodCodec) codec = fl_standard_method_codec_new();
    g_autoptr(FlMethodChannel) channel =
        fl_method_channel_new(fl_plugin_registrar_get_messenger(registrar), kChannel, FL_METHOD_CODEC(codec));
    fl_method_channel_set_method_call_handler(channel, method_call_cb, self, g_object_unref);
}
