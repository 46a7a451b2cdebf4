#pragma once

// The browser's empty state: the open-folder icon, the host's title and
// message, the upload surface and the source actions under "or".

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace Gtk {
class Widget;
}

namespace vondi {

struct FilesEmptyStateConfig;

struct FilesEmptyStateModel {
    bool compact = false;
    bool busy = false;
    // The area's size: the state is at most the config's width and at least the area's height.
    double width = 0;
    // Unset: no upload surface.
    std::function<void()> onUpload;
    std::function<void(const std::vector<std::string>& paths)> onDropFiles;
    std::vector<std::string> sourceLabels;
    std::vector<char32_t> sourceIcons;
    std::function<void(std::size_t index)> onSourceAction;
};

// A new managed widget, scrolling.
Gtk::Widget* buildFilesEmptyState(const FilesEmptyStateConfig& config, const FilesEmptyStateModel& model);

}  // namespace vondi
