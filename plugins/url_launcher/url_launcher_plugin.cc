#include "plugins/url_launcher/url_launcher_plugin.h"

#include <gtk/gtk.h>

#include <string>
#include <string_view>

#include "engine/embedding/fl_embedding.h"
#include "plugins/common/method_call.h"

G_DECLARE_FINAL_TYPE(UrlLauncherPlugin, url_launcher_plugin, URL_LAUNCHER, PLUGIN, GObject)

struct _UrlLauncherPlugin {
    GObject parent_instance;
    FlView* view;  // weak: the display to launch on
};

G_DEFINE_TYPE(UrlLauncherPlugin, url_launcher_plugin, G_TYPE_OBJECT)

namespace {

constexpr const char* kChannel = "com.quillory/url_launcher";

using plugin_support::CallError;
using plugin_support::respondError;

// http and https with a host, or mailto; everything else is refused.
gboolean is_allowed(const gchar* url) {
    // The parser lets blanks and control characters through; no real address has them unescaped.
    for (const gchar* c = url; *c != '\0'; ++c) {
        if (static_cast<guchar>(*c) <= 0x20 || *c == 0x7f) return FALSE;
    }
    g_autoptr(GUri) uri = g_uri_parse(url, G_URI_FLAGS_NONE, nullptr);
    if (uri == nullptr) return FALSE;
    std::string_view scheme = g_uri_get_scheme(uri);  // always lower case
    if (scheme == "http" || scheme == "https") {
        const gchar* host = g_uri_get_host(uri);
        return host != nullptr && *host != '\0';
    }
    return scheme == "mailto";
}

GAppLaunchContext* launch_context(UrlLauncherPlugin* self) {
    GdkDisplay* display =
        self->view != nullptr ? gtk_widget_get_display(GTK_WIDGET(self->view)) : gdk_display_get_default();
    return display != nullptr ? G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)) : nullptr;
}

void launched_cb(GObject*, GAsyncResult* result, gpointer user_data) {
    g_autoptr(FlMethodCall) call = FL_METHOD_CALL(user_data);
    g_autoptr(GError) error = nullptr;
    if (g_app_info_launch_default_for_uri_finish(result, &error)) {
        plugin_support::respondBool(call, true);
    } else {
        respondError(call, "launch_failed", error->message);
    }
}

void method_call_cb(FlMethodChannel*, FlMethodCall* call, gpointer user_data) {
    auto* self = URL_LAUNCHER_PLUGIN(user_data);
    std::string_view method = fl_method_call_get_name(call);
    if (method != "launch" && method != "canLaunch") {
        fl_method_call_respond_not_implemented(call, nullptr);
        return;
    }
    std::string url_text;
    try {
        url_text = plugin_support::requiredString(fl_method_call_get_args(call), "url");
    } catch (const CallError& e) {
        respondError(call, e);
        return;
    }
    const gchar* url = url_text.c_str();
    // A NUL inside would make the checked text differ from what the handler gets.
    bool allowed = url_text.find('\0') == std::string::npos && is_allowed(url);

    if (method == "canLaunch") {
        gboolean handled = FALSE;
        if (allowed) {
            g_autofree gchar* scheme = g_uri_parse_scheme(url);
            g_autoptr(GAppInfo) handler = g_app_info_get_default_for_uri_scheme(scheme);
            handled = handler != nullptr;
        }
        plugin_support::respondBool(call, handled);
        return;
    }

    if (!allowed) {
        respondError(call, "refused_url", "only http, https and mailto addresses are opened");
        return;
    }
    g_autoptr(GAppLaunchContext) context = launch_context(self);
    g_app_info_launch_default_for_uri_async(url, context, nullptr, launched_cb, g_object_ref(call));
}

}  // namespace

static void url_launcher_plugin_dispose(GObject* object) {
    auto* self = URL_LAUNCHER_PLUGIN(object);
    if (self->view != nullptr) {
        g_object_remove_weak_pointer(G_OBJECT(self->view), reinterpret_cast<gpointer*>(&self->view));
        self->view = nullptr;
    }
    G_OBJECT_CLASS(url_launcher_plugin_parent_class)->dispose(object);
}

static void url_launcher_plugin_class_init(UrlLauncherPluginClass* klass) {
    G_OBJECT_CLASS(klass)->dispose = url_launcher_plugin_dispose;
}

static void url_launcher_plugin_init(UrlLauncherPlugin*) {}

void url_launcher_plugin_register_with_registrar(FlPluginRegistrar* registrar) {
    auto* self = URL_LAUNCHER_PLUGIN(g_object_new(url_launcher_plugin_get_type(), nullptr));
    self->view = fl_plugin_registrar_get_view(registrar);
    if (self->view != nullptr) g_object_add_weak_pointer(G_OBJECT(self->view), reinterpret_cast<gpointer*>(&self->view));

    g_autoptr(FlStandardMethodCodec) codec = fl_standard_method_codec_new();
    g_autoptr(FlMethodChannel) channel =
        fl_method_channel_new(fl_plugin_registrar_get_messenger(registrar), kChannel, FL_METHOD_CODEC(codec));
    fl_method_channel_set_method_call_handler(channel, method_call_cb, self, g_object_unref);
}
