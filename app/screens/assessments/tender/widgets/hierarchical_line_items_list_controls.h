#pragma once

// The line-item tree's controls: the bar above the rows (quick filters,
// expand levels, outline, review, display and money switches), folded into
// one "Options" menu below 600 wide; the expand-level scheme behind the level
// controls; the tag list and its picker; and the figures of the totals.
// The rules take no widgets, so the bench and the fuzz target drive them too.

#include "app/screens/assessments/widgets/line_items/line_item_outline_spec.h"
#include "app/screens/assessments/widgets/line_items/line_item_tags.h"
#include "engine/async/future.h"
#include "engine/async/subscription.h"
#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"

#include <gtkmm/box.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace Gtk {
class Button;
class FlowBox;
class Label;
class Menu;
class ToggleButton;
}  // namespace Gtk

namespace vondi {
struct AppThemeData;
}

namespace quillory {

class HierarchicalLineItemsListState;
class LineItemOutlineMenuButton;

// ---- expand levels (children only; dependency items take no part) ----

struct LineItemExpandLevels {
    int current = 0;
    int max = 0;
    // The greatest depth of an open parent; -1 when none is open.
    int deepestExpanded = -1;
    bool canExpand() const { return current < max; }
    bool canCollapse() const { return deepestExpanded >= 0; }
};

LineItemExpandLevels lineItemExpandLevels(const std::vector<vondi::LineItemPtr>& items,
                                          const std::unordered_set<std::string>& expandedParentIds);
// Each returns whether it changed the state.
bool expandOneLineItemLevel(const std::vector<vondi::LineItemPtr>& items, HierarchicalLineItemsListState& state);
bool collapseOneLineItemLevel(const std::vector<vondi::LineItemPtr>& items, HierarchicalLineItemsListState& state);
// Every parent and every dependency list, through dependency items too.
void expandAllLineItems(const std::vector<vondi::LineItemPtr>& items, HierarchicalLineItemsListState& state);
void collapseAllLineItems(HierarchicalLineItemsListState& state);

// ---- tags and totals ----

// Every distinct tag of the items and their children (not dependencies), the
// first of a key kept: categorised tags first, by group letter, then by label.
std::vector<LineItemTag> presentLineItemTags(const std::vector<vondi::LineItemPtr>& items);
// Items of the tree carrying each tag key, dependency items left out.
std::map<std::string, int> countLineItemTags(const std::vector<vondi::LineItemPtr>& items);
// Every item, child and dependency item at any depth.
int countAllLineItems(const std::vector<vondi::LineItemPtr>& items);
// Over the top-level items only, 0 where an item has none.
double lineItemsTotalCost(const std::vector<vondi::LineItemPtr>& items);
double lineItemsCostBeforeMargin(const std::vector<vondi::LineItemPtr>& items);

// ---- the bar ----

struct LineItemControlsBarInputs {
    // Offered controls.
    bool warningsOffered = false;
    bool changedOffered = false;
    bool levelsOffered = false;
    bool reviewOffered = false;
    bool outlineOffered = false;
    bool moneyOffered = false;
    bool displayModeOffered = false;
    bool addItemOffered = false;
    // The tags present in the tree; the chip is offered when there are any.
    std::vector<LineItemTag> tags;
    // The outline control: a chip when the rail fits, else the outline menu.
    bool railFits = false;
    bool railVisible = false;
    std::optional<LineItemOutlineSpec> outline;
    // What the controls show.
    bool warningsOnly = false;
    bool changedOnly = false;
    std::size_t selectedTagCount = 0;
    bool reviewOn = false;
    bool tableMode = false;
    bool showMarkup = false;
    bool showPreMarginCost = true;
    LineItemExpandLevels levels;
    // What they do.
    std::function<void(bool)> onWarnings, onChanged, onOutline, onMarkup, onPreMargin;
    std::function<void(bool table)> onDisplayMode;
    std::function<void()> onTags, onReview, onAddItem;
    std::function<void()> onExpandOne, onCollapseOne, onExpandAll, onCollapseAll;

