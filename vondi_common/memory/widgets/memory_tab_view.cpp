/*
 * Shows memories as a searchable grid of cards under a bar with refresh and add actions. New
 * params, a changed query and a new column count lead through refreshBody or relayRows, which pick
 * a page of the stack, filter the memories into shown_ and cut that into keyed rows for a virtual
 * list. The list calls buildRow for the rows it needs, and cardFor supplies their cards, reusing a
 * live card whose content is unchanged. Cards from dropped rows wait in spareCards_ for reuse, so
 * the references held there and in droppedRows_ must be released exactly once.
 */
#include "vondi_common/memory/widgets/memory_tab_view.h"

#include "engine/ui/overlay_layer.h"
#include "engine/ui/virtual_list.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/memory/widgets/memory_view_layout.h"
#include "vondi_common/memory/widgets/memory_widget_parts.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/cards/app_card.h"

#include <atkmm/object.h>
#include <glibmm/main.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>

#include <algorithm>
#include <chrono>
#include <utility>

namespace vondi {

using memory_widgets::icon;
using memory_widgets::textLabel;

namespace {

// A query is applied this long after typing, so the grid is not filtered and laid out again for
// each keystroke.
constexpr auto kSearchDebounce = std::chrono::milliseconds(300);
// The most cards kept without a row; when an 81st arrives, the one waiting longest is let go.
constexpr std::size_t kSpareCards = 80;
constexpr int kNarrowBar = 520;

Gtk::Spinner* spinner(int size, const std::string& name) {
    auto* s = Gtk::manage(new Gtk::Spinner());
    s->set_size_request(size, size);
    s->set_name(name);
    s->start();
    return s;
}

void role(Gtk::Widget& widget, ThemeRole r) { applyThemeRole(widget.gobj(), r); }

Gtk::Label* styled(Gtk::Label* label, const char* cssClass) {
    label->get_style_context()->add_class(cssClass);
    return label;
}

// A centred column of a state: icon, title, text and an optional button.
Gtk::Box* stateColumn() {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    box->set_halign(Gtk::ALIGN_CENTER);
    box->set_valign(Gtk::ALIGN_CENTER);
    box->set_margin_start(24);
    box->set_margin_end(24);
    return box;
}

Gtk::Label* centred(Gtk::Label* label) {
    label->set_xalign(0.5);
    label->set_justify(Gtk::JUSTIFY_CENTER);
    return label;
}

}  // namespace

// Builds all the pages once; later changes only switch between them or refill them.
MemoryTabView::MemoryTabView(engine::Ref ref, MemoryTabViewParams params)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0),
      params_(std::move(params)),
      hover_(std::make_shared<memory_widgets::HoverGate>()) {
    set_name("memory-tab-view");
    buildTopBar();

    auto* searchRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    searchRow->set_margin_start(16);
    searchRow->set_margin_end(16);
    searchRow->set_margin_bottom(8);
    search_ = Gtk::manage(new Gtk::Entry());
    search_->set_name("memory-search-field");
    search_->set_placeholder_text("Search memories...");
    search_->set_icon_from_icon_name("edit-find-symbolic", Gtk::ENTRY_ICON_PRIMARY);
    search_->set_hexpand(true);
    search_->signal_changed().connect([this] { searchChanged(); });
    clear_ = Gtk::manage(new Gtk::Button());
    clear_->set_name("memory-search-clear");
    clear_->set_tooltip_text("Clear search");
    clear_->set_relief(Gtk::RELIEF_NONE);
    clear_->add(*icon("close", 18));
    clear_->set_no_show_all(true);
    // Setting the text emits changed, which starts the debounce again through searchChanged. The
    // second cancel stops that timer, so the empty query is applied once and at once.
    clear_->signal_clicked().connect([this] {
        debounce_.cancel();
        search_->set_text("");
        debounce_.cancel();
        applyQuery("");
    });
    searchRow->pack_start(*search_, true, true);
    searchRow->pack_start(*clear_, false, false);
    pack_start(*searchRow, false, false);
    pack_start(*Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL)), false, false);

    body_ = Gtk::manage(new Gtk::Stack());
    body_->set_vexpand(true);
    auto* loading = spinner(32, "memory-loading");
    loading->set_halign(Gtk::ALIGN_CENTER);
    loading->set_valign(Gtk::ALIGN_CENTER);
    body_->add(*loading, "loading");

    auto* error = stateColumn();
    error->set_name("memory-error");
    auto* errorIcon = icon("error_outline", 48);
    role(*errorIcon, ThemeRole::error);
    error->pack_start(*errorIcon, false, false);
    error->pack_start(*styled(centred(textLabel("Failed to load memories", "memory-error-title")), "text-title-medium"),
                      false, false);
    errorText_ = centred(textLabel("", "memory-error-text", 6));
    role(*errorText_, ThemeRole::error);
    error->pack_start(*errorText_, false, false);
    auto* retry = Gtk::manage(new Gtk::Button("Retry"));
    retry->set_name("memory-retry");
    retry->set_halign(Gtk::ALIGN_CENTER);
    retry->signal_clicked().connect([this] {
        if (params_.onRetry) params_.onRetry();
    });
    error->pack_start(*retry, false, false);
    body_->add(*error, "error");

    auto* empty = stateColumn();
    empty->set_name("memory-empty");
    auto* emptyIcon = icon("lightbulb", 48);
    role(*emptyIcon, ThemeRole::outline);
    empty->pack_start(*emptyIcon, false, false);
    empty->pack_start(*centred(textLabel("No memories yet", "memory-empty-title")), false, false);
    auto* emptyText = centred(
        textLabel("Add notes, preferences, or context that should be remembered.", "memory-empty-text", 3));
    role(*emptyText, ThemeRole::onSurfaceVariant);
    empty->pack_start(*emptyText, false, false);
    body_->add(*empty, "empty");

    noMatch_ = centred(textLabel("", "memory-no-match", 3));
    noMatch_->set_halign(Gtk::ALIGN_CENTER);
    noMatch_->set_valign(Gtk::ALIGN_CENTER);
    role(*noMatch_, ThemeRole::outline);
    body_->add(*noMatch_, "no-match");

    scroller_ = Gtk::manage(new Gtk::ScrolledWindow());
    scroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    grid_ = Gtk::manage(new engine::ui::VirtualList(
        this->ref(), [this](std::size_t index) { return buildRow(index); }, {.estimatedRowHeight = 190}));
    grid_->set_name("memory-grid");
    // The handler holds its own copy of open_, because the grid's rows can be dropped after this
    // object's members are gone. The flag is therefore tested before anything is reached through
    // this.
    grid_->onRowDropped([this, open = open_](const engine::ui::RowKey&, Gtk::Widget& row) {
        if (*open) keepCardsLater(row);
    });
    scroller_->add(*grid_);
    // Scrolling puts other cards under a pointer that has not moved; the gate shared by the cards'
    // previews is told about it.
    scroller_->get_vadjustment()->signal_value_changed().connect([this] { hover_->moved(); });
    body_->add(*scroller_, "grid");
    pack_start(*body_, true, true);

    signal_size_allocate().connect([this](Gtk::Allocation& allocation) { layoutFor(allocation.get_width()); });
    // Must come before refreshBody: a Gtk::Stack switches only to a child that is itself visible.
    // The add button and the read-only chip carry no_show_all, so refreshTopBar still decides
    // which of them appears.
    show_all();
    refreshTopBar();
    refreshBody();
}

