#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list.h"

#include "app/screens/assessments/widgets/line_items/line_item_card.h"
#include "app/screens/assessments/widgets/line_items/line_item_group_header.h"
#include "app/screens/assessments/widgets/line_items/line_item_outline.h"
#include "app/screens/assessments/widgets/line_items/line_item_outline_rail.h"
#include "app/screens/assessments/widgets/line_items/line_item_total_bar.h"
#include "app/services/providers/change_signals.h"
#include "app/services/providers/line_item_view_state.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "vondi_common/models/line_item.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include <algorithm>
#include <utility>

namespace quillory {

namespace {

bool isGroup(const vondi::LineItem& item) { return item.lineItemType == "GROUP"; }

bool expandable(const vondi::LineItem& item) {
    return !item.childLineItems.empty() || !item.dependencyLineItems.empty();
}

// Every item reached through children (not dependencies), with its own stack.
template <typename F>
void forEachTreeItem(const std::vector<vondi::LineItemPtr>& roots, F&& visit) {
    std::vector<const vondi::LineItem*> stack;
    for (const auto& item : roots) {
        if (item) stack.push_back(item.get());
    }
    while (!stack.empty()) {
        const vondi::LineItem* item = stack.back();
        stack.pop_back();
        visit(*item);
        for (const auto& child : item->childLineItems) {
            if (child) stack.push_back(child.get());
        }
    }
}

// The ids above the item with that id, outermost first; none when no item has it.
std::optional<std::vector<std::string>> ancestorsOf(const std::vector<vondi::LineItemPtr>& roots,
                                                    const std::string& id) {
    struct Step {
        const vondi::LineItem* item;
        std::size_t depth;
    };
    std::vector<Step> stack;
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
        if (*it) stack.push_back({it->get(), 0});
    }
    std::vector<std::string> path;
    while (!stack.empty()) {
        const Step step = stack.back();
        stack.pop_back();
        path.resize(step.depth);
        if (step.item->id == id) return path;
        path.push_back(step.item->id);
        const auto& children = step.item->childLineItems;
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if (*it) stack.push_back({it->get(), step.depth + 1});
        }
    }
    return std::nullopt;
}

double summedCost(const std::vector<vondi::LineItemPtr>& roots) {
    double sum = 0;
    for (const auto& item : roots) {
        if (item) sum += item->cost().value_or(0);
    }
    return sum;
}

// Over the counted items, which carry the figure; none when no item has one.
std::optional<double> summedCostBeforeMargin(const std::vector<vondi::LineItemPtr>& roots) {
    std::optional<double> sum;
    forEachTreeItem(roots, [&sum](const vondi::LineItem& item) {
        if (!isGroup(item) && item.costBeforeMargin) sum = sum.value_or(0) + *item.costBeforeMargin;
    });
    return sum;
}

}  // namespace

std::vector<LineItemTableRowData> flattenVisibleLineItems(const std::vector<vondi::LineItemPtr>& roots,
                                                          const std::unordered_set<std::string>& expandedIds) {
    std::vector<LineItemTableRowData> rows;
    struct Step {
        vondi::LineItemPtr item;
        int depth;
    };
    std::vector<Step> stack;
    const auto pushChildren = [&stack](const std::vector<vondi::LineItemPtr>& items, int depth) {
        const std::vector<vondi::LineItemPtr> ordered = sortLineItemsForDisplay(items);
        for (auto it = ordered.rbegin(); it != ordered.rend(); ++it) {
            if (*it) stack.push_back({*it, depth});
        }
    };
    pushChildren(roots, 0);
    while (!stack.empty()) {
        Step step = std::move(stack.back());
        stack.pop_back();
        const vondi::LineItem& item = *step.item;
        const bool open = expandable(item) && expandedIds.contains(item.id);
        rows.push_back({.item = step.item, .depth = step.depth, .isExpanded = open});
        if (!open) continue;
        if (!item.dependencyLineItems.empty()) {
            rows.push_back({.item = step.item, .depth = step.depth + 1, .isDependencyHeader = true, .isExpanded = true});
            for (const auto& dependency : sortLineItemsForDisplay(item.dependencyLineItems)) {
                if (dependency) rows.push_back({.item = dependency, .depth = step.depth + 1, .isDependency = true});
            }
        }
        pushChildren(item.childLineItems, step.depth + 1);
    }
    return rows;
}

