#include "app/screens/assessments/widgets/takeoff_detail/scope_chips.h"

#include "app/screens/assessments/widgets/line_items/qs_format.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/document/doc_tag.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <algorithm>

namespace quillory {

namespace {

// Appends the leaves under item, depth first, until out holds limit of them.
void leavesUnder(const vondi::LineItem& item, std::vector<vondi::LineItemPtr>& out,
                 std::size_t limit = static_cast<std::size_t>(-1)) {
    for (const vondi::LineItemPtr& child : item.childLineItems) {
        if (out.size() >= limit) return;
        if (!child) continue;
        if (child->childLineItems.empty()) {
            out.push_back(child);
        } else {
            leavesUnder(*child, out, limit);
        }
    }
}

int countLeavesUnder(const vondi::LineItem& item) {
    int count = 0;
    for (const vondi::LineItemPtr& child : item.childLineItems) {
        if (!child) continue;
        count += child->childLineItems.empty() ? 1 : countLeavesUnder(*child);
    }
    return count;
}

}  // namespace

std::vector<ScopeGroup> ScopeChips::groupsOf(const vondi::LineItem& item) {
    std::vector<ScopeGroup> out;
    ScopeGroup loose;
    for (const vondi::LineItemPtr& child : item.childLineItems) {
        if (child && child->childLineItems.empty()) loose.leaves.push_back(child);
    }
    if (!loose.leaves.empty()) out.push_back(std::move(loose));
    for (const vondi::LineItemPtr& child : item.childLineItems) {
        if (!child || child->childLineItems.empty()) continue;
        ScopeGroup group{.leaves = {}, .parent = child};
        leavesUnder(*child, group.leaves);
        out.push_back(std::move(group));
    }
    return out;
}

// The groups as counts only: a folded view of a large group takes a handful
// of leaves and gathers no more.
std::vector<ScopeChips::ChipGroup> ScopeChips::chipGroupsOf(const vondi::LineItem& item) {
    std::vector<ChipGroup> out;
    int loose = 0;
    for (const vondi::LineItemPtr& child : item.childLineItems) loose += child && child->childLineItems.empty() ? 1 : 0;
    if (loose > 0) out.push_back({.parent = nullptr, .leafCount = loose});
    for (const vondi::LineItemPtr& child : item.childLineItems) {
        if (!child || child->childLineItems.empty()) continue;
        out.push_back({.parent = child, .leafCount = countLeavesUnder(*child)});
    }
    return out;
}

std::vector<vondi::LineItemPtr> ScopeChips::leavesOf(const ChipGroup& part, int limit) const {
    std::vector<vondi::LineItemPtr> out;
    out.reserve(static_cast<std::size_t>(std::min(limit, part.leafCount)));
    const auto cap = static_cast<std::size_t>(limit);
    if (part.parent) {
        leavesUnder(*part.parent, out, cap);
    } else {
        for (const vondi::LineItemPtr& child : group_->childLineItems) {
            if (out.size() >= cap) break;
            if (child && child->childLineItems.empty()) out.push_back(child);
        }
    }
    return out;
}

std::string ScopeChips::chipLabel(const vondi::LineItem& leaf) {
    std::string label = leaf.name.value_or(leaf.id);
    if (const std::optional<double> cost = leaf.cost()) label += " · " + QsFormat().total(*cost);
    return label;
}

ScopeChips::ScopeChips(vondi::LineItemPtr group, std::function<void(const std::string& lineItemId)> onOpenItem,
                       bool expanded, std::function<void()> onExpanded)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8),
      group_(std::move(group)),
      onOpenItem_(std::move(onOpenItem)),
      expanded_(expanded),
      onExpanded_(std::move(onExpanded)) {
    set_name("scope_chips");
    if (group_) chipGroups_ = chipGroupsOf(*group_);
    // Builds now, and again in the theme of the window it joins.
    follow_ = std::make_unique<vondi::DocThemeFollow>(*this, [this](const vondi::AppThemeData& theme) {
        // Taken out of its window the chips show nowhere: what was built waits
        // for the next window, which rebuilds only in another theme.
        if (builtOnce_ && !anchored()) return;
        builtOnce_ = true;
        if (built_.changed(theme)) rebuild();
    });
    // The follower keeps the theme it skipped above as seen: a window in that
    // theme would not be told apart without this look.
    signal_hierarchy_changed().connect([this](Gtk::Widget*) {
        if (anchored() && built_.changed(vondi::appThemeOf(*this))) rebuild();
    });
}

