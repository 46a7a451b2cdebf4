/*
 * Keeps a row of toggle buttons in step with one selected index. A click changes selected_,
 * redraws through showSelection() and then calls back; select() does the same without the
 * callback. showSelection() toggles buttons itself, so updating_ marks that time and the toggled
 * handlers ignore those signals.
 */
#include "vondi_common/theme/appearance/widgets/segmented_button.h"

#include "vondi_common/theme/appearance/widgets/appearance_widgets.h"

#include <gtkmm/label.h>
#include <gtkmm/togglebutton.h>

#include <utility>

namespace vondi {

SegmentedButton::SegmentedButton(std::vector<Segment> segments, int selected, std::function<void(int)> onSelected)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL), segments_(std::move(segments)), selected_(selected),
      onSelected_(std::move(onSelected)) {
    get_style_context()->add_class("linked");
    set_homogeneous(true);
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        auto* button = Gtk::manage(new Gtk::ToggleButton());
        button->set_name(segments_[i].name);
        if (!segments_[i].tooltip.empty()) button->set_tooltip_text(segments_[i].tooltip);
        auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        content->set_halign(Gtk::ALIGN_CENTER);
        button->add(*content);
        button->signal_toggled().connect([this, i] {
            if (updating_) return;
            const int index = static_cast<int>(i);
            // Clicking the selected segment has already switched its button off, so the selection
            // is shown again and nothing is reported.
            if (index == selected_) {
                // A selected segment stays selected.
                showSelection();
                return;
            }
            // Stored before the callback, which can therefore read selected() or call select().
            selected_ = index;
            showSelection();
            if (onSelected_) onSelected_(index);
        });
        pack_start(*button, true, true);
        buttons_.push_back(button);
        contents_.push_back(content);
    }
    showSelection();
}

void SegmentedButton::select(int index) {
    if (index == selected_) return;
    selected_ = index;
    showSelection();
}

// Rebuilds the contents of every segment, since the icon may change with the state. An index
// matching no segment, such as -1, leaves all the buttons off.
void SegmentedButton::showSelection() {
    updating_ = true;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const bool on = static_cast<int>(i) == selected_;
        buttons_[i]->set_active(on);
        Gtk::Box& content = *contents_[i];
        // Deleting a child also takes it out of the box; get_children() returned a separate list,
        // so the loop isn't disturbed.
        for (Gtk::Widget* child : content.get_children()) delete child;
        const Segment& segment = segments_[i];
        if (segment.label.empty()) {
            content.pack_start(*appearance::makeIcon(segment.icon, 16), false, false);
        } else {
            content.pack_start(*appearance::makeIcon(on ? "check" : segment.icon, 16), false, false);
            auto* label = appearance::makeText(segment.label, "labelMedium");
            label->set_ellipsize(Pango::ELLIPSIZE_END);
            content.pack_start(*label, false, false);
        }
        content.show_all();
    }
    updating_ = false;
}

}  // namespace vondi