// The order matters. Timers and the idle go first, as their callbacks use this; the flag is
// cleared so that rows torn down later queue nothing; then the references still held on rows and
// cards are given back. Each container is emptied by exchange before it is walked, so code run by
// a card's destruction does not find it half released.
MemoryTabView::~MemoryTabView() {
    debounce_.cancel();
    // The grid's rows may go after this: nothing more is kept from them.
    *open_ = false;
    keepIdle_.disconnect();
    for (GtkWidget* row : std::exchange(droppedRows_, {})) g_object_unref(row);
    for (Gtk::Widget* card : std::exchange(spareCards_, {})) letGoOfSpare(*card);
}

// The heading is made only in the constructor, so a titleView passed here is not used.
void MemoryTabView::setParams(MemoryTabViewParams params) {
    params.titleView = nullptr;
    params_ = std::move(params);
    // Dropping the search text forces a rebuild in refreshBody. Its pointer comparison alone would
    // not do, since params_ is assigned in place and new memories may sit at the same address;
    // hiddenNames may have changed too.
    search_text_.reset();
    refreshTopBar();
    refreshBody();
}

void MemoryTabView::buildTopBar() {
    bar_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    bar_->set_name("memory-top-bar");
    bar_->set_margin_start(16);
    bar_->set_margin_end(16);
    bar_->set_margin_top(12);
    bar_->set_margin_bottom(8);
    if (params_.titleView) {
        heading_ = params_.titleView;
    } else {
        auto* title = textLabel(params_.title, "memory-title");
        title->get_style_context()->add_class("text-title-medium");
        auto attributes = Pango::AttrList();
        auto weight = Pango::Attribute::create_attr_weight(Pango::WEIGHT_SEMIBOLD);
        attributes.insert(weight);
        title->set_attributes(attributes);
        heading_ = title;
    }
    heading_->set_hexpand(true);
    heading_->set_halign(Gtk::ALIGN_START);
    bar_->pack_start(*heading_, true, true);

    actions_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    actions_->set_halign(Gtk::ALIGN_END);
    refresh_ = Gtk::manage(new Gtk::Button());
    refresh_->set_name("memory-refresh-button");
    refresh_->set_tooltip_text("Refresh");
    refresh_->set_relief(Gtk::RELIEF_NONE);
    refresh_->signal_clicked().connect([this] {
        if (params_.onRefresh) params_.onRefresh();
    });
    add_ = Gtk::manage(new Gtk::Button());
    add_->set_name("memory-add-button");
    add_->signal_clicked().connect([this] {
        if (params_.onAdd) params_.onAdd();
    });
    auto* chip = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    chip->set_name("memory-read-only");
    auto* lock = icon("lock", 16);
    chip->pack_start(*lock, false, false);
    chip->pack_start(*textLabel("Read only", "memory-read-only-label"), false, false);
    role(*chip, ThemeRole::secondaryContainer);
    chip->set_valign(Gtk::ALIGN_CENTER);
    setOwnStylesheet(*chip, "memory-chip", "* { padding: 4px 10px; border-radius: 999px; }");
    // The chip's children must be shown before no_show_all is set, which would turn a later
    // show_all on the chip into a no-op.
    chip->show_all();
    chip->set_no_show_all(true);
    add_->set_no_show_all(true);
    readOnly_ = chip;
    actions_->pack_start(*refresh_, false, false);
    actions_->pack_start(*add_, false, false);
    actions_->pack_start(*chip, false, false);
    bar_->pack_start(*actions_, false, false);
    pack_start(*bar_, false, false);
}

