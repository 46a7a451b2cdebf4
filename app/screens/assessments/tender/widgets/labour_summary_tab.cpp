/*
 * Shows an assessment's labour summary as a scrolling list of trades that open into details and
 * tasks. The tab listens to the summary provider and swaps its single content between a spinner, a
 * message and the view. The view turns its state into a flat list of row descriptors with matching
 * keys in rebuild, and the virtual list asks for widgets by index. Changes to selection, open
 * trades, width, theme or data first alter the state and then call rebuild. A text stamp per row
 * decides whether an existing row keeps its content or gets new content.
 */
#include "app/screens/assessments/tender/widgets/labour_summary_tab.h"

#include "app/screens/assessments/tender/widgets/labour_summary_cost_share.h"
#include "app/screens/assessments/tender/widgets/labour_summary_trade_row.h"
#include "app/screens/assessments/tender/widgets/labour_summary_widgets.h"
#include "app/screens/assessments/tender/widgets/pane_kit.h"
#include "app/services/providers/line_item_view_state.h"
#include "app/services/providers/resource_schedule_providers.h"
#include "engine/ui/virtual_list.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/error/user_error_text.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/currency_scope.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <glibmm/main.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>

namespace quillory {

namespace {

constexpr char32_t kLoadFailedGlyph = 0xE077;  // circle-alert
constexpr char32_t kLabourGlyph = 0xE0EE;  // hard-hat

// A list row: its content, built again only when what it shows changed.
class LabourRowHolder : public vondi::DocBox {
public:
    explicit LabourRowHolder(std::string stamp) : vondi::DocBox(Gtk::ORIENTATION_VERTICAL), stamp_(std::move(stamp)) {}
    const std::string& stamp() const { return stamp_; }
    // Content and stamp change together, because updateRow trusts the stamp to tell what the
    // holder shows.
    void setContent(Gtk::Widget* content, std::string stamp) {
        // A tap inside the old content may be what runs this: it goes once back at the loop.
        for (Gtk::Widget* old : get_children()) engine::ui::detail::destroyWhenBackAtTheLoop(*old, [] {});
        stamp_ = std::move(stamp);
        pack_start(*content, false, false);
        content->show_all();
    }

private:
    std::string stamp_;
};

// Expands to take the free height and centres itself within it, so the child sits in the middle of
// the tab.
Gtk::Widget* centred(Gtk::Widget* child) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    box->set_valign(Gtk::ALIGN_CENTER);
    box->set_halign(Gtk::ALIGN_CENTER);
    box->set_vexpand(true);
    box->pack_start(*child, false, false);
    return box;
}

}  // namespace

// Looks up the currency symbol from the widget, calls the overload that takes a symbol, and moves
// the result field by field into the pane's own type.
std::vector<PaneStat> labourStats(const Gtk::Widget& context, const vondi::LabourSummary& summary) {
    std::vector<PaneStat> stats;
    for (auto& stat : labourStats(summary, vondi::currencySymbol(context))) {
        stats.push_back({.label = std::move(stat.label),
                         .value = std::move(stat.value),
                         .detail = std::move(stat.detail),
                         .tone = stat.tone,
                         .icon = stat.icon,
                         .valueKey = std::move(stat.valueKey)});
    }
    return stats;
}

// ---------------------------------------------------------------------------

LabourSummaryTab::LabourSummaryTab(engine::Ref ref, LabourSummaryTabInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("labour_summary_tab");
    set_vexpand(true);
}

void LabourSummaryTab::onMount() {
    // Firing at once passes on the provider's present state, so the tab does not stay blank until
    // the next change.
    listen(assessmentLabourSummaryProvider(inputs_.assessmentId),
           [this](const engine::AsyncValue<vondi::LabourSummary>& summary) { show(summary); },
           {.fireImmediately = true});
}

