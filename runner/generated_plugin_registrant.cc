/*
 * Takes a registrar from the registry for each plug-in the build includes and passes it to that
 * plug-in's own register function. One QUILLORY_HAVE_ macro guards both the include and the
 * registration block, so a build without a plug-in needs neither its header nor its symbols. The
 * blocks run from top to bottom, and expectedPlugins in the runner's tests lists the same names
 * under the same macros, so a plug-in that is added, renamed or moved here has to change there
 * too.
 */
#include "runner/generated_plugin_registrant.h"

// Each plug-in is compiled in when its library is part of the build.
#ifdef QUILLORY_HAVE_IDENTITY_STORE_PLUGIN
#include "plugins/identity_store/identity_store_plugin.h"
#endif
#ifdef QUILLORY_HAVE_DROP_TARGET_PLUGIN
#include "plugins/drop_target/drop_target_plugin.h"
#endif
#ifdef QUILLORY_HAVE_FILE_SELECTOR_PLUGIN
#include "plugins/file_selector/file_selector_plugin.h"
#endif
#ifdef QUILLORY_HAVE_WEB_VIEW_PLUGIN
#include "plugins/web_view/web_view_plugin.h"
#endif
#ifdef QUILLORY_HAVE_SONVELLE_PLUGIN
#include "plugins/sonvelle/sonvelle_plugin.h"
#endif
#ifdef QUILLORY_HAVE_CLIPBOARD_PLUGIN
#include "plugins/clipboard/clipboard_plugin.h"
#endif
#ifdef QUILLORY_HAVE_AUDIO_RECORDER_PLUGIN
#include "plugins/audio_recorder/audio_recorder_plugin.h"
#endif
#ifdef QUILLORY_HAVE_URL_LAUNCHER_PLUGIN
#include "plugins/url_launcher/url_launcher_plugin.h"
#endif

// my_application_activate calls this once the view sits in its window. Each registrar is a local
// of the whole function, so on return they are released in reverse, the last one taken first. With
// no macro defined nothing is registered, and the cast at the end keeps registry from counting as
// an unused parameter.
void fl_register_plugins(FlPluginRegistry* registry) {
    // The registrars are released together, once every plug-in is registered.
#ifdef QUILLORY_HAVE_IDENTITY_STORE_PLUGIN
    g_autoptr(FlPluginRegistrar) identity_store_registrar =
        fl_plugin_registry_get_registrar_for_plugin(registry, "IdentityStorePlugin");
    identity_store_plugin_register_with_registrar(identity_store_registrar);
#endif
#ifdef QUILLORY_HAVE_DROP_TARGET_PLUGIN
    g_autoptr(FlPluginRegistrar) drop_target_registrar =
        fl_plugin_registry_get_registrar_for_plugin(registry, "DropTargetPlugin");
    drop_target_plugin_register_with_registrar(drop_target_registrar);
#endif
#ifdef QUILLORY_HAVE_FILE_SELECTOR_PLUGIN
    g_autoptr(FlPluginRegistrar) file_selector_registrar =
        fl_plugin_registry_get_registrar_for_plugin(registry, "FileSelectorPlugin");
    file_selector_plugin_register_with_registrar(file_selector_registrar);
#endif
#ifdef QUILLORY_HAVE_WEB_VIEW_PLUGIN
    g_autoptr(FlPluginRegistrar) web_view_registrar =
        fl_plugin_registry_get_registrar_for_plugin(registry, "WebViewPlugin");
    // This call passes on the names of a library and its channels through registerLazyPlugin.
    web_view_plugin_register_with_registrar(web_view_registrar);
#endif
#ifdef QUILLORY_HAVE_SONVELLE_PLUGIN
    g_autoptr(FlPluginRegistrar) sonvelle_registrar =
        fl_plugin_registry_get_registrar_for_plugin(registry, "SonvellePlugin");
    sonvelle_plugin_register_with_registrar(sonvelle_registrar);
#endif
#ifdef QUILLORY_HAVE_CLIPBOARD_PLUGIN
    g_autoptr(FlPluginRegistrar) clipboard_registrar =
        fl_plugin_registry_get_registrar_for_plugin(registry, "ClipboardPlugin");
    clipboard_plugin_register_with_registrar(clipboard_registrar);
#endif
#ifdef QUILLORY_HAVE_AUDIO_RECORDER_PLUGIN
    g_autoptr(FlPluginRegistrar) audio_recorder_registrar =
        fl_plugin_registry_get_registrar_for_plugin(registry, "AudioRecorderPlugin");
    audio_recorder_plugin_register_with_registrar(audio_recorder_registrar);
#endif
#ifdef QUILLORY_HAVE_URL_LAUNCHER_PLUGIN
    g_autoptr(FlPluginRegistrar) url_launcher_registrar =
        fl_plugin_registry_get_registrar_for_plugin(registry, "UrlLauncherPlugin");
    url_launcher_plugin_register_with_registrar(url_launcher_registrar);
#endif
    (void)registry;
}
