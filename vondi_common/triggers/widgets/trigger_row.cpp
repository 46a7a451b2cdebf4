#include "vondi_common/triggers/widgets/trigger_row.h"

#include "vondi_common/theme/icons/material_icons.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/popover.h>
#include <gtkmm/spinner.h>

#include <string>
#include <utility>

namespace vondi {

TriggerRow::TriggerRow(TriggerRowInputs inputs) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12) {
    set_name("trigger_row");
    get_style_context()->add_class("trigger-row");
    property_margin() = 8;
    iconHolder_ = Gtk::manage(new Gtk::Box());
    iconHolder_->set_valign(Gtk::ALIGN_CENTER);
    pack_start(*iconHolder_, Gtk::PACK_SHRINK);
    auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    title_ = Gtk::manage(new Gtk::Label());
    title_->set_name("trigger_row_title");
    title_->set_xalign(0);
    title_->set_line_wrap(true);
    title_->set_lines(2);
    title_->set_ellipsize(Pango::ELLIPSIZE_END);
    subtitle_ = Gtk::manage(new Gtk::Label());
    subtitle_->set_name("trigger_row_subtitle");
    subtitle_->set_xalign(0);
    subtitle_->set_line_wrap(true);
    subtitle_->get_style_context()->add_class("dim-label");
    texts->pack_start(*title_, Gtk::PACK_SHRINK);
    texts->pack_start(*subtitle_, Gtk::PACK_SHRINK);
    pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
    end_ = Gtk::manage(new Gtk::Box());
    end_->set_valign(Gtk::ALIGN_CENTER);
    pack_end(*end_, Gtk::PACK_SHRINK);
    setInputs(std::move(inputs));
    show_all();
}

namespace {

// What the row's end shows: the spinner, or the menu with these entries.
std::string endShape(const TriggerRowInputs& inputs) {
    if (inputs.busy) return "busy";
    const TriggerRowActions& a = inputs.actions;
    std::string shape;
    for (const auto& [action, label] : {std::pair{&a.onEdit, &a.editLabel}, std::pair{&a.onPause, &a.pauseLabel},
                                        std::pair{&a.onResume, &a.resumeLabel}, std::pair{&a.onDelete, &a.deleteLabel}}) {
        shape += *action ? *label : std::string();
        shape += '\x1f';
    }
    return shape;
}

}  // namespace

void TriggerRow::setInputs(TriggerRowInputs inputs) {
    const bool iconChanged = inputs.icon != inputs_.icon || iconHolder_->get_children().empty();
    const bool endChanged = endShape(inputs) != endShape(inputs_) || !endBuilt_;
    inputs_ = std::move(inputs);
    if (iconChanged) {
        for (Gtk::Widget* child : iconHolder_->get_children()) delete child;
        Gtk::Widget* glyph = Gtk::manage(Glib::wrap(materialIcon(inputs_.icon, 20)));
        iconHolder_->add(*glyph);
        glyph->show();
    }
    // Unchanged texts are left alone: a label given its text again lays out again.
    if (title_->get_text() != inputs_.title) title_->set_text(inputs_.title);
    if (subtitle_->get_text() != inputs_.subtitle) subtitle_->set_text(inputs_.subtitle);
    subtitle_->set_visible(!inputs_.subtitle.empty());
    // The menu's entries call the actions held now, so the same entries need no new menu.
    if (endChanged) rebuildEnd();
}

void TriggerRow::rebuildEnd() {
    endBuilt_ = true;
    for (Gtk::Widget* child : end_->get_children()) delete child;
    if (inputs_.busy) {
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->set_name("trigger_row_busy");
        spinner->start();
        end_->add(*spinner);
        spinner->show();
        return;
    }
    if (!inputs_.actions.any()) return;
    auto* menu = Gtk::manage(new Gtk::MenuButton());
    menu->set_name("trigger_row_menu");
    menu->set_tooltip_text("Manage trigger");
    menu->set_relief(Gtk::RELIEF_NONE);
    Gtk::Widget* glyph = Gtk::manage(Glib::wrap(materialIcon("more_vert", 20)));
    menu->add(*glyph);
    auto* popover = Gtk::manage(new Gtk::Popover(*menu));
    popover->set_name("trigger_row_popover");
    auto* items = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    items->property_margin() = 4;
    using Action = std::function<void()> TriggerRowActions::*;
    auto add = [&](const std::string& label, const std::string& name, Action action) {
        if (!(inputs_.actions.*action)) return;
        auto* item = Gtk::manage(new Gtk::Button(label));
        item->set_name(name);
        item->set_relief(Gtk::RELIEF_NONE);
        if (auto* text = dynamic_cast<Gtk::Label*>(item->get_child())) text->set_xalign(0);
        // The action may rebuild this row: it runs once the click is done, and not after the row is gone.
        item->signal_clicked().connect([this, popover, action] {
            popover->popdown();
            Glib::signal_idle().connect_once(sigc::track_obj(
                [this, action] {
                    // The action as the row holds it when the click lands.
                    if (const std::function<void()> run = inputs_.actions.*action) run();
                },
                *this));
        });
        items->pack_start(*item, Gtk::PACK_SHRINK);
    };
    add(inputs_.actions.editLabel, "trigger_row_edit", &TriggerRowActions::onEdit);
    add(inputs_.actions.pauseLabel, "trigger_row_pause", &TriggerRowActions::onPause);
    add(inputs_.actions.resumeLabel, "trigger_row_resume", &TriggerRowActions::onResume);
    add(inputs_.actions.deleteLabel, "trigger_row_delete", &TriggerRowActions::onDelete);
    items->show_all();
    popover->add(*items);
    menu->set_popover(*popover);
    end_->add(*menu);
    menu->show_all();
}

}  // namespace vondi
