/*
 * Works out the application's data folder from the environment, creates it and checks that it is
 * private before handing out its path. Failures of either step surface as SupportFolderError.
 */
#include "app/services/platform/support_folder.h"

#include "vondi_common/storage/box_store.h"

#include <glib.h>

#include <cstdlib>

namespace quillory {

namespace {

constexpr const char* folderName = "com.quillory.app";

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    // An unset, empty or relative HOME falls through to GLib's answer.
    if (home && home[0] == '/') return home;
    return g_get_home_dir();
}

std::string checkedFolder(const std::string& path) {
    try {
        vondi::createPrivateDirectory(path);
    } catch (const std::exception& error) {
        throw SupportFolderError(std::string("Cannot create the support folder: ") + error.what());
    }
    std::string problem;
    // Checked even after a successful create, because the folder may have existed before with
    // other permissions.
    if (!vondi::isPrivateDirectory(path, &problem)) {
        throw SupportFolderError("The support folder " + path + " " + problem);
    }
    return path;
}

}  // namespace

std::string supportFolderPath() {
    // The XDG rule: a relative XDG_DATA_HOME is invalid and ignored.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // XDG_DATA_HOME=/data gives /data/com.quillory.app; unset, with HOME=/home/u, it gives
    // /home/u/.local/share/com.quillory.app.
    const std::string base =
        dataHome && dataHome[0] == '/' ? std::string(dataHome) : homeFolder() + "/.local/share";
    return base + "/" + folderName;
}

std::string ensureSupportFolder() { return checkedFolder(supportFolderPath()); }

std::string ensureSupportSubfolder(const std::string& name) {
    // Accepts a single path component only, so "..", "a/b" or an empty name cannot lead elsewhere.
    const bool plain = !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
                       name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
    if (!plain) throw SupportFolderError("Not a support sub-folder name: \"" + name + "\"");
    // The parent is created and checked first, so its own problems are reported before the
    // sub-folder is touched.
    ensureSupportFolder();
    return checkedFolder(supportFolderPath() + "/" + name);
}

engine::Future<std::string> applicationSupportDirectory() {
    try {
        return engine::makeReadyFuture(ensureSupportFolder());
    } catch (...) {
        // Errors travel in the returned future, so callers handle them where they await it.
        engine::Completer<std::string> failed;
        failed.completeError(std::current_exception());
        return failed.future();
    }
}

}  // namespace quillory
