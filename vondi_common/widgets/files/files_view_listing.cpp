/*
 * Shows a derived page of files and folders in a fixed frame of holder boxes made by the
 * constructor. update() goes through the parts in order, and most compare a key string of what
 * they show with the last one, keeping their widgets when it is equal. Tiles are reused from the
 * cards on screen where possible and built anew otherwise. Sizing and checkbox syncing follow,
 * because they work on the cells and maps that step leaves. Clicks go to the shared state or the
 * host's current callbacks, and scrolling only lays out cells that were held back.
 */
#include "vondi_common/widgets/files/files_view_listing.h"

#include "plugins/drop_target/client/drop_target.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/widgets/cards/app_card.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/files/file_tags.h"
#include "vondi_common/widgets/files/file_tile_parts.h"
#include "vondi_common/widgets/files/files_directory_panel.h"
#include "vondi_common/widgets/files/files_inspector_panel.h"
#include "vondi_common/widgets/files/files_panel_parts.h"
#include "vondi_common/widgets/files/files_panel_rules.h"
#include "vondi_common/widgets/files/files_stats_strip.h"
#include "vondi_common/widgets/files/files_view_context_menu.h"
#include "vondi_common/widgets/files/files_view_state.h"
#include "vondi_common/widgets/files/folder_tile.h"
#include "vondi_common/widgets/files/image_tile.h"
#include "vondi_common/widgets/files/pagination_bar.h"
#include "vondi_common/widgets/files/tile_check.h"

#include <gtkmm/adjustment.h>
#include <gtkmm/bin.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/flowboxchild.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <sstream>
#include <utility>

namespace vondi {
namespace {

constexpr char32_t kListingArrowLeftGlyph = 0xE048;  // arrow-left

// Takes the children out and deletes them, so a raw pointer still held to a child, or to something
// inside it, dangles afterwards; rebuildTiles() empties its maps for that reason. get_children()
// returns a list of its own, which is why removing inside the loop does not upset it.
void listingClear(Gtk::Container& container) {
    for (auto* child : container.get_children()) {
        container.remove(*child);
        delete child;
    }
}

Gtk::Label* listingLabel(const std::string& text, const char* name) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_text(text);  // never markup: titles and messages come from outside
    label->set_name(name);
    return label;
}

// Works byte by byte. The unsigned char parameter keeps bytes from 0x80 up from reaching toupper()
// as negative numbers, for which it is undefined. Letters that take several bytes in UTF-8 are not
// turned into capitals.
std::string listingUpper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

// Depth-first search for the first TileCheck named tile_checkbox, starting with the tile itself.
// Null means none was found; callers then leave the tile out of the check maps, so syncChecks()
// meets no null pointer.
TileCheck* listingCheckbox(Gtk::Widget& tile) {
    if (tile.get_name() == "tile_checkbox") return dynamic_cast<TileCheck*>(&tile);
    if (auto* container = dynamic_cast<Gtk::Container*>(&tile)) {
        for (auto* child : container->get_children()) {
            if (auto* found = listingCheckbox(*child)) return found;
        }
    }
    return nullptr;
}

// The address of the record behind an entry, whichever type the variant holds. Keys use it to tell
// records apart without comparing fields, so a record replaced by a new object counts as a change
// even when its contents are the same.
const void* listingRecord(const FilesEntry& entry) {
    return std::visit([](const auto& pointer) -> const void* { return pointer.get(); }, entry.item);
}


// A grid tile's cell: exactly the tile size the grid gives, whatever the
// tile's own content asks for, so a grid never grows past its viewport.
class FilesTileSlot : public Gtk::Bin {
public:
    FilesTileSlot() {
        set_has_window(false);
        set_name("files_tile_slot");
    }
    // A height below 0 takes the tile's own height at that width.
    void setSize(int width, int height) {
        // Queuing nothing for an unchanged size lets regrid() go over the cells without causing a
        // layout pass for those that already fit.
        if (width == width_ && height == height_) return;
        width_ = width;
        height_ = height;
        queue_resize();
    }
    // Whether the cell at y, height height (in the scrolled content) is near enough to the view to
    // be laid out. A cell away from it leaves its tile unmapped and unallocated until it comes near:
    // a page of forty cards lays out, realises and draws only the few in sight.
    void setNearView(std::function<bool(int y, int height)> nearView) { nearView_ = std::move(nearView); }
    // A cell held back that has come near the view is laid out at the next frame.
    void revealIfNear() {
        // Tests the place recorded by the last allocation. Revealing the tile does not change the
        // cell's size, so a new allocation is enough and no resize is queued for the grid.
        if (held_ && nearView_ && nearView_(get_allocation().get_y(), get_allocation().get_height())) queue_allocate();
    }

private:
    // A set height of 0 or more is returned as it is, without measuring the tile. Otherwise the
    // tile's natural height at this width counts, and a cell with no visible tile is 0 high.
    int childHeight(int width) const {
        if (height_ >= 0) return height_;
        int minimum = 0, natural = 0;
        if (const auto* child = get_child(); child && child->get_visible())
            child->get_preferred_height_for_width(width, minimum, natural);
        return natural;
    }
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
    // A minimum of 1 lets the grid squeeze cells below their set width, while the natural width
    // asks for it: with width_ at 236 the answer is 1 and 236. The tile's own minimum is not
    // passed on, so long content cannot widen the grid.
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        minimum = 1;
        natural = std::max(1, width_);
    }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        minimum = natural = childHeight(std::max(1, width_));
    }
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
        minimum = natural = childHeight(width);
    }
    void get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const override {
        get_preferred_width_vfunc(minimum, natural);
    }
    void on_size_allocate(Gtk::Allocation& allocation) override {
        // Recorded before the early exits, because revealIfNear() later tests this position for a
        // cell that is held back here.
        set_allocation(allocation);
        auto* child = get_child();
        if (!child || !child->get_visible()) return;
        // Only a cell of a known height can wait: one sized by its tile is measured anyway.
        if (height_ >= 0 && nearView_ && !nearView_(allocation.get_y(), allocation.get_height())) {
            held_ = true;
            // Unmapped, its windows cannot show at the place it was last given.
            if (child->get_child_visible()) child->set_child_visible(false);
            return;
        }
        held_ = false;
        // Measured first, as GTK asks of every allocation.
        int minimum = 0, natural = 0;
        child->get_preferred_width(minimum, natural);
        child->get_preferred_height_for_width(allocation.get_width(), minimum, natural);
        child->size_allocate(allocation);
        // Made visible after its allocation, so a revealed tile is not mapped at the place it had
        // before.
        if (!child->get_child_visible()) child->set_child_visible(true);
    }

    // Defaults until regrid() calls setSize(): 240 wide at the tile's own height. While the height
    // is below 0 the cell is not held back, wherever it lies.
    int width_ = 240;
    int height_ = -1;
    std::function<bool(int, int)> nearView_;
    bool held_ = false;
};