std::unordered_set<std::string> expandableLineItemIds(const std::vector<vondi::LineItemPtr>& roots) {
    std::unordered_set<std::string> ids;
    forEachTreeItem(roots, [&ids](const vondi::LineItem& item) {
        if (expandable(item)) ids.insert(item.id);
    });
    return ids;
}

int countedLineItems(const std::vector<vondi::LineItemPtr>& roots) {
    int count = 0;
    forEachTreeItem(roots, [&count](const vondi::LineItem& item) { count += isGroup(item) ? 0 : 1; });
    return count;
}

HierarchicalLineItemsList::HierarchicalLineItemsList(engine::Ref ref, HierarchicalLineItemsListInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("hierarchical_line_items_list");
    expanded_ = expandableLineItemIds(inputs_.items);
    seenExpandable_ = expanded_;

    controls_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    controls_->set_name("line_items_controls");
    controls_->set_border_width(4);
    outlineToggle_ = Gtk::manage(new Gtk::Button("Outline"));
    outlineToggle_->set_name("line_item_outline_toggle");
    outlineToggle_->set_relief(Gtk::RELIEF_NONE);
    outlineToggle_->set_no_show_all(true);
    controls_->pack_start(*outlineToggle_, false, false);
    addItem_ = Gtk::manage(new Gtk::Button("Add item"));
    addItem_->set_name("line_item_add_item");
    addItem_->set_no_show_all(true);
    controls_->pack_end(*addItem_, false, false);
    pack_start(*controls_, false, false);

    body_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    content_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    body_->pack_end(*content_, true, true);
    pack_start(*body_, true, true);
}

HierarchicalLineItemsList::~HierarchicalLineItemsList() = default;

void HierarchicalLineItemsList::onMount() {
    ready_ = true;
    outlineToggle_->signal_clicked().connect([this] {
        const bool shown = rail_ != nullptr;
        read(lineItemOutlinePreferenceProvider.notifier())->setState(!shown);
    });
    addItem_->signal_clicked().connect([this] {
        if (auto add = inputs_.onAddLineItem) add();
    });
    tablePreference_ = read(lineItemDisplayModeProvider) == LineItemDisplayMode::table;
    showMarkup_ = read(lineItemShowMarkupProvider);
    showPreMarginCost_ = read(lineItemShowPreMarginCostProvider);
    outlinePreference_ = read(lineItemOutlinePreferenceProvider);
    listen(lineItemDisplayModeProvider, [this](const LineItemDisplayMode& mode) {
        tablePreference_ = mode == LineItemDisplayMode::table;
        rebuild();
    });
    listen(lineItemShowMarkupProvider, [this](const bool& on) {
        showMarkup_ = on;
        rebuild();
    });
    listen(lineItemShowPreMarginCostProvider, [this](const bool& on) {
        showPreMarginCost_ = on;
        refreshTotals();
    });
    listen(lineItemOutlinePreferenceProvider, [this](const std::optional<bool>& shown) {
        outlinePreference_ = shown;
        scheduleOutline();
    });
    // Optimistic edits change the items in place and then bump the counter.
    listen(lineItemsVersionProvider, [this](const int&) { rebuild(); });
    if (!inputs_.assessmentId.empty()) {
        const auto highlighted = tenderAssessmentControllerProvider(inputs_.assessmentId)
                                     .select([](const TenderAssessmentState& state) {
                                         return state.highlightedLineItemIds;
                                     });
        controllerHighlight_ = read(highlighted);
        listen(highlighted, [this](const std::set<std::string>& ids) {
            controllerHighlight_ = ids;
            rebuild();
        });
    }
    rebuild();
}

