#pragma once

// The shared phone input (profile dialog, profile page, sign-up): a
// calling-code picker beside a digits-only field.

#include "vondi_common/utils/countries.h"

#include <gtkmm/box.h>
#include <gtkmm/entrybuffer.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Gtk {
class ComboBoxText;
class Entry;
class Label;
}

namespace vondi {

class PhoneNumberField : public Gtk::Box {
public:
    // controller holds the digits without the calling code; onCodeChanged
    // hears a newly picked code (the caller shows it with setSelectedCode).
    // Without a code the picker starts empty.
    PhoneNumberField(Glib::RefPtr<Gtk::EntryBuffer> controller, std::optional<CountryCallingCode> selectedCode,
                     std::function<void(CountryCallingCode)> onCodeChanged, std::string label = "Phone");

    void setSelectedCode(CountryCallingCode code);
    std::optional<CountryCallingCode> selectedCode() const { return selected_; }

    // The check an enclosing form runs: shows and returns the error, none when valid.
    std::optional<std::string> validate();
    // Empty passes; 1 to 7 characters give "Enter a valid phone number".
    static std::optional<std::string> validateDigits(std::string_view digits);

    Gtk::Entry& digitsEntry() { return *digits_; }
    Gtk::ComboBoxText& codePicker() { return *picker_; }

private:
    void filterInsert(const Glib::ustring& text, int* position);

    Glib::RefPtr<Gtk::EntryBuffer> controller_;
    std::optional<CountryCallingCode> selected_;
    std::function<void(CountryCallingCode)> onCodeChanged_;
    Gtk::ComboBoxText* picker_ = nullptr;
    Gtk::Entry* digits_ = nullptr;
    Gtk::Label* error_ = nullptr;
    sigc::connection pickerChanged_;
    sigc::connection insertFilter_;
};

}  // namespace vondi
