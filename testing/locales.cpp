#include "testing/locales.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <map>

namespace testing_support {

namespace {

// Compiling a locale takes seconds of CPU, so the test programs of one build
// share the compiled ones: built once, under a lock, in the build's folder
// (the nearest folder above the program holding CMakeCache.txt).
std::string localeFolder() {
    g_autofree gchar* exe = g_file_read_link("/proc/self/exe", nullptr);
    for (std::string dir = exe ? exe : ""; dir.size() > 1;) {
        g_autofree gchar* parent = g_path_get_dirname(dir.c_str());
        if (dir == parent) break;
        dir = parent;
        if (g_file_test((dir + "/CMakeCache.txt").c_str(), G_FILE_TEST_EXISTS)) {
            const std::string folder = dir + "/test-locales";
            if (g_mkdir_with_parents(folder.c_str(), 0700) == 0) return folder;
            break;
        }
    }
    g_autofree gchar* made = g_dir_make_tmp("quillory-locales-XXXXXX", nullptr);
    return made ? made : "";
}

bool compile(const std::string& name, const std::string& target) {
    gchar* argv[] = {const_cast<gchar*>("localedef"), const_cast<gchar*>("-i"), const_cast<gchar*>(name.c_str()),
                     const_cast<gchar*>("-f"), const_cast<gchar*>("UTF-8"), const_cast<gchar*>(target.c_str()),
                     nullptr};
    int wait = 0;
    return g_spawn_sync(nullptr, argv, nullptr,
                        GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                        nullptr, nullptr, nullptr, nullptr, &wait, nullptr) &&
           g_spawn_check_wait_status(wait, nullptr);
}

}  // namespace

bool providePrivateLocale(const std::string& name) {
    static const std::string folder = localeFolder();
    static std::map<std::string, bool> built;
    if (auto it = built.find(name); it != built.end()) return it->second;
    if (folder.empty()) return built[name] = false;
    const std::string target = folder + "/" + name + ".UTF-8";
    // A finished locale is renamed into place, so one that exists is whole.
    bool ok = g_file_test(target.c_str(), G_FILE_TEST_IS_DIR);
    if (!ok) {
        const int lock = open((folder + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lock >= 0) flock(lock, LOCK_EX);
        ok = g_file_test(target.c_str(), G_FILE_TEST_IS_DIR);
        if (!ok) {
            const std::string partial = target + ".part-" + std::to_string(getpid());
            ok = compile(name, partial) && g_rename(partial.c_str(), target.c_str()) == 0;
        }
        if (lock >= 0) close(lock);
    }
    if (ok) setenv("LOCPATH", folder.c_str(), 1);
    return built[name] = ok;
}

}  // namespace testing_support