ScopeChips::~ScopeChips() = default;

bool ScopeChips::anchored() const {
    const Gtk::Container* top = get_toplevel();
    return top && top->get_is_toplevel();
}

void ScopeChips::rebuild() {
    engine::ui::destroyChildrenOnIdle(*this);
    int total = 0;
    for (const ChipGroup& part : chipGroups_) total += part.leafCount;
    if (total == 0) return;
    const vondi::AppThemeData& theme = vondi::appThemeOf(*this);
    int budget = expanded_ ? total : kFolded;
    for (const ChipGroup& part : chipGroups_) {
        if (budget < 1) break;
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
        column->set_halign(Gtk::ALIGN_FILL);
        if (part.parent) {
            const vondi::LineItem& parent = *part.parent;
            auto* header = Gtk::manage(new Gtk::Label(parent.name.value_or(parent.id)));
            header->set_xalign(0);
            vondi::setLabelTextStyle(*header, theme.textTheme.labelSmall, theme.colorScheme.onSurfaceVariant);
            Gtk::Widget* head = header;
            const std::string name = "scope_group_" + parent.id;
            if (onOpenItem_) {
                const std::string id = parent.id;
                auto* tap = Gtk::manage(new vondi::DocTapArea([this, id] { onOpenItem_(id); }, 4));
                tap->add(*header);
                head = tap;
            }
            head->set_name(name);
            head->set_halign(Gtk::ALIGN_START);
            column->pack_start(*head, Gtk::PACK_SHRINK);
        }
        const std::vector<vondi::LineItemPtr> leaves = leavesOf(part, budget);
        const int taken = static_cast<int>(leaves.size());
        auto* wrap = Gtk::manage(new vondi::DocTagWrap(6));
        for (const vondi::LineItemPtr& leaf : leaves) wrap->append(*chip(*leaf));
        column->pack_start(*wrap, Gtk::PACK_SHRINK);
        pack_start(*column, Gtk::PACK_SHRINK);
        budget -= taken;
    }
    const int remaining = expanded_ ? 0 : total - kFolded;
    if (remaining > 0) {
        // The label goes in as a child: a button given its text looks its
        // style up at once, before it has a window to take it from.
        auto* more = Gtk::manage(new Gtk::Button());
        more->get_style_context()->add_class("text-button");
        auto* text = Gtk::manage(new Gtk::Label("+" + std::to_string(remaining) + " more"));
        text->show();
        more->add(*text);
        more->set_relief(Gtk::RELIEF_NONE);
        more->set_halign(Gtk::ALIGN_START);
        more->set_name("scope_chips_more");
        more->signal_clicked().connect([this] {
            expanded_ = true;
            rebuild();
            if (onExpanded_) onExpanded_();
        });
        pack_start(*more, Gtk::PACK_SHRINK);
    }
    show_all();
}

Gtk::Widget* ScopeChips::chip(const vondi::LineItem& leaf) {
    const vondi::AppThemeData& theme = vondi::appThemeOf(*this);
    auto* tag = Gtk::manage(new vondi::DocTag(
        {.label = chipLabel(leaf),
         .icon = std::nullopt,
         .color = onOpenItem_ ? std::optional<vondi::Argb>(theme.colorScheme.primary) : std::nullopt}));
    if (!onOpenItem_) return tag;
    const std::string id = leaf.id;
    auto* tap = Gtk::manage(new vondi::DocTapArea([this, id] { onOpenItem_(id); }, 999));
    tap->add(*tag);
    tap->set_name("scope_chip_" + id);
    return tap;
}

}  // namespace quillory