// The add button and the read-only chip exclude each other: adding needs both canEdit and a
// handler, and if either is missing the chip shows instead.
void MemoryTabView::refreshTopBar() {
    const bool loading = params_.memories.isLoading();
    refresh_->set_sensitive(!loading);
    // A button holds a single child, so the old icon or spinner has to leave before the new one is
    // added.
    if (refresh_->get_child()) refresh_->remove();
    // The cast gives both arms of the conditional the common type Gtk::Widget.
    refresh_->add(loading ? *static_cast<Gtk::Widget*>(spinner(16, "memory-refresh-spinner")) : *icon("refresh", 18));
    refresh_->show_all();

    const bool canAdd = params_.canEdit && params_.onAdd;
    add_->set_visible(canAdd);
    readOnly_->set_visible(!canAdd);
    if (canAdd) {
        if (add_->get_child()) add_->remove();
        auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        content->pack_start(params_.isAdding ? *static_cast<Gtk::Widget*>(spinner(16, "memory-add-spinner"))
                                             : *icon("add", 18),
                            false, false);
        content->pack_start(*textLabel("Add memory", "memory-add-label"), false, false);
        content->show_all();
        add_->add(*content);
        add_->set_sensitive(!params_.isAdding);
    }
}

// Runs inside size allocation, so it does little there: the orientation is set only when it
// differs, and a repeated width returns early. At 519 px the actions stand under the title, at 520
// beside it.
void MemoryTabView::layoutFor(int width) {
    // Below 520 px the actions go under the title.
    const bool narrow = width < kNarrowBar;
    const auto orientation = narrow ? Gtk::ORIENTATION_VERTICAL : Gtk::ORIENTATION_HORIZONTAL;
    if (bar_->get_orientation() != orientation) bar_->set_orientation(orientation);
    if (width == width_) return;
    width_ = width;
    const int columns = memoryGridColumns(width);
    if (columns != columns_) {
        columns_ = columns;
        // Laying the rows out again changes the grid's children, which is put off until the
        // current allocation is over. The weak pointer lets the idle do nothing if the view has
        // gone by then.
        Glib::signal_idle().connect_once([this, alive = std::weak_ptr<int>(alive_)] {
            if (alive.lock()) relayRows();
        });
    }
}

