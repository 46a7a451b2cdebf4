#pragma once

// The controls the line-item card and the group header share: the selection
// checkbox, the chevron toggle, the action menu and the small texts and chips.

#include "app/screens/assessments/widgets/line_items/line_item_card_frame_control.h"
#include "app/screens/assessments/widgets/line_items/line_item_card_texts.h"
#include "app/screens/assessments/widgets/line_items/line_item_pill.h"
#include "engine/async/subscription.h"
#include "vondi_common/theme/tokens/argb.h"

#include <glibmm/extraclassinit.h>
#include <sigc++/connection.h>
#include <gtkmm/widget.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Gtk {
class Box;
class Label;
}
namespace vondi {
struct AppThemeData;
class DocTagWrap;
}

namespace quillory {

class LineItemPill;

// A windowless control the row frame around it lights and presses, taken by keyboard as
// a button is: Space or Enter looks pressed while held and activates when let go.
class LineItemFramePressable : public Gtk::Widget, public LineItemFrameControl {
public:
    void framePointerOver(bool over) override;
    void framePressed(bool pressed) override;
    void frameTapped() override;

protected:
    LineItemFramePressable() = default;

    // A tap or a held key let go, while sensitive. The control may be gone afterwards.
    virtual void activated() = 0;
    // Whether an activating key (Space or Enter, no modifier) is this control's.
    virtual bool takesActivatingKey(const GdkEventKey& /*event*/) const { return true; }
    // A held key started to show pressed, or stopped.
    virtual void keyHoldStarted() {}
    virtual void keyHoldEnded() {}
    // The held key's press look ends; it activates unless taken back.
    void keyLetGo(bool activate);
    // Taken over for new inputs: nothing of the pointer or a held key stays, as on a new control.
    void dropPress();

    bool on_key_press_event(GdkEventKey* event) override;
    bool on_key_release_event(GdkEventKey* event) override;
    bool on_focus_out_event(GdkEventFocus* event) override;
    void on_unmap() override;

private:
    // Space or Enter is held down on the control.
    bool keyHeld_ = false;
};

// The row check names its node as the stock check button's, so the theme's rules for it apply.
class LineItemCheckboxClassInit : public Glib::ExtraClassInit {
public:
    LineItemCheckboxClassInit();
};

// 24 × 24. It shows its inputs only: a tap reports the wanted value and the
// host rebuilds with it. Tri-state shows no selection state as partly
// selected, and a tap selects unless it is fully selected.
// Drawn as the stock check is, by the theme's own check, without a check
// button's widgets and input window: the row frame around it routes its
// presses and hover. Focusable by keyboard as a check button, and heard as a
// check box with its state.
class LineItemCheckbox : public LineItemCheckboxClassInit, public LineItemFramePressable {
public:
    LineItemCheckbox(const std::string& name, std::optional<bool> selectionState, bool triState, bool plainValue,
                     std::function<void(bool)> onChanged);
    ~LineItemCheckbox() override;

    // What shows: ticked, and partly ticked.
    bool get_active() const { return active_; }
    bool get_inconsistent() const { return inconsistent_; }
    // A tap (or Space, or the accessible click): reports the wanted value.
    void toggle();
    // As a new check of the same name with these inputs: no hover or press carried over.
    void setInputs(std::optional<bool> selectionState, bool triState, bool plainValue,
                   std::function<void(bool)> onChanged);

    // Whether both draw through one check node (their style inputs are the same).
    bool sharesCheckStyleWith(const LineItemCheckbox& other) const;

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void on_style_updated() override;
    void activated() override { toggle(); }
    bool takesActivatingKey(const GdkEventKey& event) const override;

private:
    // The ticks and states the inputs give.
    void showInputs();
    // The check node this one draws through, shared by checks of the same style inputs,
    // made when first measured or drawn.
    GtkStyleContext* checkStyle() const;
    // What decides the check node's style and size, made once per style of this node.
    const std::string& styleKey() const;
    // The check nodes this one made for others go: its style changed, or it goes.
    void forgetSharedCheckStyles();
    // The check's margin box size.
    void checkSize(int& width, int& height) const;
    // The theme's drawing of the button and its check, without the focus.
    void paintCheck(cairo_t* c) const;
    // The whole size the theme gives: this node's frame around the check.
    std::pair<int, int> measured() const;
    // The size as measured for checks alike, measured now when none is known.
    std::pair<int, int> knownSize() const;

