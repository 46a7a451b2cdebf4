// A stand-in application: records its arguments on the view as "<argc>:a|b".
#include "engine/embedding/app_entry.h"

int quillory_app_main(FlView* view, int argc, const char* const* argv) {
    GString* text = g_string_new(NULL);
    g_string_append_printf(text, "%d:", argc);
    for (int i = 0; i < argc; ++i) {
        if (i > 0) g_string_append_c(text, '|');
        g_string_append(text, argv[i]);
    }
    g_object_set_data_full(G_OBJECT(view), "test-app-args", g_string_free(text, FALSE), g_free);
    return 0;
}
