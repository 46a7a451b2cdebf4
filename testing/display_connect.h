#pragma once

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

namespace testing_support {

// A display shared by many test programs at once now and then resets a new
// connection; a program that gave up at once would fail its cases at random.
inline bool initGtkOnSharedDisplay(int* argc, char*** argv) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (attempt > 0) g_usleep(50'000 * attempt);
        if (gtk_init_check(argc, argv)) return true;
    }
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr, "cannot open the display %s\n", display ? display : "");
    return false;
}

}  // namespace testing_support
