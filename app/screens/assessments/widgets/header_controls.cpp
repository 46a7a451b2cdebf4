#include "app/screens/assessments/widgets/header_controls.h"

#include "vondi_common/theme/theme_scope.h"

#include <gtkmm.h>

namespace quillory {

Gtk::Button* headerIconButton(const std::string& name, const std::string& tooltip, Gtk::Widget* face,
                              const std::function<void()>& onPressed, int padding, bool enabled) {
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name(name);
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_tooltip_text(tooltip);
    button->set_valign(Gtk::ALIGN_CENTER);
    vondi::setSharedStylesheet(*button, "header-icon-button",
                            "button { padding: " + std::to_string(padding) + "px; min-width: 0; min-height: 0; }");
    button->add(*face);
    button->set_sensitive(enabled);
    if (onPressed && enabled) button->signal_clicked().connect(onPressed);
    return button;
}

Gtk::Widget* headerSpinner(const std::string& name, int size) {
    auto* spin = Gtk::manage(new Gtk::Spinner());
    spin->set_name(name);
    spin->set_size_request(size, size);
    spin->start();
    return spin;
}

Gtk::Widget* headerRunControl(const std::string& name, Gtk::Widget* control, bool dotted, const std::string& dotName,
                              vondi::Argb colour) {
    auto* stack = Gtk::manage(new Gtk::Overlay());
    stack->set_name(name);
    stack->set_valign(Gtk::ALIGN_CENTER);
    stack->add(*control);
    if (dotted) {
        auto* dot = Gtk::manage(new Gtk::Box());
        dot->set_name(dotName);
        dot->set_size_request(8, 8);
        dot->set_halign(Gtk::ALIGN_END);
        dot->set_valign(Gtk::ALIGN_START);
        dot->set_margin_top(6);
        dot->set_margin_end(6);
        vondi::setSharedStylesheet(*dot, "run-dot",
                                "box { min-width: 8px; min-height: 8px; border-radius: 4px; background-color: " +
                                    vondi::cssColor(colour) + "; }");
        stack->add_overlay(*dot);
        stack->set_overlay_pass_through(*dot, true);
    }
    return stack;
}

}  // namespace quillory
