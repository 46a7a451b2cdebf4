#include "vondi_common/widgets/profile_dialog.h"

#include "vondi_common/error/user_error_text.h"

#include "engine/async/task_scope.h"
#include "engine/async/uncaught.h"
#include "vondi_common/models/user.h"
#include "vondi_common/project_management/toasts/project_management_toasts.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/files/cached_s3_image.h"
#include "vondi_common/widgets/phone_number_field.h"

#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/entry.h>
#include <gtkmm/grid.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/textview.h>

namespace vondi {

namespace {

constexpr int kAvatarSize = 60;

// Shapes only; the colours come from the theme roles.
const Glib::RefPtr<Gtk::CssProvider>& profileDialogShapes() {
    static const auto provider = [] {
        auto css = Gtk::CssProvider::create();
        css->load_from_data(
            ".profile-dialog { background-color: @theme_base_color; }"
            ".profile-avatar { border-radius: 12px; border: 2px solid alpha(currentColor, 0.35); }"
            ".profile-initials { border-radius: 10px; font-weight: bold; font-size: 20px; }"
            ".profile-title { font-weight: bold; font-size: 18px; }");
        return css;
    }();
    return provider;
}

void shapeAs(Gtk::Widget& widget, const char* styleClass) {
    auto context = widget.get_style_context();
    context->add_provider(profileDialogShapes(), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    context->add_class(styleClass);
}

std::string trimmed(const Glib::ustring& text) { return std::string(trimWhitespace(text.raw())); }

std::optional<std::string> presentOrNone(const Glib::ustring& text) {
    std::string value = trimmed(text);
    if (value.empty()) return std::nullopt;
    return value;
}

std::string digitsOf(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (c >= '0' && c <= '9') digits += c;
    }
    return digits;
}

// A caption (with " *" when required) above its input.
Gtk::Box* captioned(const std::string& caption, bool required, Gtk::Widget& input, const std::string& name,
                    Gtk::Label** captionOut = nullptr) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    auto* label = Gtk::manage(new Gtk::Label(required ? caption + " *" : caption));
    label->set_name(name + "-caption");
    label->set_halign(Gtk::ALIGN_START);
    box->pack_start(*label, false, false);
    box->pack_start(input, false, false);
    if (captionOut) *captionOut = label;
    return box;
}

Gtk::Entry* entryFor(const Glib::RefPtr<Gtk::EntryBuffer>& buffer, const std::string& name) {
    auto* entry = Gtk::manage(new Gtk::Entry(buffer));
    entry->set_name(name);
    entry->set_hexpand(true);
    return entry;
}

// The user once the session's value has settled on one; none while it loads or failed.
const User* loadedUser(const engine::AsyncValue<UserPtr>& user) {
    if (user.isLoading() || user.hasError() || !user.hasValue()) return nullptr;
    return user.value().get();
}

Gtk::Widget* initialsTile(const std::optional<std::string>& name) {
    auto* tile = Gtk::manage(new Gtk::Label(ProfileDialog::initialsFor(name)));
    tile->set_name("profile-avatar-initials");
    tile->set_size_request(kAvatarSize - 4, kAvatarSize - 4);
    applyThemeRole(GTK_WIDGET(tile->gobj()), ThemeRole::primaryContainer);
    shapeAs(*tile, "profile-initials");
    return tile;
}

}  // namespace

ProfileDialog::ProfileDialog(engine::Ref ref, engine::AsyncValue<UserPtr> user, std::function<void()> onClose)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0), user_(std::move(user)), onClose_(std::move(onClose)) {
    set_name("profile-dialog");
    set_size_request(600, -1);
    shapeAs(*this, "profile-dialog");
    // Filled once: later changes of the user value do not refill the inputs.
    if (const User* user = loadedUser(user_)) fillFromUser(*user);

    pack_start(*buildHeader(), false, false);
    pack_start(*buildBody(), true, true);
    pack_start(*buildFooter(), false, false);
    refreshButtons();

    // Escape dismisses it like its close button.
    signal_key_press_event().connect(
        [this](GdkEventKey* event) {
            if (event->keyval != GDK_KEY_Escape) return false;
            close();
            return true;
        },
        false);
    phoneNumber_->signal_inserted_text().connect([this](guint, const gchar*, guint) { phoneEdited_ = true; });
    phoneNumber_->signal_deleted_text().connect([this](guint, guint) { phoneEdited_ = true; });
}

