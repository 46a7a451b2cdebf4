// Opened by the application library's preload: its initialisation runs under GModule's
// lock, where the library is opened with its own dependencies searched first.
#include <dlfcn.h>
#include <gmodule.h>

#include "engine/embedding/fl_engine_project.h"

G_MODULE_EXPORT const gchar* g_module_check_init(GModule* module);

const gchar* g_module_check_init(GModule* module) {
    (void)module;
    const gchar* library = fl_engine_project_get_library_being_preloaded();
    // Kept open for the rest of the process; the preload falls back on a failure here.
    if (library != NULL) dlopen(library, RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
    return NULL;
}
