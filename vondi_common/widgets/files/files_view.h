#pragma once

// The file browser: toolbar, listing, selection toolbar, empty state, preview
// rail and busy layer over the state of FilesViewState. It follows the layout
// that filesLayout gives for its measured size, and a change rebuilds only
// the part that shows it.

#include "engine/ui/view.h"
#include "vondi_common/widgets/files/file_tile.h"
#include "vondi_common/widgets/files/files_view_layout.h"
#include "vondi_common/widgets/files/files_view_types.h"

#include <gtkmm/overlay.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Box;
}  // namespace Gtk

namespace vondi {

class DocThemeFollow;
class FilesPreviewRail;
class FilesViewListing;
class FilesViewState;
class FilesViewToolbar;
struct AppThemeData;
struct FilesDerivedListing;
struct FilesViewParams;

struct FilesViewProps {
    std::shared_ptr<FilesViewParams> state;
    std::vector<FilesSourceAction> sourceActions;
    FilesEmptyStateConfig emptyState;
    std::optional<std::string> activeEntryId;
    FileThumbnailBuilder thumbnailBuilder;
    bool busy = false;
};

class FilesView : public engine::ui::View<Gtk::Overlay> {
public:
    FilesView(engine::Ref ref, FilesViewProps props);
    ~FilesView() override;

    void setProps(FilesViewProps props);
    FilesViewState& state() { return *state_; }
    const FilesLayout& layout() const { return layout_; }
    // Brings the widgets up to date now rather than at the next idle turn.
    void updateNow();
    // The tiles built so far: what a change rebuilt, for tests and benches.
    std::size_t tilesBuilt() const;

protected:
    void onMount() override;

private:
    enum class Area { none, rail, loading, error, empty, body };

    void scheduleUpdate();
    bool runPendingUpdate();
    FilesLayoutInput layoutInput() const;
    void uploadPressed();
    void runSourceAction(std::size_t index);
    void setArea(Area area, const std::string& key);
    void updateToolbar(const FilesLayoutInput& input);
    void showRail();
    void showEmptyState();
    void updateBusyLayer();
    void themeChanged(const AppThemeData& theme);

    FilesViewProps props_;
    std::shared_ptr<FilesViewState> state_;
    FilesLayout layout_;
    double width_ = 0;
    double height_ = 0;
    bool uploading_ = false;
    std::size_t generation_ = 0;
    Gtk::Box* root_ = nullptr;
    FilesViewToolbar* toolbar_ = nullptr;
    Gtk::Box* area_ = nullptr;
    Area areaKind_ = Area::none;
    std::string areaKey_;
    FilesViewListing* listing_ = nullptr;
    FilesPreviewRail* rail_ = nullptr;
    Gtk::Widget* busyLayer_ = nullptr;
    std::size_t retiredTilesBuilt_ = 0;
    // The last derivation and what it was made from: a change outside those (a selection) reuses it.
    std::shared_ptr<FilesDerivedListing> derived_;
    std::string derivedKey_;
    double derivedWidth_ = 0;
    bool updatePending_ = false;
    // The theme the shown parts were made in: another one makes them again.
    std::unique_ptr<DocThemeFollow> themeFollow_;
    std::unique_ptr<AppThemeData> madeInTheme_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vondi