void LabourSummaryTab::show(const engine::AsyncValue<vondi::LabourSummary>& summary) {
    // The line items changed: what was shown stood on the old ones, so the view starts afresh.
    if (summary.isReloading() || (summary.isLoading() && !summary.hasValue() && !summary.hasError())) {
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->set_name("labour_summary_loading");
        spinner->set_size_request(32, 32);
        spinner->start();
        replace(centred(spinner));
        return;
    }
    summary.when(
        [&](const vondi::LabourSummary& data) {
            // Going through replace also drops the view, so its selection and open rows are gone
            // when labour appears again.
            if (data.groups.empty()) {
                replace(Gtk::manage(new PaneMessage(
                    {.icon = kLabourGlyph,
                     .title = "No labour yet",
                     .detail = "Labour appears here once line items are priced with labour resources.",
                     .tone = PaneTone::neutral})));
                return;
            }
            // A refresh keeps the view, its selection and its open rows, and shows the new data once it is in.
            if (view_ && summary.isLoading()) return;
            // An existing view takes the new data in place and keeps its state; a new one is made
            // when the tab last showed a spinner or a message.
            if (view_) {
                view_->setSummary(data);
                return;
            }
            const std::string assessmentId = inputs_.assessmentId;
            auto* view = Gtk::manage(new LabourSummaryView(ref(), data, [this, assessmentId](const vondi::MaterialUsage& task) {
                // Opening a task selects its line item by uid in this assessment's selection
                // provider, which is read at the time of the tap.
                read(selectedLineItemIdProvider(assessmentId).notifier())->select(task.uid);
            }));
            replace(view);
            // Has to follow replace, which resets view_ to null.
            view_ = view;
        },
        [&](const std::exception_ptr& error) {
            // The class and code of the failure are for the log; the tab says it in words.
            vondi::logError("LabourSummaryTab: could not load the labour summary: " + vondi::errorText(error));
            // This takes the place of a view too, if one was shown, so the next good load starts
            // with a fresh one.
            replace(Gtk::manage(new PaneMessage({.icon = kLoadFailedGlyph,
                                                 .title = "Could not load the labour summary",
                                                 .detail = vondi::userErrorText(error),
                                                 .tone = PaneTone::danger})));
        },
        [] {});
}

// view_ is cleared because it may point into the content being removed, which is destroyed later
// from the loop. A caller that installs a view sets view_ again afterwards.
void LabourSummaryTab::replace(Gtk::Widget* content) {
    if (content_) engine::ui::detail::destroyWhenBackAtTheLoop(*content_, [] {});
    view_ = nullptr;
    content_ = content;
    pack_start(*content, true, true);
    content->show_all();
}

// ---------------------------------------------------------------------------

LabourSummaryView::LabourSummaryView(engine::Ref ref, vondi::LabourSummary summary,
                                     std::function<void(const vondi::MaterialUsage&)> onOpenTask)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), summary_(std::move(summary)), onOpenTask_(std::move(onOpenTask)) {
    set_name("labour_summary_view");
    set_vexpand(true);
    scroll_ = Gtk::manage(new Gtk::ScrolledWindow());
    scroll_->set_name("labour_summary_scroll");
    scroll_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroll_->set_vexpand(true);
    list_ = Gtk::manage(new engine::ui::VirtualList(
        this->ref(), [this](std::size_t index) { return buildRow(index); },
        {.estimatedRowHeight = 52, .margin = 240}));
    list_->set_name("labour_summary_list");
    list_->setUpdater([this](Gtk::Widget& holder, std::size_t index) { updateRow(holder, index); });
    // share_ is a plain pointer to a widget the list may drop, so it is cleared with its row;
    // otherwise the next toggle would call into a destroyed widget.
    list_->onRowDropped([this](const engine::ui::RowKey& key, Gtk::Widget&) {
        if (key.text() == "share") share_ = nullptr;
    });
    scroll_->add(*list_);
    pack_start(*scroll_, true, true);
    // Colours and type come from the theme: a new one builds every row again.
    follow_ = std::make_unique<vondi::DocThemeFollow>(*this, [this](const vondi::AppThemeData& theme) {
        // Stored before rebuild, because the row code reads theme_ and not the callback's
        // argument.
        theme_ = theme;
        // The generation starts every stamp, so raising it makes the stamps of all existing rows
        // differ and their content is made again.
        ++generation_;
        rebuild();
    });
}

// The idle callback captures this, so it must not run after the view is gone.
LabourSummaryView::~LabourSummaryView() { pendingWidth_.disconnect(); }

// Marks the ranking stale and raises the generation: the first makes rebuild rank the trades and
// read their tasks again, the second gives every row new content. The selection and the open
// trades are kept.
void LabourSummaryView::setSummary(vondi::LabourSummary summary) {
    summary_ = std::move(summary);
    rankStale_ = true;
    ++generation_;
    rebuild();
}

void LabourSummaryView::toggleSelected(const std::string& key) {
    if (selected_ == key) {
        selected_.reset();
    } else {
        selected_ = key;
    }
    // The share row's stamp does not include the selection, so rebuild would leave it as it is; it
    // is told directly. While the row is not built share_ is null, and the next CostShare gets
    // selected_ from partOf.
    if (share_) share_->setSelected(selected_);
    rebuild();
}