void HierarchicalLineItemsList::setInputs(HierarchicalLineItemsListInputs inputs) {
    // Ancestors open for ids newly selected or lit.
    std::set<std::string> before = inputs_.selectedIds.value_or(std::set<std::string>{});
    before.insert(inputs_.twinHighlightedIds.begin(), inputs_.twinHighlightedIds.end());
    std::vector<std::string> revealed;
    const auto reveal = [&](const std::set<std::string>& ids) {
        for (const auto& id : ids) {
            if (before.contains(id)) continue;
            if (auto path = ancestorsOf(inputs.items, id)) {
                expanded_.insert(path->begin(), path->end());
                revealed.push_back(id);
            }
        }
    };
    if (inputs.selectedIds) reveal(*inputs.selectedIds);
    const std::size_t selectedCount = revealed.size();
    reveal(inputs.twinHighlightedIds);
    // Parents that arrive with a refetched tree start open too.
    for (const auto& id : expandableLineItemIds(inputs.items)) {
        if (seenExpandable_.insert(id).second) expanded_.insert(id);
    }
    inputs_ = std::move(inputs);
    rebuild();
    if (revealed.size() > selectedCount) scrollToItem(revealed[selectedCount]);
}

bool HierarchicalLineItemsList::wantsTable() const { return inputs_.tableMode.value_or(tablePreference_); }

bool HierarchicalLineItemsList::editable() const { return !inputs_.readOnly && inputs_.onUpdate != nullptr; }

void HierarchicalLineItemsList::rebuild() {
    rows_ = flattenVisibleLineItems(inputs_.items, expanded_);
    rowGroups_.clear();
    rowGroups_.reserve(rows_.size());
    std::vector<std::pair<int, std::string>> groups;  // depth, id
    for (const auto& row : rows_) {
        while (!groups.empty() && groups.back().first >= row.depth) groups.pop_back();
        if (!row.isDependency && !row.isDependencyHeader && isGroup(*row.item)) groups.emplace_back(row.depth, row.item->id);
        rowGroups_.push_back(groups.empty() ? std::string() : groups.back().second);
    }
    markedIds_ = controllerHighlight_;
    if (inputs_.selectedIds) markedIds_.insert(inputs_.selectedIds->begin(), inputs_.selectedIds->end());
    if (!ready_) return;
    placeMode();
    if (table_) refreshTable();
    else refreshCards();
    refreshTotals();
    refreshOutline();
    addItem_->set_visible(inputs_.onAddLineItem != nullptr && !inputs_.readOnly);
}

void HierarchicalLineItemsList::placeMode() {
    if (inputs_.headerBuilder && !header_) {
        header_ = inputs_.headerBuilder();
        if (header_) {
            content_->pack_start(*header_, false, false);
            header_->show_all();
        }
    }
    const bool table = wantsTable();
    if (table == (table_ != nullptr) && (table || cardScroll_)) return;
    if (table_) {
        content_->remove(*table_);
        table_ = nullptr;
    }
    if (cardScroll_) {
        content_->remove(*cardScroll_);
        cardScroll_ = nullptr;
        cardColumn_ = nullptr;
        cardWidgets_.clear();
        cardKeys_.clear();
    }
    if (table) {
        table_ = Gtk::manage(new LineItemGridTable(ref(), LineItemGridTableSettings{}));
        table_->set_vexpand(true);
        content_->pack_start(*table_, true, true);
        table_->show_all();
        return;
    }
    cardScroll_ = Gtk::manage(new Gtk::ScrolledWindow());
    cardScroll_->set_name("line_item_cards_scroll");
    cardScroll_->set_policy(Gtk::POLICY_NEVER, inputs_.shrinkWrap ? Gtk::POLICY_NEVER : Gtk::POLICY_AUTOMATIC);
    cardScroll_->set_vexpand(true);
    cardColumn_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    cardColumn_->set_name("line_item_cards");
    cardColumn_->set_border_width(8);
    cardScroll_->add(*cardColumn_);
    auto adjustment = cardScroll_->get_vadjustment();
    adjustment->signal_value_changed().connect([this] { onCardsScrolled(); });
    adjustment->signal_changed().connect([this] { onCardsScrolled(); });
    content_->pack_start(*cardScroll_, true, true);
    cardScroll_->show_all();
}

