/*
 * Hands the lazy plug-in helper the library, entry function and channel names it needs, sharing
 * the name constants with the direct registration; no plug-in object is created in this code.
 */
#include "plugins/sonvelle/sonvelle_plugin.h"

#include "plugins/common/lazy_plugin.h"
#include "plugins/sonvelle/src/sonvelle_plugin_object.h"

void sonvelle_plugin_register_with_registrar(FlPluginRegistrar* registrar) {
    plugin_support::registerLazyPlugin(registrar, {.library = PLUGIN_IMPLEMENTATION_LIBRARY,
                                                   .entry = "sonvelle_plugin_implementation",
                                                   .methodChannel = sonvelle::native::kMethodChannelName,
                                                   .eventChannels = {sonvelle::native::kLogChannelName}});
}
