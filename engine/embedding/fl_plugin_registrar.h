#pragma once

// What a plug-in gets at registration: the messenger its channels use and the
// view it serves.

#include <glib-object.h>

#include "engine/embedding/fl_binary_messenger.h"

G_BEGIN_DECLS

typedef struct _FlView FlView;

G_DECLARE_FINAL_TYPE(FlPluginRegistrar, fl_plugin_registrar, FL, PLUGIN_REGISTRAR, GObject)

// The platform side of the view's messenger (transfer none).
FlBinaryMessenger* fl_plugin_registrar_get_messenger(FlPluginRegistrar* registrar);
// The view, or NULL once it is gone (transfer none).
FlView* fl_plugin_registrar_get_view(FlPluginRegistrar* registrar);

G_END_DECLS
