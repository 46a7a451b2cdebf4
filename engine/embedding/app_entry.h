#pragma once

// The entry point the application library exports. The view calls it once,
// on the main loop, after the runner has registered the plug-ins:
//
//   int quillory_app_main(FlView* view, int argc, const char* const* argv);
//
// - argv holds the arguments the runner set on the project, without the
//   program name; argv[argc] is NULL. They are the view's; copy what you keep.
// - The view is a GtkContainer: add the application's root widget to it.
// - fl_view_get_application_messenger(view) is the messenger the
//   application's channels use to reach the plug-ins; hand it to
//   engine::setDefaultBinaryMessenger for the C++ channels.
// - fl_engine_project_get_assets_path(fl_view_get_project(view)) is the asset
//   directory.
// - Connect "first-frame" and "lifecycle-state-changed" on the view for the
//   first frame and the window's lifecycle.
//
// Return 0 once started (the application then lives on the main loop); any
// other value ends the program with that exit status.
//
// The library may also export
//
//   void quillory_app_preload(void);
//
// which the runner's loading worker calls once, as soon as the library is
// open and before the entry point, while the main thread still starts the
// toolkit: work that needs neither the display nor the main loop and that
// is safe off the main thread. A host that loads the library otherwise does
// not call it, so the entry point must not rely on it having run.

#include "engine/embedding/fl_view.h"

G_BEGIN_DECLS

#define QUILLORY_APP_ENTRY_SYMBOL "quillory_app_main"

#define QUILLORY_APP_PRELOAD_SYMBOL "quillory_app_preload"

typedef int (*QuilloryAppEntry)(FlView* view, int argc, const char* const* argv);
typedef void (*QuilloryAppPreload)(void);

__attribute__((visibility("default"))) int quillory_app_main(FlView* view, int argc, const char* const* argv);
__attribute__((visibility("default"))) void quillory_app_preload(void);

G_END_DECLS