FilesTileSlot* newSlot(std::function<bool(int, int)> nearView) {
    auto* slot = Gtk::manage(new FilesTileSlot());
    slot->setNearView(std::move(nearView));
    return slot;
}

}  // namespace

// The scrolled listing as a drop target while the host takes drops; dropped paths go to the host.
class FilesViewListing::DropArea : public Gtk::EventBox {
public:
    DropArea() { set_name("files_listing"); }
    // An empty function ends drops by destroying the zone. Otherwise the zone is made once and
    // later calls only swap onDrop_, which the zone's callback reads through this at the time of a
    // drop, so repeated updates do not set up the target again.
    void setHandler(std::function<void(const std::vector<std::string>&)> onDrop) {
        if (!onDrop) {
            zone_.reset();
            set_name("files_listing_area");
            return;
        }
        onDrop_ = std::move(onDrop);
        if (zone_) return;
        set_name("files_listing_drop_target");
        zone_ = std::make_unique<drop_target::DropZone>(
            GTK_WIDGET(gobj()), drop_target::DropZone::Handlers{[](bool) {}, [this](const std::vector<std::string>& paths) {
                if (onDrop_) onDrop_(paths);
            }});
        // Made on a widget already shown, the zone has missed its map: it starts listening now.
        zone_->setEnabled(true);
    }

private:
    std::function<void(const std::vector<std::string>&)> onDrop_;
    std::unique_ptr<drop_target::DropZone> zone_;
};

// Builds the frame once: later updates replace what the holder boxes contain, not the boxes, so
// these pointers hold for the listing's lifetime. The context widget is not owned and is handed to
// host callbacks, so it must outlive the listing.
FilesViewListing::FilesViewListing(std::shared_ptr<FilesViewState> state, Gtk::Widget& context,
                                   std::function<void(engine::Future<void>)> spawn)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), state_(std::move(state)), context_(context), spawn_(std::move(spawn)) {
    set_name("files_body");
    stats_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    tags_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    row_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    directory_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    inspector_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    pager_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    dropArea_ = Gtk::manage(new DropArea());
    scroller_ = Gtk::manage(new Gtk::ScrolledWindow());
    scroller_->set_name("files_listing_scroll");
    // External: the tiles never hold the browser wider than its window.
    scroller_->set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_AUTOMATIC);
    scroller_->set_hexpand(true);
    list_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    list_->set_name("files_listing_column");
    breadcrumb_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    selection_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    // Keeps a show_all() on a parent from revealing an empty toolbar; updateSelectionToolbar()
    // shows and hides it explicitly.
    selection_->set_no_show_all(true);
    tiles_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    list_->pack_start(*breadcrumb_, false, false);
    list_->pack_start(*selection_, false, false);
    list_->pack_start(*tiles_, false, false);
    scroller_->add(*list_);
    dropArea_->add(*scroller_);
    row_->pack_start(*directory_, false, false);
    row_->pack_start(*dropArea_, true, true);
    row_->pack_start(*inspector_, false, false);
    pack_start(*stats_, false, false);
    pack_start(*tags_, false, false);
    pack_start(*row_, true, true);
    pack_start(*pager_, false, false);
    state_->setOnScrollToTop([this] { scroller_->get_vadjustment()->set_value(0); });
    // Connected to two signals, because cells can come into range in two ways: value_changed fires
    // on a scroll, changed when the page size or the content height alters, as on a window resize.
    auto reveal = [this] { revealNearTiles(); };
    scroller_->get_vadjustment()->signal_value_changed().connect(reveal);
    scroller_->get_vadjustment()->signal_changed().connect(reveal);
}

bool FilesViewListing::nearView(int y, int height) const {
    auto adjustment = scroller_->get_vadjustment();
    const double page = adjustment->get_page_size();
    // Not laid out yet: everything counts as near.
    if (page <= 0) return true;
    // Half a page above and below, so a small scroll finds its next rows ready.
    const double top = adjustment->get_value() - page / 2;
    // The visible part runs from value to value plus page, so one and a half pages from value
    // reaches half a page below it. With value 1000 and page 600 the range is 700 to 1900: a cell
    // at y 500 and 200 high just counts as near, one at 1901 does not.
    const double bottom = adjustment->get_value() + page * 3 / 2;
    return y + height >= top && y <= bottom;
}

// Walks the cells in grids_; rows in list mode have no slots and are not held back. A FlowBox puts
// a child widget of its own around what it is given, so the slot sits one level below each cell.
void FilesViewListing::revealNearTiles() {
    for (auto* grid : grids_) {
        for (auto* cell : grid->get_children()) {
            auto* bin = dynamic_cast<Gtk::Bin*>(cell);
            if (auto* slot = bin ? dynamic_cast<FilesTileSlot*>(bin->get_child()) : nullptr) slot->revealIfNear();
        }
    }
}



// The state is shared and can outlive this widget, while its scroll hook captures this, so the
// hook has to be emptied before the listing goes.
FilesViewListing::~FilesViewListing() {
    if (state_) state_->setOnScrollToTop({});
}

