#include "engine/embedding/fl_engine_project.h"

#include "engine/embedding/app_entry.h"

#include <dlfcn.h>
#include <gmodule.h>

struct _FlEngineProject {
    GObject parent_instance;
    gchar* assets_path;
    gchar* application_library_path;
    gchar** entrypoint_arguments;
    gboolean alternative_renderer_enabled;
    GThread* preload;
};

G_DEFINE_TYPE(FlEngineProject, fl_engine_project, G_TYPE_OBJECT)

static void fl_engine_project_finalize(GObject* object) {
    auto* self = FL_ENGINE_PROJECT(object);
    fl_engine_project_wait_for_application_library(self);
    g_free(self->assets_path);
    g_free(self->application_library_path);
    g_strfreev(self->entrypoint_arguments);
    G_OBJECT_CLASS(fl_engine_project_parent_class)->finalize(object);
}

static void fl_engine_project_class_init(FlEngineProjectClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = fl_engine_project_finalize;
}

static void fl_engine_project_init(FlEngineProject* self) {
    self->entrypoint_arguments = g_new0(gchar*, 1);
    self->alternative_renderer_enabled = TRUE;
}

// The executable's directory; the working directory if /proc cannot tell.
static gchar* executable_dir() {
    g_autoptr(GError) error = nullptr;
    g_autofree gchar* exe = g_file_read_link("/proc/self/exe", &error);
    if (exe == nullptr) {
        g_warning("Cannot find the executable: %s", error->message);
        return g_get_current_dir();
    }
    return g_path_get_dirname(exe);
}

FlEngineProject* fl_engine_project_new(void) {
    auto* self = FL_ENGINE_PROJECT(g_object_new(fl_engine_project_get_type(), nullptr));
    g_autofree gchar* dir = executable_dir();
    self->assets_path = g_build_filename(dir, "data", nullptr);
    const gchar* override_path = g_getenv(FL_ENGINE_PROJECT_APP_LIBRARY_ENV);
    self->application_library_path = override_path && *override_path
                                         ? g_strdup(override_path)
                                         : g_build_filename(dir, "lib", "libappcore.so", nullptr);
    return self;
}

const gchar* fl_engine_project_get_assets_path(FlEngineProject* self) {
    g_return_val_if_fail(FL_IS_ENGINE_PROJECT(self), nullptr);
    return self->assets_path;
}

const gchar* fl_engine_project_get_application_library_path(FlEngineProject* self) {
    g_return_val_if_fail(FL_IS_ENGINE_PROJECT(self), nullptr);
    return self->application_library_path;
}

void fl_engine_project_set_application_library_path(FlEngineProject* self, const gchar* path) {
    g_return_if_fail(FL_IS_ENGINE_PROJECT(self));
    g_return_if_fail(path != nullptr);
    // Copy first: path may be the value being replaced.
    gchar* copy = g_strdup(path);
    g_free(self->application_library_path);
    self->application_library_path = copy;
}

void fl_engine_project_set_entrypoint_arguments(FlEngineProject* self, char** argv) {
    g_return_if_fail(FL_IS_ENGINE_PROJECT(self));
    // Copy first: argv may be the list being replaced.
    gchar** copy = argv ? g_strdupv(argv) : g_new0(gchar*, 1);
    g_strfreev(self->entrypoint_arguments);
    self->entrypoint_arguments = copy;
}

gchar** fl_engine_project_get_entrypoint_arguments(FlEngineProject* self) {
    g_return_val_if_fail(FL_IS_ENGINE_PROJECT(self), nullptr);
    return self->entrypoint_arguments;
}

void fl_engine_project_set_alternative_renderer_enabled(FlEngineProject* self, gboolean enabled) {
    g_return_if_fail(FL_IS_ENGINE_PROJECT(self));
    self->alternative_renderer_enabled = enabled;
}

gboolean fl_engine_project_get_alternative_renderer_enabled(FlEngineProject* self) {
    g_return_val_if_fail(FL_IS_ENGINE_PROJECT(self), FALSE);
    return self->alternative_renderer_enabled;
}

namespace {

thread_local const gchar* library_being_preloaded = nullptr;

// The loader module, beside this library.
gchar* loader_module_path() {
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&fl_engine_project_new), &info) == 0 || info.dli_fname == nullptr) {
        return nullptr;
    }
    g_autofree gchar* dir = g_path_get_dirname(info.dli_fname);
    return g_build_filename(dir, FL_ENGINE_PROJECT_LOADER_MODULE, nullptr);
}

gboolean library_is_loaded(const gchar* path) {
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (handle == nullptr) return FALSE;
    dlclose(handle);
    return TRUE;
}

}  // namespace

const gchar* fl_engine_project_get_library_being_preloaded(void) { return library_being_preloaded; }

static gpointer preload_library(gpointer path) {
    // Through GModule, whose lock is taken before the loader's: the toolkit opens its own
    // modules that way on the main thread meanwhile, and constructors in the library's
    // dependencies open GModules too. The loader module opens the library from its
    // initialisation, still under that lock, resolving each symbol in the library's own
    // dependencies first: most of what it and they look up is there, and the program's
    // seventy-odd objects are not searched for each. Kept open for the rest of the
    // process; the launch opens the library again and reports any failure itself.
    const gchar* library = static_cast<const gchar*>(path);
    g_autofree gchar* loader = loader_module_path();
    if (loader != nullptr && g_file_test(loader, G_FILE_TEST_IS_REGULAR)) {
        library_being_preloaded = library;
        g_module_open(loader, G_MODULE_BIND_LOCAL);
        library_being_preloaded = nullptr;
    }
    if (!library_is_loaded(library)) g_module_open(library, G_MODULE_BIND_LOCAL);
    // The library's own preload, out of GModule's lock, which the toolkit may want meanwhile.
    if (void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD)) {
        if (auto hook = reinterpret_cast<QuilloryAppPreload>(dlsym(handle, QUILLORY_APP_PRELOAD_SYMBOL))) hook();
        dlclose(handle);
    }
    g_free(path);
    return nullptr;
}

void fl_engine_project_preload_application_library(FlEngineProject* self) {
    g_return_if_fail(FL_IS_ENGINE_PROJECT(self));
    if (self->preload != nullptr) return;
    self->preload = g_thread_new("app-library", preload_library, g_strdup(self->application_library_path));
}

void fl_engine_project_wait_for_application_library(FlEngineProject* self) {
    g_return_if_fail(FL_IS_ENGINE_PROJECT(self));
    if (self->preload != nullptr) g_thread_join(g_steal_pointer(&self->preload));
}
