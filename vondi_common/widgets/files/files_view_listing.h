#pragma once

// The browser's body over data: stats strip, tag bar, the row of directory
// panel, listing and inspector, and the pagination bar. Each part is rebuilt
// only when what it shows changed: a selection toggles checkboxes in place, a
// width change regrids the tiles it has, focus rebuilds only the inspector.

#include "engine/async/future.h"
#include "vondi_common/widgets/files/file_tile.h"
#include "vondi_common/widgets/files/files_view_layout.h"
#include "vondi_common/widgets/files/image_tile.h"

#include <gtkmm/box.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Button;
class FlowBox;
class Label;
class ScrolledWindow;
}  // namespace Gtk

namespace vondi {

class FilesViewState;
class TileCheck;
struct FilesDerivedListing;
struct FilesEntry;

struct FilesViewListingModel {
    FilesLayout layout;
    // The listing area's size.
    double width = 0;
    double height = 0;
    bool busy = false;
    std::optional<std::string> activeEntryId;
    FileThumbnailBuilder thumbnailBuilder;
    // Bumped by the host's every new set of parameters: the tiles are built again.
    std::size_t generation = 0;
};

class FilesViewListing : public Gtk::Box {
public:
    // context: the browser, handed to the host's handlers.
    FilesViewListing(std::shared_ptr<FilesViewState> state, Gtk::Widget& context,
                     std::function<void(engine::Future<void>)> spawn);
    ~FilesViewListing() override;

    void update(const FilesDerivedListing& derived, const FilesViewListingModel& model);
    // Tiles built since this listing was made: a test sees what an update rebuilt.
    std::size_t tilesBuilt() const { return tilesBuilt_; }
    Gtk::ScrolledWindow& scroller() { return *scroller_; }

private:
    class DropArea;
    bool nearView(int y, int height) const;
    void revealNearTiles();
    void updateStats(const FilesDerivedListing& derived, const FilesViewListingModel& model);
    void updateTagBar(const FilesDerivedListing& derived);
    void updateDirectoryPanel(const FilesDerivedListing& derived);
    void updateInspector(const FilesDerivedListing& derived);
    void updateBreadcrumb(const FilesDerivedListing& derived);
    void updateSelectionToolbar(const FilesDerivedListing& derived, const FilesViewListingModel& model);
    void rebuildTiles(const FilesDerivedListing& derived, const FilesViewListingModel& model);
    void regrid(const FilesDerivedListing& derived, const FilesViewListingModel& model);
    void syncChecks();
    void updatePager(const FilesDerivedListing& derived);
    struct EntryParts {
        std::optional<FileTileParams> file;
        std::optional<ImageTileParams> image;
    };
    EntryParts entryParts(const FilesEntry& entry, const FilesDerivedListing& derived,
                          const FilesViewListingModel& model);
    Gtk::Widget* entryTile(const FilesEntry& entry, const FilesDerivedListing& derived,
                           const FilesViewListingModel& model);
    // Shows entry on a tile already in the grid; false when it needs a new one.
    bool rebindTile(Gtk::Widget& tile, const FilesEntry& entry, const FilesDerivedListing& derived,
                    const FilesViewListingModel& model);
    // The page's entries on the cards of the grids it has; false when the grids do not match.
    bool reuseTiles(const FilesDerivedListing& derived, const FilesViewListingModel& model);

    std::shared_ptr<FilesViewState> state_;
    Gtk::Widget& context_;
    std::function<void(engine::Future<void>)> spawn_;
    Gtk::Box* stats_ = nullptr;
    Gtk::Box* tags_ = nullptr;
    Gtk::Box* row_ = nullptr;
    Gtk::Box* directory_ = nullptr;
    DropArea* dropArea_ = nullptr;
    Gtk::ScrolledWindow* scroller_ = nullptr;
    Gtk::Box* list_ = nullptr;
    Gtk::Box* breadcrumb_ = nullptr;
    Gtk::Box* selection_ = nullptr;
    Gtk::Box* tiles_ = nullptr;
    Gtk::Box* inspector_ = nullptr;
    Gtk::Box* pager_ = nullptr;
    // The selection toolbar's parts, made once.
    Gtk::Box* selectionContent_ = nullptr;
    Gtk::Label* selectionCount_ = nullptr;
    Gtk::Button* selectAll_ = nullptr;
    Gtk::Button* download_ = nullptr;
    Gtk::Box* downloadIcon_ = nullptr;
    Gtk::Button* share_ = nullptr;
    std::vector<Gtk::FlowBox*> grids_;
    // Each section shown, in order: its header (none when untitled), its title and its grid.
    struct SectionParts {
        Gtk::Widget* header = nullptr;
        Gtk::Label* title = nullptr;
        Gtk::FlowBox* grid = nullptr;
    };
    std::vector<SectionParts> sections_;
    // A section's header: the accent bar and its title.
    SectionParts sectionHeader(const std::string& title);
    // Shows title (or none) over the section in place.
    void retitleSection(SectionParts& section, const std::optional<std::string>& title);
    // What each context-menu wrapper's menu is for.
    std::map<Gtk::Widget*, std::shared_ptr<FilesEntry>> menuEntries_;
    std::map<std::string, TileCheck*> entryChecks_;
    std::map<std::string, TileCheck*> folderChecks_;
    // What the strip was last counted over, and the counts it shows.
    std::string statsSourceKey_;
    std::string statsKey_, tagsKey_, directoryKey_, inspectorKey_, breadcrumbKey_, tilesKey_, tilesLayoutKey_, gridKey_,
        pagerKey_;
    int downloadShown_ = -1;
    double lastWidth_ = 0;
    double lastHeight_ = 0;
    bool syncing_ = false;
    std::size_t tilesBuilt_ = 0;
};

}  // namespace vondi
