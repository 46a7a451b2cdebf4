#include "vondi_common/widgets/entity_list/entity_list_view.h"

#include "engine/ui/scroll_bin.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/entity_list/entity_list_state.h"
#include "vondi_common/widgets/plain_label.h"

#include <glibmm/main.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

#include <algorithm>
#include <utility>

namespace vondi {

namespace {

Gtk::Spinner* entityListSpinner(const char* name) {
    auto* spinner = Gtk::make_managed<Gtk::Spinner>();
    spinner->set_name(name);
    spinner->set_size_request(32, 32);
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->start();
    return spinner;
}

}  // namespace

EntityListViewCore::EntityListViewCore(engine::Ref ref, EntityListViewOptions options)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), options_(std::move(options)) {
    set_name("entity_list_view");
    if (options_.pageSize < 1) options_.pageSize = 1;

    toolbarSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    toolbarSlot_->set_name("entity_list_toolbar_slot");
    toolbarSlot_->set_margin_bottom(kToolbarGap);
    pack_start(*toolbarSlot_, false, false);

    // The first load's indicator stands outside the scrolled body.
    loading_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    loading_->set_name("entity_list_loading");
    loading_->set_no_show_all(true);
    loading_->pack_start(*entityListSpinner("entity_list_spinner"), true, true);
    loading_->get_children().front()->show();
    pack_start(*loading_, true, true);

    scroller_ = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller_->set_name("entity_list_body");
    scroller_->set_no_show_all(true);
    // Always scrollable: the pull past the top works over short content too.
    scroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    column->set_name("entity_list_column");
    column->set_valign(Gtk::ALIGN_START);
    column->set_margin_bottom(kBottomSpace);
    refreshIndicator_ = entityListSpinner("entity_list_refresh_indicator");
    refreshIndicator_->set_no_show_all(true);
    refreshIndicator_->set_margin_top(8);
    refreshIndicator_->set_margin_bottom(8);
    column->pack_start(*refreshIndicator_, false, false);
    contentSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    contentSlot_->set_name("entity_list_content");
    column->pack_start(*contentSlot_, false, false);
    footerSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    footerSlot_->set_name("entity_list_footer_slot");
    footerSlot_->set_no_show_all(true);
    column->pack_start(*footerSlot_, false, false);
    column->show();
    contentSlot_->show();
    engine::ui::addScrolling(*scroller_, *column);
    pack_start(*scroller_, true, true);
    scroller_->signal_edge_overshot().connect([this](Gtk::PositionType edge) { overshot(edge); });

    setToolbar(options_.toolbar);
    setFooter(options_.footer);
}

EntityListViewCore::~EntityListViewCore() { pendingMode_.disconnect(); }

std::int64_t EntityListViewCore::shownPage() const {
    return entityClampedPage(page_, entityPageCount(static_cast<std::int64_t>(count_), options_.pageSize));
}

void EntityListViewCore::showRecords(bool hasList, std::size_t count, std::exception_ptr error, Builder builder,
                                     Updater updater) {
    // A new count of records (a search, a filter, an addition) starts at the
    // first page; a first load, or a reload of as many, leaves the page.
    if (hasList_ && hasList && count != count_) page_ = 1;
    hasList_ = hasList;
    count_ = hasList ? count : 0;
    error_ = std::move(error);
    builder_ = std::move(builder);
    updater_ = std::move(updater);
    rebuild();
}

void EntityListViewCore::onMount() {
    mountedOnce_ = true;
    listen(entityViewModeProvider(options_.viewModeKey), [this](const std::optional<EntityViewMode>&) { followMode(); });
    rebuild();
}

EntityViewMode EntityListViewCore::modeNow() {
    return entityViewModeFor(entityListWindowWidth(*this), read(entityViewModeProvider(options_.viewModeKey)));
}

void EntityListViewCore::followMode() {
    if (!collection_) return;
    const AppThemeForNewWidgets inTheme(appThemeOf(*this));
    collection_->setMode(modeNow());
}

void EntityListViewCore::on_size_allocate(Gtk::Allocation& allocation) {
    View::on_size_allocate(allocation);
    if (!collection_ || pendingMode_.connected() || collection_->mode() == modeNow()) return;
    // The window crossed a breakpoint; the cards move after this allocation.
    pendingMode_ = Glib::signal_idle().connect([this] {
        followMode();
        return false;
    });
}

void EntityListViewCore::rebuild() {
    const bool firstLoad = !hasList_ && !error_;
    loading_->set_visible(firstLoad);
    scroller_->set_visible(!firstLoad);
    // Built in the window, whose width picks the mode: not before the view is mounted.
    if (!mountedOnce_) return;
    EntityCollection* shownCards = std::exchange(collection_, nullptr);
    if (firstLoad) {
        body_ = Body::loading;
        place(nullptr);
        showFooter();
        return;
    }
    if (!hasList_) {
        body_ = Body::error;
        place(errorMessage());
    } else if (count_ == 0) {
        body_ = options_.isFiltered ? Body::filteredEmpty : Body::empty;
        place(emptyMessage());
    } else {
        body_ = Body::records;
        const auto size = static_cast<std::int64_t>(options_.pageSize);
        const std::int64_t pageCount = entityPageCount(static_cast<std::int64_t>(count_), size);
        const std::int64_t shown = entityClampedPage(page_, pageCount);
        // The slice entityPageItems takes, by index: only this page's cards are built.
        const auto first = static_cast<std::size_t>((shown - 1) * size);
        const std::size_t onPage = std::min<std::size_t>(count_ - first, static_cast<std::size_t>(size));
        // Cards made in the list's theme, not the default one they would read before they are packed.
        const AppThemeForNewWidgets inTheme(appThemeOf(*this));
        EntityCollection::Builder pageBuilder = [builder = builder_, first](std::size_t index, EntityCardLayout layout) {
            return builder(first + index, layout);
        };
        if (shownCards) {
            // Another page of records: the same collection, its page bar
            // relabelled, its cards showing the new records where they can.
            collection_ = shownCards;
            EntityCollection::Updater pageUpdater;
            if (updater_) {
                pageUpdater = [updater = updater_, first](Gtk::Widget& card, std::size_t index, EntityCardLayout layout) {
                    return updater(card, first + index, layout);
                };
            }
            collection_->showPage(onPage, std::move(pageBuilder), modeNow(), shown, pageCount, pageUpdater);
        } else {
            // The width of what it replaces; on the first build, the window's, the likeliest guess.
            const int width = contentSlot_->get_allocated_width() > 1 ? contentSlot_->get_allocated_width()
                                                                      : entityListWindowWidth(*this);
            collection_ = Gtk::manage(new EntityCollection(onPage, modeNow(), std::move(pageBuilder), shown, pageCount,
                                                           [this](std::int64_t page) { pickPage(page); }, width));
            place(collection_);
        }
    }
    showFooter();
}