void FilesViewListing::update(const FilesDerivedListing& derived, const FilesViewListingModel& model) {
    // The size is kept for the select-all button, whose click derives the listing again outside
    // any update.
    lastWidth_ = model.width;
    lastHeight_ = model.height;
    const auto& callbacks = state_->params().callbacks;
    const auto& caps = state_->params().capabilities;
    // Drops are on only while uploading is allowed, the browser is not busy and the host has a
    // handler; otherwise the empty function switches the target off. The callback is looked up
    // again on each drop, so the host's current one runs.
    dropArea_->setHandler(caps.canUpload && !model.busy && callbacks.onDropFiles
                              ? std::function<void(const std::vector<std::string>&)>(
                                    [this](const std::vector<std::string>& paths) {
                                        if (state_->params().callbacks.onDropFiles)
                                            state_->params().callbacks.onDropFiles(paths);
                                    })
                              : std::function<void(const std::vector<std::string>&)>());
    updateStats(derived, model);
    updateTagBar(derived);
    updateDirectoryPanel(derived);
    updateInspector(derived);
    updateBreadcrumb(derived);
    // Must come before regrid() and syncChecks(): it makes the cells that the first sizes and
    // fills the check maps that the second reads. When it adds cells it also clears gridKey_,
    // without which regrid() could return early and leave them at their default size.
    rebuildTiles(derived, model);
    regrid(derived, model);
    updateSelectionToolbar(derived, model);
    // Runs on each update because the selection is not part of the tile key: a change of selection
    // alone keeps the tiles, and this step is what shows it on them.
    syncChecks();
    updatePager(derived);
}

void FilesViewListing::updateStats(const FilesDerivedListing& derived, const FilesViewListingModel& model) {
    const auto* data = state_->params().data.valueOrNull();
    // Hidden, not dropped, below its size: a resize across the threshold makes nothing.
    if (!model.layout.statsStrip || !data) {
        stats_->hide();
        return;
    }
    // While searching the strip counts the whole "Search results" section, whatever the query: a
    // keystroke counts nothing again.
    std::ostringstream source;
    // This first key is the address of the data, not its contents, plus the search flag. When it
    // is equal not even the counting is done; a new data object, or a switch into or out of a
    // search, leads to a fresh count.
    source << static_cast<const void*>(data) << ':' << derived.searching;
    if (source.str() != statsSourceKey_) {
        statsSourceKey_ = source.str();
        // Over the search results alone while searching.
        FilesData searched;
        if (derived.searching) searched.sections = state_->sourceSections(*data);
        const FilesData& counted = derived.searching ? searched : *data;
        const FilesStats stats = filesStats(counted);
        std::ostringstream key;
        key << stats.folders << ':' << stats.files << ':' << stats.images << ':' << stats.totalBytes;
        // Another search with the same counts keeps the strip it has.
        if (key.str() != statsKey_) {
            statsKey_ = key.str();
            listingClear(*stats_);
            auto* strip = Gtk::manage(new FilesStatsStrip(counted));
            strip->set_margin_start(16);
            strip->set_margin_end(16);
            stats_->pack_start(*strip, false, false);
            strip->show_all();
        }
    }
    stats_->show();
}

void FilesViewListing::updateTagBar(const FilesDerivedListing& derived) {
    // The \x01 stands for no selected tag, which keeps that case apart from a selected tag whose
    // text is empty. The counts are in the key too, so a search that changes them gets past the
    // early return.
    std::string key = std::to_string(derived.matchingEntries) + ":" + state_->selectedTag().value_or("\x01");
    for (const auto& [tag, count] : derived.tagCounts) key += "\n" + tag + "=" + std::to_string(count);
    if (key == tagsKey_) return;
    tagsKey_ = key;
    FilesTagFilterBar bar;
    for (const auto& [tag, count] : derived.tagCounts) bar.tagCounts[tag] = std::int64_t(count);
    bar.totalCount = std::int64_t(derived.matchingEntries);
    bar.selectedTag = state_->selectedTag();
    bar.onSelectTag = [this](std::optional<std::string> tag) { state_->selectTag(std::move(tag)); };
    // A search that leaves as many tags shows their counts on the chips the bar has.
    const auto shown = tags_->get_children();
    // The order of the tests matters: with no tags left the bar has to go, and front() needs a
    // child to exist. When updateCounts() returns false the old bar is cleared and a new one
    // built.
    if (!derived.tagCounts.empty() && shown.size() == 1 && bar.updateCounts(*shown.front())) return;
    listingClear(*tags_);
    if (derived.tagCounts.empty()) return;
    auto* widget = bar.build();
    widget->set_margin_start(16);
    widget->set_margin_end(16);
    tags_->pack_start(*widget, false, false);
    tags_->show_all();
}

void FilesViewListing::updateDirectoryPanel(const FilesDerivedListing& derived) {
    const auto* data = state_->params().data.valueOrNull();
    std::ostringstream key;
    // The folders' keys are added to the data's address, so a different folder list over the same
    // data object also rebuilds the panel. When the panel is not wanted the holder is emptied and
    // stays so.
    key << derived.showDirectoryPanel << ':' << static_cast<const void*>(data);
    for (const auto& folder : derived.folders) key << '\n' << folder.selectionKey();
    if (key.str() == directoryKey_) return;
    directoryKey_ = key.str();
    listingClear(*directory_);
    if (!derived.showDirectoryPanel || !data) return;
    FilesDirectoryPanelParams params;
    params.breadcrumb = data->breadcrumb;
    params.folders = derived.folders;
    if (state_->params().callbacks.onBreadcrumbTap)
        params.onBreadcrumbTap = [this](int level) { state_->params().callbacks.onBreadcrumbTap(level); };
    if (state_->params().callbacks.onOpenFolder)
        params.onOpenFolder = [this](const FolderItem& folder) { state_->params().callbacks.onOpenFolder(folder); };
    directory_->pack_start(*Gtk::manage(new FilesDirectoryPanel(std::move(params))), true, true);
    directory_->show_all();
}

void FilesViewListing::updateInspector(const FilesDerivedListing& derived) {
    const auto* data = state_->params().data.valueOrNull();
    std::ostringstream key;
    // The focused entry counts by its record's address, or null without one. Moving the focus to
    // another file therefore rebuilds the panel, while a resize that keeps the inspector shown
    // does not.
    key << derived.showInspector << ':' << static_cast<const void*>(data) << ':'
        << (derived.focusedEntry ? listingRecord(*derived.focusedEntry) : nullptr);
    if (key.str() == inspectorKey_) return;
    inspectorKey_ = key.str();
    listingClear(*inspector_);
    if (!derived.showInspector || !derived.focusedEntry) return;
    FilesInspectorPanelParams params;
    params.entry = *derived.focusedEntry;
    params.capabilities = state_->params().capabilities;
    params.callbacks = state_->params().callbacks;
    // Closing only clears the focus in the state; the panel itself goes in a later call, when
    // there is no focused entry any more.
    params.onClose = [this] { state_->clearFocus(); };
    inspector_->pack_start(*Gtk::manage(new FilesInspectorPanel(std::move(params))), true, true);
    inspector_->show_all();
}

