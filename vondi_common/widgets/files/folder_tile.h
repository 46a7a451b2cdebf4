#pragma once

// The file browser's tile of one folder: a row of the list view or a card of
// the grid views, with its file count and an optional delete action.

#include "vondi_common/widgets/files/files_enums.h"
#include "vondi_common/widgets/files/user_files_folders.h"

#include <functional>

namespace Gtk {
class Widget;
}

namespace vondi {

struct FolderTileParams {
    FolderItem folder;
    FilesViewMode viewMode = FilesViewMode::list;
    std::function<void()> onTap{};
    std::function<void()> onDelete{};
    bool selected = false;
    std::function<void(bool)> onSelectedChanged{};
};

class FolderTile {
public:
    explicit FolderTile(FolderTileParams params);

    // A new managed widget: the row for the list mode, else the card.
    Gtk::Widget* build() const;

    const FolderTileParams& params() const { return params_; }

private:
    Gtk::Widget* buildRow() const;
    Gtk::Widget* buildCard() const;

    FolderTileParams params_;
};

}  // namespace vondi
