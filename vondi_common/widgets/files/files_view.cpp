#include "vondi_common/widgets/files/files_view.h"

#include "vondi_common/models/assessment_file.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/files/files_preview_rail.h"
#include "vondi_common/widgets/files/files_view_context_menu.h"
#include "vondi_common/widgets/files/files_view_empty_state.h"
#include "vondi_common/widgets/files/files_view_listing.h"
#include "vondi_common/widgets/files/files_view_state.h"
#include "vondi_common/widgets/files/files_view_toolbar.h"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <algorithm>
#include <utility>

namespace vondi {
namespace {

constexpr std::size_t kRailPrefetchCount = 40;

void viewClear(Gtk::Container& container) {
    for (auto* child : container.get_children()) {
        container.remove(*child);
        delete child;
    }
}

}  // namespace

FilesView::FilesView(engine::Ref ref, FilesViewProps props) : View(std::move(ref)), props_(std::move(props)) {
    set_name("files_view");
    state_ = FilesViewState::create(props_.state ? *props_.state : FilesViewParams{});
    root_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    add(*root_);
    FilesViewToolbarHandlers handlers;
    handlers.onSearchChanged = [this](const std::string& text) { state_->onSearchChanged(text); };
    handlers.onRefresh = [this] { spawn(state_->refresh()); };
    handlers.onSort = [this](FilesSortField field) { state_->selectSortField(field); };
    handlers.onViewMode = [this](FilesViewMode mode) { state_->setViewMode(mode); };
    handlers.onUpload = [this] { uploadPressed(); };
    handlers.onSourceAction = [this](std::size_t index) { runSourceAction(index); };
    toolbar_ = Gtk::manage(new FilesViewToolbar(std::move(handlers)));
    toolbar_->set_no_show_all(true);
    root_->pack_start(*toolbar_, false, false);
    area_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    area_->set_name("files_area");
    root_->pack_start(*area_, true, true);
    signal_size_allocate().connect([this](Gtk::Allocation& allocation) {
        if (allocation.get_width() == int(width_) && allocation.get_height() == int(height_)) return;
        width_ = allocation.get_width();
        height_ = allocation.get_height();
        scheduleUpdate();
    });
    themeFollow_ = std::make_unique<DocThemeFollow>(*this, [this](const AppThemeData& theme) { themeChanged(theme); });
}

FilesView::~FilesView() {
    *alive_ = false;
    if (state_) state_->dispose();
}

void FilesView::onMount() {
    state_->setOnChanged([this] { scheduleUpdate(); });
    updateNow();
}

void FilesView::setProps(FilesViewProps props) {
    props_ = std::move(props);
    if (props_.state) state_->update(*props_.state);
    ++generation_;
    scheduleUpdate();
}

std::size_t FilesView::tilesBuilt() const {
    return retiredTilesBuilt_ + (listing_ ? listing_->tilesBuilt() : 0);
}

void FilesView::scheduleUpdate() {
    // Allocation and state callbacks may run mid-layout: update once, when the loop is idle.
    if (updatePending_) return;
    updatePending_ = true;
    std::weak_ptr<bool> alive = alive_;
    Glib::signal_idle().connect([this, alive] {
        if (auto held = alive.lock(); held && *held) runPendingUpdate();
        return false;
    });
}

bool FilesView::runPendingUpdate() {
    if (!updatePending_) return false;
    updateNow();
    return false;
}

FilesLayoutInput FilesView::layoutInput() const {
    const auto& params = state_->params();
    const auto& caps = params.capabilities;
    FilesLayoutInput in;
    in.width = width_;
    in.height = height_;
    in.viewMode = state_->viewMode();
    in.hasRefresh = bool(params.callbacks.onRefresh);
    in.showSort = caps.showSort;
    in.showViewModes = caps.showViewModeToggle;
    in.showStats = caps.showStats;
    in.addActions = props_.sourceActions.size() + (caps.canUpload && params.callbacks.onUpload ? 1 : 0);
    const auto* data = params.data.valueOrNull();
    in.dataEmpty = data == nullptr || data->isEmpty();
    in.directoryPanel = caps.showFolders && data && (!data->breadcrumb.empty() || !data->folders.empty()) &&
                        width_ >= kFilesDirectoryPanelMinWidth;
    return in;
}

void FilesView::uploadPressed() {
    const auto& callbacks = state_->params().callbacks;
    if (!callbacks.onUpload || uploading_ || props_.busy) return;
    uploading_ = true;
    scheduleUpdate();
    spawn([this]() -> engine::Future<void> {
        try {
            co_await state_->params().callbacks.onUpload(*this);
        } catch (...) {
            // The host reports its own failures; the button only comes back.
        }
        uploading_ = false;
        scheduleUpdate();
    });
}

void FilesView::runSourceAction(std::size_t index) {
    if (props_.busy || index >= props_.sourceActions.size()) return;
    if (auto run = props_.sourceActions[index].action) run(*this);
}

void FilesView::setArea(Area area, const std::string& key) {
    if (area == areaKind_ && key == areaKey_) return;
    if (listing_) retiredTilesBuilt_ += listing_->tilesBuilt();
    viewClear(*area_);
    listing_ = nullptr;
    rail_ = nullptr;
    areaKind_ = area;
    areaKey_ = key;
}

void FilesView::updateToolbar(const FilesLayoutInput& input) {
    const auto& params = state_->params();
    const auto& caps = params.capabilities;
    const auto& callbacks = params.callbacks;
    // Hidden when it would hold nothing: no search, modes, sort or refresh, and nothing to add here.
    const bool shown = !layout_.railOnly && (caps.showSearch || caps.showViewModeToggle || caps.showSort ||
                                             callbacks.onRefresh || !(input.dataEmpty || input.addActions == 0));
    toolbar_->set_visible(shown);
    if (!shown) return;
    FilesViewToolbarModel model;
    model.layout = layout_;
    model.showSearch = caps.showSearch;
    model.searchText = state_->searchText();
    model.refreshing = state_->refreshing();
    model.busy = props_.busy;
    model.uploading = uploading_;
    model.viewMode = state_->viewMode();
    model.sortField = state_->sortField();
    model.sortDirection = state_->sortDirection();
    model.upload = caps.canUpload && bool(callbacks.onUpload);
    for (const auto& action : props_.sourceActions) {
        model.sourceLabels.push_back(action.label);
        model.sourceIcons.push_back(action.icon);
    }
    toolbar_->apply(model);
    toolbar_->show();
}

void FilesView::showRail() {
    const auto& params = state_->params();
    const auto& caps = params.capabilities;
    const auto& callbacks = params.callbacks;
    FilesPreviewRailParams rail;
    // The current or the previous data: a reload keeps the rail filled.
    if (const auto* data = params.data.valueOrNull()) {
        for (const auto& section : data->sections) rail.entries.insert(rail.entries.end(), section.entries.begin(), section.entries.end());
    }
    std::vector<FilesEntry> first(rail.entries.begin(),
                                  rail.entries.begin() + std::ptrdiff_t(std::min(rail.entries.size(), kRailPrefetchCount)));
    state_->prefetchThumbnailUrls(first);
    rail.width = std::max(1.0, width_);
    rail.activeEntryId = props_.activeEntryId;
    rail.busy = props_.busy;
    rail.onOpen = [this](const FilesEntry& entry) {
        if (state_->params().callbacks.onOpen) state_->params().callbacks.onOpen(*this, entry);
    };
    if (callbacks.entryActions) {
        rail.wrapEntry = [this](const FilesEntry& entry, Gtk::Widget& tile) {
            return _withContextMenu(tile, [this, entry] {
                return state_->params().callbacks.entryActions ? state_->params().callbacks.entryActions(entry)
                                                               : std::vector<FilesEntryAction>{};
            });
        };
    }
    if (caps.canUpload && callbacks.onUpload) rail.onUpload = [this] { uploadPressed(); };
    if (props_.thumbnailBuilder) {
        rail.thumbnailBuilder = [builder = props_.thumbnailBuilder](Gtk::Widget& context, const AssessmentFilePtr& file) {
            return file ? builder(context, *file) : nullptr;
        };
    }
    if (!rail_) {
        rail_ = Gtk::manage(new FilesPreviewRail(ref(), std::move(rail)));
        area_->pack_start(*rail_, true, true);
        rail_->show_all();
    } else {
        rail_->setParams(std::move(rail));
    }
}

void FilesView::showEmptyState() {
    const auto& caps = state_->params().capabilities;
    const auto& callbacks = state_->params().callbacks;
    FilesEmptyStateModel model;
    model.compact = layout_.compactEmptyState;
    model.busy = props_.busy;
    model.width = width_;
    if (caps.canUpload && callbacks.onUpload) model.onUpload = [this] { uploadPressed(); };
    if (callbacks.onDropFiles)
        model.onDropFiles = [this](const std::vector<std::string>& paths) {
            if (!props_.busy && state_->params().callbacks.onDropFiles) state_->params().callbacks.onDropFiles(paths);
        };
    std::string key = std::to_string(model.compact) + std::to_string(model.busy) + std::to_string(bool(model.onUpload)) +
                      std::to_string(int(width_)) + props_.emptyState.title + "\n" + props_.emptyState.message;
    for (const auto& action : props_.sourceActions) {
        model.sourceLabels.push_back(action.label);
        model.sourceIcons.push_back(action.icon);
        key += "\n" + action.label;
    }
    if (areaKind_ == Area::empty && key == areaKey_) return;
    setArea(Area::empty, key);
    model.onSourceAction = [this](std::size_t index) { runSourceAction(index); };
    auto* state = buildFilesEmptyState(props_.emptyState, model);
    area_->pack_start(*state, true, true);
    state->show_all();
}

void FilesView::themeChanged(const AppThemeData&) {
    // The update compares the theme with the one the shown parts were made in.
    if (madeInTheme_) scheduleUpdate();
}

void FilesView::updateBusyLayer() {
    if (props_.busy == (busyLayer_ != nullptr)) return;
    if (!props_.busy) {
        static_cast<Gtk::Container&>(*this).remove(*busyLayer_);
        delete busyLayer_;
        busyLayer_ = nullptr;
        return;
    }
    auto* layer = Gtk::manage(new Gtk::EventBox());
    layer->set_name("files_busy_overlay");
    layer->override_background_color(Gdk::RGBA("rgba(0,0,0,0.3)"));
    auto* spin = Gtk::manage(new Gtk::Spinner());
    spin->set_halign(Gtk::ALIGN_CENTER);
    spin->set_valign(Gtk::ALIGN_CENTER);
    spin->set_size_request(32, 32);
    spin->start();
    layer->add(*spin);
    add_overlay(*layer);
    layer->show_all();
    busyLayer_ = layer;
}

void FilesView::updateNow() {
    updatePending_ = false;
    // Tiles and panels made here take the theme of the window the browser is in.
    const AppThemeData& theme = appThemeOf(*this);
    const AppThemeForNewWidgets inTheme(theme);
    if (!madeInTheme_) {
        madeInTheme_ = std::make_unique<AppThemeData>(theme);
    } else if (!(*madeInTheme_ == theme)) {
        // They took their colours when made (light or dark): the shown area is made again.
        *madeInTheme_ = theme;
        setArea(Area::none, "");
    }
    const FilesLayoutInput input = layoutInput();
    layout_ = filesLayout(input);
    updateToolbar(input);
    updateBusyLayer();
    root_->show();
    area_->show();

    const auto& value = state_->params().data;
    if (layout_.railOnly) {
        if (areaKind_ != Area::rail) setArea(Area::rail, "");
        showRail();
        return;
    }
    // A refresh of a value that held data or an error keeps it on screen; a reload shows the spinner.
    const bool spinner = value.isLoading() && !(value.isRefreshing() && !value.isReloading());
    const auto* data = value.valueOrNull();
    if (spinner || (!data && !value.hasError())) {
        if (areaKind_ == Area::loading) return;
        setArea(Area::loading, "");
        auto* spin = Gtk::manage(new Gtk::Spinner());
        spin->set_name("files_loading");
        spin->set_size_request(32, 32);
        spin->set_halign(Gtk::ALIGN_CENTER);
        spin->set_valign(Gtk::ALIGN_CENTER);
        spin->start();
        area_->pack_start(*spin, true, true);
        spin->show();
        return;
    }
    if (value.hasError()) {
        const std::string text = "Failed to load files: " + value.errorText();
        if (areaKind_ == Area::error && areaKey_ == text) return;
        setArea(Area::error, text);
        auto* label = Gtk::manage(new Gtk::Label());
        label->set_text(text);  // plain text: the error comes from outside
        label->set_name("files_error");
        label->set_line_wrap(true);
        label->set_halign(Gtk::ALIGN_CENTER);
        label->set_valign(Gtk::ALIGN_CENTER);
        area_->pack_start(*label, true, true);
        label->show();
        return;
    }
    const double toolbarHeight = toolbar_->get_visible() ? toolbar_->get_allocated_height() + 16 : 0;
    const double areaHeight = std::max(0.0, height_ - toolbarHeight);
    std::string key = std::to_string(generation_) + ":" + state_->searchQuery() +
                      "\n" + state_->selectedTag().value_or("\x01") + ":" + std::to_string(int(state_->sortField())) +
                      std::to_string(int(state_->sortDirection())) + std::to_string(int(state_->viewMode())) + ":" +
                      std::to_string(state_->page()) + ":" + state_->focusedEntryId().value_or("\x01");
    if (!derived_ || key != derivedKey_) {
        auto fresh = state_->derive(width_, areaHeight);
        derived_ = fresh ? std::make_shared<FilesDerivedListing>(std::move(*fresh)) : nullptr;
        derivedKey_ = std::move(key);
        derivedWidth_ = width_;
    } else if (width_ != derivedWidth_) {
        // Only the width changed: the search's matches and order stay.
        // Taken over, not copied: a library's entries are not copied for each width.
        auto placed = state_->rederive(std::move(*derived_), width_);
        derived_ = placed ? std::make_shared<FilesDerivedListing>(std::move(*placed)) : nullptr;
        derivedWidth_ = width_;
    }
    if (!derived_) return;
    const FilesDerivedListing* derived = derived_.get();
    if (derived->showEmptyState) {
        showEmptyState();
        return;
    }
    if (areaKind_ != Area::body) {
        setArea(Area::body, "");
        listing_ = Gtk::manage(new FilesViewListing(state_, *this, [this](engine::Future<void> work) {
            spawn(std::move(work));
        }));
        area_->pack_start(*listing_, true, true);
        listing_->show_all();
    }
    FilesViewListingModel model;
    model.layout = layout_;
    model.width = width_;
    model.height = areaHeight;
    model.busy = props_.busy;
    model.activeEntryId = props_.activeEntryId;
    model.thumbnailBuilder = props_.thumbnailBuilder;
    model.generation = generation_;
    listing_->update(*derived, model);
}

}  // namespace vondi