void FilesViewListing::updateBreadcrumb(const FilesDerivedListing& derived) {
    const auto& caps = state_->params().capabilities;
    const auto* data = state_->params().data.valueOrNull();
    // The path is left out during a search and while the directory panel, which is given the same
    // breadcrumb, is up. The data pointer is null when there is no value, so it is tested before
    // its breadcrumb is read.
    const bool shown = !derived.searching && !derived.showDirectoryPanel && caps.showFolders && data &&
                       !data->breadcrumb.empty();
    std::string joined;
    if (shown) {
        for (const auto& folder : data->breadcrumb) joined += (joined.empty() ? "" : " / ") + folder.label;
    }
    // Two digits followed by the path: with a back callback and the folders Home and Reports the
    // key is "11Home / Reports". Gaining or losing the back callback therefore rebuilds the row,
    // even when the path is the same.
    const std::string key = std::to_string(shown) + std::to_string(bool(state_->params().callbacks.onBack)) + joined;
    if (key == breadcrumbKey_) return;
    breadcrumbKey_ = key;
    listingClear(*breadcrumb_);
    if (!shown) return;
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    row->set_name("files_breadcrumb_row");
    row->set_margin_start(16);
    row->set_margin_end(16);
    row->set_margin_top(8);
    if (state_->params().callbacks.onBack) {
        row->pack_start(*outlinedGlyphButton(kListingArrowLeftGlyph, 16, "Back", Argb(0xFF334155), "files_back_button",
                                             [this] {
                                                 if (state_->params().callbacks.onBack) state_->params().callbacks.onBack();
                                             }),
                        false, false);
    }
    auto* crumbs = listingLabel(joined, "files_breadcrumb");
    crumbs->set_ellipsize(Pango::ELLIPSIZE_END);
    crumbs->set_single_line_mode(true);
    crumbs->set_xalign(0);
    row->pack_start(*crumbs, true, true);
    breadcrumb_->pack_start(*row, false, false);
    breadcrumb_->show_all();
}

void FilesViewListing::updateSelectionToolbar(const FilesDerivedListing& derived, const FilesViewListingModel& model) {
    const std::size_t count = state_->selectionCount();
    // Hidden rather than destroyed, so the next selection brings back the same toolbar without
    // building it again.
    if (count == 0) {
        selection_->hide();
        return;
    }
    const auto& caps = state_->params().capabilities;
    const auto& callbacks = state_->params().callbacks;
    // Built on the first selection and kept from then on; what follows this block is brought up to
    // date on each call with a selection.
    if (!selectionContent_) {
        selectionContent_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        selectionCount_ = listingLabel("", "files_selection_count");
        selectionCount_->set_xalign(0);
        selectionContent_->pack_start(*selectionCount_, false, false);
        auto* buttons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        buttons->set_halign(Gtk::ALIGN_END);
        buttons->set_hexpand(true);
        selectAll_ = Gtk::manage(new Gtk::Button("Select all"));
        selectAll_->set_name("files_select_all");
        selectAll_->signal_clicked().connect([this] {
            // The click can come long after the update, when its derived listing may be gone, so
            // the handler derives the page afresh from the last size instead of capturing it. If
            // nothing can be derived the click does nothing.
            if (auto derived = state_->derive(lastWidth_, lastHeight_))
                state_->selectAll(derived->listedFolders, derived->filteredSections);
        });
        auto* clear = Gtk::manage(new Gtk::Button("Clear"));
        clear->set_name("files_clear_selection");
        clear->signal_clicked().connect([this] { state_->clearSelection(); });
        download_ = Gtk::manage(new Gtk::Button());
        download_->set_name("files_batch_download_button");
        download_->get_style_context()->add_class("files-outlined");
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        downloadIcon_ = Gtk::manage(new Gtk::Box());
        box->pack_start(*downloadIcon_, false, false);
        box->pack_start(*listingLabel("Download selected", "files_batch_download_label"), false, false);
        download_->add(*box);
        // The archive's save belongs to the application: it outlives a closed browser.
        download_->signal_clicked().connect([this] { engine::unawaited(state_->downloadSelection()); });
        share_ = Gtk::manage(new Gtk::Button("Share selected"));
        share_->set_name("files_share_selection");
        share_->get_style_context()->add_class("suggested-action");
        share_->signal_clicked().connect([this] {
            if (state_->params().callbacks.onShareSelection)
                state_->params().callbacks.onShareSelection(state_->resolveSelectedEntries(),
                                                            state_->resolveSelectedFolders());
        });
        // The card's show_all() below would otherwise show this button and select-all regardless;
        // with the flag their visibility is left to the set_visible() calls further down.
        share_->set_no_show_all(true);
        selectAll_->set_no_show_all(true);
        for (Gtk::Widget* button : std::initializer_list<Gtk::Widget*>{selectAll_, clear, download_, share_})
            buttons->pack_start(*button, false, false);
        selectionContent_->pack_start(*buttons, true, true);
        auto* card = Gtk::manage(new AppCard(*selectionContent_, {.padding = EdgeInsets::symmetric(12, 8),
                                                                  .margin = EdgeInsets::symmetric(16, 8)}));
        card->set_name("files_selection_toolbar");
        selection_->pack_start(*card, false, false);
        card->show_all();
    }
    selectionContent_->set_orientation(model.layout.selectionOneRow ? Gtk::ORIENTATION_HORIZONTAL
                                                                    : Gtk::ORIENTATION_VERTICAL);
    // The total covers the listed folders and the filtered sections, the same two lists that
    // select-all works on. With 3 selected out of 14 the label reads "3 of 14 selected".
    const std::size_t total = FilesViewState::selectionTotal(derived.listedFolders, derived.filteredSections);
    selectionCount_->set_text(std::to_string(count) + " of " + std::to_string(total) + " selected");
    selectAll_->set_visible(!state_->allSelected(derived.listedFolders, derived.filteredSections));
    const bool downloading = state_->downloadingSelection();
    // The icon is swapped only when the shown state differs, so other updates during a download
    // leave the spinner running instead of making a new one.
    if (int(downloading) != downloadShown_) {
        downloadShown_ = int(downloading);
        listingClear(*downloadIcon_);
        if (downloading) {
            auto* spin = Gtk::manage(new Gtk::Spinner());
            spin->set_name("files_batch_download_spinner");
            spin->start();
            downloadIcon_->pack_start(*spin, false, false);
        } else {
            downloadIcon_->pack_start(*docIcon(kTileDownloadGlyph, 16), false, false);
        }
        downloadIcon_->show_all();
    }
    download_->set_sensitive(!downloading);
    share_->set_visible(caps.canShare && bool(callbacks.onShareSelection));
    selection_->show();
}

