#pragma once

// A waiting upload's text buttons ("Retry", "Save as record", "Discard")
// painted in one focusable widget. A sheet can hold hundreds of rows, and a
// button and label per action cost about half of building and measuring each
// row. Each action is still its own stop: Tab and the arrow keys step through
// them, Enter or Space runs the one with the focus ring, and assistive tools
// read the focused action's name.

#include "engine/ui/painted_stops.h"
#include "vondi_common/theme/app_theme.h"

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

struct UploadRowAction {
    // Names the action for tests, as a button's widget name would.
    std::string name;
    std::string text;
    // Inked in the error colour (a discard).
    bool destructive = false;
    std::function<void()> run;
};

class UploadRowActions : public Gtk::Button {
public:
    UploadRowActions();
    ~UploadRowActions() override;

    void setActions(std::vector<UploadRowAction> actions);
    // The text role and inks; a new text role shapes again, new inks only repaint.
    void setTheme(const vondi::AppThemeData& theme);

    std::vector<std::string> actionNames() const;
    // Where the action is painted, in the widget's own coordinates; none when it is not there.
    std::optional<Gdk::Rectangle> actionArea(std::string_view name) const;
    // The action Enter or Space runs; none before the widget ever had the focus.
    std::optional<std::string> focusedAction() const;
    std::string actionText(std::string_view name) const;

protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_style_updated() override;
    bool on_focus(Gtk::DirectionType direction) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_motion_notify_event(GdkEventMotion* event) override;
    bool on_leave_notify_event(GdkEventCrossing* event) override;
    void on_clicked() override;
    // Named as the focused action once assistive tools ask for it.
    Glib::RefPtr<Atk::Object> get_accessible_vfunc() override;

private:
    struct Shaped;
    void shape() const;
    int actionAt(double x, double y) const;

    std::vector<UploadRowAction> actions_;
    std::optional<vondi::TextStyle> style_;
    vondi::Argb ink_ = 0;
    vondi::Argb errorInk_ = 0;
    bool inked_ = false;
    engine::ui::PaintedStops stops_;
    mutable std::vector<Shaped> shaped_;
    mutable int height_ = 0;
    std::string font_;
};

}  // namespace quillory