    // Whether the bar shows at all (tags alone do not make it).
    bool anyOffered() const {
        return warningsOffered || changedOffered || levelsOffered || reviewOffered || outlineOffered || moneyOffered ||
               displayModeOffered;
    }
};

// Settings away from their defaults, for the "Options (N)" label; the display mode does not count.
int lineItemOptionsCount(const LineItemControlsBarInputs& in);
std::string lineItemTagsLabel(std::size_t selected);

struct LineItemControlsMenuRow {
    std::string value;
    std::string label;
    std::optional<std::string> trailingText;
    bool checked = false;
    bool enabled = true;
    bool dividerBefore = false;
};
std::vector<LineItemControlsMenuRow> lineItemControlsMenuRows(const LineItemControlsBarInputs& in);

class LineItemControlsBar : public engine::ui::View<Gtk::Box> {
public:
    static constexpr int kNarrowBelow = 600;

    LineItemControlsBar(engine::Ref ref, LineItemControlsBarInputs inputs);
    ~LineItemControlsBar() override;

    // Updates the controls in place: none is made again.
    void setInputs(LineItemControlsBarInputs inputs);
    const LineItemControlsBarInputs& inputs() const { return inputs_; }
    bool narrow() const { return narrow_; }
    // The open "Options" menu, or none.
    Gtk::Menu* menu() const { return menu_; }
    // Runs a menu value as choosing its row does.
    void choose(const std::string& value);

private:
    void onMount() override;
    void refresh();
    void openMenu();
    Gtk::ToggleButton* chip(const char* name, const char* label, std::function<void(bool)> onToggled);
    Gtk::Button* levelButton(const char* name, const char* glyph, const char* tooltip, std::function<void()> press,
                             std::function<void()> longPress);
    void setChip(Gtk::ToggleButton& chip, bool active, const std::string& label);
    void place(Gtk::Widget& widget, bool shown);

    LineItemControlsBarInputs inputs_;
    bool narrow_ = false;
    bool updating_ = false;
    Gtk::ToggleButton* warnings_ = nullptr;
    Gtk::ToggleButton* changed_ = nullptr;
    Gtk::FlowBox* right_ = nullptr;
    Gtk::ToggleButton* tags_ = nullptr;
    Gtk::Box* levels_ = nullptr;
    Gtk::Button* collapse_ = nullptr;
    Gtk::Button* expand_ = nullptr;
    Gtk::Label* levelText_ = nullptr;
    Gtk::ToggleButton* outlineChip_ = nullptr;
    Gtk::Box* outlineMenuSlot_ = nullptr;
    LineItemOutlineMenuButton* outlineMenu_ = nullptr;
    Gtk::ToggleButton* review_ = nullptr;
    Gtk::Box* displayMode_ = nullptr;
    Gtk::ToggleButton* cards_ = nullptr;
    Gtk::ToggleButton* table_ = nullptr;
    Gtk::ToggleButton* markup_ = nullptr;
    Gtk::ToggleButton* preMargin_ = nullptr;
    Gtk::Button* options_ = nullptr;
    Gtk::Label* optionsLabel_ = nullptr;
    Gtk::Menu* menu_ = nullptr;
    engine::Subscription layoutAfterFrame_, menuAfterFrame_;
    int lastWidth_ = -1;
};

// The tree's empty state: "No line items yet" and its two lines, or the host's texts.
Gtk::Widget* lineItemsEmptyState(const std::optional<std::string>& title, const std::optional<std::string>& message);
// Whichever filter emptied the tree.
Gtk::Widget* lineItemsFilteredEmptyState();

// ---- the tag picker ----

// The dialog's widest: 680, and the window's width less 24 (below 600) or 64.
double lineItemTagPickerMaxWidth(double windowWidth);
double lineItemTagPickerMaxHeight(double windowWidth, double windowHeight);

class LineItemTagPicker : public Gtk::Box {
public:
    // complete gets the keys to filter by, or none to leave the filter.
    LineItemTagPicker(const std::vector<LineItemTag>& tags, const std::map<std::string, int>& counts,
                      std::set<std::string> draft, const vondi::AppThemeData& theme, double windowWidth,
                      double windowHeight,
                      std::function<void(std::optional<std::set<std::string>>)> complete);
    ~LineItemTagPicker() override;
    const std::set<std::string>& draft() const { return draft_; }

private:
    void refreshApply();
    std::set<std::string> draft_;
    Gtk::Button* apply_ = nullptr;
};

// Opens the picker above context; completes with the chosen keys, or none.
engine::Future<std::optional<std::set<std::string>>> showLineItemTagPicker(Gtk::Widget& context,
                                                                          std::vector<LineItemTag> tags,
                                                                          std::map<std::string, int> counts,
                                                                          std::set<std::string> selected);

}  // namespace quillory
