/*
 * Two capture-phase gestures on the host widget, a secondary click and a long press, lead to the
 * same open(). It asks the callback for the current actions, builds a column of buttons from them
 * and hands it to the popover layer. The subscription it gets back is held in popover_ until
 * close() replaces it, and choosing an entry closes the menu before its action runs.
 */
#include "vondi_common/widgets/files/files_entry_action.h"

#include "engine/ui/overlay_layer.h"
#include "vondi_common/theme/icons/lucide_icons.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/label.h>

namespace vondi {

FilesEntryMenu::FilesEntryMenu(Gtk::Widget& widget, Actions actions) : widget_(widget), actions_(std::move(actions)) {
    // GTK 3 gestures are fed from the events the widget receives, so the button and motion events
    // must be in its mask.
    widget_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK);
    secondary_ = Gtk::GestureMultiPress::create(widget_);
    secondary_->set_button(GDK_BUTTON_SECONDARY);
    // Ahead of the tile's own gestures: a tile that claims its press still opens the menu on a hold.
    secondary_->set_propagation_phase(Gtk::PHASE_CAPTURE);
    // The release opens it: a secondary press alone is no request yet.
    secondary_->signal_released().connect([this](int, double, double) {
        // Claimed only if a menu opened; with no actions the click stays free for the widget's
        // other gestures.
        if (open()) secondary_->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
    });
    hold_ = Gtk::GestureLongPress::create(widget_);
    hold_->set_propagation_phase(Gtk::PHASE_CAPTURE);
    hold_->signal_pressed().connect([this](double, double) {
        if (!open()) return;
        hold_->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);
        if (longPressed_) longPressed_();
    });
}

// Defaulted here because the header only forward-declares the gesture types that the RefPtr
// members release.
FilesEntryMenu::~FilesEntryMenu() = default;

bool FilesEntryMenu::open() {
    auto actions = actions_ ? actions_() : std::vector<FilesEntryAction>{};
    if (actions.empty()) return false;
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    column->set_name("files_entry_menu");
    column->set_margin_top(4);
    column->set_margin_bottom(4);
    for (std::size_t i = 0; i < actions.size(); ++i) {
        auto* button = Gtk::manage(new Gtk::Button());
        button->set_name("files_entry_action_" + std::to_string(i));
        button->set_relief(Gtk::RELIEF_NONE);
        button->set_size_request(-1, 48);
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
        if (actions[i].icon) row->pack_start(*Gtk::manage(Glib::wrap(lucideIcon(actions[i].icon, 16))), false, false);
        auto* label = Gtk::manage(new Gtk::Label(actions[i].label));
        label->set_use_markup(false);
        label->set_xalign(0);
        label->set_single_line_mode(true);
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        row->pack_start(*label, true, true);
        button->add(*row);
        // The callback is copied into the handler, since the actions vector is local to open() and
        // gone by the time of a click.
        button->signal_clicked().connect([this, run = actions[i].onSelected] {
            // Closed first: the action may replace the list this entry is in.
            close();
            if (run) run();
        });
        column->pack_start(*button, false, false);
    }
    // GTK 3 widgets start hidden, so the whole column has to be shown before it goes into the
    // popover.
    column->show_all();
    open_ = true;
    popover_ = engine::ui::showPopover(widget_, *column);
    return true;
}

void FilesEntryMenu::close() {
    open_ = false;
    popover_ = {};
}

}  // namespace vondi
