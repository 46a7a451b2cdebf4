#pragma once

// The file browser's tile of one file: a row of the list view or a card of
// the grid views. It holds no state: everything comes from the file, the
// flags and the callbacks, and every action goes back through a callback.

#include "vondi_common/widgets/files/files_enums.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Gtk {
class Widget;
}

namespace vondi {

class AssessmentFile;
class TileCheck;

// Given the widget the thumbnail goes into (its theme) and the file, a new
// managed document thumbnail, or null for none.
using FileThumbnailBuilder = std::function<Gtk::Widget*(Gtk::Widget& context, const AssessmentFile& file)>;

struct FileTileParams {
    std::shared_ptr<const AssessmentFile> file;
    FilesViewMode viewMode = FilesViewMode::list;
    std::function<void()> onDelete{};
    std::function<void()> onDownload{};
    std::function<void()> onTap{};
    std::function<void()> onShare{};
    std::function<void()> onGenerateSummary{};
    std::function<void()> onEditTags{};
    bool selected = false;
    std::function<void(bool)> onSelectedChanged{};
    // The file is the one open in the host: the card takes the selected look.
    bool active = false;
    std::optional<std::string> subtitle{};
    // The status badge and the outline and summary stages.
    bool showStatus = false;
    std::optional<std::string> ownerLabel{};
    bool ownerIsTask = false;
    FileThumbnailBuilder thumbnailBuilder{};
    std::function<void(std::string)> onMessage{};
};

class FileTile {
public:
    explicit FileTile(FileTileParams params);

    // A new managed widget: the row for the list mode, else the card.
    Gtk::Widget* build() const;
    // Shows these params on a card build() made, in place; false when that card
    // has other parts (or is a row) and a new one is needed.
    bool rebind(Gtk::Widget& tile) const;

    const FileTileParams& params() const { return params_; }
    // Any of the five actions is set.
    bool hasActions() const;

    // The description tooltip's body, once the tile was asked for its tooltip; null before.
    static Gtk::Widget* tooltipBody(Gtk::Widget& tile);
    // The checkbox of a card build() made; null for another widget.
    static TileCheck* cardCheck(Gtk::Widget& tile);

private:
    Gtk::Widget* buildRow() const;
    Gtk::Widget* buildCard() const;

    FileTileParams params_;
};

}  // namespace vondi
