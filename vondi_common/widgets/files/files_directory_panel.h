#pragma once

// The browser's left column: where the shown folder lies (a row per level of
// the path, the last one current) and its subfolders. Stateless: built from
// its parameters, it reports taps through them.

#include "vondi_common/widgets/files/user_files_folders.h"

#include <gtkmm/box.h>

#include <functional>
#include <vector>

namespace vondi {

struct FilesDirectoryPanelParams {
    std::vector<FolderItem> breadcrumb;
    std::vector<FolderItem> folders;
    // Level 0 is the root; unset, no level is tappable.
    std::function<void(int level)> onBreadcrumbTap;
    std::function<void(const FolderItem& folder)> onOpenFolder;
};

class FilesDirectoryPanel : public Gtk::Box {
public:
    explicit FilesDirectoryPanel(FilesDirectoryPanelParams params);

private:
    FilesDirectoryPanelParams params_;
};

}  // namespace vondi