    bool active_ = false;
    bool inconsistent_ = false;
    bool triState_;
    std::optional<bool> selectionState_;
    bool plainValue_;
    std::function<void(bool)> onChanged_;
    mutable std::string styleKey_;
    mutable GtkStateFlags keyState_ = GTK_STATE_FLAG_NORMAL;
    // It made a check node others may share.
    mutable bool madeShared_ = false;
};

// Each of the buttons below names its node as the stock button's, so the theme's rules for it apply.
class LineItemFrameButtonClassInit : public Glib::ExtraClassInit {
public:
    LineItemFrameButtonClassInit();
};

// A flat button's looks and input without a button's machinery and input window: the
// row frame around it routes its presses and hover. It draws the theme's button for
// its classes and state, its focus ring, then its glyph where a button's child would sit; focusable
// by keyboard (Space or Enter), and heard as a push button with a click action.
// Pressed by the frame only: every place that shows one is inside a row frame.
class LineItemFrameButton : public LineItemFrameButtonClassInit, public LineItemFramePressable {
public:
    ~LineItemFrameButton() override;

    // A tap, a key let go, or the accessible click. The button may be gone afterwards.
    void click();

protected:
    // styleClass: the sheet's class of this button; glyphSize: the square its glyph takes.
    LineItemFrameButton(const char* styleClass, int glyphSize);

    virtual void clicked() = 0;
    // The glyph, in the content box (x, y, width, height) the button's child would have.
    virtual void paintGlyph(const Cairo::RefPtr<Cairo::Context>& cr, int x, int y, int width, int height) = 0;

    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void activated() override { clicked(); }
    void keyHoldStarted() override;
    void keyHoldEnded() override;

private:
    int glyphSize_;
    sigc::connection keyTimeout_;
};

// A 26 × 26 flat button with a rightward chevron turned a quarter turn (pointing
// down) when expanded; a change while shown turns it over 200 ms.
class LineItemChevronToggle : public LineItemFrameButton {
public:
    LineItemChevronToggle(const std::string& name, bool expanded, vondi::Argb color, std::string expandedTooltip,
                          std::string collapsedTooltip, std::function<void()> onToggle);
    ~LineItemChevronToggle() override;

    void setExpanded(bool expanded);
    // As a new toggle of the same name with these inputs: the settled turn, no turning, no hover or press.
    void setInputs(bool expanded, vondi::Argb color, std::string expandedTooltip, std::string collapsedTooltip,
                   std::function<void()> onToggle);
    bool expanded() const { return expanded_; }
    // 0 points right, 0.25 down.
    double turns() const { return turns_; }

protected:
    void clicked() override;
    void paintGlyph(const Cairo::RefPtr<Cairo::Context>& cr, int x, int y, int width, int height) override;

private:
    bool tick();

    bool expanded_;
    vondi::Argb color_;
    std::string expandedTooltip_, collapsedTooltip_;
    std::function<void()> onToggle_;
    double turns_ = 0;
    double fromTurns_ = 0;
    std::int64_t startedUs_ = 0;  // on the engine clock
    guint tickId_ = 0;
};

// The vertical three dots: a click opens the entries in an anchored popover;
// a choice closes it, then runs on the next turn of the loop (it may remove
// the row), with nothing of the button touched after.
class LineItemActionMenu : public LineItemFrameButton {
public:
    LineItemActionMenu(const vondi::AppThemeData& theme, std::vector<LineItemMenuEntry> entries,
                       std::function<void(const std::string& value)> choose);
    ~LineItemActionMenu() override;

    bool isOpen() const;
    const std::vector<LineItemMenuEntry>& entries() const { return entries_; }
    // As a new menu with these: an open popover closes, no hover or press carried over.
    void setEntries(const vondi::AppThemeData& theme, std::vector<LineItemMenuEntry> entries,
                    std::function<void(const std::string& value)> choose);

protected:
    void clicked() override;
    void paintGlyph(const Cairo::RefPtr<Cairo::Context>& cr, int x, int y, int width, int height) override;

private:
    void open();

