/*
 * Hands the registrar to registerLazyPlugin along with what a lazy start needs: the implementation
 * library, its entry name, one method channel and one event channel.
 */
#include "plugins/web_view/web_view_plugin.h"

#include "plugins/common/lazy_plugin.h"

void web_view_plugin_register_with_registrar(FlPluginRegistrar* registrar) {
    plugin_support::registerLazyPlugin(registrar, {.library = PLUGIN_IMPLEMENTATION_LIBRARY,
                                                   .entry = "web_view_plugin_implementation",
                                                   .methodChannel = "com.quillory/web_view",
                                                   .eventChannels = {"com.quillory/web_view/events"}});
}