void MemoryTabView::searchChanged() {
    // The text is read when the timer fires, not when the key was pressed, so the latest input
    // counts.
    debounce_.start(kSearchDebounce, [this] { applyQuery(memorySearchQuery(search_->get_text().raw())); });
}

void MemoryTabView::applyQuery(std::string query) {
    appliedQuery_ = std::move(query);
    // Follows the applied query, not the entry's text, so the button appears together with the
    // results.
    clear_->set_visible(!appliedQuery_.empty());
    // The cards a search brings come under a still pointer as a scroll would bring them.
    hover_->moved();
    refreshBody();
}

// Chooses the page. An error outranks data that is still held, but while a load runs after an
// error the spinner shows. A reload that keeps its old value without an error leaves the grid in
// place. With data, an empty result means "no-match" if there is a query and "empty" if there is
// none.
void MemoryTabView::refreshBody() {
    const auto* memories = params_.memories.valueOrNull();
    const bool showData = memories && !params_.memories.hasError();
    if (!showData) {
        shown_.clear();
        shownIds_.clear();
        if (params_.memories.hasError() && !params_.memories.isLoading()) {
            errorText_->set_text(params_.memories.errorText());
            body_->set_visible_child("error");
        } else {
            body_->set_visible_child("loading");
        }
        return;
    }
    // The search text and the card versions are computed once per set of memories and reused for
    // each query. versions_ runs parallel to the memories, so an index from shown_ fits both.
    if (!search_text_ || searchFor_ != memories) {
        search_text_ = std::make_shared<MemorySearchText>(memorySearchText(*memories, params_.hiddenNames));
        searchFor_ = memories;
        versions_.clear();
        versions_.reserve(memories->size());
        for (const Memory& memory : *memories) versions_.push_back(memoryCardVersion(memory));
    }
    shown_ = filterMemories(*search_text_, appliedQuery_);
    shownIds_.clear();
    for (std::size_t i : shown_) shownIds_.push_back((*memories)[i].id);
    if (shown_.empty()) {
        if (!appliedQuery_.empty()) {
            noMatch_->set_text("No matches for \"" + appliedQuery_ + "\"");
            body_->set_visible_child("no-match");
        } else {
            body_->set_visible_child("empty");
        }
        return;
    }
    body_->set_visible_child("grid");
    relayRows();
}

// Cuts shown_ into rows and gives each a key that changes whenever its widgets would. With three
// columns, seven memories become rows of 3, 3 and 1. A first row holding a, a busy b and c might
// read "3|a@12|b@40*|c@7e": the column count, then id and version of each card, "*" for busy, and
// "e" for editable or "r" for read only.
void MemoryTabView::relayRows() {
    const auto* memories = params_.memories.valueOrNull();
    if (!memories) return;
    // columns_ is 0 until the first allocation; then the current width is used. The lower bound of
    // 1 keeps the loop below advancing.
    const int columns = std::max(1, columns_ ? columns_ : memoryGridColumns(get_allocated_width()));
    forgetGoneCards();
    rows_.clear();
    rowKeys_.clear();
    for (std::size_t start = 0; start < shown_.size(); start += columns) {
        std::vector<std::size_t> row;
        // The column count is part of the key because a short last row can hold the same cards yet
        // need a different number of fillers.
        std::string key = std::to_string(columns);
        for (std::size_t i = start; i < std::min(shown_.size(), start + columns); ++i) {
            const Memory& memory = (*memories)[shown_[i]];
            row.push_back(shown_[i]);
            // A card that changed gets a new row; the others keep theirs.
            key += '|';
            key += memory.id;
            key += '@';
            key += std::to_string(versions_[shown_[i]]);
            if (params_.busyIds.contains(memory.id)) key += '*';
        }
        key += params_.canEdit && params_.onDelete ? "e" : "r";
        rows_.push_back(std::move(row));
        rowKeys_.push_back(std::move(key));
    }
    // Comes after rows_ is complete, because buildRow looks up by index in rows_ whatever the grid
    // asks for.
    grid_->setRows(rowKeys_);
}