// The button also appears while a trade is selected, so one tap has to clear the selection as well
// as lift the limit.
void LabourSummaryView::showAllTrades() {
    selected_.reset();
    showAll_ = true;
    if (share_) share_->setSelected(selected_);
    rebuild();
}

void LabourSummaryView::toggleExpanded(const std::string& trade) {
    // erase returns how many keys it removed: 0 means the trade was closed, so it is opened by
    // inserting it.
    if (!expanded_.erase(trade)) expanded_.insert(trade);
    rebuild();
}

void LabourSummaryView::showAllTasks(const std::string& trade) {
    // Closing the trade does not undo this; the key is dropped in rebuild once the trade is no
    // longer among the visible ones.
    allTasks_.insert(trade);
    rebuild();
}

void LabourSummaryView::on_size_allocate(Gtk::Allocation& allocation) {
    View::on_size_allocate(allocation);
    const int width = allocation.get_width();
    if (width == width_) return;
    width_ = width;
    // The rows depend on the width through two values only, the wide layout and the inset, so
    // resizing that changes neither costs no rebuild.
    const bool wide = width >= kWideFrom;
    const int inset = isCompactPane(width) ? 12 : 16;
    if (wide == wide_ && inset == inset_) return;
    // Not inside the allocation: the rows change on the next turn.
    pendingWidth_.disconnect();
    pendingWidth_ = Glib::signal_idle().connect([this, wide, inset] {
        wide_ = wide;
        inset_ = inset;
        rebuild();
        // Returning false removes the idle handler after this one run.
        return false;
    });
}

// Ranks if the data is new, picks the visible trades, drops state of trades no longer visible,
// then lays out rows and keys. In the narrow layout, one open trade "k" with two tasks inside the
// limit gives stats, share, trade:k, details:k, task:0:k and task:1:k.
void LabourSummaryView::rebuild() {
    if (rankStale_) {
        ranked_ = rankTrades(summary_.groups);
        taskCache_.clear();
        rankStale_ = false;
    }
    // Holds indices into ranked_.all. Row::trade is in turn a position in visible_, so a row
    // reaches its trade in two steps.
    visible_ = visibleTradeIndices(ranked_, selected_, showAll_);
    // A row that leaves the list loses its state.
    std::set<std::string> shown;
    for (const std::size_t i : visible_) shown.insert(ranked_.all[i].key);
    for (auto* held : {&expanded_, &allTasks_, &breakdownOpen_}) {
        std::erase_if(*held, [&](const std::string& key) { return !shown.count(key); });
    }
    // Its pointers may refer to task lists just cleared from the cache, so it is filled again here
    // before any row reads it.
    tasks_.clear();
    rows_.clear();
    std::vector<engine::ui::RowKey> keys;
    // Adds to both lists at once: the list hands back an index into the keys, and buildRow and
    // updateRow use it to look up rows_.
    const auto add = [&](Row row, std::string key) {
        rows_.push_back(row);
        keys.emplace_back(std::move(key));
    };
    add({RowKind::stats}, "stats");
    add({RowKind::share}, "share");
    if (wide_) add({RowKind::header}, "header");
    for (std::size_t t = 0; t < visible_.size(); ++t) {
        const TradeRollup& rollup = visibleTrade(t);
        // Closed trades point at this empty list, so tasks_ has an entry for each visible trade
        // and tasks_[t] lines up with visible_[t]. It is static so that its address outlives this
        // call.
        static const std::vector<vondi::MaterialUsage> kNone;
        const bool open = expanded_.count(rollup.key) > 0;
        // A trade's tasks are gathered when it is first open and kept until the summary changes.
        // tasks_ stores addresses of cached lists, so the cache's container must not move its
        // elements when another is added.
        if (open && !taskCache_.count(rollup.key)) taskCache_.emplace(rollup.key, rollup.tasks());
        tasks_.push_back(open ? &taskCache_.at(rollup.key) : &kNone);
        add({RowKind::trade, t}, "trade:" + rollup.key);
        if (!open) continue;
        add({RowKind::details, t}, "details:" + rollup.key);
        const auto& tasks = *tasks_.back();
        const bool all = allTasks_.count(rollup.key) > 0;
        // If the limit were 5, a trade with 8 tasks would list 5 and then the row for more; once
        // its key is in allTasks_ it lists 8 and no such row.
        const std::size_t listed = all ? tasks.size() : std::min(tasks.size(), kTaskLimit);
        for (std::size_t i = 0; i < listed; ++i) add({RowKind::task, t, i}, "task:" + std::to_string(i) + ":" + rollup.key);
        if (!all && tasks.size() > kTaskLimit) add({RowKind::moreTasks, t}, "more:" + rollup.key);
        // The last row may be the details, a task or the row for more tasks; whichever it is
        // carries the divider. Closed trades were skipped above and get no mark.
        rows_.back().endsTrade = true;
    }
    // A selection keeps the button in the list even if no trade is left out, since it is also the
    // way to clear the selection.
    if (visible_.size() < ranked_.all.size() || selected_) add({RowKind::showAllTrades}, "show_all_trades");
    // Comes last because building and updating rows reads rows_, visible_ and tasks_, which must
    // already match the new keys.
    list_->setRows(std::move(keys));
}

