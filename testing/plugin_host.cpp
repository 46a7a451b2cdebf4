#include "testing/plugin_host.h"

#include "testing/loop.h"

namespace testing_support {

PluginHost::PluginHost() {
    FlEngineProject* project = fl_engine_project_new();
    fl_engine_project_set_application_library_path(project, EMBEDDING_TEST_APP);
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window_), 400, 300);
    view_ = fl_view_new(project);
    g_object_unref(project);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
}

PluginHost::~PluginHost() {
    gtk_widget_destroy(window_);
    pumpUntilIdle();
}

void PluginHost::registerPlugin(const char* name, void (*registerWithRegistrar)(FlPluginRegistrar*)) {
    FlPluginRegistrar* registrar = fl_plugin_registry_get_registrar_for_plugin(FL_PLUGIN_REGISTRY(view_), name);
    registerWithRegistrar(registrar);
    g_object_unref(registrar);
}

void PluginHost::show() {
    gtk_widget_show_all(window_);
    pumpUntil([this] { return gtk_widget_get_mapped(GTK_WIDGET(view_)); });
    pumpUntilIdle();
}

}  // namespace testing_support