// Fills one row with cards from cardFor, then with empty boxes up to the column count. The row is
// homogeneous, so a single card in a three-column grid gets two fillers and a third of the width.
// The first and last rows carry the outer margin.
Gtk::Widget* MemoryTabView::buildRow(std::size_t index) {
    const auto* memories = params_.memories.valueOrNull();
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, static_cast<int>(kMemoryGridGap)));
    row->set_homogeneous(true);
    row->set_margin_start(static_cast<int>(kMemoryGridInset));
    row->set_margin_end(static_cast<int>(kMemoryGridInset));
    row->set_margin_top(index == 0 ? static_cast<int>(kMemoryGridInset) : 0);
    row->set_margin_bottom(index + 1 == rows_.size() ? static_cast<int>(kMemoryGridInset)
                                                     : static_cast<int>(kMemoryGridGap));
    const int columns = std::max(1, columns_);
    int placed = 0;
    if (memories && index < rows_.size()) {
        for (std::size_t i : rows_[index]) {
            Gtk::Widget* card = cardFor((*memories)[i]);
            row->pack_start(*card, true, true);
            // The spare list's reference is dropped only after the row has taken the card; the
            // other way round, the card could be left with no holder.
            unspare(*card);
            ++placed;
        }
    }
    // Keeps the last row's cards as wide as the others.
    for (; placed < columns; ++placed) row->pack_start(*Gtk::manage(new Gtk::Box()), true, true);
    row->show_all();
    return row;
}

// Returns a card ready to be packed, without a parent. The kept one serves only if its widget is
// alive and the busy state, editability and whole memory are equal; otherwise a new card is built
// and takes over the entry for this id.
Gtk::Widget* MemoryTabView::cardFor(const Memory& memory) {
    const bool busy = params_.busyIds.contains(memory.id);
    const bool editable = params_.canEdit && params_.onDelete;
    // A card whose row went (the rows were re-laid, or a search changed them) moves to its new row
    // as it is, unless what it shows changed.
    const auto kept = cards_.find(memory.id);
    if (kept != cards_.end() && *kept->second.alive && kept->second.busy == busy &&
        kept->second.editable == editable && kept->second.memory == memory) {
        Gtk::Widget* card = kept->second.widget;
        if (Gtk::Container* parent = card->get_parent()) {
            // The extra reference holds the card between leaving its old row and the end of the
            // remove call.
            card->reference();
            parent->remove(*card);
            card->unreference();
        }
        // Its old row ended what ran in it as it left; the card carries on in its new row.
        engine::ui::remountEndedViews(*card);
        return card;
    }
    Gtk::Widget* card = buildCard(memory, busy, editable);
    ++cardsBuilt_;
    // The flag is shared between the entry and the destroy handler, so the map can tell that a raw
    // widget pointer has gone stale without touching the widget.
    auto alive = std::make_shared<bool>(true);
    engine::Subscription gone = engine::ui::onWidgetDestroy(*card, [alive] { *alive = false; });
    // Replaces an older entry for the same id. The card it pointed to is then unknown to
    // keepCardsOf and goes with its row.
    cards_.insert_or_assign(memory.id, KeptCard{card, memory, busy, editable, std::move(alive), std::move(gone)});
    return card;
}

// Takes a reference on the row so it is still there when the idle runs. Rows dropped while an idle
// is pending join its batch.
void MemoryTabView::keepCardsLater(Gtk::Widget& row) {
    // After the frame, as the grid lets its rows go then too; just before it does, so the
    // cards are out of the row when it goes.
    droppedRows_.push_back(GTK_WIDGET(g_object_ref(row.gobj())));
    if (keepIdle_.connected()) return;
    keepIdle_ = Glib::signal_idle().connect(
        [this] {
            for (GtkWidget* row : std::exchange(droppedRows_, {})) {
                keepCardsOf(*Glib::wrap(row));
                g_object_unref(row);
            }
            return false;
        },
        Glib::PRIORITY_DEFAULT_IDLE - 10);
}

// Moves the cards that cards_ still lists from a dropped row to the end of spareCards_. Filler
// boxes and replaced cards are not listed, so they stay in the row.
void MemoryTabView::keepCardsOf(Gtk::Widget& row) {
    auto* box = dynamic_cast<Gtk::Container*>(&row);
    if (!box) return;
    for (Gtk::Widget* child : box->get_children()) {
        // Taken into a new row since.
        if (child->get_parent() != box) continue;
        const bool known = std::any_of(cards_.begin(), cards_.end(), [child](const auto& item) {
            return item.second.widget == child && *item.second.alive;
        });
        if (!known) continue;
        // This reference belongs to spareCards_ from here on; unspare or letGoOfSpare gives it
        // back.
        child->reference();
        box->remove(*child);
        spareCards_.push_back(child);
    }
    // About four screens of cards at four columns; older ones go.
    while (spareCards_.size() > kSpareCards) {
        Gtk::Widget* oldest = spareCards_.front();
        spareCards_.pop_front();
        letGoOfSpare(*oldest);
    }
}

