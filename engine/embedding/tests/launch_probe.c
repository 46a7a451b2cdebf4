// Usage: embedding_launch_probe LIBRARY|- [ARGS...]
// Shows a view whose project loads LIBRARY ("-": the default or the
// environment's) with ARGS, and prints what the test application recorded.
// With PROBE_PRELOAD set the library loads on a worker first, and the probe
// also prints on which threads the library was loaded and started; with PROBE_SCOPE
// set, where the library's symbols were looked up first.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "engine/embedding/fl_embedding.h"

// Also defined by the stand-in application's own dependency.
const char* embedding_scope_marker(void);
const char* embedding_scope_marker(void) { return "the program"; }

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    if (argc < 2) {
        fprintf(stderr, "usage: %s LIBRARY|- [ARGS...]\n", argv[0]);
        return 2;
    }
    FlEngineProject* project = fl_engine_project_new();
    if (strcmp(argv[1], "-") != 0) fl_engine_project_set_application_library_path(project, argv[1]);
    fl_engine_project_set_entrypoint_arguments(project, argv + 2);
    const int preload = getenv("PROBE_PRELOAD") != NULL;
    if (preload) fl_engine_project_preload_application_library(project);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    FlView* view = fl_view_new(project);
    g_object_unref(project);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);
    const char* recorded = NULL;
    while ((recorded = g_object_get_data(G_OBJECT(view), "test-app-args")) == NULL) {
        g_main_context_iteration(NULL, TRUE);
    }
    printf("%s\n", recorded);
    if (preload) printf("%s\n", (const char*)g_object_get_data(G_OBJECT(view), "test-app-threads"));
    const char* scope = g_object_get_data(G_OBJECT(view), "test-app-scope");
    if (getenv("PROBE_SCOPE") != NULL && scope != NULL) printf("%s\n", scope);
    gtk_widget_destroy(window);
    return 0;
}
