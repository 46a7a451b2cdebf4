#pragma once

// The signed-in user's own profile: name, telephone, country, address,
// postcode, tax number and description, with the avatar and the user id.
// Picking a country loads its defaults, which Save stores with the profile.

#include "engine/state/async_value.h"
#include "engine/ui/view.h"
#include "vondi_common/models/default_configs.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/countries.h"

#include <gtkmm/box.h>
#include <gtkmm/entrybuffer.h>
#include <gtkmm/textbuffer.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Gtk {
class Button;
class ComboBoxText;
class Label;
class Spinner;
}

namespace vondi {

class PhoneNumberField;

class ProfileDialog : public engine::ui::View<Gtk::Box> {
public:
    // user: the sign-in session's user value; onClose: takes the dialog off screen.
    ProfileDialog(engine::Ref ref, engine::AsyncValue<UserPtr> user, std::function<void()> onClose = nullptr);

    // "U" without a name; one part: its first letter; else the first letters of the first and last part.
    static std::string initialsFor(const std::optional<std::string>& name);

    // The caption of the tax number: the loaded defaults' tax name, else the user's, + " Number".
    std::string taxLabel() const;
    bool isSaving() const { return isSaving_; }
    bool isLoadingDefaults() const { return isLoadingDefaults_; }
    const std::optional<DefaultConfigs>& defaultConfigs() const { return defaultConfigs_; }
    std::optional<Country> selectedCountry() const { return selectedCountry_; }
    CountryCallingCode selectedCallingCode() const { return selectedCallingCode_; }

private:
    void fillFromUser(const User& user);
    void onCountryChanged(std::optional<Country> country);
    engine::Future<void> loadDefaults(Country country, std::uint64_t request);
    engine::Future<void> saveProfile();
    std::string telephoneToSave() const;
    void refreshButtons();
    void close();

    Gtk::Widget* buildHeader();
    Gtk::Widget* buildBody();
    Gtk::Widget* buildFooter();
    Gtk::Widget* buildAvatar();

    engine::AsyncValue<UserPtr> user_;
    std::function<void()> onClose_;

    Glib::RefPtr<Gtk::EntryBuffer> firstName_ = Gtk::EntryBuffer::create();
    Glib::RefPtr<Gtk::EntryBuffer> lastName_ = Gtk::EntryBuffer::create();
    Glib::RefPtr<Gtk::EntryBuffer> phoneNumber_ = Gtk::EntryBuffer::create();
    Glib::RefPtr<Gtk::EntryBuffer> address_ = Gtk::EntryBuffer::create();
    Glib::RefPtr<Gtk::TextBuffer> description_ = Gtk::TextBuffer::create();
    Glib::RefPtr<Gtk::EntryBuffer> postcode_ = Gtk::EntryBuffer::create();
    Glib::RefPtr<Gtk::EntryBuffer> taxNumber_ = Gtk::EntryBuffer::create();

    std::optional<Country> selectedCountry_;
    CountryCallingCode selectedCallingCode_ = CountryCallingCode::au;
    std::optional<DefaultConfigs> defaultConfigs_;
    bool isSaving_ = false;
    bool isLoadingDefaults_ = false;
    // The stored telephone, written back as it was unless the phone inputs change.
    std::string storedTelephone_;
    bool phoneEdited_ = false;
    // Only the newest country pick's defaults apply.
    std::uint64_t defaultsRequest_ = 0;
    bool closed_ = false;

    PhoneNumberField* phoneField_ = nullptr;
    Gtk::ComboBoxText* countryPicker_ = nullptr;
    Gtk::Label* taxCaption_ = nullptr;
    Gtk::Button* saveButton_ = nullptr;
    Gtk::Label* saveText_ = nullptr;
    Gtk::Spinner* saveSpinner_ = nullptr;
};

}  // namespace vondi