// Collects what a tile needs for one entry. entryTile() and rebindTile() both start here, so a new
// card and a reused one get the same callbacks and flags. At most one of image and file is filled;
// for an entry that is neither, both stay empty and the caller decides what to do.
FilesViewListing::EntryParts FilesViewListing::entryParts(const FilesEntry& entry, const FilesDerivedListing& derived,
                                                          const FilesViewListingModel& model) {
    const auto& caps = state_->params().capabilities;
    const auto& callbacks = state_->params().callbacks;
    const FilesViewMode mode = state_->viewMode();
    const std::string id = entry.id();
    // Deleting needs the capability, a callback and the host's rule for this entry; an unset rule
    // counts as yes. Where one of them fails the tile gets an empty function.
    const bool mayDelete = caps.canDelete && callbacks.onDelete && (!caps.canDeleteEntry || caps.canDeleteEntry(entry));
    // Captures the entry by value, as the derived listing it came from may be gone when the button
    // is pressed. The callback is read from the state at that moment.
    auto onDelete = mayDelete ? std::function<void()>([this, entry] {
        if (state_->params().callbacks.onDelete) state_->params().callbacks.onDelete(context_, entry);
    })
                              : std::function<void()>();
    // Only an entry with a stored object can be downloaded; without one the tile gets an empty
    // function. The handler takes its own copy of the object and the name.
    auto object = entry.file() ? entry.file()->file : (entry.image() ? entry.image()->image : std::nullopt);
    auto onDownload = object ? std::function<void()>([this, o = *object, name = entry.name()] {
        // Runs through the spawner given to the constructor, unlike the batch download, which is
        // started unawaited.
        spawn_(state_->downloadEntry(o, name));
    })
                             : std::function<void()>();
    // Whether a tap focuses or opens is fixed when the tile is bound, so showInspector and the
    // wide flag go into the keys in rebuildTiles(): crossing the wide threshold makes the tiles
    // again with the other behaviour. An unset focusesOnTap lets any entry take the focus.
    const bool focuses = caps.showInspector && derived.wide && (!caps.focusesOnTap || caps.focusesOnTap(entry));
    auto onTap = [this, entry, focuses] {
        if (focuses) {
            state_->focusEntry(entry.id());
        } else if (state_->params().callbacks.onOpen) {
            state_->params().callbacks.onOpen(context_, entry);
        }
    };
    auto onMessage = [this](std::string text) {
        if (state_->params().callbacks.onMessage) state_->params().callbacks.onMessage(text, false);
    };
    // syncChecks() sets checkboxes from the selection with syncing_ raised; without this test such
    // a change could be taken for a click and written back to the state.
    auto onSelected = [this, id](bool on) {
        if (!syncing_) state_->toggleSelected(id, on);
    };
    const bool selected = std::find(state_->selectedEntryIds().begin(), state_->selectedEntryIds().end(), id) !=
                          state_->selectedEntryIds().end();
    const bool active = model.activeEntryId && *model.activeEntryId == id;
    EntryParts parts;
    if (entry.image()) {
        ImageTileParams& p = parts.image.emplace();
        p.image = std::get<AssessmentImagePtr>(entry.item);
        p.viewMode = mode;
        p.onDelete = onDelete;
        p.onDownload = onDownload;
        p.onTap = onTap;
        p.selected = selected;
        p.onSelectedChanged = onSelected;
        p.active = active;
        p.ownerLabel = entry.ownerLabel;
        p.ownerIsTask = entry.ownerIsTask;
        p.onMessage = onMessage;
    } else if (entry.file()) {
        const auto file = std::get<AssessmentFilePtr>(entry.item);
        FileTileParams& p = parts.file.emplace();
        p.file = file;
        p.viewMode = mode;
        p.onDelete = onDelete;
        p.onDownload = onDownload;
        p.onTap = onTap;
        if (caps.canShare && callbacks.onShare)
            p.onShare = [this, file] { state_->params().callbacks.onShare(context_, file); };
        // Voice records get no summary action, even when the host offers one.
        if (callbacks.onGenerateSummary && !isVoiceRecordEntry(entry))
            p.onGenerateSummary = [this, file] { state_->params().callbacks.onGenerateSummary(context_, file); };
        if (callbacks.onEditTags) p.onEditTags = [this, file] { state_->params().callbacks.onEditTags(context_, file); };
        p.selected = selected;
        p.onSelectedChanged = onSelected;
        p.active = active;
        p.subtitle = file->path;
        p.showStatus = caps.showProcessingStatus;
        p.ownerLabel = entry.ownerLabel;
        p.ownerIsTask = entry.ownerIsTask;
        p.thumbnailBuilder = model.thumbnailBuilder;
        p.onMessage = onMessage;
    }
    return parts;
}

