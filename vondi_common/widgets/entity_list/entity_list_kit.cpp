/*
 * Builds the GTK controls around a list of entities: the page row, the card list or grid, the view
 * mode toggle, the filter button with its menu, the scope tabs and the message panel. A click
 * reports a page or an index through a callback, or writes a provider keyed by listKey, and the
 * widget redraws when a setter or a provider listener brings the new value back. Such a callback
 * may replace the widget that was clicked, so callbacks are copied before the call and replaced
 * cards and buttons are destroyed on the idle turn. Theme colours depend on where a widget sits,
 * which is why entityListStyleWhenShown delays styling until it is realized.
 */
#include "vondi_common/widgets/entity_list/entity_list_kit.h"
#include "vondi_common/widgets/entity_list/entity_list_parts.h"
#include "vondi_common/error/user_error_text.h"
#include "engine/ui/widget_signals.h"
#include "engine/ui/window_width.h"

#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/entity_list/entity_list_state.h"
#include "vondi_common/widgets/plain_label.h"

#include <glibmm/extraclassinit.h>
#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/entry.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/popover.h>
#include <gtkmm/separator.h>
#include <gtkmm/window.h>

#include <atkmm/object.h>
#include <gtk/gtk-a11y.h>

#include <algorithm>
#include <utility>

namespace vondi {

// Returns a managed button without a parent; the container it is packed into takes it over.
Gtk::Button* entityListIconButton(const char* icon, const char* name, const char* tooltip, int size) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(name);
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_tooltip_text(tooltip);
    // The button holds a glyph and no text label, so the tooltip doubles as the name a screen
    // reader speaks.
    button->get_accessible()->set_name(tooltip);
    auto* glyph = Gtk::manage(Glib::wrap(materialIcon(icon, size)));
    button->add(*glyph);
    return button;
}

// The selected (or active) look: the primary colour on a light tint of it.
void entityListMarkSelected(Gtk::Widget& widget, bool selected) {
    // Two classes are kept in step here: "selected" is a plain marker, while the tint class
    // carries the colours and has the primary colour worked into its name. Unselecting works out
    // that same name again from the current theme in order to remove it.
    auto style = widget.get_style_context();
    const Argb primary = appThemeOf(widget).colorScheme.primary;
    const std::string tint = colorClass("entity-list-selected", primary);
    if (selected) {
        style->add_class("selected");
        applySharedStyle(widget, tint,
                         "color: " + cssColor(primary) + "; background-image: none; background-color: alpha(" +
                             cssColor(primary) + ", 0.12);");
    } else {
        style->remove_class("selected");
        style->remove_class(tint);
    }
}

// Runs style once widget is in its window, where the theme provided above it is the one to read.
void entityListStyleWhenShown(Gtk::Widget& widget, std::function<void()> style) {
    // A realized widget is styled before this call returns; otherwise style is kept for the first
    // realize signal. Whatever style captures must therefore live as long as the widget does.
    if (widget.get_realized()) return style();
    // The handler has to disconnect itself, but its connection exists only once connect() has
    // returned. The shared pointer lets the lambda hold the slot that is filled in afterwards.
    auto connection = std::make_shared<sigc::connection>();
    *connection = widget.signal_realize().connect([connection, style = std::move(style)] {
        connection->disconnect();
        style();
    });
}

namespace {

// The size and weight of a text style, with fallbacks where the theme leaves them open.
std::string entityListFontCss(const TextStyle& style, double fallbackSize) {
    // The size is cut to whole pixels: 14.5 gives "font-size: 14px;". The weight is left out when
    // the style has none, so the inherited weight stays in force.
    std::string css = "font-size: " + std::to_string(static_cast<int>(style.fontSize.value_or(fallbackSize))) + "px;";
    if (style.fontWeight) css += " font-weight: " + std::to_string(*style.fontWeight) + ";";
    return css;
}

Gtk::Label* centredLabel(const std::string& text, const std::string& name) {
    Gtk::Label* label = plainLabel(text, name);
    label->set_halign(Gtk::ALIGN_CENTER);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    label->set_line_wrap(true);
    return label;
}

}  // namespace

int entityListWindowWidth(const Gtk::Widget& widget) { return engine::ui::windowWidthOf(widget); }

// Passes the width on to the overload of the same name that takes an int, so this is not a
// recursion and the limit itself is kept in one place.
bool isEntityListPhoneWidth(const Gtk::Widget& widget) { return isEntityListPhoneWidth(entityListWindowWidth(widget)); }

bool isEntityListDesktopWidth(const Gtk::Widget& widget) {
    return isEntityListDesktopWidth(entityListWindowWidth(widget));
}

// Packs the two arrows first and leaves the numbers to setPage, which puts them between the
// arrows. The styling hook comes last and covers the first realization; later changes are styled
// by setPage itself.
EntityPagination::EntityPagination(std::int64_t page, std::int64_t pageCount,
                                   std::function<void(std::int64_t)> onPageChanged)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL),
      onPageChanged_(std::move(onPageChanged)),
      previous_(entityListIconButton("chevron_left", "entity_pagination_previous", "Previous page")),
      next_(entityListIconButton("chevron_right", "entity_pagination_next", "Next page")) {
    set_name("entity_pagination");
    set_halign(Gtk::ALIGN_CENTER);
    // The neighbour page is worked out at the click, from the page_ of that moment. setPage turns
    // an arrow insensitive at its end of the range, which keeps these requests within 1 and
    // pageCount_.
    previous_->signal_clicked().connect([this] { ask(page_ - 1); });
    next_->signal_clicked().connect([this] { ask(page_ + 1); });
    pack_start(*previous_, false, false);
    pack_start(*next_, false, false);
    setPage(page, pageCount);
    entityListStyleWhenShown(*this, [this] { styleNumbers(); });
}