void HierarchicalLineItemsList::refreshTable() {
    LineItemGridTableSettings settings;
    settings.rows = rows_;
    settings.showMarkup = showMarkup_;
    settings.readOnly = !editable();
    settings.fixedHeight = inputs_.shrinkWrap;
    settings.selectedIds = markedIds_;
    settings.litIds = inputs_.twinHighlightedIds;
    settings.onDetails = [this](const vondi::LineItemPtr& item) {
        if (auto details = inputs_.onShowDetails) details(item);
    };
    settings.onActiveItemChanged = [this](const vondi::LineItemPtr& item) { tapRow(item); };
    settings.onToggleExpanded = [this](const std::string& id) { toggleExpansion(id); };
    settings.onVisibleRowChanged = [this](int first) { setActiveRow(first); };
    if (editable()) settings.onUpdate = inputs_.onUpdate;
    settings.onDelete = inputs_.onDelete;
    settings.onEdit = inputs_.onEdit;
    settings.onCitationSelected = inputs_.onJumpToCitation;
    table_->setSettings(std::move(settings));
}

Gtk::Widget* HierarchicalLineItemsList::makeCard(const LineItemTableRowData& row) {
    const vondi::LineItemPtr& item = row.item;
    if (row.isDependencyHeader) {
        auto* label = Gtk::manage(new Gtk::Label());
        label->set_text("Dependencies (" + std::to_string(item->dependencyLineItems.size()) + ")");
        label->set_name("line_item_dependencies_" + item->id);
        label->set_halign(Gtk::ALIGN_START);
        label->set_margin_start(16 * row.depth + 8);
        label->get_style_context()->add_class("dim-label");
        return label;
    }
    const auto toggle = [this, id = item->id] { toggleExpansion(id); };
    const auto details = [this, item] {
        if (auto show = inputs_.onShowDetails) show(item);
    };
    const bool withToggle = expandable(*item) && !row.isDependency;
    if (isGroup(*item) && !row.isDependency) {
        LineItemGroupHeaderInputs in;
        in.lineItem = item;
        in.isExpanded = row.isExpanded;
        if (withToggle) in.onToggleExpand = toggle;
        in.onTap = [this, item] { tapRow(item); };
        in.depth = row.depth;
        in.onEdit = inputs_.onEdit;
        in.onDelete = inputs_.onDelete;
        in.onCreateChild = inputs_.onAddChild;
        in.onShowDetails = details;
        in.showMarkup = showMarkup_;
        in.showPreMarginCost = showPreMarginCost_;
        auto* header = Gtk::manage(new LineItemGroupHeader(ref(), std::move(in)));
        header->set_name("line_item_group_" + item->id);
        return header;
    }
    LineItemCardInputs in;
    in.lineItem = item;
    in.onTap = [this, item] { tapRow(item); };
    if (withToggle) in.onToggleExpand = toggle;
    in.isExpanded = row.isExpanded;
    in.onDelete = inputs_.onDelete;
    in.onEdit = inputs_.onEdit;
    in.onCreateChild = inputs_.onAddChild;
    in.onShowDetails = details;
    in.isHighlighted = markedIds_.contains(item->id);
    in.isTwinLit = inputs_.twinHighlightedIds.contains(item->id);
    in.accentColor = inputs_.selectedColor;
    in.config = in.config.copyWith({.depth = row.depth,
                                    .isChild = row.depth > 0,
                                    .showEditAction = !inputs_.readOnly && inputs_.onEdit != nullptr,
                                    .showDeleteAction = !inputs_.readOnly && inputs_.onDelete != nullptr});
    if (auto status = inputs_.processingStatuses.find(item->id); status != inputs_.processingStatuses.end()) {
        in.processingStatus = status->second;
    }
    if (inputs_.quantitySources) {
        if (auto source = inputs_.quantitySources->find(item->id); source != inputs_.quantitySources->end()) {
            in.quantitySource = source->second;
        }
    }
    in.showMarkup = showMarkup_;
    in.showPreMarginCost = showPreMarginCost_;
    auto* card = Gtk::manage(new LineItemCard(ref(), std::move(in)));
    card->set_name(std::string(row.isDependency ? "line_item_dependency_card_" : "line_item_card_") + item->id);
    return card;
}

