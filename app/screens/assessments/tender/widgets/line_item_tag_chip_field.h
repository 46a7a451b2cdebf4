#pragma once

// The tag picker's chips as one drawn widget: a picker holds hundreds of tags,
// and a button per chip cost most of its opening. Chips wrap in runs, each a
// dot in the tag's colour and its text (plain, never markup), outlined and
// filled while selected. A press on a chip toggles it; from the keyboard, Tab
// and the arrows move between chips and Space or Enter toggles the focused
// one. Each chip is an accessible toggle button child of the field, with its
// text as name, its chip name as id, and its checked and focused states.

#include "vondi_common/theme/tokens/argb.h"

#include <glibmm/extraclassinit.h>
#include <gtkmm/drawingarea.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

typedef struct _AtkObject AtkObject;

namespace Gtk {
class ScrolledWindow;
}  // namespace Gtk

namespace quillory {

class LineItemTagChipFieldClassInit : public Glib::ExtraClassInit {
public:
    LineItemTagChipFieldClassInit();
};

class LineItemTagChipField : public LineItemTagChipFieldClassInit, public Gtk::DrawingArea {
public:
    struct Chip {
        std::string key;
        std::string text;  // as shown; made valid UTF-8 when the field takes it
        vondi::Argb color = 0;
        bool selected = false;
    };

    static constexpr int kSpacing = 8;
    static constexpr int kRunSpacing = 8;

    // onToggled gets the chip's index and its new state, after the field has it.
    LineItemTagChipField(std::vector<Chip> chips, std::function<void(int, bool)> onToggled);
    ~LineItemTagChipField() override;
    void setOnToggled(std::function<void(int, bool)> onToggled) { onToggled_ = std::move(onToggled); }

    int chipCount() const { return static_cast<int>(chips_.size()); }
    const std::string& chipKey(int index) const { return chips_.at(index).key; }
    const std::string& chipText(int index) const { return chips_.at(index).text; }
    // "line_item_tag_filter_<key>", as a chip of its own would be named.
    std::string chipName(int index) const;
    // The chip of that name or key, else -1.
    int chipNamed(std::string_view name) const;
    int chipOfKey(std::string_view key) const;
    bool isSelected(int index) const { return chips_.at(index).selected; }
    // As a press on the chip does.
    void toggleChip(int index);
    // The chip that has the keyboard focus while the field has it, else -1.
    int focusedChip() const { return is_focus() ? focused_ : -1; }
    // Where a chip is drawn, in the field's own coordinates, at its allocation.
    Gdk::Rectangle chipArea(int index) const;

    // Accessible pieces for the field's accessible.
    AtkObject* chipAccessible(int index) const;

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_motion_notify_event(GdkEventMotion* event) override;
    bool on_leave_notify_event(GdkEventCrossing* event) override;
    bool on_key_press_event(GdkEventKey* event) override;
    bool on_focus(Gtk::DirectionType direction) override;
    bool on_focus_in_event(GdkEventFocus* event) override;
    bool on_focus_out_event(GdkEventFocus* event) override;
    void on_style_updated() override;
    void on_screen_changed(const Glib::RefPtr<Gdk::Screen>& previous) override;

private:
    struct Measured;
    void measure() const;
    // Places at width; the height they take.
    int arrange(int width, std::vector<Gdk::Rectangle>* places) const;
    int chipAt(double x, double y) const;
    void moveFocus(int index, bool scroll = true);
    // The chip in the run above (-1) or below (+1) nearest in x, else -1.
    int chipAcross(int from, int runs) const;
    void notifyFocus(int previous);
    void scrollToFocused();
    Gtk::ScrolledWindow* scrolledAncestor();

    std::vector<Chip> chips_;
    std::function<void(int, bool)> onToggled_;
    mutable std::vector<Measured> measured_;
    mutable bool measuredValid_ = false;
    std::vector<Gdk::Rectangle> places_;
    int focused_ = 0;
    int hovered_ = -1;
    int pressed_ = -1;
    mutable std::vector<AtkObject*> accessibles_;
};

}  // namespace quillory