std::string ProfileDialog::initialsFor(const std::optional<std::string>& name) {
    const std::string_view text = name ? trimWhitespace(*name) : std::string_view();
    if (text.empty()) return "U";
    std::vector<Glib::ustring> parts;
    std::string current;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n') {
            if (!current.empty()) parts.emplace_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) parts.emplace_back(std::move(current));
    auto firstUpper = [](const Glib::ustring& part) { return part.substr(0, 1).uppercase().raw(); };
    if (parts.size() < 2) return firstUpper(parts.front());
    return firstUpper(parts.front()) + firstUpper(parts.back());
}

void ProfileDialog::fillFromUser(const User& user) {
    firstName_->set_text(user.firstName.value_or(""));
    lastName_->set_text(user.lastName.value_or(""));
    address_->set_text(user.address.value_or(""));
    description_->set_text(user.description.value_or(""));
    postcode_->set_text(user.postCode.value_or(""));
    taxNumber_->set_text(user.taxNumber.value_or(""));

    // The stored number's own calling code is kept; the country chooses one
    // only when the number names none.
    storedTelephone_ = user.telephone.value_or("");
    const CountryCallingCode* matched = CountryCallingCode::matchTelephone(storedTelephone_);
    if (matched) {
        selectedCallingCode_ = *matched;
        phoneNumber_->set_text(digitsOf(std::string_view(storedTelephone_).substr(matched->dialCode().size())));
    } else {
        phoneNumber_->set_text(digitsOf(storedTelephone_));
    }
    if (user.country && !user.country->empty()) {
        selectedCountry_ = Country::fromString(*user.country);
        if (!matched) selectedCallingCode_ = CountryCallingCode::fromCountryCode(*user.country);
    }
}

Gtk::Widget* ProfileDialog::buildAvatar() {
    auto* frame = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    frame->set_name("profile-avatar");
    frame->set_size_request(kAvatarSize, kAvatarSize);
    frame->set_valign(Gtk::ALIGN_START);
    applyThemeRole(GTK_WIDGET(frame->gobj()), ThemeRole::onSurfaceVariant);
    shapeAs(*frame, "profile-avatar");
    const User* loaded = loadedUser(user_);
    if (!loaded) {
        frame->pack_start(*initialsTile(std::nullopt), true, true);
        return frame;
    }
    const User& user = *loaded;
    const std::optional<std::string> name = user.name();
    if (!user.avatar) {
        frame->pack_start(*initialsTile(name), true, true);
        return frame;
    }
    auto* image = Gtk::manage(new CachedS3Image({
        .s3Object = *user.avatar,
        .width = kAvatarSize - 4,
        .height = kAvatarSize - 4,
        .fit = ImageFit::cover,
        .placeholder = [name] { return initialsTile(name); },
        .errorView = [name] { return initialsTile(name); },
        .borderRadius = CornerRadius::all(10),
    }));
    image->set_name("dialog_avatar_" + user.avatar->id);
    frame->pack_start(*image, true, true);
    return frame;
}

Gtk::Widget* ProfileDialog::buildHeader() {
    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
    header->set_border_width(20);
    header->pack_start(*buildAvatar(), false, false);
    auto* titles = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    titles->set_valign(Gtk::ALIGN_CENTER);
    auto* title = Gtk::manage(new Gtk::Label("Profile Settings"));
    title->set_name("profile-dialog-title");
    title->set_halign(Gtk::ALIGN_START);
    shapeAs(*title, "profile-title");
    auto* subtitle = Gtk::manage(new Gtk::Label("Manage your profile information"));
    subtitle->set_name("profile-dialog-subtitle");
    subtitle->set_halign(Gtk::ALIGN_START);
    applyThemeRole(GTK_WIDGET(subtitle->gobj()), ThemeRole::onSurfaceVariant);
    titles->pack_start(*title, false, false);
    titles->pack_start(*subtitle, false, false);
    header->pack_start(*titles, true, true);
    auto* closeButton = Gtk::manage(new Gtk::Button());
    closeButton->set_name("profile-dialog-close");
    closeButton->set_image_from_icon_name("window-close-symbolic", Gtk::ICON_SIZE_BUTTON);
    closeButton->set_relief(Gtk::RELIEF_NONE);
    closeButton->set_valign(Gtk::ALIGN_START);
    closeButton->set_tooltip_text("Close");
    closeButton->signal_clicked().connect([this] { close(); });
    header->pack_end(*closeButton, false, false);
    return header;
}