// Builds a new tile and registers what later passes need: its checkbox, and the entry behind its
// menu when the host offers entry actions. In that case the returned widget is the menu's wrapper,
// not the tile inside it.
Gtk::Widget* FilesViewListing::entryTile(const FilesEntry& entry, const FilesDerivedListing& derived,
                                         const FilesViewListingModel& model) {
    const std::string id = entry.id();
    EntryParts parts = entryParts(entry, derived, model);
    Gtk::Widget* tile = nullptr;
    if (parts.image) {
        tile = ImageTile(*parts.image).build();
        tile->set_name("image_" + id);
    } else if (parts.file) {
        tile = FileTile(*parts.file).build();
        tile->set_name("file_" + id);
    } else {
        tile = Gtk::manage(new Gtk::Box());
    }
    // Counts tiles built here; a card reused through rebindTile() does not add to it.
    ++tilesBuilt_;
    if (auto* check = listingCheckbox(*tile)) entryChecks_[id] = check;
    if (state_->params().callbacks.entryActions) {
        // The menu's function and menuEntries_ share this one object. rebindTile() assigns another
        // entry to it, and the existing menu then asks for that entry's actions.
        auto shown = std::make_shared<FilesEntry>(entry);
        tile = _withContextMenu(*tile, [this, shown] {
            return state_->params().callbacks.entryActions ? state_->params().callbacks.entryActions(*shown)
                                                           : std::vector<FilesEntryAction>{};
        });
        // Keyed by the wrapper, as tile was reassigned above, because the wrapper is the widget
        // that reuseTiles() finds inside a slot.
        menuEntries_[tile] = shown;
    }
    return tile;
}

// Tries to show another entry on an existing tile and returns false when the caller has to build
// one instead. Images are refused at once, so an image entry gets a new tile each time its cell is
// refilled.
bool FilesViewListing::rebindTile(Gtk::Widget& tile, const FilesEntry& entry, const FilesDerivedListing& derived,
                                  const FilesViewListingModel& model) {
    if (!entry.file()) return false;
    const bool wrapped = bool(state_->params().callbacks.entryActions);
    const auto menu = menuEntries_.find(&tile);
    // A tile has a menu wrapper only if entryActions was set when it was built. If that no longer
    // matches the host's callbacks the tile is refused, since a wrapper is neither added nor taken
    // off here.
    if (wrapped != (menu != menuEntries_.end())) return false;
    Gtk::Widget* inner = &tile;
    if (wrapped) {
        auto* bin = dynamic_cast<Gtk::Bin*>(&tile);
        inner = bin ? bin->get_child() : nullptr;
        if (!inner) return false;
    }
    EntryParts parts = entryParts(entry, derived, model);
    if (!parts.file || !FileTile(*parts.file).rebind(*inner)) return false;
    const std::string id = entry.id();
    inner->set_name("file_" + id);
    // reuseTiles() has emptied entryChecks_, so a reused card must enter its checkbox again, now
    // under the id of the entry it shows.
    if (auto* check = FileTile::cardCheck(*inner)) entryChecks_[id] = check;
    // Assigns through the shared pointer rather than replacing it, as the menu's function holds
    // the same one.
    if (wrapped) *menu->second = entry;
    return true;
}

// Makes a header without packing it; the caller places it. The label is returned beside the header
// so that retitleSection() can change its text later, and the grid is left for the caller to fill
// in.
FilesViewListing::SectionParts FilesViewListing::sectionHeader(const std::string& title) {
    SectionParts parts;
    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    header->set_name("files_section_header");
    header->set_margin_start(16);
    header->set_margin_top(12);
    auto* bar = Gtk::manage(new DocBox(Gtk::ORIENTATION_HORIZONTAL));
    bar->set_name("files_section_accent");
    bar->set_size_request(3, 14);
    bar->set_valign(Gtk::ALIGN_CENTER);
    bar->setLook({.fill = tileTheme().colorScheme.primary, .radius = 1.5});
    header->pack_start(*bar, false, false);
    parts.title = panelSectionLabel(listingUpper(title), "files_section_title");
    header->pack_start(*parts.title, true, true);
    parts.header = header;
    return parts;
}

// Makes the header match the title in place by removing it, changing its text or adding one. Both
// pointers are reset on removal: the label is destroyed with the header, and a later call would
// otherwise write to it.
void FilesViewListing::retitleSection(SectionParts& section, const std::optional<std::string>& title) {
    if (!title) {
        if (section.header) {
            tiles_->remove(*section.header);
            delete section.header;
            section.header = nullptr;
            section.title = nullptr;
        }
        return;
    }
    if (section.title) {
        const std::string text = panelSectionText(listingUpper(*title));
        if (section.title->get_text() != text) section.title->set_text(text);
        return;
    }
    const SectionParts made = sectionHeader(*title);
    section.header = made.header;
    section.title = made.title;
    // Above the section's grid.
    const auto children = tiles_->get_children();
    // The grid's index is taken before the header is packed. With no folders and two sections, the
    // first titled, the children are header, grid, gap, grid, gap: the second grid is at 3, the
    // new header lands at 5 and moves to 3, and the grid slips to 4.
    const auto at = std::find(children.begin(), children.end(), static_cast<Gtk::Widget*>(section.grid));
    tiles_->pack_start(*section.header, false, false);
    tiles_->reorder_child(*section.header, int(at - children.begin()));
    section.header->show_all();
}

