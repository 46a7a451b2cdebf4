#pragma once

// Where plug-ins are registered: hands out one registrar per plug-in name.

#include <glib-object.h>

#include "engine/embedding/fl_plugin_registrar.h"

G_BEGIN_DECLS

G_DECLARE_INTERFACE(FlPluginRegistry, fl_plugin_registry, FL, PLUGIN_REGISTRY, GObject)

struct _FlPluginRegistryInterface {
    GTypeInterface g_iface;
    FlPluginRegistrar* (*get_registrar_for_plugin)(FlPluginRegistry* registry, const gchar* name);
};

// A new registrar for the named plug-in (transfer full).
FlPluginRegistrar* fl_plugin_registry_get_registrar_for_plugin(FlPluginRegistry* registry, const gchar* name);

G_END_DECLS