// Reports the wish for a page and leaves page_ as it is; the row moves on when setPage is called
// with the new page.
void EntityPagination::ask(std::int64_t page) {
    // The answer may replace this row: call a copy.
    const auto onPageChanged = onPageChanged_;
    if (onPageChanged) onPageChanged(page);
}

// Brings the row to a page, reusing the number buttons when numbers and gaps stand in the same
// places as before. Three lists work together: entries_ holds numbers and gaps, while numbers_ and
// targets_ hold one item per number button, in the same order.
void EntityPagination::setPage(std::int64_t page, std::int64_t pageCount) {
    // An empty list counts as one page, so a count of 0 gives page 1 of 1 with both arrows
    // insensitive. The page is then clamped against this corrected count.
    pageCount_ = std::max<std::int64_t>(pageCount, 1);
    page_ = entityClampedPage(page, pageCount_);
    previous_->set_sensitive(page_ > 1);
    next_->set_sensitive(page_ < pageCount_);
    auto entries = entityPageWindow(page_, pageCount_);
    // Entry page 0 stands for a gap. Entries 1, 0, 4, 5, 6, 0, 10 followed by 1, 0, 5, 6, 7, 0, 10
    // have the same shape, so the buttons stay and just their texts change. Lists of different
    // length compare as unequal. The comparison has to come before entries_ is overwritten.
    const bool sameShape = std::equal(entries.begin(), entries.end(), entries_.begin(), entries_.end(),
                                      [](EntityPageEntry a, EntityPageEntry b) { return (a.page == 0) == (b.page == 0); });
    entries_ = std::move(entries);
    if (!sameShape) {
        // One of them may be the button whose click brought us here.
        for (Gtk::Widget* old : middle_) engine::ui::destroyOnIdle(*old);
        middle_.clear();
        numbers_.clear();
        for (const EntityPageEntry& entry : entries_) {
            if (entry.page == 0) {
                auto* gap = plainLabel("...", "entity_pagination_gap");
                gap->set_margin_start(4);
                gap->set_margin_end(4);
                middle_.push_back(gap);
                continue;
            }
            auto* number = Gtk::make_managed<Gtk::Button>();
            number->set_name("entity_pagination_page");
            number->set_size_request(40, 40);
            number->set_margin_start(2);
            number->set_margin_end(2);
            // Counts number buttons and skips gaps: in the entries 1, 0, 5 the button for page 5
            // has index 1. The handler looks its page up in targets_ at the click, so a reused
            // button asks for the page it shows now and not the one it was built for.
            const std::size_t index = numbers_.size();
            number->signal_clicked().connect([this, index] {
                if (index < targets_.size() && targets_[index] != 0) ask(targets_[index]);
            });
            numbers_.push_back(number);
            middle_.push_back(number);
        }
        for (Gtk::Widget* part : middle_) {
            pack_start(*part, false, false);
            part->show_all();
        }
        // The new parts were packed behind the next arrow, so the arrow is moved back to the end.
        reorder_child(*next_, -1);
    }
    // Refilled on each call, also when the buttons were kept, since both the numbers and the
    // current page may have changed. styleNumbers reads targets_ by button index and must run
    // after this loop.
    targets_.clear();
    std::size_t index = 0;
    for (const EntityPageEntry& entry : entries_) {
        if (entry.page == 0) continue;
        Gtk::Button* number = numbers_[index++];
        // An unchanged number keeps its label's measure.
        const std::string text = std::to_string(entry.page);
        if (number->get_label() != text) number->set_label(text);
        const bool current = entry.page == page_;
        // Filled and inert: a press on the current page goes nowhere.
        targets_.push_back(current ? 0 : entry.page);
        auto style = number->get_style_context();
        if (current) {
            style->add_class("filled");
            style->add_class("entity-pagination-current");
            number->set_relief(Gtk::RELIEF_NORMAL);
        } else {
            style->remove_class("filled");
            style->remove_class("entity-pagination-current");
            number->set_relief(Gtk::RELIEF_NONE);
        }
    }
    // Before realization the hook set in the constructor does this, with the theme of the final
    // place.
    if (get_realized()) styleNumbers();
}