void HierarchicalLineItemsList::refreshCards() {
    // The same number of cards as before (at least a page), rebuilt from the new rows.
    const std::size_t wanted = std::min(rows_.size(), std::max(cardWidgets_.size(), kCardPage));
    for (Gtk::Widget* widget : cardWidgets_) cardColumn_->remove(*widget);
    cardWidgets_.clear();
    cardKeys_.clear();
    buildCardsUpTo(wanted);
}

void HierarchicalLineItemsList::buildCardsUpTo(std::size_t count) {
    count = std::min(count, rows_.size());
    for (std::size_t i = cardWidgets_.size(); i < count; ++i) {
        Gtk::Widget* card = makeCard(rows_[i]);
        cardColumn_->pack_start(*card, false, false);
        card->show_all();
        cardWidgets_.push_back(card);
        cardKeys_.push_back(rows_[i].rowId());
    }
}

void HierarchicalLineItemsList::onCardsScrolled() {
    if (!cardScroll_) return;
    auto adjustment = cardScroll_->get_vadjustment();
    const double value = adjustment->get_value();
    const double page = adjustment->get_page_size();
    // Within a screen of the end: the next page.
    if (cardWidgets_.size() < rows_.size() && value + 2 * page >= adjustment->get_upper()) {
        buildCardsUpTo(cardWidgets_.size() + kCardPage);
    }
    // The first card whose bottom is below the top of the view.
    const auto first = std::partition_point(cardWidgets_.begin(), cardWidgets_.end(), [value](Gtk::Widget* card) {
        const Gtk::Allocation box = card->get_allocation();
        return box.get_y() + box.get_height() <= value;
    });
    if (first != cardWidgets_.end()) setActiveRow(static_cast<int>(first - cardWidgets_.begin()));
}

void HierarchicalLineItemsList::refreshTotals() {
    if (!ready_) return;
    if (!inputs_.showTotals) {
        if (totalBar_) {
            remove(*totalBar_);
            totalBar_ = nullptr;
        }
        return;
    }
    LineItemTotalBarInputs totals;
    totals.itemCount = countedLineItems(inputs_.items);
    totals.total = inputs_.total ? *inputs_.total : summedCost(inputs_.items);
    totals.taxRate = inputs_.taxRate;
    totals.taxName = inputs_.taxName.value_or("TAX");
    totals.costBeforeMargin = inputs_.costBeforeMargin ? inputs_.costBeforeMargin : summedCostBeforeMargin(inputs_.items);
    totals.showPreMarginCost = showPreMarginCost_;
    totals.showMarkup = showMarkup_;
    totals.style = LineItemTotalBarStyle::full;
    if (totalBar_) {
        totalBar_->setInputs(std::move(totals));
        return;
    }
    totalBar_ = Gtk::manage(new LineItemTotalBar(ref(), std::move(totals)));
    totalBar_->set_name("line_items_totals");
    pack_end(*totalBar_, false, false);
    totalBar_->show_all();
}

void HierarchicalLineItemsList::refreshOutline() {
    outlineStale_ = true;
    scheduleOutline();
}

void HierarchicalLineItemsList::scheduleOutline() {
    if (!ready_) return;
    // The rail is secondary: the rows and totals paint first, the outline follows in the next frame.
    outlineAfterFrame_ = afterFrame([this] { applyOutline(); });
    queue_draw();
}

