#include "vondi_common/widgets/files/expand_dropped_items.h"

#include "engine/async/worker.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vondi {

namespace fs = std::filesystem;

namespace {

bool droppedEntryHidden(const fs::path& path) {
    const std::string name = path.filename().string();
    return !name.empty() && name.front() == '.';
}

void walkDroppedFolder(const fs::path& folder, std::vector<std::string>& out) {
    std::error_code error;
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        entries.push_back(it->path());
    }
    std::sort(entries.begin(), entries.end());
    for (const auto& entry : entries) {
        if (droppedEntryHidden(entry)) continue;
        const auto own = fs::symlink_status(entry, error);
        if (error) continue;
        if (fs::is_symlink(own)) {
            // A link to a file is the file; a link to a folder could lead back up.
            if (fs::is_regular_file(fs::status(entry, error)) && !error) out.push_back(entry.string());
            continue;
        }
        if (fs::is_directory(own)) {
            walkDroppedFolder(entry, out);
        } else if (fs::is_regular_file(own)) {
            out.push_back(entry.string());
        }
    }
}

}  // namespace

std::vector<std::string> expandDroppedItemsNow(const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    for (const auto& given : paths) {
        if (given.empty()) continue;
        std::error_code error;
        const fs::path path(given);
        // The dropped item itself is what the user chose, link or not.
        if (fs::is_directory(fs::status(path, error)) && !error) {
            walkDroppedFolder(path, out);
        } else {
            out.push_back(given);
        }
    }
    return out;
}

engine::Future<std::vector<std::string>> expandDroppedItems(std::vector<std::string> paths) {
    return engine::runOnWorker([paths = std::move(paths)] { return expandDroppedItemsNow(paths); });
}

}  // namespace vondi