// Gives each number button one of two looks and takes the other one off, because a kept button may
// have been the current page a moment ago.
void EntityPagination::styleNumbers() {
    const auto& scheme = appThemeOf(*this).colorScheme;
    for (std::size_t i = 0; i < numbers_.size(); ++i) {
        Gtk::Button& number = *numbers_[i];
        // setPage stores target 0 for the current page, so this needs no comparison with page_.
        const bool current = targets_[i] == 0;
        // The current page in the primary colour, bold; the others on the highest surface container.
        for (bool look : {false, true}) {
            const Argb fill = look ? scheme.primary : scheme.surfaceContainerHighest;
            const Argb ink = look ? scheme.onPrimary : scheme.onSurfaceVariant;
            const std::string fillClass = colorClass("entity-page-fill", fill);
            const std::string weight = look ? "bold" : "normal";
            const std::string inkClass = colorClass("entity-page-ink-" + weight, ink);
            // Fetched anew on each pass, because GTK's set_label puts a new label widget into the
            // button and a kept pointer would go stale. The new label also lacks the ink class,
            // which is applied to it below.
            Gtk::Widget* label = number.get_child();
            if (look != current) {
                number.get_style_context()->remove_class(fillClass);
                number.get_style_context()->remove_class(inkClass);
                if (label) label->get_style_context()->remove_class(inkClass);
                continue;
            }
            applySharedStyle(number, fillClass,
                             "background-image: none; background-color: " + cssColor(fill) +
                                 "; border: none; box-shadow: none; border-radius: " +
                                 std::to_string(static_cast<int>(AppShape::sm)) +
                                 "px; min-width: 40px; min-height: 40px; padding: 0;");
            const std::string inkCss = "color: " + cssColor(ink) + "; font-weight: " + weight + ";";
            applySharedStyle(number, inkClass, inkCss);
            if (label) applySharedStyle(*label, inkClass, inkCss);
        }
    }
}

// The builder is called for each card before the constructor returns, so everything it captures
// must be ready by then. The width is a stand-by for the column count until GTK has allocated a
// real one.
EntityCollection::EntityCollection(std::size_t count, EntityViewMode mode, Builder builder, std::int64_t page,
                                   std::int64_t pageCount, std::function<void(std::int64_t)> onPageChanged,
                                   int width)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      count_(count),
      widthHint_(width),
      mode_(mode),
      builder_(std::move(builder)),
      onPageChanged_(std::move(onPageChanged)) {
    set_name("entity_collection");
    build();
    showPager(page, pageCount);
}

// Shows another page of cards. With an updater, an unchanged mode and a container already laid
// out, the present cards are offered the new data through refill; otherwise all of them are built
// again.
void EntityCollection::showPage(std::size_t count, Builder builder, EntityViewMode mode, std::int64_t page,
                                std::int64_t pageCount, const Updater& updater) {
    count_ = count;
    builder_ = std::move(builder);
    // Has to be worked out before mode_ takes the new value, or a change of mode would go
    // unnoticed. The grid also needs columns_ above 0, since refill divides by it to find a card's
    // cell.
    const bool inPlace = updater && mode == mode_ && (list_ || (grid_ && columns_ > 0));
    mode_ = mode;
    if (inPlace) {
        refill(updater);
        showPager(page, pageCount);
        if (pager_) pager_->show_all();
        return;
    }
    build();
    showPager(page, pageCount);
    show_all_children();
}

// Offers each present card to the updater together with its index. When the updater returns true
// the card stays where it is; when it returns false, or when there is no card at that index, the
// builder makes a new one. Going from 5 cards to 3 offers the first three and drops the last two.
void EntityCollection::refill(const Updater& updater) {
    const EntityCardLayout layout = mode_ == EntityViewMode::grid ? EntityCardLayout::grid : EntityCardLayout::list;
    std::vector<Gtk::Widget*> next;
    next.reserve(count_);
    for (std::size_t i = 0; i < count_; ++i) {
        Gtk::Widget* kept = i < cards_.size() ? cards_[i] : nullptr;
        if (kept && updater(*kept, i, layout)) {
            next.push_back(kept);
            continue;
        }
        // Out of its cell now, gone on the idle turn: it may be running the code that brought us here.
        if (kept) engine::ui::destroyOnIdle(*kept);
        next.push_back(builder_(i, layout));
    }
    for (std::size_t i = count_; i < cards_.size(); ++i) engine::ui::destroyOnIdle(*cards_[i]);
    cards_ = std::move(next);
    if (list_) {
        for (std::size_t i = 0; i < cards_.size(); ++i) {
            Gtk::Widget* card = cards_[i];
            // Kept cards still have the list as parent and are in order already. A new card is
            // packed at the end and moved to its index; going upwards, everything before it is in
            // place by then. With A, B, C and B refused, the row reads A, C, then A, C, B, and
            // after the move A, B, C.
            if (card->get_parent() == list_) continue;
            card->set_margin_bottom(kListGap);
            list_->pack_start(*card, false, false);
            list_->reorder_child(*card, static_cast<int>(i));
            card->show_all();
        }
        return;
    }
    // Fillers stand in first-row cells that new cards may now need, so they leave before any card
    // is attached. With 4 columns, growing from 2 cards to 3 frees columns 2 and 3, puts the new
    // card in column 2, and addFillers then fills column 3 again.
    for (Gtk::Widget* filler : fillers_) engine::ui::destroyOnIdle(*filler);
    fillers_.clear();
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        Gtk::Widget* card = cards_[i];
        if (card->get_parent() == grid_) continue;
        grid_->attach(*card, static_cast<int>(i % columns_), static_cast<int>(i / columns_));
        card->show_all();
    }
    addFillers();
}

void EntityCollection::addFillers() {
    // Fewer cards than columns keep the column width of a full row.
    for (int column = static_cast<int>(cards_.size()); column < columns_; ++column) {
        // Just the first row is filled, as one full row is enough to make the grid count all its
        // columns. As the columns are homogeneous, 2 cards in 4 columns take a quarter of the
        // width each and not a half. A cell that is already taken is left alone.
        if (!grid_->get_child_at(column, 0)) {
            auto* filler = Gtk::make_managed<Gtk::Box>();
            grid_->attach(*filler, column, 0);
            filler->show();
            fillers_.push_back(filler);
        }
    }
}

