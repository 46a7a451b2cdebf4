#pragma once

// The engine project: where the application library and the assets are, and
// the arguments for the application's entry point.

#include <glib-object.h>

G_BEGIN_DECLS

G_DECLARE_FINAL_TYPE(FlEngineProject, fl_engine_project, FL, ENGINE_PROJECT, GObject)

// The environment variable that, when set, names the application library in
// place of the default (tests point it at a library of their own).
#define FL_ENGINE_PROJECT_APP_LIBRARY_ENV "QUILLORY_APP_LIBRARY"

// Default locations beside the executable (found through /proc/self/exe):
// assets in "data/", the application library "lib/libappcore.so".
FlEngineProject* fl_engine_project_new(void);

const gchar* fl_engine_project_get_assets_path(FlEngineProject* project);
const gchar* fl_engine_project_get_application_library_path(FlEngineProject* project);
void fl_engine_project_set_application_library_path(FlEngineProject* project, const gchar* path);

// The arguments passed to the entry point (no program name); copied.
void fl_engine_project_set_entrypoint_arguments(FlEngineProject* project, char** argv);
// NULL-terminated, never NULL itself (transfer none).
gchar** fl_engine_project_get_entrypoint_arguments(FlEngineProject* project);

// Kept for the runner's start-up; on by default. There is one renderer, so
// the switch changes nothing but its own value.
void fl_engine_project_set_alternative_renderer_enabled(FlEngineProject* project, gboolean enabled);
gboolean fl_engine_project_get_alternative_renderer_enabled(FlEngineProject* project);

// Starts loading the application library on a worker thread (once), so the
// loader's work overlaps the toolkit's start; the view's launch waits for it.
void fl_engine_project_preload_application_library(FlEngineProject* project);
// Returns once a preload started above has finished (at once without one).
void fl_engine_project_wait_for_application_library(FlEngineProject* project);

// For the loader module the preload opens: the library the calling thread's preload
// is loading, NULL on any other thread.
const gchar* fl_engine_project_get_library_being_preloaded(void);

G_END_DECLS
