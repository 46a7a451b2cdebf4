#pragma once

// A pill as a widget: its natural size, a tooltip, an accessible name and,
// when given, a tap action (primary button or Return and Space).

#include "app/screens/assessments/widgets/line_items/line_item_pill.h"

#include <gtkmm/drawingarea.h>

#include <functional>
#include <string>

namespace quillory {

class LineItemPill : public Gtk::DrawingArea {
public:
    LineItemPill(PillSpec pillSpec, const std::string& name);

    void setSpec(PillSpec pillSpec);
    const PillSpec& pillSpec() const { return spec_; }
    PillSize pillSize() const { return size_; }
    // role button: announced as a button.
    void setAccessible(const std::string& name, const std::string& description = {}, bool button = false);
    const std::string& accessibleName() const { return accessibleName_; }
    void setOnTap(std::function<void()> onTap);
    bool tappable() const { return static_cast<bool>(onTap_); }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    bool on_button_press_event(GdkEventButton* event) override;
    bool on_button_release_event(GdkEventButton* event) override;
    bool on_key_press_event(GdkEventKey* event) override;
    void on_realize() override;
    Glib::RefPtr<Atk::Object> get_accessible_vfunc() override;
    // Pills draw on their parent's window; one that takes pointer events needs its own.
    void needOwnWindow();

private:
    void showCursor();

    PillSpec spec_;
    PillSize size_;
    void applyAccessible(AtkObject* atk) const;

    std::string accessibleName_;
    std::string accessibleDescription_;
    bool accessibleButton_ = false;
    bool accessibleGiven_ = false;
    bool accessibleMade_ = false;
    std::function<void()> onTap_;
};

}  // namespace quillory