// Two equal stamps mean the content can stay, so whatever alters a row's content must be in its
// stamp or be applied separately. A trade at place 2 with slot 1 in generation 3 of the wide
// layout gets "3:2:1:w".
std::string LabourSummaryView::stampOf(const Row& row) const {
    std::string stamp = std::to_string(generation_);
    switch (row.kind) {
        case RowKind::stats:
        case RowKind::share:
        case RowKind::header:
        case RowKind::showAllTrades:
            break;
        case RowKind::trade: {
            const TradeRollup& rollup = visibleTrade(row.trade);
            // Opening or closing changes the line in place (updateRow).
            stamp += ":" + std::to_string(visible_[row.trade]) + ":" +
                     std::to_string(tradeSlot(ranked_, rollup.key)) + (wide_ ? ":w" : ":n");
            break;
        }
        case RowKind::details:
        case RowKind::task:
        case RowKind::moreTasks: {
            // The end mark is included because the divider is part of the content. When all tasks
            // are shown, the divider moves from the row for more tasks to the last task.
            stamp += ":" + std::to_string(row.trade) + (row.endsTrade ? ":end" : "");
            break;
        }
    }
    return stamp;
}

// An index past the end gives null. The holder stays for as long as the row does, while the
// content inside it can be exchanged by updateRow.
Gtk::Widget* LabourSummaryView::buildRow(std::size_t index) {
    if (index >= rows_.size()) return nullptr;
    const Row& row = rows_[index];
    auto* holder = Gtk::manage(new LabourRowHolder(stampOf(row)));
    if (row.kind == RowKind::trade) engine::ui::setTestKey(*holder, "labour_trade_" + visibleTrade(row.trade).key);
    holder->setContent(contentOf(row), stampOf(row));
    placeInsets(*holder, row, index);
    return holder;
}

void LabourSummaryView::updateRow(Gtk::Widget& widget, std::size_t index) {
    if (index >= rows_.size()) return;
    auto* holder = dynamic_cast<LabourRowHolder*>(&widget);
    if (!holder) return;
    const Row& row = rows_[index];
    // Done before the stamp test because insets are not part of the stamp: a row that stops being
    // the last one must lose its bottom inset even if its content stays.
    placeInsets(*holder, row, index);
    std::string stamp = stampOf(row);
    if (stamp == holder->stamp()) {
        if (row.kind != RowKind::trade) return;
        auto children = holder->get_children();
        // A trade row is never marked as the end of its trade, so contentOf does not wrap it and
        // the TradeRow is a direct child of the holder.
        if (auto* line = children.empty() ? nullptr : dynamic_cast<TradeRow*>(children.front())) {
            line->setExpanded(theme_, expanded_.count(visibleTrade(row.trade).key) > 0);
        }
        return;
    }
    holder->setContent(contentOf(row), std::move(stamp));
}

// The cast relies on both callers passing a LabourRowHolder. With an inset of 16, the stats row at
// index 0 gets 16 above and 12 below, a trade row in the middle gets 0 and 0, and the last row
// gets 16 below.
void LabourSummaryView::placeInsets(Gtk::Widget& widget, const Row& row, std::size_t index) const {
    auto& holder = static_cast<LabourRowHolder&>(widget);
    const bool inTable = row.kind != RowKind::stats && row.kind != RowKind::share && row.kind != RowKind::showAllTrades;
    holder.set_margin_start(inset_);
    holder.set_margin_end(inset_);
    holder.set_margin_top(index == 0 ? inset_ : 0);
    const bool last = index + 1 == rows_.size();
    // Gaps of 12 below the strip and the share card.
    const bool gapBelow = row.kind == RowKind::stats || row.kind == RowKind::share;
    holder.set_margin_bottom(last ? inset_ : gapBelow ? 12 : 0);
    // The table's rows on the section card's surface.
    holder.setLook(inTable ? vondi::DocBoxLook{.fill = theme_.colorScheme.surfaceContainerLow} : vondi::DocBoxLook{});
}