// Puts the entries of a new page on the cells already there, adding or dropping cells at the end
// of each grid as needed. It can return false after some cells have changed; rebuildTiles() then
// clears the tiles and starts over.
bool FilesViewListing::reuseTiles(const FilesDerivedListing& derived, const FilesViewListingModel& model) {
    std::size_t holder = 0;
    bool added = false;
    // Old ids would point at cards that now show another entry or are deleted. folderChecks_ is
    // left alone, because rebuildTiles() comes this way only when the folders are unchanged.
    entryChecks_.clear();
    for (const auto& section : derived.listing.sections) {
        // rebuildTiles() makes no holder for an empty section, so skipping it here too keeps
        // holder in step with sections_.
        if (section.entries.empty()) continue;
        if (holder >= sections_.size() || !sections_[holder].grid) return false;
        SectionParts& parts = sections_[holder++];
        retitleSection(parts, section.title);
        Gtk::FlowBox* flow = parts.grid;
        auto cells = flow->get_children();
        std::size_t at = 0;
        for (const auto& entry : section.entries) {
            auto* cell = at < cells.size() ? dynamic_cast<Gtk::Bin*>(cells[at]) : nullptr;
            auto* slot = cell ? dynamic_cast<Gtk::Bin*>(cell->get_child()) : nullptr;
            ++at;
            if (slot) {
                Gtk::Widget* tile = slot->get_child();
                if (tile && rebindTile(*tile, entry, derived, model)) continue;
                if (tile) {
                    // Dropped before the tile is deleted: a later widget may get the same address
                    // and would then be taken for one with a menu.
                    menuEntries_.erase(tile);
                    slot->remove();
                    delete tile;
                }
                auto* fresh = entryTile(entry, derived, model);
                // The slot keeps the size regrid() gave it, so a replaced tile needs no new grid
                // pass.
                slot->add(*fresh);
                fresh->show_all();
                continue;
            }
            auto* fresh = newSlot([this](int y, int height) { return nearView(y, height); });
            fresh->add(*entryTile(entry, derived, model));
            flow->add(*fresh);
            fresh->show_all();
            added = true;
        }
        // cells is the list from before any additions. Going from 5 cells to 3 entries leaves at
        // on 3, so cells 3 and 4 are removed; going from 5 to 7 leaves it on 7 and nothing is
        // removed.
        for (; at < cells.size(); ++at) {
            if (auto* cell = dynamic_cast<Gtk::Bin*>(cells[at]); cell && cell->get_child())
                menuEntries_.erase(static_cast<Gtk::Bin*>(cell->get_child())->get_child());
            flow->remove(*cells[at]);
            delete cells[at];
        }
    }
    // New cells take their size from the grid's layout.
    if (added) gridKey_.clear();
    // A leftover holder would keep an old section on screen, so that too asks for a full rebuild.
    return holder == sections_.size();
}

// Works with two keys. tilesKey_ names the folders, sections and records of the page, and an equal
// one ends the call. tilesLayoutKey_ describes only the frame around the entries; when that one
// alone is equal the cards are reused, and otherwise the tiles are cleared and built anew.
void FilesViewListing::rebuildTiles(const FilesDerivedListing& derived, const FilesViewListingModel& model) {
    const auto& page = derived.listing;
    const FilesViewMode mode = state_->viewMode();
    const bool focuses = state_->params().capabilities.showInspector && derived.wide;
    std::ostringstream key;
    // The \x01 marks that no entry is active, and further down an untitled section, so that
    // neither is confused with an empty string. The selection is left out, since syncChecks()
    // shows it without new tiles.
    key << model.generation << ':' << int(mode) << ':' << focuses << ':' << model.activeEntryId.value_or("\x01");
    for (const auto& folder : page.folders) key << "\nd" << folder.selectionKey() << '=' << folder.itemCount;
    for (const auto& section : page.sections) {
        key << "\ns" << section.title.value_or("\x01");
        for (const auto& entry : section.entries) key << ' ' << listingRecord(entry);
    }
    if (key.str() == tilesKey_) return;
    tilesKey_ = key.str();
    // Another page of the same sections (a search, a tag, a page turn) shows
    // its entries on the cards it has: only the parts a card lacks are made.
    std::ostringstream layout;
    // The active entry, the titles and the records are missing here, because reused cards can take
    // on new ones. If a search cuts a section in a grid from 12 entries to 4, tilesKey_ changes
    // but this key does not, so 4 cells are refilled and 8 removed.
    layout << model.generation << ':' << int(mode) << ':' << focuses;
    for (const auto& folder : page.folders) layout << "\nd" << folder.selectionKey() << '=' << folder.itemCount;
    // A section's title is shown on its header in place: only the number of sections counts.
    for (const auto& section : page.sections) {
        if (!section.entries.empty()) layout << "\ns";
    }
    // List mode is built anew on each change, as its rows have no grid for reuseTiles() to fill. A
    // false result falls through to the full build below.
    if (mode != FilesViewMode::list && layout.str() == tilesLayoutKey_ && reuseTiles(derived, model)) return;
    tilesLayoutKey_ = layout.str();
    // New cells start at a default size, so the old grid key must not match even if the column
    // count stays the same.
    gridKey_.clear();
    listingClear(*tiles_);
    // These hold raw pointers to the widgets just deleted, so they are emptied before new tiles
    // register themselves.
    grids_.clear();
    sections_.clear();
    menuEntries_.clear();
    entryChecks_.clear();
    folderChecks_.clear();
    const auto& callbacks = state_->params().callbacks;
    const auto& caps = state_->params().capabilities;

    auto makeGrid = [&] {
        auto* flow = Gtk::manage(new Gtk::FlowBox());
        flow->set_name("files_grid");
        flow->set_selection_mode(Gtk::SELECTION_NONE);
        flow->set_homogeneous(true);
        flow->set_row_spacing(int(kFilesTileSpacing));
        flow->set_column_spacing(int(kFilesTileSpacing));
        flow->set_margin_start(int(kFilesGridPadding));
        flow->set_margin_end(int(kFilesGridPadding));
        flow->set_margin_top(8);
        flow->set_margin_bottom(8);
        flow->set_valign(Gtk::ALIGN_START);
        // Being in this list is what lets regrid() size the grid's cells and revealNearTiles()
        // find them.
        grids_.push_back(flow);
        return flow;
    };
    auto holderFor = [&](bool grid) -> Gtk::Container* {
        if (grid) return makeGrid();
        auto* rows = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
        rows->set_name("files_rows");
        return rows;
    };
    // A tile in a grid goes inside a slot, which imposes the grid's size and can hold the tile
    // back; a row in list mode is packed directly and keeps its own height.
    auto addTile = [this](Gtk::Container* holder, Gtk::Widget* tile) {
        if (auto* flow = dynamic_cast<Gtk::FlowBox*>(holder)) {
            auto* slot = newSlot([this](int y, int height) { return nearView(y, height); });
            slot->add(*tile);
            flow->add(*slot);
        } else {
            static_cast<Gtk::Box*>(holder)->pack_start(*tile, false, false);
        }
    };

    if (!page.folders.empty()) {
        // Folders keep the gallery look in every grid mode.
        Gtk::Container* holder = holderFor(mode != FilesViewMode::list);
        for (const auto& folder : page.folders) {
            FolderTileParams tile;
            tile.folder = folder;
            tile.viewMode = mode == FilesViewMode::list ? FilesViewMode::list : FilesViewMode::gallery;
            if (callbacks.onOpenFolder)
                tile.onTap = [this, folder] {
                    if (state_->params().callbacks.onOpenFolder) state_->params().callbacks.onOpenFolder(folder);
                };
            if (caps.canDelete && callbacks.onDeleteFolder)
                tile.onDelete = [this, folder] {
                    if (state_->params().callbacks.onDeleteFolder) state_->params().callbacks.onDeleteFolder(folder);
                };
            const auto key = folder.selectionKey();
            const auto& keys = state_->selectedFolderKeys();
            tile.selected = std::find(keys.begin(), keys.end(), key) != keys.end();
            tile.onSelectedChanged = [this, key](bool on) {
                if (!syncing_) state_->toggleFolderSelected(key, on);
            };
            auto* widget = FolderTile(tile).build();
            if (auto* check = listingCheckbox(*widget)) folderChecks_[key] = check;
            addTile(holder, widget);
        }
        // regrid() recognises the folder grid by this name and lets its cells keep their own
        // height; under the name files_grid they would get the height of entry cards.
        if (auto* flow = dynamic_cast<Gtk::FlowBox*>(holder)) flow->set_name("files_folder_grid");
        tiles_->pack_start(*holder, false, false);
    }
    for (const auto& section : page.sections) {
        if (section.entries.empty()) continue;
        SectionParts parts;
        if (section.title) {
            parts = sectionHeader(*section.title);
            tiles_->pack_start(*parts.header, false, false);
        }
        Gtk::Container* holder = holderFor(mode != FilesViewMode::list);
        // Null in list mode, where the holder is a plain box; reuseTiles() refuses a section
        // without a grid.
        parts.grid = dynamic_cast<Gtk::FlowBox*>(holder);
        sections_.push_back(parts);
        for (const auto& entry : section.entries) addTile(holder, entryTile(entry, derived, model));
        tiles_->pack_start(*holder, false, false);
        auto* gap = Gtk::manage(new Gtk::Box());
        gap->set_size_request(-1, 16);
        tiles_->pack_start(*gap, false, false);
    }
    tiles_->show_all();
}