    vondi::Argb primary_, error_, ink_;
    std::vector<LineItemMenuEntry> entries_;
    std::function<void(const std::string&)> choose_;
    engine::Subscription popover_;
    std::shared_ptr<bool> open_ = std::make_shared<bool>(false);
};

// What a row's menu offers: each entry whose action is given (Details always).
struct LineItemRowActions {
    vondi::LineItemPtr item;
    std::function<void(vondi::LineItemPtr)> onEdit;
    std::function<void(vondi::LineItemPtr)> onCreateChild;
    std::function<void()> onShowDetails;
    std::function<void(vondi::LineItemPtr)> onDelete;
};
// The menu, each choice calling its action with the item, from copies only:
// the row may be gone when the choice runs.
LineItemActionMenu* lineItemRowMenu(const vondi::AppThemeData& theme, LineItemRowActions actions);
// The menu made above brought to other actions, as lineItemRowMenu would make it.
void lineItemUpdateRowMenu(LineItemActionMenu& menu, const vondi::AppThemeData& theme, LineItemRowActions actions);
// The look of the rows' chevron ("quillory-line-item-chevron") or menu button
// ("quillory-line-item-actions"): the class, and the one parsed sheet of that look given to the
// button's own style. A sheet on the screen would restyle the whole window at the first row.
void addLineItemRowLook(Gtk::Widget& widget, const char* styleClass);
// Readies the rows' shared check marks. The first readying gives the icon theme the stock marks,
// and a changed icon theme restyles every widget on the screen: a page that will show rows calls
// it while it is still small.
void prepareLineItemCheckMarks();

// The texts and chips below, repeated in every row, carry their names as test
// keys (engine::ui::setTestKey): siblings alike in a row then share one style.
// Plain text (never markup) in px size and weight, at most lines lines with an ellipsis.
Gtk::Label* lineItemTextLabel(const std::string& name, const std::string& text, double size, int weight,
                              vondi::Argb color, int lines = 1);
// The cost as its three runs in bold; ellipsized when asked.
Gtk::Label* lineItemCostLabel(const Gtk::Widget& context, const std::string& name, double cost, double size,
                              vondi::Argb color, bool ellipsize);
// A label made by the maker above brought to new arguments, as that maker would make it (with
// lines, one line or more as it was made); what is already so is left, its measure kept.
void lineItemUpdateTextLabel(Gtk::Label& label, const std::string& name, const std::string& text, double size,
                             int weight, vondi::Argb color, int lines = 1);
void lineItemUpdateCostLabel(Gtk::Label& label, const Gtk::Widget& context, const std::string& name, double cost,
                             double size, vondi::Argb color, bool ellipsize);
// 11 px semi-bold on a fill with a 40 % opaque border of the text colour.
LineItemPill* lineItemChip(const std::string& name, const std::string& text, vondi::Argb textColor, vondi::Argb fill);
// The same chip as a pill among others one widget paints.
LineItemPillEntry lineItemChipEntry(const std::string& name, const std::string& text, vondi::Argb textColor,
                                    vondi::Argb fill);
// Chips packed side by side as a box of chip widgets would pack them, spacing apart, painted by one widget.
Gtk::Widget* lineItemChipLine(std::vector<LineItemPillEntry> chips, int spacing);
// A widget built elsewhere takes its name as a test key instead, as the chips above.
Gtk::Widget* lineItemNameAsTestKey(Gtk::Widget* widget);
// The spinner of work under way, its tooltip the status label.
Gtk::Widget* lineItemStatusSpinner(const vondi::AppThemeData& theme, vondi::ProcessingStatus status);
// The description as compact markdown: no raw HTML, no images, links only to http, https and mailto.
Gtk::Widget* lineItemDescriptionBody(const vondi::AppThemeData& theme, const std::string& markdown);
bool lineItemLinkLaunchable(const std::string& href);

// Layout helpers of the rows: a missing piece (null) is left out.
Gtk::Box* lineItemRowBox(const char* name, Gtk::Orientation orientation, int spacing);
vondi::DocTagWrap* lineItemChipWrap(const char* name, Gtk::Align align);
void lineItemPack(Gtk::Box& box, Gtk::Widget* widget, bool expand = false);
void lineItemPack(vondi::DocTagWrap& wrapping, Gtk::Widget* widget);

}  // namespace quillory
