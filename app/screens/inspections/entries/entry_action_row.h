#pragma once

// An observation card's buttons ("Move to section", "Photo", "Voice",
// "Type", "More actions") painted in one focusable widget. A card built
// each as a button with its own input window spent more on realizing and
// mapping them than on the rest of the card. Each button is still its own
// stop: Tab and the side arrows step through those that are enabled, Enter
// or Space runs the one with the focus ring, a click runs the one under the
// pointer, and assistive tools read the focused button's name.

#include "app/screens/inspections/entries/entry_card_buttons.h"
#include "engine/ui/painted_stops.h"

#include <gtkmm/button.h>
#include <pangomm/layout.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Atk {
class Object;
}

namespace quillory {

struct EntryRowFace {
    std::string icon;
    // Empty: a round icon button named by its tooltip.
    std::string text;
    CaptureButtonLook look = CaptureButtonLook::text;
    bool enabled = true;
    bool shown = true;
};

struct EntryRowButton {
    // Names the button for tests, as a widget's name would.
    std::string name;
    EntryRowFace face;
    // The tooltip, and the accessible name of a button without text.
    std::string tooltip;
    // Sized for the widest of these texts, so turning from one to another only repaints.
    std::vector<std::string> reserved;
    std::function<void()> run;
};

class EntryActionRow : public Gtk::Button {
public:
    EntryActionRow();
    ~EntryActionRow() override;

    // Returns the button's index.
    std::size_t addButton(EntryRowButton button);
    // A new face; only a new text outside the reserved ones, or a button shown or hidden, lays out again.
    void setFace(std::size_t index, EntryRowFace face);

    // Runs the named button as Enter on it would; false when it is hidden or disabled.
    bool activateButton(std::string_view name);

    std::vector<std::string> buttonNames() const;
    const EntryRowFace* face(std::string_view name) const;
    // Where the button is painted, in the widget's own coordinates; none when it is not shown.
    std::optional<Gdk::Rectangle> buttonArea(std::string_view name) const;
    // The button Enter or Space runs; none before the widget ever had the focus.
    std::optional<std::string> focusedButton() const;
    // What assistive tools call the button.
    std::string accessibleName(std::string_view name) const;

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_style_updated() override;
    bool on_focus(Gtk::DirectionType direction) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_motion_notify_event(GdkEventMotion* event) override;
    bool on_leave_notify_event(GdkEventCrossing* event) override;
    void on_clicked() override;
    Glib::RefPtr<Atk::Object> get_accessible_vfunc() override;

private:
    struct Item {
        EntryRowButton button;
        Glib::RefPtr<Pango::Layout> layout;
        int textWidth = -1;
        int textHeight = 0;
        int reservedWidth = -1;
        // Its place at the allocated width.
        int x = 0, y = 0;
    };
    bool tooltipAt(int x, int y, bool keyboardTooltip, const Glib::RefPtr<Gtk::Tooltip>& tooltip);
    void shape(Item& item) const;
    int widthOf(Item& item) const;
    int pillHeight() const;
    // Places the shown buttons at width; the height they take.
    int arrange(int width, bool place) const;
    int buttonAt(double x, double y) const;
    bool usable(int index) const;
    void syncSensitive();

    mutable std::vector<Item> items_;
    mutable int pillHeight_ = -1;
    engine::ui::PaintedStops stops_;
    std::string font_;
};

}  // namespace quillory
