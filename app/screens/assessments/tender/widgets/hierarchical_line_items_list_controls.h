#pragma once

// The line-item tree's controls: the bar above the rows (quick filters,
// expand levels, outline, review, display and money switches), folded into
// one "Options" menu below 600 wide; the expand-level scheme behind the level
// controls; the tag list and its picker; and the figures of the totals.
// Their rules, which take no widgets, are in the rules header.

#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_controls_rules.h"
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
#include <string_view>
#include <unordered_set>
#include <vector>

namespace Gtk {
class Button;
class Label;
class Menu;
class ToggleButton;
}  // namespace Gtk

namespace vondi {
struct AppThemeData;
class DocTagWrap;
}  // namespace vondi

namespace quillory {

class LineItemOutlineMenuButton;
class LineItemTagChipField;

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
    vondi::DocTagWrap* right_ = nullptr;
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

class LineItemTagPicker : public Gtk::Box {
public:
    // complete gets the keys to filter by, or none to leave the filter.
    LineItemTagPicker(const std::vector<LineItemTag>& tags, const std::map<std::string, int>& counts,
                      std::set<std::string> draft, const vondi::AppThemeData& theme, double windowWidth,
                      double windowHeight,
                      std::function<void(std::optional<std::set<std::string>>)> complete);
    ~LineItemTagPicker() override;
    const std::set<std::string>& draft() const { return draft_; }
    // The chip fields, a section each, in order; the one holding a tag's chip, else none.
    const std::vector<LineItemTagChipField*>& chipFields() const { return fields_; }
    LineItemTagChipField* fieldOf(std::string_view key) const;

private:
    void refreshApply();
    std::set<std::string> draft_;
    std::vector<LineItemTagChipField*> fields_;
    Gtk::Button* apply_ = nullptr;
};

// Opens the picker above context; completes with the chosen keys, or none.
engine::Future<std::optional<std::set<std::string>>> showLineItemTagPicker(Gtk::Widget& context,
                                                                          std::vector<LineItemTag> tags,
                                                                          std::map<std::string, int> counts,
                                                                          std::set<std::string> selected);

}  // namespace quillory
