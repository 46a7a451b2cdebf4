#pragma once

// What a drop hands the upload: the dropped paths with every dropped folder
// replaced by the files inside it, recursively.

#include "engine/async/future.h"

#include <string>
#include <vector>

namespace vondi {

// Local paths only; entries whose name begins with "." are left out, and no
// symbolic link to a folder inside a dropped folder is followed, so a folder
// that links to its parent ends. Plain files stay, in the order given; a
// folder's files follow in name order. Paths that cannot be read are
// skipped. The walk runs off the UI thread.
engine::Future<std::vector<std::string>> expandDroppedItems(std::vector<std::string> paths);

// The same walk, on the calling thread.
std::vector<std::string> expandDroppedItemsNow(const std::vector<std::string>& paths);

}  // namespace vondi
