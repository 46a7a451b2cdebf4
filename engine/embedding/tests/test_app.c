// A stand-in application: records its arguments on the view as "<argc>:a|b".
#include "engine/embedding/app_entry.h"

#include <sys/syscall.h>
#include <unistd.h>

static int on_main_thread(void) { return syscall(SYS_gettid) == getpid(); }

// Defined by its dependency and by the probe program.
const char* embedding_scope_marker(void);

// Whether the loader ran the library's constructors on the main thread.
static int loaded_on_main_thread = -1;
__attribute__((constructor)) static void record_load_thread(void) { loaded_on_main_thread = on_main_thread(); }

// Where the library's preload ran, if it ran before the entry point.
static const char* preload_thread = "nowhere";
void quillory_app_preload(void) { preload_thread = on_main_thread() ? "the main thread" : "a worker"; }

int quillory_app_main(FlView* view, int argc, const char* const* argv) {
    GString* text = g_string_new(NULL);
    g_string_append_printf(text, "%d:", argc);
    for (int i = 0; i < argc; ++i) {
        if (i > 0) g_string_append_c(text, '|');
        g_string_append(text, argv[i]);
    }
    g_object_set_data_full(G_OBJECT(view), "test-app-threads",
                           g_strdup_printf("loaded on %s, preloaded on %s, started on %s",
                                           loaded_on_main_thread ? "the main thread" : "a worker", preload_thread,
                                           on_main_thread() ? "the main thread" : "a worker"),
                           g_free);
    g_object_set_data_full(G_OBJECT(view), "test-app-scope",
                           g_strdup_printf("symbols from %s first", embedding_scope_marker()), g_free);
    g_object_set_data_full(G_OBJECT(view), "test-app-args", g_string_free(text, FALSE), g_free);
    return 0;
}