// Gives up the reference of a card already taken off spareCards_. A card that has a parent again
// is in use and is not destroyed.
void MemoryTabView::letGoOfSpare(Gtk::Widget& card) {
    // Destroyed outright: what else holds it (its preview's handlers) lets go on its destroy.
    GtkWidget* widget = card.gobj();
    if (!gtk_widget_get_parent(widget)) gtk_widget_destroy(widget);
    g_object_unref(widget);
}

// Does nothing for a card that was just built or came straight from another row, as neither holds
// a spare reference.
void MemoryTabView::unspare(Gtk::Widget& card) {
    const auto held = std::find(spareCards_.begin(), spareCards_.end(), &card);
    if (held == spareCards_.end()) return;
    spareCards_.erase(held);
    card.unreference();
}

// Entries of destroyed widgets go; cards that a search has filtered out keep theirs while they are
// alive, ready for when the query is cleared.
void MemoryTabView::forgetGoneCards() {
    std::erase_if(cards_, [](const auto& item) { return !*item.second.alive; });
}

// Busy outranks editable: a busy card shows a spinner and has no tap handler, an editable one a
// delete button, any other no action. The handlers copy the memory but read callbacks from params_
// when they run, so a reused card follows later setParams calls.
Gtk::Widget* MemoryTabView::buildCard(const Memory& memory, bool busy, bool editable) {
    Gtk::Widget* tags = params_.tagsBuilder ? params_.tagsBuilder(memory) : nullptr;
    Gtk::Widget* action = nullptr;
    if (busy) {
        action = spinner(16, "memory-card-spinner");
    } else if (editable) {
        auto* trash = Gtk::manage(new Gtk::Button());
        engine::ui::setTestKey(*trash, "memory-delete-" + memory.id);
        trash->set_name("memory-delete");
        trash->set_tooltip_text("Delete memory");
        trash->set_relief(Gtk::RELIEF_NONE);
        auto* trashIcon = icon("delete_outline", 18);
        role(*trashIcon, ThemeRole::error);
        trash->add(*trashIcon);
        trash->signal_clicked().connect([this, memory] { confirmDelete(memory); });
        action = trash;
    }
    Gtk::Widget* face = memory_widgets::memoryCardFace(memoryCardTexts(memory), tags, action);

    AppCard::Options options;
    options.padding = EdgeInsets::all(12);
    if (!busy) {
        options.onTap = [this, memory] {
            // Checked again at the tap, as the id may have become busy after this card was built.
            if (params_.busyIds.contains(memory.id)) return;
            if (params_.onOpen) params_.onOpen(memory);
        };
    }
    auto* card = Gtk::manage(new AppCard(*face, options));
    // Named for tests by a key, not a widget name: cards named apart would each compute their own style.
    card->set_name("memory-card");
    engine::ui::setTestKey(*card, "memory-card-" + memory.id);
    card->get_accessible()->set_name(memory.name);
    memory_widgets::attachMarkdownHoverPreview(*card, memory.content, hover_);
    return card;
}

void MemoryTabView::confirmDelete(Memory memory) {
    // The memory is passed as a parameter so that it lives in the coroutine's frame while the
    // dialog is open.
    spawn([this](Memory memory) -> engine::Future<void> {
        engine::ui::DialogSpec<bool> dialog{
            .title = "Delete memory",
            .message = "Delete \"" + memory.name + "\"? This action cannot be undone.",
            .buttons = {{"Cancel", "memory-delete-cancel", false}, {"Delete", "memory-delete-confirm", true}},
            .name = "memory-delete-dialog"};
        const std::optional<bool> yes = co_await engine::ui::showDialog(*this, std::move(dialog));
        // A dialog closed without an answer gives no value and counts as Cancel. The handler is
        // looked up only now, because params_ may have been replaced while the dialog was open.
        if (!yes.value_or(false) || !params_.onDelete) co_return;
        co_await params_.onDelete(memory);
    }, std::move(memory));
}

}  // namespace vondi
