#pragma once

// The narrow strip of square entry tiles beside an opened document (the
// browser's preview mode). Only the tiles in view are built. Stateless: a
// host passes new parameters with setParams.

#include "engine/ui/view.h"
#include "vondi_common/widgets/files/files_data.h"

#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine::ui {
class VirtualList;
}
namespace Gtk {
class Button;
}

namespace vondi {

struct FilesPreviewRailParams {
    std::vector<FilesEntry> entries;
    double width = 56;
    std::function<void(const FilesEntry& entry)> onOpen;
    std::optional<std::string> activeEntryId;
    // The host's own widget in place of a tile (its context menu); null keeps the tile.
    std::function<Gtk::Widget*(const FilesEntry& entry, Gtk::Widget& tile)> wrapEntry;
    // Unset: no upload button.
    std::function<void()> onUpload;
    // A document's thumbnail; null falls back to the type glyph.
    std::function<Gtk::Widget*(Gtk::Widget& context, const AssessmentFilePtr& file)> thumbnailBuilder;
    bool busy = false;
};

class FilesPreviewRail : public engine::ui::View<Gtk::Box> {
public:
    FilesPreviewRail(engine::Ref ref, FilesPreviewRailParams params);

    void setParams(FilesPreviewRailParams params);
    int tileSize() const;
    const engine::ui::VirtualList& list() const { return *list_; }

private:
    Gtk::Widget* buildTile(std::size_t index);

    FilesPreviewRailParams params_;
    engine::ui::VirtualList* list_ = nullptr;
    Gtk::Box* uploadArea_ = nullptr;
    Gtk::Button* upload_ = nullptr;
};

}  // namespace vondi
