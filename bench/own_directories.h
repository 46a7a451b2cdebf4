// Preferences and caches in a throw-away directory of the run's own, as the tests keep them:
// what the user's own directories hold must not change what a run builds.
#pragma once

#include <glib.h>
#include <glib/gstdio.h>

#include <functional>
#include <string>

namespace quillory::bench {

struct OwnDirectories {
    std::string root;
    // prefix: the directory's name under /tmp, before its random part.
    explicit OwnDirectories(const std::string& prefix) {
        std::string name = "/tmp/" + prefix + "-XXXXXX";
        if (!g_mkdtemp(name.data())) return;
        root = name;
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
            const std::string dir = root + "/" + variable;
            g_mkdir_with_parents(dir.c_str(), 0700);
            g_setenv(variable, dir.c_str(), TRUE);
        }
    }
    OwnDirectories(const OwnDirectories&) = delete;
    OwnDirectories& operator=(const OwnDirectories&) = delete;
    ~OwnDirectories() {
        if (root.empty()) return;
        // A plain walk: nothing here follows links out of the directory.
        const std::function<void(const std::string&)> remove = [&](const std::string& path) {
            if (GDir* dir = g_dir_open(path.c_str(), 0, nullptr)) {
                while (const char* entry = g_dir_read_name(dir)) {
                    const std::string child = path + "/" + entry;
                    if (g_file_test(child.c_str(), G_FILE_TEST_IS_DIR) && !g_file_test(child.c_str(), G_FILE_TEST_IS_SYMLINK))
                        remove(child);
                    else
                        g_unlink(child.c_str());
                }
                g_dir_close(dir);
            }
            g_rmdir(path.c_str());
        };
        remove(root);
    }
};

}  // namespace quillory::bench