// Keeps the pager in step with the page count: one page or none removes it, an existing one is
// moved to the new page, and otherwise one is created.
void EntityCollection::showPager(std::int64_t page, std::int64_t pageCount) {
    if (pageCount <= 1) {
        if (pager_) engine::ui::destroyOnIdle(*pager_), pager_ = nullptr;
        return;
    }
    if (pager_) return pager_->setPage(page, pageCount);
    // The pager is handed a wrapper that reads onPageChanged_ at the click. The copy keeps the
    // callback alive should the call destroy this collection.
    pager_ = Gtk::manage(new EntityPagination(page, pageCount, [this](std::int64_t to) {
        const auto onPageChanged = onPageChanged_;
        if (onPageChanged) onPageChanged(to);
    }));
    pager_->set_margin_top(kPagerGap);
    pack_end(*pager_, false, false);
}

// Both the listener and the queued idle call capture this, so they are ended before the members
// go.
EntityCollection::~EntityCollection() {
    modeListener_.close();
    pendingArrange_.disconnect();
}

// Ties the mode to the one stored under listKey. A second call drops the earlier listener first,
// so the collection follows one key at a time.
void EntityCollection::followViewMode(const engine::Ref& ref, const std::string& listKey) {
    modeListener_.close();
    modeListener_ = ref.listen(
        entityViewModeProvider(listKey),
        [this](const std::optional<EntityViewMode>*, const std::optional<EntityViewMode>& stored) {
            // The stored mode may be empty, so the window's width goes along for entityViewModeFor
            // to decide with. Since the listener fires at once, the mode may change before
            // followViewMode returns.
            setMode(entityViewModeFor(entityListWindowWidth(*this), stored));
        },
        {.fireImmediately = true});
}

// Rebuilds the cards from the count and builder of the last page shown; nothing is fetched and the
// pager stays. The early return spares a full rebuild when the listener reports the mode already
// on screen.
void EntityCollection::setMode(EntityViewMode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    build();
    show_all_children();
}

void EntityCollection::build() {
    // The old cards go on the idle turn: one of them may be running the code that brought us here.
    if (list_) engine::ui::destroyOnIdle(*list_), list_ = nullptr;
    // Cards are children of the list or grid and go with it, so the lists below are merely emptied
    // and nothing in them is deleted separately.
    if (grid_) engine::ui::destroyOnIdle(*grid_), grid_ = nullptr;
    cards_.clear();
    fillers_.clear();
    // No layout has 0 columns, so this sends the arrange call at the end down its full path, which
    // attaches the cards, instead of the short path that changes gaps.
    columns_ = 0;
    const EntityCardLayout layout = mode_ == EntityViewMode::grid ? EntityCardLayout::grid : EntityCardLayout::list;
    for (std::size_t i = 0; i < count_; ++i) cards_.push_back(builder_(i, layout));
    if (mode_ == EntityViewMode::list) {
        list_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        list_->set_name("entity_collection_list");
        for (Gtk::Widget* card : cards_) {
            card->set_margin_bottom(kListGap);
            list_->pack_start(*card, false, false);
        }
        pack_start(*list_, false, false);
        // The pager may already be in the box, so the container is moved to the first position.
        reorder_child(*list_, 0);
        return;
    }
    grid_ = Gtk::make_managed<Gtk::Grid>();
    grid_->set_name("entity_collection_grid");
    grid_->set_column_homogeneous(true);
    pack_start(*grid_, false, false);
    reorder_child(*grid_, 0);
    // Until its first allocation the width given, if any.
    const int width = get_allocated_width() > 1 || widthHint_ <= 1 ? get_allocated_width() : widthHint_;
    // GTK reports a width of 1 before the first allocation. With a hint of 900 the columns are
    // then worked out for 900; with no hint they are worked out for 1 and on_size_allocate
    // corrects them later.
    const auto metrics = entityGridMetrics(std::max(width, 1));
    arrange(metrics.columns, metrics.gap);
}

// Lays the cards out row by row: card i goes to column i % columns and row i / columns, so with 3
// columns card 5 sits in column 2, row 1. Needs a grid and a column count above 0.
void EntityCollection::arrange(int columns, int gap) {
    if (columns == columns_) {
        // Same columns: only the gaps change, and the cards stay where they are.
        grid_->set_column_spacing(gap);
        grid_->set_row_spacing(gap);
        return;
    }
    // Fillers belong to the old column count and would keep its extra columns alive in a narrower
    // grid. They are empty boxes without handlers, so they can be deleted on the spot.
    for (Gtk::Widget* filler : fillers_) delete filler;
    fillers_.clear();
    grid_->set_column_spacing(gap);
    grid_->set_row_spacing(gap);
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        const int column = static_cast<int>(i % columns), row = static_cast<int>(i / columns);
        if (cards_[i]->get_parent() == grid_) {
            // Moved to its new cell in place: taken out and put back, a card
            // would be unrealized and realized again with all it holds.
            gtk_container_child_set(GTK_CONTAINER(grid_->gobj()), cards_[i]->gobj(), "left-attach", column, "top-attach",
                                    row, nullptr);
        } else {
            grid_->attach(*cards_[i], column, row);
        }
    }
    // Set before addFillers, which reads columns_ to know how far the first row reaches.
    columns_ = columns;
    addFillers();
    grid_->show_all_children();
}