Gtk::Widget* ProfileDialog::buildBody() {
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    // The whole dialog stays within 800 high.
    scroller->set_max_content_height(800 - 200);
    auto* grid = Gtk::manage(new Gtk::Grid());
    grid->set_column_homogeneous(true);
    grid->set_row_spacing(16);
    grid->set_column_spacing(16);
    grid->set_margin_start(20);
    grid->set_margin_end(20);
    grid->set_margin_bottom(8);
    // Six columns: halves are three wide, thirds two.
    grid->attach(*captioned("First Name", false, *entryFor(firstName_, "profile-first-name"), "profile-first-name"), 0,
                 0, 3, 1);
    grid->attach(*captioned("Last Name", false, *entryFor(lastName_, "profile-last-name"), "profile-last-name"), 3, 0,
                 3, 1);

    phoneField_ = Gtk::manage(new PhoneNumberField(phoneNumber_, selectedCallingCode_, [this](CountryCallingCode code) {
        selectedCallingCode_ = code;
        phoneEdited_ = true;
        phoneField_->setSelectedCode(code);
    }));
    grid->attach(*phoneField_, 0, 1, 3, 1);
    countryPicker_ = Gtk::manage(new Gtk::ComboBoxText());
    countryPicker_->set_name("profile-country");
    for (Country country : Country::values()) {
        countryPicker_->append(std::string(country.code()), std::string(country.code()));
    }
    if (selectedCountry_) countryPicker_->set_active_id(std::string(selectedCountry_->code()));
    countryPicker_->signal_changed().connect([this] {
        const Glib::ustring id = countryPicker_->get_active_id();
        if (id.empty()) return onCountryChanged(std::nullopt);
        onCountryChanged(Country::fromString(id.raw()));
    });
    grid->attach(*captioned("Country", true, *countryPicker_, "profile-country"), 3, 1, 3, 1);

    grid->attach(*captioned("Address", false, *entryFor(address_, "profile-address"), "profile-address"), 0, 2, 4, 1);
    grid->attach(*captioned("Postcode", true, *entryFor(postcode_, "profile-postcode"), "profile-postcode"), 4, 2, 2,
                 1);
    grid->attach(*captioned(taxLabel(), false, *entryFor(taxNumber_, "profile-tax-number"), "profile-tax-number",
                            &taxCaption_),
                 0, 3, 6, 1);

    auto* description = Gtk::manage(new Gtk::TextView(description_));
    description->set_name("profile-description");
    description->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    description->set_left_margin(6);
    description->set_top_margin(4);
    auto* descriptionScroller = Gtk::manage(new Gtk::ScrolledWindow());
    descriptionScroller->set_shadow_type(Gtk::SHADOW_IN);
    descriptionScroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // Three lines high.
    descriptionScroller->set_size_request(-1, 3 * 20 + 8);
    descriptionScroller->add(*description);
    grid->attach(*captioned("Description", false, *descriptionScroller, "profile-description"), 0, 4, 6, 1);

    const User* loaded = loadedUser(user_);
    auto* userId = Gtk::manage(new Gtk::Label(loaded ? loaded->id : std::string()));
    userId->set_name("profile-user-id");
    userId->set_selectable(true);
    userId->set_halign(Gtk::ALIGN_START);
    applyThemeRole(GTK_WIDGET(userId->gobj()), ThemeRole::onSurfaceVariant);
    grid->attach(*captioned("User ID", false, *userId, "profile-user-id"), 0, 5, 6, 1);

    scroller->add(*grid);
    return scroller;
}

Gtk::Widget* ProfileDialog::buildFooter() {
    auto* footer = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    footer->set_border_width(20);
    auto* cancel = Gtk::manage(new Gtk::Button("Cancel"));
    cancel->set_name("profile-cancel");
    cancel->signal_clicked().connect([this] { close(); });
    saveButton_ = Gtk::manage(new Gtk::Button());
    saveButton_->set_name("profile-save");
    saveButton_->get_style_context()->add_class("suggested-action");
    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    saveText_ = Gtk::manage(new Gtk::Label("Save Changes"));
    saveText_->set_name("profile-save-text");
    saveSpinner_ = Gtk::manage(new Gtk::Spinner());
    saveSpinner_->set_name("profile-save-spinner");
    saveSpinner_->set_size_request(16, 16);
    saveSpinner_->set_no_show_all(true);
    content->pack_start(*saveText_, false, false);
    content->pack_start(*saveSpinner_, false, false);
    saveButton_->add(*content);
    saveButton_->signal_clicked().connect([this] { spawn(saveProfile()); });
    footer->pack_end(*saveButton_, false, false);
    footer->pack_end(*cancel, false, false);
    return footer;
}