void FilesViewListing::regrid(const FilesDerivedListing& derived, const FilesViewListingModel& model) {
    if (grids_.empty()) return;
    // The inspector's 320 comes off the content width. In gallery mode at 1000 without it, 968 is
    // left between the paddings, 976 / 248 rounds up to 4 columns, and each tile is 236 wide and
    // 302 high once cut to whole pixels. With the inspector, 680 gives 3 columns.
    const double width = derived.contentWidth - (derived.showInspector ? kFilesInspectorWidth : 0);
    const FilesViewMode mode = state_->viewMode();
    const FilesGridLayout entries = filesGridLayout(width, mode);
    // Folders use the gallery measures whatever the mode, so the two kinds of grid can differ: at
    // a width of 1000, preview mode gives 3 columns of entries and 4 of folders.
    const FilesGridLayout folders = filesGridLayout(width, FilesViewMode::gallery);
    // The height is cut to a whole pixel, so a small resize often changes nothing: from 1000 to
    // 1001 in gallery mode the key stays 4:302:4 and no cell is touched.
    const std::string key = std::to_string(entries.columns) + ":" + std::to_string(int(entries.tileHeight)) + ":" +
                            std::to_string(folders.columns);
    if (key == gridKey_) return;
    gridKey_ = key;
    (void)model;
    for (auto* grid : grids_) {
        const bool folderGrid = grid->get_name() == "files_folder_grid";
        const FilesGridLayout& layout = folderGrid ? folders : entries;
        // Equal minimum and maximum pin the column count; otherwise the FlowBox would choose one
        // from the width it is given.
        grid->set_min_children_per_line(unsigned(layout.columns));
        grid->set_max_children_per_line(unsigned(layout.columns));
        for (auto* child : grid->get_children()) {
            // Cards hold their aspect; folder cards keep their own height.
            auto* cell = dynamic_cast<Gtk::Bin*>(child);
            if (auto* slot = cell ? dynamic_cast<FilesTileSlot*>(cell->get_child()) : nullptr)
                slot->setSize(int(layout.tileWidth), folderGrid ? -1 : int(layout.tileHeight));
        }
    }
}

// Goes from the state to the widgets and not back. The maps cover the tiles on show, so a selected
// id from another page has no checkbox here and stays selected.
void FilesViewListing::syncChecks() {
    // Only the checkboxes whose state differs change: no tile is rebuilt for a selection.
    syncing_ = true;
    for (auto& [id, check] : entryChecks_) {
        const bool selected = std::find(state_->selectedEntryIds().begin(), state_->selectedEntryIds().end(), id) !=
                              state_->selectedEntryIds().end();
        if (check->get_active() != selected) check->set_active(selected);
    }
    for (auto& [key, check] : folderChecks_) {
        const auto& keys = state_->selectedFolderKeys();
        const bool selected = std::find(keys.begin(), keys.end(), key) != keys.end();
        if (check->get_active() != selected) check->set_active(selected);
    }
    syncing_ = false;
}

void FilesViewListing::updatePager(const FilesDerivedListing& derived) {
    const auto& page = derived.listing;
    const std::string key = std::to_string(page.page) + ":" + std::to_string(page.totalPages) + ":" +
                            std::to_string(page.totalItems);
    if (key == pagerKey_) return;
    pagerKey_ = key;
    PaginationBarParams bar;
    bar.page = int(page.page);
    bar.pageCount = int(page.totalPages);
    bar.totalItems = int(page.totalItems);
    // The page is read from the state at the click, so a bar kept across updates still moves from
    // the current page.
    bar.onPrevious = [this] { state_->goToPage(state_->page() - 1); };
    bar.onNext = [this] { state_->goToPage(state_->page() + 1); };
    // Another page or count keeps the bar it has.
    const auto shown = pager_->get_children();
    // The holder has a bar only if the last change left more than one page. With one page or none
    // the code goes on to empty it, and nothing takes its place.
    if (page.totalPages > 1 && shown.size() == 1) {
        if (auto* existing = dynamic_cast<PaginationBar*>(shown.front())) {
            existing->setParams(std::move(bar));
            return;
        }
    }
    listingClear(*pager_);
    if (page.totalPages <= 1) return;
    pager_->pack_start(*Gtk::manage(new PaginationBar(bar)), false, false);
    pager_->show_all();
}

}  // namespace vondi
