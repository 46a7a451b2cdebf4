/*
 * Flattens dropped files and folders into one list of file paths, walking folders on disk where a
 * drop did not bring their contents. expandInto decides per item, and walkDirectory and
 * enterFolder call each other to go down the tree. The walk throws on a read error, which
 * expandDirectoryInto catches and turns into a log line. Log lines are collected beside the files
 * and written after the walk, which lets expandAll run on a worker as well as directly.
 */
#include "vondi_common/widgets/files/expand_dropped_items.h"

#include "engine/async/worker.h"
#include "vondi_common/logging/app_logging_service.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <exception>
#include <set>
#include <system_error>
#include <utility>

namespace vondi {

namespace {

// What the walk would log: kept while it runs off the UI thread, written there afterwards.
struct DropLogLine {
    bool error = false;
    std::string message;
};
using DropLog = std::vector<DropLogLine>;

void writeDropLog(const DropLog& lines) {
    for (const auto& line : lines) {
        if (line.error) {
            logError(line.message);
        } else {
            logInfo(line.message);
        }
    }
}

using FolderId = std::pair<dev_t, ino_t>;

// Takes the error number as an argument, so it is read before building the message can change
// errno.
[[noreturn]] void throwWalkError(int error, const std::string& path) {
    throw std::system_error(error, std::generic_category(), "cannot read " + path);
}

void walkDirectory(const std::string& folder, std::set<FolderId>& walked, std::vector<std::string>& out);

// A folder reached by the walk: walked unless it was met before.
void enterFolder(const std::string& folder, const struct stat& info, std::set<FolderId>& walked,
                 std::vector<std::string>& out) {
    // Device and inode identify a folder whatever path led to it. Recording it before the walk
    // stops a link that points back to a parent from recursing forever.
    if (!walked.insert({info.st_dev, info.st_ino}).second) return;
    walkDirectory(folder, walked, out);
}

// Closes the stream on return and also when an error is thrown further down the tree.
struct DirCloser {
    DIR* dir;
    ~DirCloser() { ::closedir(dir); }
};

void walkDirectory(const std::string& folder, std::set<FolderId>& walked, std::vector<std::string>& out) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) throwWalkError(errno, folder);
    const DirCloser closer{dir};
    for (;;) {
        // readdir returns null both at the end and on failure; errno tells them apart only if it
        // was cleared before the call.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0) throwWalkError(errno, folder);
            return;
        }
        // Hidden names, and "." and "..".
        if (entry->d_name[0] == '.') continue;
        std::string path = folder;
        if (path.empty() || path.back() != '/') path += '/';
        path += entry->d_name;
        // The listing's own type where the file system gives it; a link is resolved.
        unsigned char type = entry->d_type;
        struct stat info {};
        // Some file systems give no type. lstat does not follow links, so a link is still seen as
        // one and handled below.
        if (type == DT_UNKNOWN) {
            if (::lstat(path.c_str(), &info) != 0) throwWalkError(errno, path);
            type = S_ISLNK(info.st_mode) ? DT_LNK : S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type == DT_REG) {
            out.push_back(std::move(path));
        } else if (type == DT_DIR) {
            // The listing gives a type but not the device, so stat fills in the info that
            // enterFolder needs.
            if (::stat(path.c_str(), &info) != 0) throwWalkError(errno, path);
            enterFolder(path, info, walked, out);
        } else if (type == DT_LNK) {
            // A link that leads nowhere is skipped.
            if (::stat(path.c_str(), &info) != 0) continue;
            // Links to anything but a folder or a regular file, such as a socket, add nothing.
            if (S_ISDIR(info.st_mode)) {
                enterFolder(path, info, walked, out);
            } else if (S_ISREG(info.st_mode)) {
                out.push_back(std::move(path));
            }
        }
    }
}

void expandDirectoryInto(const std::string& folder, std::vector<std::string>& out, DropLog& log) {
    // Lets the log count this folder's files alone, as out may already hold others: growing from 2
    // to 5 is logged as 3.
    const std::size_t before = out.size();
    try {
        std::set<FolderId> walked;
        struct stat info {};
        if (::stat(folder.c_str(), &info) != 0) throwWalkError(errno, folder);
        enterFolder(folder, info, walked, out);
    } catch (const std::exception& failure) {
        log.push_back({true, "Failed to read dropped folder \"" + folder + "\": " + failure.what()});
    }
    log.push_back({false, "Dropped folder \"" + folder + "\" expanded to " + std::to_string(out.size() - before) +
                              " file(s)"});
}

void expandInto(const DroppedItem& item, std::vector<std::string>& out, DropLog& log) {
    if (item.isDirectory) {
        // Children that came with the drop are used as given; the disk is read only when there are
        // none.
        if (item.children.empty()) {
            expandDirectoryInto(item.path, out, log);
            return;
        }
        for (const auto& child : item.children) expandInto(child, out, log);
        return;
    }
    // Asks the disk even though the item is not marked as a folder, which covers items built from
    // bare paths. A path that does not exist is passed on as a file.
    if (isDirectoryPath(item.path)) {
        expandDirectoryInto(item.path, out, log);
    } else {
        out.push_back(item.path);
    }
}

std::vector<DroppedItem> itemsOfPaths(const std::vector<std::string>& paths) {
    std::vector<DroppedItem> items;
    items.reserve(paths.size());
    for (const auto& path : paths) items.push_back(DroppedItem{.path = path});
    return items;
}

struct Expanded {
    std::vector<std::string> files;
    DropLog log;
};

// Works on its arguments and its own result alone and does no logging, as it may run off the UI
// thread.
Expanded expandAll(const std::vector<DroppedItem>& items) {
    Expanded expanded;
    for (const auto& item : items) expandInto(item, expanded.files, expanded.log);
    return expanded;
}

}  // namespace

bool isDirectoryPath(const std::string& path) {
    if (path.empty()) return false;
    struct stat info {};
    // stat follows links, so a link to a folder counts as a folder.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void expandDirectoryPath(const std::string& folder, std::vector<std::string>& out) {
    DropLog log;
    expandDirectoryInto(folder, out, log);
    writeDropLog(log);
}

// Blocks the caller until the whole walk is done.
std::vector<std::string> expandDroppedItemsNow(const std::vector<DroppedItem>& items) {
    Expanded expanded = expandAll(items);
    writeDropLog(expanded.log);
    return std::move(expanded.files);
}

std::vector<std::string> expandDroppedItemsNow(const std::vector<std::string>& paths) {
    return expandDroppedItemsNow(itemsOfPaths(paths));
}

engine::Future<std::vector<std::string>> expandDroppedItems(std::vector<DroppedItem> items) {
    // The items move into the closure, so the worker does not rely on anything the caller holds.
    Expanded expanded = co_await engine::runOnWorker([items = std::move(items)] { return expandAll(items); });
    writeDropLog(expanded.log);
    co_return std::move(expanded.files);
}

engine::Future<std::vector<std::string>> expandDroppedItems(std::vector<std::string> paths) {
    return expandDroppedItems(itemsOfPaths(paths));
}

}  // namespace vondi
