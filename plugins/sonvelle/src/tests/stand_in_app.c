// The application library the view loads in the plug-in tests: it starts and does nothing.
#include "engine/embedding/app_entry.h"

int quillory_app_main(FlView* view, int argc, const char* const* argv) {
    (void)view;
    (void)argc;
    (void)argv;
    return 0;
}
