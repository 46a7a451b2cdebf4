#include "vondi_common/widgets/files/files_view.h"

#include "plugins/drop_target/client/drop_target.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/widgets/cards/app_card.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/files/file_tile_parts.h"
#include "vondi_common/widgets/files/file_upload_surface.h"
#include "vondi_common/widgets/files/files_entry_action.h"
#include "vondi_common/widgets/files/files_panel_parts.h"
#include "vondi_common/widgets/files/files_view_state.h"
#include "vondi_common/widgets/files/folder_tile.h"
#include "vondi_common/widgets/files/image_tile.h"
#include "vondi_common/widgets/files/pagination_bar.h"
#include "vondi_common/widgets/files/view_mode_toggle.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/separatormenuitem.h>
#include <gtkmm/spinner.h>

#include <algorithm>
#include <cctype>
#include <utility>

namespace vondi {
namespace {

constexpr char32_t kViewOpenFolderGlyph = 0xE247;  // folder-open
constexpr char32_t kViewMoreGlyph = 0xE0B7;        // ellipsis-vertical
constexpr char32_t kViewArrowLeftGlyph = 0xE048;   // arrow-left

// Keeps an entry's context menu alive exactly as long as the tile it wraps.
class ViewEntryMenuBox : public Gtk::EventBox {
public:
    ViewEntryMenuBox(Gtk::Widget& tile, FilesEntryMenu::Actions actions) {
        add(tile);
        menu_ = std::make_unique<FilesEntryMenu>(*this, std::move(actions));
        set_name("files_entry_menu_target");
    }

private:
    std::unique_ptr<FilesEntryMenu> menu_;
};

// The listing as a drop target: dropped paths go to the host.
class ViewDropListing : public Gtk::EventBox {
public:
    explicit ViewDropListing(std::function<void(const std::vector<std::string>&)> onDrop) {
        set_name("files_listing_drop_target");
        zone_ = std::make_unique<drop_target::DropZone>(
            GTK_WIDGET(gobj()), drop_target::DropZone::Handlers{[](bool) {}, std::move(onDrop)});
    }

private:
    std::unique_ptr<drop_target::DropZone> zone_;
};

Gtk::Label* viewLabel(const std::string& text, const char* name) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_text(text);  // never markup: titles and messages come from outside
    label->set_name(name);
    return label;
}

Gtk::MenuItem* viewMenuItem(const std::string& text, bool sensitive, std::function<void()> onActivate) {
    auto* item = Gtk::manage(new Gtk::MenuItem(text));
    item->set_size_request(-1, 48);
    item->set_sensitive(sensitive);
    item->signal_activate().connect(std::move(onActivate));
    return item;
}

std::string viewSortName(FilesSortField field) {
    switch (field) {
        case FilesSortField::name: return "name";
        case FilesSortField::date: return "date";
        case FilesSortField::size: return "size";
        case FilesSortField::type: return "type";
    }
    return "name";
}

std::string viewCapitalised(std::string text) {
    if (!text.empty()) text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

std::string viewUpper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

}  // namespace

FilesView::FilesView(engine::Ref ref, FilesViewProps props) : View(std::move(ref)), props_(std::move(props)) {
    set_name("files_view");
    state_ = FilesViewState::create(props_.state ? *props_.state : FilesViewParams{});
    root_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    add(*root_);
    signal_size_allocate().connect([this](Gtk::Allocation& allocation) {
        if (allocation.get_width() == int(width_) && allocation.get_height() == int(height_)) return;
        width_ = allocation.get_width();
        height_ = allocation.get_height();
        scheduleRebuild();
    });
}

FilesView::~FilesView() {
    pendingRebuild_.disconnect();
    if (state_) state_->dispose();
}

void FilesView::onMount() {
    std::weak_ptr<FilesViewState> weak = state_;
    state_->setOnChanged([this] { scheduleRebuild(); });
    rebuild();
}

void FilesView::setProps(FilesViewProps props) {
    props_ = std::move(props);
    if (props_.state) state_->update(*props_.state);
    scheduleRebuild();
}

void FilesView::scheduleRebuild() {
    // Allocation and state callbacks may run mid-layout: rebuild once, when the loop is idle.
    if (rebuildPending_) return;
    rebuildPending_ = true;
    pendingRebuild_ = Glib::signal_idle().connect(sigc::mem_fun(*this, &FilesView::runPendingRebuild));
}

bool FilesView::runPendingRebuild() {
    rebuildPending_ = false;
    rebuild();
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
    return in;
}

void FilesView::uploadPressed() {
    const auto& callbacks = state_->params().callbacks;
    if (!callbacks.onUpload || uploading_) return;
    uploading_ = true;
    scheduleRebuild();
    spawn([this]() -> engine::Future<void> {
        try {
            co_await state_->params().callbacks.onUpload(*this);
        } catch (...) {
        }
        uploading_ = false;
        scheduleRebuild();
    });
}

void FilesView::rebuild() {
    for (auto* child : root_->get_children()) {
        root_->remove(*child);
        delete child;
    }
    if (busyLayer_) {
        static_cast<Gtk::Container&>(*this).remove(*busyLayer_);
        delete busyLayer_;
        busyLayer_ = nullptr;
    }

    const FilesLayoutInput input = layoutInput();
    layout_ = filesLayout(input);
    const auto& params = state_->params();
    const auto& caps = params.capabilities;
    const auto& callbacks = params.callbacks;
    const bool busy = props_.busy;
    const auto& value = params.data;
    const auto* data = value.valueOrNull();

    auto derived = state_->derive(width_, height_);

    if (layout_.railOnly) {
        // Built by the rail's own file; here only the plain listing shows.
    }

    // Toolbar.
    const bool toolbarShown = caps.showSearch || caps.showViewModeToggle || caps.showSort || callbacks.onRefresh ||
                              !(input.dataEmpty || input.addActions == 0);
    if (toolbarShown) {
        auto* toolbar = Gtk::manage(new Gtk::Box(layout_.toolbarOneRow ? Gtk::ORIENTATION_HORIZONTAL
                                                                       : Gtk::ORIENTATION_VERTICAL, 8));
        toolbar->set_name("files_toolbar");
        toolbar->set_margin_start(16);
        toolbar->set_margin_end(16);
        toolbar->set_margin_top(8);
        toolbar->set_margin_bottom(8);
        if (caps.showSearch) {
            auto* search = Gtk::manage(new Gtk::SearchEntry());
            search->set_name("search");
            search->set_placeholder_text("Search files");
            search->set_icon_tooltip_text("Clear search", Gtk::ENTRY_ICON_SECONDARY);
            search->set_text(state_->searchText());
            search->set_size_request(-1, 40);
            search->set_hexpand(true);
            search->signal_changed().connect([this, search] { state_->onSearchChanged(search->get_text()); });
            toolbar->pack_start(*search, true, true);
        }
        auto* controls = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        controls->set_halign(Gtk::ALIGN_END);
        const bool refreshing = state_->refreshing();
        if (layout_.refreshButton) {
            auto* refresh = Gtk::manage(new Gtk::Button());
            refresh->set_name("files_refresh_button");
            auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
            if (refreshing) {
                auto* spinner = Gtk::manage(new Gtk::Spinner());
                spinner->start();
                box->pack_start(*spinner, false, false);
            } else {
                box->pack_start(*docIcon(kPanelRefreshGlyph, 16), false, false);
            }
            box->pack_start(*viewLabel("Refresh", "files_refresh_label"), false, false);
            refresh->add(*box);
            refresh->set_sensitive(!refreshing);
            refresh->signal_clicked().connect([this] { spawn(state_->refresh()); });
            controls->pack_start(*refresh, false, false);
        }
        if (layout_.sortButton) {
            auto* sort = Gtk::manage(new Gtk::MenuButton());
            sort->set_name("files_sort_button");
            sort->set_label("Sort");
            auto* menu = Gtk::manage(new Gtk::Menu());
            for (auto field : {FilesSortField::name, FilesSortField::date, FilesSortField::size, FilesSortField::type}) {
                auto* item = viewMenuItem(viewCapitalised(viewSortName(field)), true, [this, field] { state_->selectSortField(field); });
                item->set_name("files_sort_" + viewSortName(field));
                menu->append(*item);
            }
            menu->show_all();
            sort->set_popup(*menu);
            controls->pack_start(*sort, false, false);
        }
        if (layout_.viewModeToggle) {
            auto* toggle = Gtk::manage(new ViewModeToggle(state_->viewMode(), [this](FilesViewMode mode) {
                state_->setViewMode(mode);
            }));
            controls->pack_start(*toggle, false, false);
        }
        if (layout_.overflowMenu) {
            auto* overflow = Gtk::manage(new Gtk::MenuButton());
            overflow->set_name("files_toolbar_overflow_button");
            overflow->set_tooltip_text("View options");
            if (refreshing) {
                auto* spinner = Gtk::manage(new Gtk::Spinner());
                spinner->start();
                overflow->add(*spinner);
            } else {
                overflow->add(*docIcon(kViewMoreGlyph, 18));
            }
            auto* menu = Gtk::manage(new Gtk::Menu());
            menu->set_name("files_toolbar_overflow_menu");
            bool any = false;
            auto divider = [&] {
                if (any) menu->append(*Gtk::manage(new Gtk::SeparatorMenuItem()));
            };
            if (layout_.overflowRefresh) {
                menu->append(*viewMenuItem("Refresh", !refreshing, [this] { spawn(state_->refresh()); }));
                any = true;
            }
            if (layout_.overflowModes) {
                divider();
                const std::pair<FilesViewMode, const char*> modes[] = {
                    {FilesViewMode::list, "List"}, {FilesViewMode::gallery, "Gallery"}, {FilesViewMode::preview, "Preview"}};
                for (const auto& [mode, text] : modes) {
                    const bool current = state_->viewMode() == mode;
                    menu->append(*viewMenuItem(current ? std::string(text) + "  \u2713" : std::string(text), true,
                                           [this, mode = mode] { state_->setViewMode(mode); }));
                }
                any = true;
            }
            if (layout_.overflowSort) {
                divider();
                for (auto field :
                     {FilesSortField::name, FilesSortField::date, FilesSortField::size, FilesSortField::type}) {
                    std::string text = "Sort by " + viewSortName(field);
                    if (state_->sortField() == field)
                        text += state_->sortDirection() == SortDirection::ascending ? "  \u2191" : "  \u2193";
                    menu->append(*viewMenuItem(text, true, [this, field] { state_->selectSortField(field); }));
                }
            }
            if (!input.dataEmpty) {
                if (caps.canUpload && callbacks.onUpload)
                    menu->append(*viewMenuItem("Upload files", !busy, [this] { uploadPressed(); }));
                for (const auto& action : props_.sourceActions)
                    menu->append(*viewMenuItem(action.label, !busy, [this, run = action.action] {
                        if (run) run(*this);
                    }));
            }
            menu->show_all();
            overflow->set_popup(*menu);
            controls->pack_start(*overflow, false, false);
        }
        // Add actions.
        if (layout_.addMenu) {
            auto* add = Gtk::manage(new Gtk::MenuButton());
            add->set_name("files_add_menu_button");
            auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
            box->pack_start(*docIcon(kPanelPlusGlyph, 16), false, false);
            if (layout_.labelledButtons) {
                box->pack_start(*viewLabel("Add", "files_add_menu_label"), false, false);
                box->pack_start(*docIcon(kPanelChevronDownGlyph, 14), false, false);
            } else {
                add->set_tooltip_text("Add");
            }
            add->add(*box);
            add->set_sensitive(!busy);
            auto* menu = Gtk::manage(new Gtk::Menu());
            if (caps.canUpload && callbacks.onUpload)
                menu->append(*viewMenuItem("Upload files", !busy, [this] { uploadPressed(); }));
            for (const auto& action : props_.sourceActions)
                menu->append(*viewMenuItem(action.label, !busy, [this, run = action.action] {
                    if (run) run(*this);
                }));
            menu->show_all();
            add->set_popup(*menu);
            controls->pack_start(*add, false, false);
        } else if (layout_.addButtons) {
            auto addButton = [&](char32_t glyph, const std::string& label, const char* name, std::function<void()> run) {
                Gtk::Button* button =
                    layout_.labelledButtons
                        ? outlinedGlyphButton(glyph, 16, label, Argb(0xFF2563EB), name, std::move(run))
                        : compactGlyphButton(glyph, 40, Argb(0xFF2563EB), label, name, std::move(run));
                button->set_size_request(layout_.labelledButtons ? -1 : 40, 40);
                button->set_sensitive(!busy && !(uploading_ && std::string(name) == "files_upload_button"));
                controls->pack_start(*button, false, false);
            };
            if (caps.canUpload && callbacks.onUpload)
                addButton(kPanelUploadGlyph, "Upload files", "files_upload_button", [this] { uploadPressed(); });
            for (const auto& action : props_.sourceActions)
                addButton(action.icon ? action.icon : kPanelPlusGlyph, action.label, "files_source_action_button",
                          [this, run = action.action] {
                              if (run) run(*this);
                          });
        }
        toolbar->pack_start(*controls, false, false);
        root_->pack_start(*toolbar, false, false);
    }

    // Listing area.
    const bool spinner = value.isLoading() && !(value.isRefreshing() && !value.isReloading());
    if (spinner || (!data && !value.hasError())) {
        auto* spin = Gtk::manage(new Gtk::Spinner());
        spin->set_name("files_loading");
        spin->set_size_request(32, 32);
        spin->set_halign(Gtk::ALIGN_CENTER);
        spin->set_valign(Gtk::ALIGN_CENTER);
        spin->start();
        root_->pack_start(*spin, true, true);
    } else if (value.hasError()) {
        auto* label = viewLabel("Failed to load files: " + value.errorText(), "files_error");
        label->set_line_wrap(true);
        label->set_halign(Gtk::ALIGN_CENTER);
        label->set_valign(Gtk::ALIGN_CENTER);
        root_->pack_start(*label, true, true);
    } else if (derived && derived->showEmptyState) {
        // Empty state.
        const auto& config = props_.emptyState;
        const bool compact = layout_.compactEmptyState;
        auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
        scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
        column->set_name("files_empty_state");
        column->set_halign(Gtk::ALIGN_CENTER);
        column->set_valign(Gtk::ALIGN_CENTER);
        column->set_size_request(int(std::min(config.maxWidth, std::max(0.0, width_ - 2 * (compact ? 12 : config.padding)))), -1);
        const int padX = compact ? 12 : int(config.padding);
        const int padY = compact ? 20 : int(config.padding);
        column->set_margin_start(padX);
        column->set_margin_end(padX);
        column->set_margin_top(padY);
        column->set_margin_bottom(padY);
        auto* icon = docIcon(kViewOpenFolderGlyph, compact ? 36 : 56, Argb(0xFF94A3B8));
        icon->set_name("files_empty_icon");
        column->pack_start(*icon, false, false);
        auto* title = viewLabel(config.title, "files_empty_title");
        title->set_margin_top(compact ? 8 : 12);
        column->pack_start(*title, false, false);
        auto* message = viewLabel(config.message, "files_empty_message");
        message->set_margin_top(8);
        message->set_line_wrap(true);
        message->set_opacity(0.65);
        column->pack_start(*message, false, false);
        if (caps.canUpload && callbacks.onUpload) {
            FileUploadSurfaceOptions options;
            options.onBrowse = [this] { uploadPressed(); };
            options.onFilesDropped = callbacks.onDropFiles;
            options.enabled = !busy;
            options.compact = compact;
            options.title = config.uploadTitle;
            options.subtitle = config.uploadSubtitle;
            auto* surface = Gtk::manage(new FileUploadSurface(options));
            surface->set_name("files_empty_upload_surface");
            surface->set_margin_top(16);
            column->pack_start(*surface, false, false);
        }
        if (!props_.sourceActions.empty()) {
            auto* divider = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
            divider->set_margin_top(16);
            divider->pack_start(*viewLabel("or", "files_empty_or"), true, true);
            column->pack_start(*divider, false, false);
            auto* row = Gtk::manage(new Gtk::FlowBox());
            row->set_selection_mode(Gtk::SELECTION_NONE);
            row->set_halign(compact ? Gtk::ALIGN_FILL : Gtk::ALIGN_CENTER);
            row->set_max_children_per_line(compact ? 1 : 8);
            row->set_margin_top(8);
            for (const auto& action : props_.sourceActions) {
                auto* button = outlinedGlyphButton(action.icon ? action.icon : kPanelPlusGlyph, 16, action.label,
                                                   Argb(0xFF2563EB), "files_empty_source_action",
                                                   [this, run = action.action] {
                                                       if (run) run(*this);
                                                   });
                button->set_sensitive(!busy);
                row->add(*button);
            }
            column->pack_start(*row, false, false);
        }
        scroller->add(*column);
        root_->pack_start(*scroller, true, true);
    } else if (derived) {
        auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
        scroller->set_name("files_listing_scroll");
        scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        auto* list = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
        list->set_name("files_listing");
        const FilesViewMode mode = state_->viewMode();
        // Breadcrumb row.
        if (!derived->searching && !derived->showDirectoryPanel && caps.showFolders && data && !data->breadcrumb.empty()) {
            auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
            row->set_name("files_breadcrumb_row");
            row->set_margin_start(16);
            row->set_margin_top(8);
            if (callbacks.onBack) {
                auto* back = outlinedGlyphButton(kViewArrowLeftGlyph, 16, "Back", Argb(0xFF334155), "files_back_button",
                                                 [this] { state_->params().callbacks.onBack(); });
                row->pack_start(*back, false, false);
            }
            std::string joined;
            for (const auto& folder : data->breadcrumb) joined += (joined.empty() ? "" : " / ") + folder.label;
            auto* crumbs = viewLabel(joined, "files_breadcrumb");
            crumbs->set_ellipsize(Pango::ELLIPSIZE_END);
            crumbs->set_single_line_mode(true);
            row->pack_start(*crumbs, false, false);
            list->pack_start(*row, false, false);
        }
        // Selection toolbar.
        if (state_->selectionCount() > 0) {
            const std::size_t total = FilesViewState::selectionTotal(derived->listedFolders, derived->filteredSections);
            auto* content = Gtk::manage(new Gtk::Box(layout_.selectionOneRow ? Gtk::ORIENTATION_HORIZONTAL
                                                                             : Gtk::ORIENTATION_VERTICAL, 8));
            content->pack_start(*viewLabel(std::to_string(state_->selectionCount()) + " of " + std::to_string(total) +
                                                " selected",
                                            "files_selection_count"),
                                false, false);
            auto* buttons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
            buttons->set_halign(Gtk::ALIGN_END);
            buttons->set_hexpand(true);
            if (!state_->allSelected(derived->listedFolders, derived->filteredSections)) {
                auto* all = Gtk::manage(new Gtk::Button("Select all"));
                all->set_name("files_select_all");
                auto folders = derived->listedFolders;
                auto sections = derived->filteredSections;
                all->signal_clicked().connect([this, folders, sections] { state_->selectAll(folders, sections); });
                buttons->pack_start(*all, false, false);
            }
            auto* clear = Gtk::manage(new Gtk::Button("Clear"));
            clear->set_name("files_clear_selection");
            clear->signal_clicked().connect([this] { state_->clearSelection(); });
            buttons->pack_start(*clear, false, false);
            const bool downloading = state_->downloadingSelection();
            auto* download = Gtk::manage(new Gtk::Button());
            download->set_name("files_batch_download_button");
            auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
            if (downloading) {
                auto* spin = Gtk::manage(new Gtk::Spinner());
                spin->set_name("files_batch_download_spinner");
                spin->start();
                box->pack_start(*spin, false, false);
            } else {
                box->pack_start(*docIcon(kTileDownloadGlyph, 16), false, false);
            }
            box->pack_start(*viewLabel("Download selected", "files_batch_download_label"), false, false);
            download->add(*box);
            download->set_sensitive(!downloading);
            // The archive's save belongs to the application: it outlives a closed browser.
            download->signal_clicked().connect([this] { engine::unawaited(state_->downloadSelection()); });
            buttons->pack_start(*download, false, false);
            if (caps.canShare && callbacks.onShareSelection) {
                auto* share = Gtk::manage(new Gtk::Button("Share selected"));
                share->set_name("files_share_selection");
                share->get_style_context()->add_class("suggested-action");
                share->signal_clicked().connect([this] {
                    state_->params().callbacks.onShareSelection(state_->resolveSelectedEntries(),
                                                                state_->resolveSelectedFolders());
                });
                buttons->pack_start(*share, false, false);
            }
            content->pack_start(*buttons, true, true);
            auto* card = Gtk::manage(new AppCard(*content, {.padding = EdgeInsets::symmetric(12, 8),
                                                            .margin = EdgeInsets::symmetric(16, 8)}));
            card->set_name("files_selection_toolbar");
            list->pack_start(*card, false, false);
        }
        auto makeGrid = [&](FilesViewMode gridMode) {
            auto* flow = Gtk::manage(new Gtk::FlowBox());
            flow->set_selection_mode(Gtk::SELECTION_NONE);
            flow->set_homogeneous(true);
            flow->set_row_spacing(8);
            flow->set_column_spacing(8);
            flow->set_margin_start(16);
            flow->set_margin_end(16);
            flow->set_margin_top(8);
            flow->set_margin_bottom(8);
            const double tileWidth = gridMode == FilesViewMode::preview ? 320 : 240;
            const double available = std::max(1.0, derived->contentWidth - 32);
            flow->set_min_children_per_line(1);
            flow->set_max_children_per_line(
                std::max(1u, static_cast<unsigned>((available + 8) / (tileWidth + 8)) + 1));
            return flow;
        };
        auto addTile = [&](Gtk::Container* holder, Gtk::Widget* tile) {
            if (auto* flow = dynamic_cast<Gtk::FlowBox*>(holder)) {
                flow->add(*tile);
            } else {
                static_cast<Gtk::Box*>(holder)->pack_start(*tile, false, false);
            }
        };
        // Folders.
        const auto& page = derived->listing;
        if (!page.folders.empty()) {
            Gtk::Container* holder = mode == FilesViewMode::list
                                         ? static_cast<Gtk::Container*>(Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0)))
                                         : makeGrid(FilesViewMode::gallery);
            for (const auto& folder : page.folders) {
                FolderTileParams tile;
                tile.folder = folder;
                tile.viewMode = mode == FilesViewMode::list ? FilesViewMode::list : FilesViewMode::gallery;
                if (callbacks.onOpenFolder)
                    tile.onTap = [this, folder] { state_->params().callbacks.onOpenFolder(folder); };
                if (caps.canDelete && callbacks.onDeleteFolder)
                    tile.onDelete = [this, folder] { state_->params().callbacks.onDeleteFolder(folder); };
                const auto key = folder.selectionKey();
                tile.selected = std::find(state_->selectedFolderKeys().begin(), state_->selectedFolderKeys().end(),
                                          key) != state_->selectedFolderKeys().end();
                tile.onSelectedChanged = [this, key](bool on) { state_->toggleFolderSelected(key, on); };
                addTile(holder, FolderTile(tile).build());
            }
            list->pack_start(*holder, false, false);
        }
        // Sections.
        for (const auto& section : page.sections) {
            if (section.entries.empty()) continue;
            if (section.title) {
                auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
                header->set_margin_start(16);
                header->set_margin_top(12);
                auto* bar = Gtk::manage(new Gtk::EventBox());
                bar->set_size_request(3, 14);
                bar->set_name("files_section_accent");
                header->pack_start(*bar, false, false);
                header->pack_start(*panelSectionLabel(viewUpper(*section.title), "files_section_title"), false, false);
                list->pack_start(*header, false, false);
            }
            Gtk::Container* holder = mode == FilesViewMode::list
                                         ? static_cast<Gtk::Container*>(Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0)))
                                         : makeGrid(mode);
            for (const auto& entry : section.entries) {
                const std::string id = entry.id();
                const bool selected = std::find(state_->selectedEntryIds().begin(), state_->selectedEntryIds().end(),
                                                id) != state_->selectedEntryIds().end();
                const bool mayDelete = caps.canDelete && callbacks.onDelete &&
                                       (!caps.canDeleteEntry || caps.canDeleteEntry(entry));
                auto onDelete = mayDelete ? std::function<void()>([this, entry] {
                    state_->params().callbacks.onDelete(*this, entry);
                })
                                          : std::function<void()>();
                auto object = entry.file() ? entry.file()->file : (entry.image() ? entry.image()->image : std::nullopt);
                auto onDownload = object ? std::function<void()>([this, o = *object, name = entry.name()] {
                    spawn(state_->downloadEntry(o, name));
                })
                                         : std::function<void()>();
                const bool focuses = caps.showInspector && derived->wide &&
                                     (!caps.focusesOnTap || caps.focusesOnTap(entry));
                auto onTap = [this, entry, focuses] {
                    if (focuses) {
                        state_->focusEntry(entry.id());
                    } else if (state_->params().callbacks.onOpen) {
                        state_->params().callbacks.onOpen(*this, entry);
                    }
                };
                auto onMessage = [this](std::string text) {
                    if (state_->params().callbacks.onMessage) state_->params().callbacks.onMessage(text, false);
                };
                const bool active = props_.activeEntryId && *props_.activeEntryId == id;
                Gtk::Widget* tile = nullptr;
                if (const auto* image = entry.image()) {
                    (void)image;
                    ImageTileParams p;
                    p.image = std::get<AssessmentImagePtr>(entry.item);
                    p.viewMode = mode;
                    p.onDelete = onDelete;
                    p.onDownload = onDownload;
                    p.onTap = onTap;
                    p.selected = selected;
                    p.onSelectedChanged = [this, id](bool on) { state_->toggleSelected(id, on); };
                    p.active = active;
                    p.ownerLabel = entry.ownerLabel;
                    p.ownerIsTask = entry.ownerIsTask;
                    p.onMessage = onMessage;
                    tile = ImageTile(p).build();
                    tile->set_name("image_" + id);
                } else if (entry.file()) {
                    const auto file = std::get<AssessmentFilePtr>(entry.item);
                    FileTileParams p;
                    p.file = file;
                    p.viewMode = mode;
                    p.onDelete = onDelete;
                    p.onDownload = onDownload;
                    p.onTap = onTap;
                    if (caps.canShare && callbacks.onShare)
                        p.onShare = [this, file] { state_->params().callbacks.onShare(*this, file); };
                    if (callbacks.onGenerateSummary && !isVoiceRecordEntry(entry))
                        p.onGenerateSummary = [this, file] { state_->params().callbacks.onGenerateSummary(*this, file); };
                    if (callbacks.onEditTags)
                        p.onEditTags = [this, file] { state_->params().callbacks.onEditTags(*this, file); };
                    p.selected = selected;
                    p.onSelectedChanged = [this, id](bool on) { state_->toggleSelected(id, on); };
                    p.active = active;
                    p.subtitle = file->path;
                    p.showStatus = caps.showProcessingStatus;
                    p.ownerLabel = entry.ownerLabel;
                    p.ownerIsTask = entry.ownerIsTask;
                    p.thumbnailBuilder = props_.thumbnailBuilder;
                    p.onMessage = onMessage;
                    tile = FileTile(p).build();
                    tile->set_name("file_" + id);
                } else {
                    tile = Gtk::manage(new Gtk::Box());
                }
                if (callbacks.entryActions) {
                    auto* wrapped = Gtk::manage(new ViewEntryMenuBox(*tile, [this, entry] {
                        return state_->params().callbacks.entryActions
                                   ? state_->params().callbacks.entryActions(entry)
                                   : std::vector<FilesEntryAction>{};
                    }));
                    tile = wrapped;
                }
                addTile(holder, tile);
            }
            list->pack_start(*holder, false, false);
            auto* gap = Gtk::manage(new Gtk::Box());
            gap->set_size_request(-1, 16);
            list->pack_start(*gap, false, false);
        }
        scroller->add(*list);
        if (caps.canUpload && !busy && callbacks.onDropFiles) {
            auto* target = Gtk::manage(new ViewDropListing([this](const std::vector<std::string>& paths) {
                if (state_->params().callbacks.onDropFiles) state_->params().callbacks.onDropFiles(paths);
            }));
            target->add(*scroller);
            root_->pack_start(*target, true, true);
        } else {
            root_->pack_start(*scroller, true, true);
        }
        if (page.totalPages > 1) {
            PaginationBarParams bar;
            bar.page = int(page.page);
            bar.pageCount = int(page.totalPages);
            bar.totalItems = int(page.totalItems);
            bar.onPrevious = [this] { state_->goToPage(state_->page() - 1); };
            bar.onNext = [this] { state_->goToPage(state_->page() + 1); };
            root_->pack_start(*Gtk::manage(new PaginationBar(bar)), false, false);
        }
    }

    if (busy) {
        auto* layer = new Gtk::EventBox();
        layer->set_name("files_busy_overlay");
        layer->override_background_color(Gdk::RGBA("rgba(0,0,0,0.3)"));
        auto* spin = Gtk::manage(new Gtk::Spinner());
        spin->set_halign(Gtk::ALIGN_CENTER);
        spin->set_valign(Gtk::ALIGN_CENTER);
        spin->set_size_request(32, 32);
        spin->start();
        layer->add(*spin);
        add_overlay(*layer);
        busyLayer_ = layer;
    }
    show_all();
}

}  // namespace vondi