void EntityListViewCore::place(Gtk::Widget* content) {
    // The old content may hold the button whose click brought us here.
    engine::ui::destroyChildrenOnIdle(*contentSlot_);
    // Settled while empty, where measuring costs nothing: the new content's
    // request then reaches the parents even if an old one was pending.
    engine::ui::queueResizeAfterChildChange(*contentSlot_);
    if (content) {
        contentSlot_->pack_start(*content, false, false);
        content->show_all();
    }
}

void EntityListViewCore::pickPage(std::int64_t page) {
    page_ = page;
    rebuild();
}

Gtk::Widget* EntityListViewCore::errorMessage() {
    Gtk::Widget* retry = nullptr;
    if (options_.onRefresh) {
        auto* button = Gtk::make_managed<Gtk::Button>();
        button->set_name("entity_list_retry");
        button->get_style_context()->add_class("filled");
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        row->pack_start(*Gtk::manage(Glib::wrap(materialIcon("refresh", 18))), false, false);
        row->pack_start(*plainLabel("Retry", "entity_list_retry_label"), false, false);
        button->add(*row);
        button->signal_clicked().connect([this] {
            spawn([refresh = options_.onRefresh]() { return refresh(); });
        });
        retry = button;
    }
    // The error's text, shown as plain text: a server's reply can reach it.
    return Gtk::manage(
        new EntityListMessage("error_outline", "Could not load " + options_.noun, errorText(error_), retry, true));
}

Gtk::Widget* EntityListViewCore::emptyMessage() {
    if (options_.isFiltered) {
        return Gtk::manage(new EntityListMessage("search_off", "No " + options_.noun + " match your search or filters",
                                                 std::nullopt, nullptr, false));
    }
    const EntityListEmptyState& empty = options_.emptyState;
    const AppThemeForNewWidgets inTheme(appThemeOf(*this));
    return Gtk::manage(new EntityListMessage(
        empty.icon, empty.title, empty.message.empty() ? std::nullopt : std::optional<std::string>(empty.message),
        empty.action ? empty.action() : nullptr, false));
}

void EntityListViewCore::setIsFiltered(bool isFiltered) {
    if (options_.isFiltered == isFiltered) return;
    options_.isFiltered = isFiltered;
    // Only an empty list reads it: the cards stay as they are.
    if (body_ == Body::empty || body_ == Body::filteredEmpty) {
        body_ = isFiltered ? Body::filteredEmpty : Body::empty;
        place(emptyMessage());
    }
}

void EntityListViewCore::setEmptyState(EntityListEmptyState emptyState) {
    options_.emptyState = std::move(emptyState);
    if (body_ == Body::empty) place(emptyMessage());
}

void EntityListViewCore::setFooter(Gtk::Widget* footer) {
    // The one shown already stays (taken out, it would go at the idle turn).
    if (footer && footer->get_parent() == footerSlot_) return;
    options_.footer = footer;
    engine::ui::destroyChildrenOnIdle(*footerSlot_);
    if (footer) {
        footerSlot_->pack_start(*footer, false, false);
        footer->show_all();
    }
    showFooter();
}

void EntityListViewCore::setToolbar(Gtk::Widget* toolbar) {
    if (toolbar && toolbar->get_parent() == toolbarSlot_) return;
    options_.toolbar = toolbar;
    engine::ui::destroyChildrenOnIdle(*toolbarSlot_);
    if (toolbar) {
        toolbarSlot_->pack_start(*toolbar, false, false);
        toolbar->show_all();
    }
    toolbarSlot_->set_visible(toolbar != nullptr);
}

void EntityListViewCore::showFooter() {
    // Below a loaded list's message or cards only.
    const bool loaded = body_ == Body::filteredEmpty || body_ == Body::empty || body_ == Body::records;
    footerSlot_->set_visible(loaded && options_.footer);
}

void EntityListViewCore::overshot(int edge) {
    if (edge != Gtk::POS_TOP || !options_.onRefresh || refreshing_) return;
    spawn(pulled(options_.onRefresh));
}

engine::Future<void> EntityListViewCore::pulled(std::function<engine::Future<void>()> refresh) {
    refreshing_ = true;
    refreshIndicator_->show();
    refreshIndicator_->start();
    try {
        co_await refresh();
    } catch (const std::exception&) {
        // The records' own value shows a failed reload; the pull only ends.
    }
    refreshing_ = false;
    refreshIndicator_->hide();
}

}  // namespace vondi