// The divider shares a row with the content it closes, so it needs no key or row kind of its own.
Gtk::Widget* LabourSummaryView::contentOf(const Row& row) {
    Gtk::Widget* content = partOf(row);
    if (!row.endsTrade) return content;
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    box->pack_start(*content, false, false);
    box->pack_start(*labourDivider(theme_), false, false);
    return box;
}

// Makes a row's widget from the present state. Handlers capture a copy of the trade's key rather
// than a row index, because indices shift with each rebuild.
Gtk::Widget* LabourSummaryView::partOf(const Row& row) {
    const vondi::AppThemeData& theme = theme_;
    const auto money = [this](double amount) { return formatPaneMoney(*this, amount); };
    switch (row.kind) {
        case RowKind::stats: {
            auto* strip = Gtk::manage(new PaneStatStrip(labourStats(*this, summary_)));
            strip->set_name("labour_stats");
            return strip;
        }
        case RowKind::share: {
            // Taking selected_ here means a card built again after scrolling shows the current
            // selection.
            share_ = Gtk::manage(new CostShare(theme, shareEntries(ranked_), selected_,
                                               [this](const std::string& key) { toggleSelected(key); }));
            return share_;
        }
        case RowKind::header:
            return Gtk::manage(new LabourTableHeader(theme));
        case RowKind::trade: {
            // The address handed on below points into ranked_, which is replaced when a new
            // summary arrives; the generation raised with it has the row made again.
            const TradeRollup& rollup = visibleTrade(row.trade);
            // The place among all ranked trades, not among the visible ones: if visible_ is {4},
            // the first trade row has place 4, so the value does not change when the list narrows.
            const std::size_t place = visible_[row.trade];
            const std::string key = rollup.key;
            return Gtk::manage(new TradeRow(theme, {.rollup = &rollup,
                                                    .index = place,
                                                    .slot = tradeSlot(ranked_, key),
                                                    .wide = wide_,
                                                    .expanded = expanded_.count(key) > 0,
                                                    .money = money,
                                                    .onToggle = [this, key] { toggleExpanded(key); }}));
        }
        case RowKind::details: {
            const TradeRollup& rollup = visibleTrade(row.trade);
            const std::size_t place = visible_[row.trade];
            const std::string key = rollup.key;
            return Gtk::manage(new TradeRowDetails(
                theme, {.rollup = &rollup,
                        .index = place,
                        .taskCount = tasks_[row.trade]->size(),
                        .breakdownOpen = breakdownOpen_.count(key) > 0,
                        .money = money,
                        .onBreakdownToggled = [this, key](bool open) {
                            // Kept in the view so that a details row built again later opens with
                            // its breakdown as the user left it.
                            if (open) breakdownOpen_.insert(key);
                            else breakdownOpen_.erase(key);
                            // The list measures its rows as it lays them out: the row grew or shrank in place.
                            rebuild();
                        }}));
        }
        case RowKind::task: {
            // A copy, since the tap handler can outlive the cached list, which is cleared when a
            // new summary arrives.
            const vondi::MaterialUsage task = (*tasks_[row.trade])[row.task];
            return Gtk::manage(new TradeTaskLine(theme, task, money, [this, task] {
                if (onOpenTask_) onOpenTask_(task);
            }));
        }
        case RowKind::moreTasks: {
            const TradeRollup& rollup = visibleTrade(row.trade);
            const std::size_t place = visible_[row.trade];
            const std::string key = rollup.key;
            return moreTasksButton(theme, place,
                                   tasks_[row.trade]->size(), [this, key] { showAllTasks(key); });
        }
        case RowKind::showAllTrades: {
            auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
            box->set_margin_top(8);
            // Counts all ranked trades, so the number does not depend on how many are visible.
            box->pack_start(*labourTextButton(theme, "Show all " + std::to_string(ranked_.all.size()) + " trades",
                                              "labour_show_all_trades", [this] { showAllTrades(); }),
                            false, false);
            return box;
        }
    }
    // Reached if no case matches; an empty box is returned because setContent dereferences what it
    // is given.
    return Gtk::manage(new Gtk::Box());
}

}  // namespace quillory
