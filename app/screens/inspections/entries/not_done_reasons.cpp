/*
 * Reports a reason through one callback, either at once from a chip or from the text typed under
 * "Other". Both Enter in the field and the Save button go through submit, which trims the text and
 * drops an empty one. A change of enabled_ or of the text ends in refresh, which sets what can be
 * pressed. Reporting leaves the row and its text as they are; reset clears them.
 */
#include "app/screens/inspections/entries/not_done_reasons.h"

#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/document/doc_tag.h"

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

namespace quillory {

const char* const kNotDoneReasons[3] = {"Not accessible", "Not needed", "Next visit"};

namespace {

Gtk::Button* chip(const std::string& label, const std::string& name) {
    auto* button = Gtk::make_managed<Gtk::Button>(label);
    button->set_name(name);
    // Markup is off so that a label with & or < shows as written.
    if (auto* text = dynamic_cast<Gtk::Label*>(button->get_child())) text->set_use_markup(false);
    button->get_style_context()->add_class("outlined");
    return button;
}

std::string trimmed(const Glib::ustring& text) { return std::string(vondi::trimWhitespace(text.raw())); }

}  // namespace

NotDoneReasons::NotDoneReasons(std::function<void(std::string)> onReason, bool enabled)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6), onReason_(std::move(onReason)), enabled_(enabled) {
    set_name("not-done-reasons");
    // Chips at their own widths, wrapping as the card narrows.
    auto* chips = Gtk::make_managed<vondi::DocTagWrap>(6, 6, Gtk::ALIGN_START);
    chips->set_name("not-done-chips");
    int n = 0;
    for (const char* reason : kNotDoneReasons) {
        Gtk::Button* button = chip(reason, "not-done-reason-" + std::to_string(n++));
        const std::string text = reason;
        button->signal_clicked().connect([this, text] {
            // Checked besides the chip's sensitivity, because clicked can also be emitted from
            // code on an insensitive button.
            if (enabled_ && onReason_) onReason_(text);
        });
        chips->append(*button);
        chips_.push_back(button);
    }
    Gtk::Button* other = chip("Other", "not-done-other");
    other->signal_clicked().connect([this] { toggleOther(); });
    chips->append(*other);
    chips_.push_back(other);
    pack_start(*chips, false, false);

    otherRow_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    otherRow_->set_name("not-done-other-row");
    // A show_all on a parent skips this row, so it stays closed until toggleOther. The widgets
    // inside are shown one by one for the same reason.
    otherRow_->set_no_show_all(true);
    auto* fieldColumn = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    auto* fieldLabel = Gtk::make_managed<Gtk::Label>("Reason");
    fieldLabel->set_name("not-done-field-label");
    fieldLabel->set_xalign(0);
    fieldLabel->get_style_context()->add_class("dim-label");
    fieldLabel->show();
    fieldColumn->pack_start(*fieldLabel, false, false);
    field_ = Gtk::make_managed<Gtk::Entry>();
    field_->set_name("not-done-field");
    field_->set_placeholder_text("Reason");
    field_->set_tooltip_text("Reason");
    field_->set_activates_default(false);
    field_->signal_changed().connect([this] { refresh(); });
    field_->signal_activate().connect([this] { submit(); });
    field_->show();
    fieldColumn->pack_start(*field_, false, false);
    fieldColumn->show();
    otherRow_->pack_start(*fieldColumn, true, true);
    save_ = Gtk::make_managed<Gtk::Button>("Save");
    save_->set_name("not-done-save");
    save_->signal_clicked().connect([this] { submit(); });
    save_->set_valign(Gtk::ALIGN_END);
    save_->show();
    otherRow_->pack_start(*save_, false, false);
    pack_start(*otherRow_, false, false);
    // Applies the enabled state given to the constructor and starts Save insensitive, as the field
    // is empty.
    refresh();
}

void NotDoneReasons::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    refresh();
}

// Works while disabled too, unlike toggleOther.
void NotDoneReasons::reset() {
    otherOpen_ = false;
    field_->set_text("");
    otherRow_->set_visible(false);
    refresh();
}

void NotDoneReasons::toggleOther() {
    if (!enabled_) return;
    otherOpen_ = !otherOpen_;
    // The row is shown before its field asks for the focus, which a hidden field could not use.
    // Closing keeps the typed text for the next opening.
    otherRow_->set_visible(otherOpen_);
    if (otherOpen_) field_->grab_focus();
    refresh();
}

void NotDoneReasons::submit() {
    if (!enabled_) return;
    const std::string reason = trimmed(field_->get_text());
    // Enter gets here even while Save is insensitive, so the empty case is turned away again.
    if (reason.empty()) return;
    if (onReason_) onReason_(reason);
}

void NotDoneReasons::refresh() {
    for (Gtk::Button* button : chips_) button->set_sensitive(enabled_);
    field_->set_sensitive(enabled_);
    // Spaces alone count as empty: "  " keeps Save off, and " no key " turns it on and is reported
    // as "no key".
    save_->set_sensitive(enabled_ && !trimmed(field_->get_text()).empty());
}

}  // namespace quillory