// Watches the width for a change of column count or gap and leaves the new layout to an idle call.
void EntityCollection::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::Box::on_size_allocate(allocation);
    if (!grid_) return;
    const auto metrics = entityGridMetrics(allocation.get_width());
    // Ends the cycle: the rearrangement causes another allocation, which finds nothing changed and
    // queues nothing.
    if (metrics.columns == columns_ && metrics.gap == static_cast<int>(grid_->get_column_spacing())) return;
    // One call in the queue is enough. It measures the width again when it runs, so several
    // allocations during a resize lead to one rearrangement, for the latest width.
    if (pendingArrange_.connected()) return;
    // Never move children inside a size allocation.
    pendingArrange_ = Glib::signal_idle().connect([this] {
        // The mode may have switched to the list while this call was waiting, which leaves no grid
        // to arrange.
        if (grid_) {
            const auto now = entityGridMetrics(get_allocated_width());
            arrange(now.columns, now.gap);
        }
        // Returning false removes the idle source, so it runs once and a later allocation can
        // queue the next one.
        return false;
    });
}

// The buttons write the chosen mode to the provider and leave their own look alone. The listener
// set in onMount brings the value back to show, so a mode stored from elsewhere is shown the same
// way.
EntityViewModeToggle::EntityViewModeToggle(engine::Ref ref, std::string listKey, bool compact)
    : View(std::move(ref), Gtk::ORIENTATION_HORIZONTAL, 2),
      listKey_(std::move(listKey)),
      compact_(compact),
      list_(entityListIconButton("view_list", "entity_view_mode_list", "List view")),
      grid_(entityListIconButton("grid_view", "entity_view_mode_grid", "Grid view")) {
    set_name("entity_view_mode_toggle");
    // Compact, show() alone decides which of the two is shown.
    list_->set_no_show_all(compact_);
    grid_->set_no_show_all(compact_);
    // A show_all from a parent stops at a widget marked no-show-all and does not reach its child,
    // so the glyphs are shown here by hand.
    list_->get_child()->show();
    grid_->get_child()->show();
    pack_start(*list_, false, false);
    pack_start(*grid_, false, false);
    list_->signal_clicked().connect(
        [this] { read(entityViewModeProvider(listKey_).notifier())->setState(EntityViewMode::list); });
    grid_->signal_clicked().connect(
        [this] { read(entityViewModeProvider(listKey_).notifier())->setState(EntityViewMode::grid); });
}

// Firing at once gives the buttons their first state; until then neither is marked, and in compact
// form neither is visible.
void EntityViewModeToggle::onMount() {
    listen(
        entityViewModeProvider(listKey_),
        [this](const std::optional<EntityViewMode>& stored) { show(entityViewModeFor(entityListWindowWidth(*this), stored)); },
        {.fireImmediately = true});
}

void EntityViewModeToggle::show(EntityViewMode mode) {
    if (compact_) {
        // The way to the other mode only, muted.
        list_->set_visible(mode != EntityViewMode::list);
        // In list mode the grid button is the visible one, and the other way round, so exactly one
        // shows.
        grid_->set_visible(mode != EntityViewMode::grid);
        entityListStyleWhenShown(*this, [this] {
            const Argb muted = appThemeOf(*this).colorScheme.onSurfaceVariant;
            for (Gtk::Button* button : {list_, grid_}) {
                applySharedStyle(*button, colorClass("entity-list-muted", muted), "color: " + cssColor(muted) + ";");
            }
        });
        return;
    }
    // Both buttons are marked on each call, which clears the mark of the one left behind.
    entityListMarkSelected(*list_, mode == EntityViewMode::list);
    entityListMarkSelected(*grid_, mode == EntityViewMode::grid);
}

// Works out its text once. With the label "Status", the options "All" and "Open" and current 1, an
// active filter shows "Open" and an inactive one "Status".
EntityListFilterButton::EntityListFilterButton(std::string label, std::vector<std::string> optionLabels,
                                               std::optional<std::size_t> current, bool active,
                                               std::function<void(std::size_t)> onPicked,
                                               std::optional<std::string> selectedLabel)
    : optionLabels_(std::move(optionLabels)), current_(current), onPicked_(std::move(onPicked)), active_(active) {
    set_name("entity_list_filter");
    std::string shown = label;
    // The order is the given selectedLabel, the current option, the first option. An index beyond
    // the options falls through to the first one, and an active filter with neither options nor
    // selectedLabel keeps its plain label.
    if (active_) {
        if (selectedLabel) {
            shown = *selectedLabel;
        } else if (current_ && *current_ < optionLabels_.size()) {
            shown = optionLabels_[*current_];
        } else if (!optionLabels_.empty()) {
            shown = optionLabels_.front();
        }
    }
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    auto* text = plainLabel(shown, "entity_list_filter_label");
    text->set_ellipsize(Pango::ELLIPSIZE_END);
    text->set_single_line_mode(true);
    row->pack_start(*text, false, false);
    auto* chevron = Gtk::manage(Glib::wrap(materialIcon("expand_more", 16)));
    chevron->set_name("entity_list_filter_chevron");
    row->pack_start(*chevron, false, false);
    add(*row);
    set_size_request(-1, 36);
    set_valign(Gtk::ALIGN_CENTER);
    if (active_) get_style_context()->add_class("entity-list-filter-active");
    // The text pointer stays valid here, as the label is a child of this button and lives as long
    // as it does.
    entityListStyleWhenShown(*this, [this, text] {
        const auto& scheme = appThemeOf(*this).colorScheme;
        const Argb fill = active_ ? scheme.primaryContainer : scheme.surfaceContainerHighest;
        const Argb ink = active_ ? scheme.onPrimaryContainer : scheme.onSurface;
        const std::string radius = std::to_string(static_cast<int>(AppShape::md));
        applySharedStyle(*this, colorClass(colorClass("entity-list-filter", fill), ink),
                         "min-height: 36px; padding: 0 12px; border: none; box-shadow: none; border-radius: " + radius +
                             "px; background-image: none; background-color: " + cssColor(fill) + "; color: " +
                             cssColor(ink) + ";");
        if (active_) get_style_context()->add_class("selected");
        int natural = 0;
        int minimum = 0;
        // Lifts any character cap before measuring, so natural is the full width of the text. A
        // text of 180 px is then fixed at 120 px, with the cap of one character keeping its
        // natural width from exceeding that request; a text of 90 px is left as it is.
        text->set_max_width_chars(-1);
        text->get_preferred_width(minimum, natural);
        // Longer labels take 120 px and end in an ellipsis.
        if (natural > 120) text->set_size_request(120, -1), text->set_max_width_chars(1);
    });
    signal_clicked().connect([this] { openMenu(); });
}

