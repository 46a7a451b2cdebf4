#pragma once

// A single-selection segmented button: linked toggle buttons with an icon
// and an optional label. A labelled segment shows a check in place of its
// icon while selected.

#include <gtkmm/box.h>

#include <functional>
#include <string>
#include <vector>

namespace Gtk {
class ToggleButton;
}

namespace vondi {

class SegmentedButton : public Gtk::Box {
public:
    struct Segment {
        std::string icon;
        std::string label;    // empty: icon only
        std::string tooltip;  // empty: none
        std::string name;     // the segment's widget name
    };

    SegmentedButton(std::vector<Segment> segments, int selected, std::function<void(int)> onSelected);

    // Shows index as selected without calling back.
    void select(int index);
    int selected() const { return selected_; }

private:
    void showSelection();

    std::vector<Segment> segments_;
    std::vector<Gtk::ToggleButton*> buttons_;
    std::vector<Gtk::Box*> contents_;
    int selected_;
    bool updating_ = false;
    std::function<void(int)> onSelected_;
};

}  // namespace vondi
