/*
 * Builds a phone input whose entry shares its text buffer with the caller. A pick is only passed
 * to onCodeChanged; selected_ changes when the caller answers with setSelectedCode. Typed or
 * pasted text goes through filterInsert, and validate reads the buffer and shows or hides the
 * error label.
 */
#include "vondi_common/widgets/phone_number_field.h"

#include "vondi_common/theme/theme_roles.h"

#include <glib-object.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

namespace vondi {

PhoneNumberField::PhoneNumberField(Glib::RefPtr<Gtk::EntryBuffer> controller,
                                   std::optional<CountryCallingCode> selectedCode,
                                   std::function<void(CountryCallingCode)> onCodeChanged, std::string label)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4),
      controller_(std::move(controller)),
      selected_(selectedCode),
      onCodeChanged_(std::move(onCodeChanged)) {
    set_name("phone-number-field");
    auto* caption = Gtk::manage(new Gtk::Label(label));
    caption->set_name("phone-number-caption");
    caption->set_halign(Gtk::ALIGN_START);
    pack_start(*caption, false, false);

    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    picker_ = Gtk::manage(new Gtk::ComboBoxText());
    picker_->set_name("phone-number-code");
    picker_->set_size_request(90, -1);
    // The id is the code's name and the dial code is only the text shown, so entries with the same
    // dial code can still be told apart.
    for (CountryCallingCode code : CountryCallingCode::values()) {
        picker_->append(std::string(code.name()), std::string(code.dialCode()));
    }
    // Done before the handler is connected, so the initial code is not reported as a pick.
    if (selected_) picker_->set_active_id(std::string(selected_->name()));
    pickerChanged_ = picker_->signal_changed().connect([this] {
        const Glib::ustring id = picker_->get_active_id();
        if (id.empty()) return;  // a cleared selection calls nothing
        for (CountryCallingCode code : CountryCallingCode::values()) {
            if (code.name() == id.raw()) {
                if (onCodeChanged_) onCodeChanged_(code);
                return;
            }
        }
    });
    row->pack_start(*picker_, false, false);

    digits_ = Gtk::manage(new Gtk::Entry(controller_));
    digits_->set_name("phone-number-digits");
    digits_->set_placeholder_text("412345678");
    digits_->set_input_purpose(Gtk::INPUT_PURPOSE_PHONE);
    digits_->set_hexpand(true);
    // The false connects the filter ahead of the default handler, which does the inserting; run
    // after it, the filter would be too late to stop the text.
    insertFilter_ = digits_->signal_insert_text().connect(
        [this](const Glib::ustring& text, int* position) { filterInsert(text, position); }, false);
    row->pack_start(*digits_, true, true);
    pack_start(*row, false, false);

    error_ = Gtk::manage(new Gtk::Label());
    error_->set_name("phone-number-error");
    error_->set_halign(Gtk::ALIGN_START);
    // Keeps a show_all on an enclosing window from revealing the empty label; validate shows it
    // when there is an error.
    error_->set_no_show_all(true);
    applyThemeRole(GTK_WIDGET(error_->gobj()), ThemeRole::error);
    pack_start(*error_, false, false);
}

void PhoneNumberField::filterInsert(const Glib::ustring& text, int* position) {
    std::string digits;
    for (char c : text.raw()) {
        if (c >= '0' && c <= '9') digits += c;
    }
    if (digits.size() == text.raw().size()) return;
    // Only the digits go in: the rest of what was typed or pasted is dropped.
    g_signal_stop_emission_by_name(digits_->gobj(), "insert-text");
    if (digits.empty()) return;
    // Blocked so that this insertion does not come back through the filter. For "+61 412" it puts
    // in "61412", and position, passed by reference, moves past the new digits for whoever started
    // the insertion.
    insertFilter_.block();
    digits_->insert_text(digits, static_cast<int>(digits.size()), *position);
    insertFilter_.unblock();
}

void PhoneNumberField::setSelectedCode(CountryCallingCode code) {
    selected_ = code;
    // Without the block, a new id would emit changed and call onCodeChanged for a code the caller
    // itself has just set.
    pickerChanged_.block();
    picker_->set_active_id(std::string(code.name()));
    pickerChanged_.unblock();
}

std::optional<std::string> PhoneNumberField::validateDigits(std::string_view digits) {
    if (!digits.empty() && digits.size() < 8) return "Enter a valid phone number";
    return std::nullopt;
}

std::optional<std::string> PhoneNumberField::validate() {
    auto error = validateDigits(controller_->get_text().raw());
    if (error) {
        error_->set_text(*error);
        error_->show();
    } else {
        error_->hide();
    }
    return error;
}

}  // namespace vondi
