#pragma once

// The view hosts the application: a GTK container the application adds its
// widget tree to, the plug-in registry, the two ends of the messenger, a
// first-frame signal and a lifecycle state that follows the toplevel window.
//
// Once the main loop runs (after the runner has registered its plug-ins), the
// view loads the project's application library and calls its entry point
// (see app_entry.h). A missing library or entry point is reported on stderr
// and ends the program with status 1.
//
// Signals:
//   "first-frame" (FlView*): once, after the view's first frame with the application's
//   widget in it is drawn (a frame of the empty view does not count).
//   "lifecycle-state-changed" (FlView*, gint FlAppLifecycleState): on each change.

#include <gtk/gtk.h>

#include "engine/embedding/fl_binary_messenger.h"
#include "engine/embedding/fl_engine_project.h"
#include "engine/embedding/fl_plugin_registry.h"

G_BEGIN_DECLS

G_DECLARE_FINAL_TYPE(FlView, fl_view, FL, VIEW, GtkEventBox)

typedef enum {
    // Not in a window, or its window is destroyed.
    FL_APP_LIFECYCLE_STATE_DETACHED,
    // The window is shown and has the focus.
    FL_APP_LIFECYCLE_STATE_RESUMED,
    // The window is shown without the focus.
    FL_APP_LIFECYCLE_STATE_INACTIVE,
    // The window is minimised.
    FL_APP_LIFECYCLE_STATE_HIDDEN,
} FlAppLifecycleState;

FlView* fl_view_new(FlEngineProject* project);

FlEngineProject* fl_view_get_project(FlView* view);
// The application's end of the messenger whose other end the plug-ins'
// registrars carry (transfer none).
FlBinaryMessenger* fl_view_get_application_messenger(FlView* view);
FlAppLifecycleState fl_view_get_lifecycle_state(FlView* view);
// The names plug-in registrars were asked for, in order, NULL-terminated.
const gchar* const* fl_view_get_registered_plugin_names(FlView* view);

// Platform views: widgets a plug-in makes (a web view, say) for the
// application to place in its own widget tree, found by the id the plug-in
// hands the application over its channel.
// Keeps a reference to widget under id; FALSE (and nothing kept) when id is taken.
gboolean fl_view_register_platform_view(FlView* view, gint64 id, GtkWidget* widget);
// The widget registered under id, or NULL (transfer none).
GtkWidget* fl_view_get_platform_view(FlView* view, gint64 id);
// Drops the reference kept under id; FALSE when nothing was registered there.
gboolean fl_view_unregister_platform_view(FlView* view, gint64 id);

G_END_DECLS
