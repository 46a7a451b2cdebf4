#pragma once

// What a drop hands the upload: the dropped items with every dropped folder
// replaced by the files inside it, walked depth first in the file system's
// order. Not filtered by type: callers pass the list through the supported
// upload filter.

#include "engine/async/future.h"

#include <string>
#include <vector>

namespace vondi {

// One dropped item: a path, or a folder that may arrive with its children.
struct DroppedItem {
    std::string path;
    bool isDirectory = false;
    // Only for a directory item; when empty its path is walked.
    std::vector<DroppedItem> children;
};

// Items in drop order, each fully before the next. Names beginning with "."
// are left out, links are followed (a folder met again through a link is
// skipped, so a link to an ancestor ends), anything neither file nor folder
// is skipped. A folder that cannot be read is logged and keeps the files
// found before the failure. The walk runs off the UI thread.
engine::Future<std::vector<std::string>> expandDroppedItems(std::vector<DroppedItem> items);
// Plain dropped paths.
engine::Future<std::vector<std::string>> expandDroppedItems(std::vector<std::string> paths);

// The same, on the calling thread.
std::vector<std::string> expandDroppedItemsNow(const std::vector<DroppedItem>& items);
std::vector<std::string> expandDroppedItemsNow(const std::vector<std::string>& paths);

// Whether path names a folder (links resolved); empty or unreadable: false.
bool isDirectoryPath(const std::string& path);

// Appends the files under folder to out and logs how many; a read failure
// is logged, and the files appended before it stay.
void expandDirectoryPath(const std::string& folder, std::vector<std::string>& out);

}  // namespace vondi