void HierarchicalLineItemsList::applyOutline() {
    if (outlineStale_) {
        outlineNodes_ = shareLineItemOutline(inputs_.items);
        outlineGroupCount_ = flattenLineItemOutline(*outlineNodes_).size();
        outlineStale_ = false;
    }
    const bool offered = !inputs_.shrinkWrap && outlineGroupCount_ >= 2;
    if (!offered) {
        outline_.reset();
    } else {
        LineItemOutlineSpec next;
        next.nodes = outlineNodes_;
        next.activeId = activeGroup_;
        next.onSelect = [this](const std::string& id) { scrollToItem(id); };
        next.title = "Outline";
        next.buttonLabel = "Outline";
        next.keyPrefix = "line_item_outline_node_";
        next.expandAllInitially = true;
        outline_ = std::move(next);
    }
    outlineToggle_->set_visible(offered);
    const bool shown = offered && outlinePreference_.value_or(true);
    if (!shown) {
        if (rail_) {
            body_->remove(*rail_);
            rail_ = nullptr;
        }
        return;
    }
    if (rail_) {
        rail_->setSpec(*outline_);
        return;
    }
    rail_ = Gtk::manage(new LineItemOutlineRail(ref(), *outline_, [this] {
        read(lineItemOutlinePreferenceProvider.notifier())->setState(false);
    }));
    body_->pack_start(*rail_, false, false);
    rail_->show_all();
}

void HierarchicalLineItemsList::setActiveRow(int firstVisibleRow) {
    if (firstVisibleRow < 0 || static_cast<std::size_t>(firstVisibleRow) >= rowGroups_.size()) return;
    const std::string& group = rowGroups_[firstVisibleRow];
    std::optional<std::string> active = group.empty() ? std::nullopt : std::optional<std::string>(group);
    if (active == activeGroup_) return;
    activeGroup_ = std::move(active);
    scheduleOutline();
}

void HierarchicalLineItemsList::toggleExpansion(const std::string& itemId) {
    if (!ancestorsOf(inputs_.items, itemId)) return;
    if (!expanded_.erase(itemId)) expanded_.insert(itemId);
    rebuild();
}

void HierarchicalLineItemsList::scrollToItem(const std::string& itemId) {
    if (table_) {
        table_->scrollToItem(itemId);
        return;
    }
    if (!cardScroll_) return;
    const auto at = std::find(cardKeys_.begin(), cardKeys_.end(), itemId);
    std::size_t index = static_cast<std::size_t>(at - cardKeys_.begin());
    if (at == cardKeys_.end()) {
        const auto row = std::find_if(rows_.begin(), rows_.end(), [&](const LineItemTableRowData& r) {
            return !r.isDependencyHeader && r.item->id == itemId;
        });
        if (row == rows_.end()) return;
        index = static_cast<std::size_t>(row - rows_.begin());
        buildCardsUpTo(index + kCardPage);
    }
    Gtk::Widget* card = cardWidgets_[index];
    // Its place is known once the new cards are laid out.
    scrollAfterFrame_ = afterFrame([this, card] {
        if (!cardScroll_) return;
        const auto keeps = std::find(cardWidgets_.begin(), cardWidgets_.end(), card);
        if (keeps == cardWidgets_.end()) return;
        cardScroll_->get_vadjustment()->set_value(card->get_allocation().get_y());
    });
    queue_draw();
}

void HierarchicalLineItemsList::tapRow(const vondi::LineItemPtr& item) {
    if (!item) return;
    // The chat follows the row the user picked.
    if (!inputs_.assessmentId.empty() && !inputs_.readOnly) {
        read(selectedLineItemIdProvider(inputs_.assessmentId).notifier())->select(item->id);
    }
    if (auto select = inputs_.onSelect) select(item);
    if (auto tap = inputs_.onItemTap) tap(item);
    else if (auto details = inputs_.onShowDetails) details(item);
}

}  // namespace quillory
