/*
 * Hands the registrar a description of the recorder plug-in (library, entry symbol and channel
 * names) and leaves the rest of the registration to the shared lazy plug-in helper.
 */
#include "plugins/audio_recorder/audio_recorder_plugin.h"

#include "plugins/common/lazy_plugin.h"

void audio_recorder_plugin_register_with_registrar(FlPluginRegistrar* registrar) {
    plugin_support::registerLazyPlugin(registrar, {.library = PLUGIN_IMPLEMENTATION_LIBRARY,
                                                   .entry = "audio_recorder_plugin_implementation",
                                                   .methodChannel = "com.quillory/audio_recorder",
                                                   .eventChannels = {"com.quillory/audio_recorder/events"}});
}