void ProfileDialog::refreshButtons() {
    if (!saveButton_) return;
    saveButton_->set_sensitive(!isSaving_ && !isLoadingDefaults_);
    if (isSaving_) {
        saveText_->hide();
        saveSpinner_->show();
        saveSpinner_->start();
    } else {
        saveSpinner_->stop();
        saveSpinner_->hide();
        saveText_->show();
    }
    if (taxCaption_) taxCaption_->set_text(taxLabel());
}

std::string ProfileDialog::taxLabel() const {
    if (defaultConfigs_ && defaultConfigs_->taxName && !defaultConfigs_->taxName->empty()) {
        return *defaultConfigs_->taxName + " Number";
    }
    if (user_.hasValue() && user_.value() && user_.value()->taxName && !user_.value()->taxName->empty()) {
        return *user_.value()->taxName + " Number";
    }
    return "Tax Number";
}

void ProfileDialog::onCountryChanged(std::optional<Country> country) {
    if (!country || country == selectedCountry_) return;
    selectedCountry_ = country;
    // The earlier country's rates, tax and currency are not this country's:
    // they go now, and only this pick's reply may bring new ones.
    defaultConfigs_.reset();
    isLoadingDefaults_ = true;
    refreshButtons();
    spawn(loadDefaults(*country, ++defaultsRequest_));
}

engine::Future<void> ProfileDialog::loadDefaults(Country country, std::uint64_t request) {
    std::optional<DefaultConfigs> loaded;
    std::exception_ptr failure;
    try {
        loaded = co_await DefaultConfigs::getByCountry(std::string(country.code()));
    } catch (...) {
        failure = std::current_exception();
    }
    // A later pick owns the defaults and the loading state.
    if (request != defaultsRequest_ || closed_) co_return;
    if (failure) {
        ProjectManagementBuildContextExtensions::showErrorToast(
            *this, "Failed to load country defaults: " + userErrorText(failure));
    } else if (loaded) {
        defaultConfigs_ = std::move(loaded);
        ProjectManagementBuildContextExtensions::showInfoToast(
            *this, "Loaded default settings for " + std::string(country.displayName()) + ". Click Save to apply.");
    }
    isLoadingDefaults_ = false;
    refreshButtons();
}

std::string ProfileDialog::telephoneToSave() const {
    if (!phoneEdited_) return storedTelephone_;
    const std::string digits = trimmed(phoneNumber_->get_text());
    if (digits.empty()) return "";
    return std::string(selectedCallingCode_.dialCode()) + digits;
}

engine::Future<void> ProfileDialog::saveProfile() {
    if (isSaving_ || closed_) co_return;
    if (trimmed(postcode_->get_text()).empty()) {
        ProjectManagementBuildContextExtensions::showErrorToast(*this, "Postcode is required");
        co_return;
    }
    if (!selectedCountry_) {
        ProjectManagementBuildContextExtensions::showErrorToast(*this, "Country is required");
        co_return;
    }
    isSaving_ = true;
    refreshButtons();

    ProfileUpdate update;
    update.firstName = trimmed(firstName_->get_text());
    update.lastName = trimmed(lastName_->get_text());
    update.telephone = telephoneToSave();
    update.address = presentOrNone(address_->get_text());
    update.description = presentOrNone(description_->get_text());
    update.postCode = presentOrNone(postcode_->get_text());
    update.taxNumber = presentOrNone(taxNumber_->get_text());
    update.country = std::string(selectedCountry_->code());
    if (defaultConfigs_) {
        update.labourRate = defaultConfigs_->labourRate;
        update.marginRate = defaultConfigs_->marginRate;
        update.materialRate = defaultConfigs_->materialRate;
        update.taxRate = defaultConfigs_->taxRate;
        update.taxName = defaultConfigs_->taxName;
        update.currency = defaultConfigs_->currency;
        update.currencySymbol = defaultConfigs_->currencySymbol;
    }

    std::exception_ptr failure;
    try {
        // The update runs on to its end when the dialog closes first; its failure is the dialog's to show.
        co_await engine::outlivingTheCaller(read(authControllerProvider.notifier())->updateProfile(std::move(update)));
    } catch (...) {
        failure = std::current_exception();
    }
    isSaving_ = false;
    // Closed while saving: the outcome is no longer this dialog's to show.
    if (closed_) co_return;
    if (!failure) {
        ProjectManagementBuildContextExtensions::showInfoToast(*this, "Profile updated successfully!");
        close();
        co_return;
    }
    ProjectManagementBuildContextExtensions::showErrorToast(
        *this, "Failed to update profile: " + userErrorText(failure));
    refreshButtons();
}

void ProfileDialog::close() {
    if (closed_) return;
    closed_ = true;
    if (onClose_) onClose_();
}

}  // namespace vondi