// GTK destroys the menu with the button it is attached to.
EntityListFilterButton::~EntityListFilterButton() = default;

// The popover is created on the first opening and kept; its content is built anew each time, so
// the old column is removed first.
void EntityListFilterButton::openMenu() {
    if (!menu_) {
        menu_ = Gtk::manage(new Gtk::Popover(*this));
        menu_->set_name("entity_list_filter_menu");
    }
    if (Gtk::Widget* old = menu_->get_child()) menu_->remove(), delete old;
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    for (std::size_t i = 0; i < optionLabels_.size(); ++i) {
        auto* option = Gtk::make_managed<Gtk::Button>();
        option->set_name("entity_list_filter_option");
        option->set_relief(Gtk::RELIEF_NONE);
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        auto* check = Gtk::manage(Glib::wrap(materialIcon("check", 18)));
        check->set_name("entity_list_filter_check");
        check->set_size_request(18, 18);
        // The check is made transparent and not hidden, so it keeps its 18 px and the labels line
        // up. With no current option the comparison fails for every index and no check shows.
        check->set_opacity(current_ == i ? 1 : 0);
        line->pack_start(*check, false, false);
        line->pack_start(*plainLabel(optionLabels_[i], "entity_list_filter_option_label"), true, true);
        option->add(*line);
        option->signal_clicked().connect([this, i] {
            // Comes before the pick, since this button, and the menu with it, may be gone once the
            // callback returns. The pick passes on an index; current_ and the button's text are
            // not touched here.
            menu_->popdown();
            // A pick may rebuild the toolbar and delete this button: call a copy.
            const auto picked = onPicked_;
            if (picked) picked(i);
        });
        column->pack_start(*option, false, false);
    }
    menu_->add(*column);
    column->show_all();
    menu_->popup();
}

namespace {

// A scope tab is heard as a push button that is selectable, and selected while it is the current tab:
// the stock button's accessible has no selected state, so a subclass adds it from the widget's mark.
const char* const kScopeTabSelected = "quillory-scope-tab-selected";

// GObject requires the parent's struct as the first member, in the instance and the class struct
// alike, so that a pointer to either can be used as its parent.
struct ScopeTabAccessible {
    GtkButtonAccessible parent;
};
struct ScopeTabAccessibleClass {
    GtkButtonAccessibleClass parent_class;
};
GType scope_tab_accessible_get_type();
// Defines the get_type function and the scope_tab_accessible_parent_class pointer used below, and
// expects the class_init and init functions under exactly these name prefixes.
G_DEFINE_TYPE(ScopeTabAccessible, scope_tab_accessible, GTK_TYPE_BUTTON_ACCESSIBLE)

AtkStateSet* scope_tab_accessible_ref_state_set(AtkObject* object) {
    // The stock button's states, such as focused or sensitive, come from the parent class. The set
    // it returns is a new reference that passes on to the caller, so it is extended and not
    // released here.
    AtkStateSet* states = ATK_OBJECT_CLASS(scope_tab_accessible_parent_class)->ref_state_set(object);
    GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(object));
    // An accessible can outlive its widget, and then there is no mark left to read.
    if (!widget) return states;
    atk_state_set_add_state(states, ATK_STATE_SELECTABLE);
    if (g_object_get_data(G_OBJECT(widget), kScopeTabSelected)) atk_state_set_add_state(states, ATK_STATE_SELECTED);
    return states;
}

void scope_tab_accessible_class_init(ScopeTabAccessibleClass* klass) {
    ATK_OBJECT_CLASS(klass)->ref_state_set = scope_tab_accessible_ref_state_set;
}

void scope_tab_accessible_init(ScopeTabAccessible*) {}

// Runs once for the widget class and not per button. The accessible type has to be set at class
// level, because GTK creates the accessible from it on demand.
void scopeTabClassInit(void* gClass, void*) {
    auto* klass = static_cast<GtkWidgetClass*>(gClass);
    // Style rules written for GTK buttons match on this name, so the subclass is drawn like a
    // stock button.
    gtk_widget_class_set_css_name(klass, "button");
    gtk_widget_class_set_accessible_type(klass, scope_tab_accessible_get_type());
}

