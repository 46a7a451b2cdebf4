#pragma once

#include "engine/embedding/fl_plugin_registry.h"

G_BEGIN_DECLS

// Registers the native plug-ins with the view's registry, in a fixed order.
void fl_register_plugins(FlPluginRegistry* registry);

G_END_DECLS
