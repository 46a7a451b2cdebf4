#pragma once

// The file browser's tile of one photo: a row of the list view or a card of
// the grid views, with download and delete actions when their callbacks are set.

#include "vondi_common/widgets/files/files_enums.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Gtk {
class Widget;
}

namespace vondi {

class AssessmentImage;

struct ImageTileParams {
    std::shared_ptr<const AssessmentImage> image;
    FilesViewMode viewMode = FilesViewMode::list;
    std::function<void()> onDelete{};
    std::function<void()> onDownload{};
    std::function<void()> onTap{};
    bool selected = false;
    std::function<void(bool)> onSelectedChanged{};
    bool active = false;
    std::optional<std::string> ownerLabel{};
    bool ownerIsTask = false;
    std::function<void(std::string)> onMessage{};
};

class ImageTile {
public:
    explicit ImageTile(ImageTileParams params);

    // A new managed widget: the row for the list mode, else the card.
    Gtk::Widget* build() const;

    const ImageTileParams& params() const { return params_; }

private:
    Gtk::Widget* buildRow() const;
    Gtk::Widget* buildCard() const;

    ImageTileParams params_;
};

}  // namespace vondi
