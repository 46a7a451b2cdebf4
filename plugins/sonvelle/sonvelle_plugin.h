// The audio encoder plug-in: encodes microphone PCM into a crash-safe AAC
// capture file on a worker thread. The runner registers it at start-up.
#pragma once

#include "engine/embedding/fl_plugin_registrar.h"

G_BEGIN_DECLS

// Opens the plug-in's method and log channels on the registrar's messenger.
__attribute__((visibility("default"))) void sonvelle_plugin_register_with_registrar(FlPluginRegistrar* registrar);

G_END_DECLS
