#pragma once

// What a group covers: a chip for each leaf item under it, under the header
// of the top-level sub-group that holds it, eight at first.

#include "app/screens/assessments/widgets/takeoff_detail/section_body.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vondi {
class DocThemeFollow;
}

namespace quillory {

struct ScopeGroup {
    std::vector<vondi::LineItemPtr> leaves;
    // None for the group's own leaf children.
    vondi::LineItemPtr parent;
};

class ScopeChips : public Gtk::Box {
public:
    static constexpr int kFolded = 8;

    // The loose leaf children first (one group without parent), then one
    // group per child that has children, with every leaf under it, depth first.
    static std::vector<ScopeGroup> groupsOf(const vondi::LineItem& item);
    // A leaf's name (its id without one), and " · " with its cost when it has one.
    static std::string chipLabel(const vondi::LineItem& leaf);

    // expanded builds every chip at once; onExpanded hears of a press on "+N more".
    ScopeChips(vondi::LineItemPtr group, std::function<void(const std::string& lineItemId)> onOpenItem,
               bool expanded = false, std::function<void()> onExpanded = nullptr);
    ~ScopeChips() override;

    bool expanded() const { return expanded_; }

private:
    // A scope group by its leaf count; its leaves are gathered only as shown.
    struct ChipGroup {
        vondi::LineItemPtr parent;
        int leafCount = 0;
    };
    static std::vector<ChipGroup> chipGroupsOf(const vondi::LineItem& item);
    std::vector<vondi::LineItemPtr> leavesOf(const ChipGroup& part, int limit) const;
    bool anchored() const;
    void rebuild();
    Gtk::Widget* chip(const vondi::LineItem& leaf);

    vondi::LineItemPtr group_;
    std::function<void(const std::string&)> onOpenItem_;
    std::vector<ChipGroup> chipGroups_;
    bool expanded_ = false;
    std::function<void()> onExpanded_;
    BuiltTheme built_;
    bool builtOnce_ = false;
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

}  // namespace quillory
