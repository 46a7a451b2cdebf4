#pragma once

// The file browser: toolbar, listing, selection toolbar, empty state and busy
// layer over the state of FilesViewState. It follows the layout that
// filesLayout gives for its measured size.

#include "engine/ui/view.h"
#include "vondi_common/widgets/files/file_tile.h"
#include "vondi_common/widgets/files/files_view_layout.h"
#include "vondi_common/widgets/files/files_view_types.h"

#include <gtkmm/overlay.h>
#include <sigc++/connection.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Box;
class ScrolledWindow;
}  // namespace Gtk

namespace vondi {

class FilesViewState;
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

protected:
    void onMount() override;

private:
    void rebuild();
    void scheduleRebuild();
    bool runPendingRebuild();
    FilesLayoutInput layoutInput() const;
    void uploadPressed();

    FilesViewProps props_;
    std::shared_ptr<FilesViewState> state_;
    FilesLayout layout_;
    double width_ = 0;
    double height_ = 0;
    bool uploading_ = false;
    Gtk::Box* root_ = nullptr;
    Gtk::Widget* busyLayer_ = nullptr;
    bool rebuildPending_ = false;
    sigc::connection pendingRebuild_;
};

}  // namespace vondi
