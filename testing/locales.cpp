#include "testing/locales.h"

#include <glib.h>

#include <cstdlib>
#include <map>

namespace testing_support {

bool providePrivateLocale(const std::string& name) {
    static std::string folder;
    static std::map<std::string, bool> built;
    if (auto it = built.find(name); it != built.end()) return it->second;
    if (folder.empty()) {
        g_autofree gchar* made = g_dir_make_tmp("quillory-locales-XXXXXX", nullptr);
        if (!made) return built[name] = false;
        folder = made;
    }
    std::string target = folder + "/" + name + ".UTF-8";
    gchar* argv[] = {const_cast<gchar*>("localedef"), const_cast<gchar*>("-i"), const_cast<gchar*>(name.c_str()),
                     const_cast<gchar*>("-f"), const_cast<gchar*>("UTF-8"), target.data(), nullptr};
    int wait = 0;
    bool ok = g_spawn_sync(nullptr, argv, nullptr,
                           GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                           nullptr, nullptr, nullptr, nullptr, &wait, nullptr) &&
              g_spawn_check_wait_status(wait, nullptr);
    if (ok) setenv("LOCPATH", folder.c_str(), 1);
    return built[name] = ok;
}

}  // namespace testing_support