// glibmm collects the class init functions while the bases are constructed, so this base has to
// stand before Gtk::Button in ScopeTabButton.
class ScopeTabClassInit : public Glib::ExtraClassInit {
public:
    ScopeTabClassInit() : Glib::ExtraClassInit(scopeTabClassInit) {}
};

class ScopeTabButton : public ScopeTabClassInit, public Gtk::Button {
public:
    // Naming the ObjectBase makes glibmm register a separate GType. Without a name the button
    // would be a plain GtkButton and the class init above would not apply.
    ScopeTabButton() : Glib::ObjectBase("QuilloryScopeTab") {}
};

// The mark is written before the notification, so a reader that asks for the states in response
// gets the new one. styleTabs also runs for new counts and colours, and comparing with the old
// mark keeps those runs from announcing a selection that has not changed.
void markScopeTabSelected(Gtk::Button& button, bool selected) {
    const bool was = g_object_get_data(G_OBJECT(button.gobj()), kScopeTabSelected) != nullptr;
    g_object_set_data(G_OBJECT(button.gobj()), kScopeTabSelected, selected ? GINT_TO_POINTER(1) : nullptr);
    if (was != selected) atk_object_notify_state_change(button.get_accessible()->gobj(), ATK_STATE_SELECTED, selected);
}

}  // namespace

// Creates the tabs with empty labels and lets styleTabs write the texts, which is then the one
// place that does so.
EntityListScopeTabs::EntityListScopeTabs(std::vector<EntityListScopeTab> tabs, std::size_t selectedIndex,
                                         std::function<void(std::size_t)> onChanged)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 20),
      tabs_(std::move(tabs)),
      selected_(selectedIndex),
      onChanged_(std::move(onChanged)) {
    set_name("entity_list_scope_tabs");
    set_valign(Gtk::ALIGN_END);
    for (std::size_t i = 0; i < tabs_.size(); ++i) {
        Gtk::Button* button = Gtk::manage(new ScopeTabButton);
        button->set_name("entity_list_scope_tab");
        button->set_relief(Gtk::RELIEF_NONE);
        auto* label = plainLabel("", "entity_list_scope_tab_label");
        button->add(*label);
        button->signal_clicked().connect([this, i] {
            // A click on the current tab is dropped. Any other click is reported and nothing more;
            // the underline moves once setSelectedIndex is called.
            if (i == selected_) return;
            const auto onChanged = onChanged_;
            if (onChanged) onChanged(i);
        });
        pack_start(*button, false, false);
        buttons_.push_back(button);
        labels_.push_back(label);
    }
    // Run now so that texts and accessible names exist from the start, and once more at
    // realization, when the theme around the tabs can be read.
    styleTabs();
    entityListStyleWhenShown(*this, [this] { styleTabs(); });
}

// An index past the last tab matches none of them, which leaves all tabs unselected.
void EntityListScopeTabs::setSelectedIndex(std::size_t index) {
    selected_ = index;
    styleTabs();
}

// Counts are matched to tabs by position. Tabs beyond the given counts keep theirs, counts beyond
// the tabs are ignored, and an empty count removes the number from its tab. Equal counts cause no
// restyling.
void EntityListScopeTabs::setCounts(const std::vector<std::optional<std::int64_t>>& counts) {
    bool changed = false;
    for (std::size_t i = 0; i < tabs_.size() && i < counts.size(); ++i) {
        if (tabs_[i].count == counts[i]) continue;
        tabs_[i].count = counts[i];
        changed = true;
    }
    if (changed) styleTabs();
}

// Derives each tab's whole look from tabs_, selected_ and the theme, so it can be run again after
// any of them changes.
void EntityListScopeTabs::styleTabs() {
    const auto& theme = appThemeOf(*this);
    const auto& scheme = theme.colorScheme;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const bool selected = i == selected_;
        const EntityListScopeTab& tab = tabs_[i];
        const Argb ink = selected ? scheme.onSurface : scheme.onSurfaceVariant;
        const Argb countInk = selected ? scheme.primary : scheme.onSurfaceVariant;
        // The label is escaped because it goes into Pango markup, where a bare "&" or "<" would
        // make the text invalid.
        std::string markup = "<span weight=\"" + std::string(selected ? "600" : "500") + "\" foreground=\"" +
                             cssColor(ink) + "\">" + Glib::Markup::escape_text(tab.label) + "</span>";
        // A plain space keeps the text "label count" for readers; the count in its own colour.
        if (tab.count) {
            markup += " <span font_size=\"small\" foreground=\"" + cssColor(countInk) + "\">" +
                      std::to_string(*tab.count) + "</span>";
        }
        // An unchanged label keeps its measure.
        if (labels_[i]->get_label() != markup) labels_[i]->set_markup(markup);
        Gtk::Button& button = *buttons_[i];
        auto style = button.get_style_context();
        const std::string underline = colorClass("entity-list-tab-underline", scheme.primary);
        const std::string plain = "entity-list-tab-plain";
        // The transparent border reserves the 2 px of the underline, so a tab keeps its height
        // when it becomes selected.
        applySharedStyle(button, plain,
                         "padding: 10px 0; border-radius: 0; background: none; box-shadow: none; "
                         "border: none; border-bottom: 2px solid transparent;");
        if (selected) {
            style->add_class("selected");
            applySharedStyle(button, underline, "border-bottom: 2px solid " + cssColor(scheme.primary) + ";");
        } else {
            style->remove_class("selected");
            style->remove_class(underline);
        }
        auto accessible = button.get_accessible();
        // The spoken name is the visible text without the markup: label "Team" with a count of 12
        // is read as "Team 12".
        accessible->set_name(tab.count ? tab.label + " " + std::to_string(*tab.count) : tab.label);
        markScopeTabSelected(button, selected);
    }
}

