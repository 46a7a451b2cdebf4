#include "engine/embedding/fl_plugin_registrar.h"

#include "engine/embedding/plugin_registrar_private.h"

struct _FlPluginRegistrar {
    GObject parent_instance;
    FlBinaryMessenger* messenger;
    FlView* view;  // weak
};

G_DEFINE_TYPE(FlPluginRegistrar, fl_plugin_registrar, G_TYPE_OBJECT)

static void fl_plugin_registrar_dispose(GObject* object) {
    auto* self = FL_PLUGIN_REGISTRAR(object);
    if (self->view) {
        g_object_remove_weak_pointer(G_OBJECT(self->view), reinterpret_cast<gpointer*>(&self->view));
        self->view = nullptr;
    }
    g_clear_object(&self->messenger);
    G_OBJECT_CLASS(fl_plugin_registrar_parent_class)->dispose(object);
}

static void fl_plugin_registrar_class_init(FlPluginRegistrarClass* klass) {
    G_OBJECT_CLASS(klass)->dispose = fl_plugin_registrar_dispose;
}

static void fl_plugin_registrar_init(FlPluginRegistrar*) {}

FlPluginRegistrar* engine::detail::newPluginRegistrar(FlView* view, FlBinaryMessenger* messenger) {
    auto* self = FL_PLUGIN_REGISTRAR(g_object_new(fl_plugin_registrar_get_type(), nullptr));
    self->messenger = FL_BINARY_MESSENGER(g_object_ref(messenger));
    self->view = view;
    if (view) g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&self->view));
    return self;
}

FlBinaryMessenger* fl_plugin_registrar_get_messenger(FlPluginRegistrar* self) {
    g_return_val_if_fail(FL_IS_PLUGIN_REGISTRAR(self), nullptr);
    return self->messenger;
}

FlView* fl_plugin_registrar_get_view(FlPluginRegistrar* self) {
    g_return_val_if_fail(FL_IS_PLUGIN_REGISTRAR(self), nullptr);
    return self->view;
}
