/*
 * Keeps one folder name for the whole process behind a mutex and joins relative paths to it. The
 * first read that finds no stored root works one out from the running program's location and
 * stores it, so later reads skip that lookup.
 */
#include "vondi_common/utils/asset_path.h"

#include <glib.h>

#include <mutex>
#include <utility>

namespace vondi {

namespace {

std::string besideTheProgram() {
    gchar* exe = g_file_read_link("/proc/self/exe", nullptr);
    // Without the link the root is relative to the working directory.
    if (!exe) return "data";
    gchar* dir = g_path_get_dirname(exe);
    std::string root = std::string(dir) + "/data";
    g_free(dir);
    g_free(exe);
    return root;
}

std::mutex& rootLock() {
    static std::mutex lock;
    return lock;
}

std::string& rootSlot() {
    static std::string root;
    return root;
}

}  // namespace

void setAssetRoot(std::string root) {
    std::lock_guard guard(rootLock());
    rootSlot() = std::move(root);
}

std::string assetRoot() {
    std::lock_guard guard(rootLock());
    // An empty stored root counts as unset, so storing one brings the default back.
    if (rootSlot().empty()) rootSlot() = besideTheProgram();
    return rootSlot();
}

std::string assetPath(std::string_view relative) { return assetRoot() + "/" + std::string(relative); }

}  // namespace vondi