// Index 0 is mine and index 1 is team, here, in setCounts and in show, so the three must change
// together. The tabs start at 0 until the listener reports the stored scope.
EntityListOwnershipTabs::EntityListOwnershipTabs(engine::Ref ref, std::string listKey, std::string mineLabel,
                                                 bool teamAvailable, std::optional<std::int64_t> mineCount,
                                                 std::optional<std::int64_t> teamCount)
    : View(std::move(ref), Gtk::ORIENTATION_HORIZONTAL, 0), listKey_(std::move(listKey)), teamAvailable_(teamAvailable) {
    set_name("entity_list_ownership_tabs");
    std::vector<EntityListScopeTab> tabs = {{std::move(mineLabel), mineCount}};
    if (teamAvailable_) tabs.push_back({"Team", teamCount});
    tabs_ = Gtk::manage(new EntityListScopeTabs(std::move(tabs), 0, [this](std::size_t index) {
        // The click stores the scope, and the listener in onMount then moves the selection.
        read(entityListScopeProvider(listKey_).notifier())
            ->setState(index == 0 ? EntityListScope::mine : EntityListScope::team);
    }));
    const char* names[] = {"entity_list_tab_mine", "entity_list_tab_team"};
    // The second tab exists only when the team scope is available, so the loop must not reach
    // index 1 without it.
    for (std::size_t i = 0; i < (teamAvailable_ ? 2u : 1u); ++i) {
        tabs_->tab(i).set_name(names[i]);
        tabs_->tabLabel(i).set_name(std::string(names[i]) + "_label");
    }
    pack_start(*tabs_, false, false);
}

void EntityListOwnershipTabs::onMount() {
    listen(
        entityListScopeProvider(listKey_),
        [this](const EntityListScope& stored) { show(entityListScopeFor(stored, teamAvailable_)); },
        {.fireImmediately = true});
}

void EntityListOwnershipTabs::setCounts(std::optional<std::int64_t> mineCount, std::optional<std::int64_t> teamCount) {
    // Passes both counts in either case; without a team tab the second one has no tab to go to and
    // is ignored.
    tabs_->setCounts({mineCount, teamCount});
}

void EntityListOwnershipTabs::show(EntityListScope scope) { tabs_->setSelectedIndex(scope == EntityListScope::team ? 1 : 0); }

// Stacks the icon, the title, the optional text and the optional action in a centred column. A
// null action or a missing message leaves out its row together with the margin above it.
EntityListMessage::EntityListMessage(const std::string& icon, const std::string& title,
                                     std::optional<std::string> message, Gtk::Widget* action, bool isError)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("entity_list_message");
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
    set_border_width(48);
    auto* glyph = Gtk::manage(Glib::wrap(materialIcon(icon, 48)));
    glyph->set_name("entity_list_message_icon");
    pack_start(*glyph, false, false);
    auto* heading = centredLabel(title, "entity_list_message_title");
    heading->set_margin_top(16);
    pack_start(*heading, false, false);
    // Stays null without a message; the styling lambda below captures the pointer and tests it.
    Gtk::Label* text = nullptr;
    if (message) {
        // A failure's text as the list was handed it: its words, without error class or code.
        text = centredLabel(isError ? plainErrorWords(*message) : *message, "entity_list_message_text");
        text->set_margin_top(8);
        pack_start(*text, false, false);
    }
    if (action) {
        action->set_halign(Gtk::ALIGN_CENTER);
        action->set_margin_top(16);
        pack_start(*action, false, false);
    }
    // The captured pointers are children of this box, so they are still there when the box is
    // realized. The message text gets a font size but no ink colour of its own, even for an error.
    entityListStyleWhenShown(*this, [this, glyph, heading, text, isError] {
        const auto& theme = appThemeOf(*this);
        const auto& scheme = theme.colorScheme;
        // Muted: the on-surface-variant colour at 70 % opacity.
        const Argb ink = isError ? scheme.error : withOpacity(scheme.onSurfaceVariant, 0.7);
        for (Gtk::Widget* part : {glyph, static_cast<Gtk::Widget*>(heading)}) {
            applySharedStyle(*part, colorClass("entity-list-ink", ink), "color: " + cssColor(ink) + ";");
        }
        applySharedStyle(*heading, "entity-list-message-title", entityListFontCss(theme.textTheme.titleMedium, 16));
        if (text) applySharedStyle(*text, "entity-list-message-text", entityListFontCss(theme.textTheme.bodySmall, 12));
    });
}

// An empty string counts as no message, so it does not leave a blank row with its margin under the
// title.
EntityListMessage::EntityListMessage(const std::string& icon, const std::string& title, const std::string& message,
                                     bool isError)
    : EntityListMessage(icon, title, message.empty() ? std::nullopt : std::optional<std::string>(message), nullptr,
                        isError) {}

}  // namespace vondi
