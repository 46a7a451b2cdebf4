/*
 * Builds the parts of a sign-in form: labelled entries with a message line, a view that makes
 * buttons and an error line, validators, and a box that limits its width. A Field runs its
 * validator on request and shows the outcome itself, while FormView::validateAll combines the
 * outcomes of several. The widgets FormView makes are managed, so the container the caller packs
 * them into owns them, and the view keeps plain pointers for setBusy and setError.
 */
#include "vondi_common/widgets/auth/auth_form_parts.h"

#include "vondi_common/api/api_url.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_roles.h"

#include <glib.h>

#include <algorithm>
#include <utility>

namespace vondi::auth_form {

namespace {

void showIcon(Gtk::Button& button, const char* icon) {
    // A button holds a single child, so the old icon has to go before the new one is added.
    // Deleting null, on the first call, does nothing.
    delete button.get_child();
    auto* glyph = Gtk::manage(Glib::wrap(materialIcon(icon, 20)));
    button.add(*glyph);
    glyph->show();
}

void replaceAll(std::string& text, const std::string& what, std::string_view with) {
    if (what.empty()) return;
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text cannot loop forever. An empty search text would match everywhere, hence the early
    // return.
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

}  // namespace

void spinWhileMapped(Gtk::Spinner& spinner) {
    spinner.signal_map().connect([&spinner] { spinner.start(); });
    spinner.signal_unmap().connect([&spinner] { spinner.stop(); });
    // signal_map reports only later mappings, so a spinner already on screen has to be started
    // here.
    if (spinner.get_mapped()) spinner.start();
}

Field::Field(FieldOptions options) : options_(std::move(options)) {
    caption_.set_text(options_.label);
    caption_.set_xalign(0);
    caption_.get_style_context()->add_class("field-label");
    entry_.set_name(options_.name);
    entry_.set_hexpand(true);
    entry_.set_activates_default(false);
    if (options_.autofillHint == "email") entry_.set_input_purpose(Gtk::INPUT_PURPOSE_EMAIL);
    if (options_.secret) {
        entry_.set_input_purpose(Gtk::INPUT_PURPOSE_PASSWORD);
        entry_.set_visibility(false);
    }
    // Comes after the secret case so that a secret one-time code keeps its hidden text but asks
    // for digits.
    if (options_.autofillHint == "oneTimeCode") entry_.set_input_purpose(Gtk::INPUT_PURPOSE_DIGITS);
    row_.pack_start(entry_, true, true);
    if (options_.toggle) {
        toggle_ = std::make_unique<Gtk::Button>();
        toggle_->set_name(options_.name + "-toggle");
        toggle_->set_relief(Gtk::RELIEF_NONE);
        toggle_->set_tooltip_text("Show or hide the password");
        showIcon(*toggle_, "visibility");
        row_.pack_start(*toggle_, false, false);
        row_.get_style_context()->add_class("linked");
    }
    message_.set_name(options_.name + "-message");
    message_.set_xalign(0);
    message_.set_line_wrap(true);
    // Keeps a show_all on the form from revealing the empty line; validate alone decides when it
    // appears.
    message_.set_no_show_all(true);
    applyThemeRole(GTK_WIDGET(message_.gobj()), ThemeRole::error);
    box_.pack_start(caption_, false, false);
    box_.pack_start(row_, false, false);
    box_.pack_start(message_, false, false);
}

bool Field::validate() {
    // A field without a validator always passes, and passing also clears the message and the error
    // style of an earlier failure.
    const auto problem = options_.validate ? options_.validate(text()) : std::nullopt;
    message_.set_text(problem.value_or(""));
    message_.set_visible(problem.has_value());
    if (problem) {
        entry_.get_style_context()->add_class("error");
    } else {
        entry_.get_style_context()->remove_class("error");
    }
    return !problem;
}

void Field::setHidden(bool hidden) {
    entry_.set_visibility(!hidden);
    // An open eye offers to show hidden text, a struck-out one to hide it again.
    if (toggle_) showIcon(*toggle_, hidden ? "visibility" : "visibility_off");
}

FormView::FormView(engine::Ref ref, std::string namePrefix)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0), prefix_(std::move(namePrefix)) {
    // Widget names derive from the prefix: "login" gives "login-form", "login-submit",
    // "login-progress" and "login-error".
    set_name(prefix_ + "-form");
    set_hexpand(true);
}

// Meant to be called once per view: a further call points main_, mainContent_ and spinner_ at the
// new button, and setBusy then switches the content of that one alone.
Gtk::Button& FormView::mainButton(const std::string& label) {
    main_ = Gtk::manage(new Gtk::Button());
    main_->set_name(prefix_ + "-submit");
    main_->get_style_context()->add_class("suggested-action");
    main_->set_size_request(-1, 48);
    // A stack gives its pages equal size by default, so the button keeps its width when the
    // spinner replaces the label.
    mainContent_ = Gtk::manage(new Gtk::Stack());
    auto* text = Gtk::manage(new Gtk::Label(label));
    spinner_ = Gtk::manage(new Gtk::Spinner());
    spinner_->set_size_request(20, 20);
    spinner_->set_halign(Gtk::ALIGN_CENTER);
    spinner_->set_name(prefix_ + "-progress");
    mainContent_->add(*text, "label");
    mainContent_->add(*spinner_, "progress");
    main_->add(*mainContent_);
    lockedWhileBusy_.push_back(main_);
    return *main_;
}

Gtk::Button& FormView::textButton(const std::string& label, const std::string& name) {
    auto* button = Gtk::manage(new Gtk::Button(label));
    button->set_name(name);
    button->set_relief(Gtk::RELIEF_NONE);
    applyThemeRole(GTK_WIDGET(button->gobj()), ThemeRole::primary);
    lockedWhileBusy_.push_back(button);
    return *button;
}

Gtk::Label& FormView::errorLine() {
    error_ = Gtk::manage(new Gtk::Label());
    error_->set_name(prefix_ + "-error");
    error_->set_xalign(0);
    error_->set_line_wrap(true);
    error_->set_margin_bottom(8);
    error_->set_no_show_all(true);
    error_->set_selectable(true);
    applyThemeRole(GTK_WIDGET(error_->gobj()), ThemeRole::error);
    return *error_;
}

void FormView::setError(const std::optional<std::string>& text) {
    // A view that never made an error line ignores errors. Visibility follows the presence of a
    // text, so clearing takes nullopt and not an empty string.
    if (!error_) return;
    error_->set_text(text.value_or(""));
    error_->set_visible(text.has_value());
}

void FormView::setBusy(bool busy) {
    busy_ = busy;
    // Leaving the busy state makes every listed widget sensitive again, including one that was
    // disabled for another reason. The listed widgets must still exist at this point.
    for (Gtk::Widget* widget : lockedWhileBusy_) widget->set_sensitive(!busy);
    // GTK switches only to a page that is itself shown, so the button's content must have been
    // shown before.
    if (mainContent_) mainContent_->set_visible_child(busy ? "progress" : "label");
    if (spinner_) {
        if (busy) {
            spinner_->start();
        } else {
            spinner_->stop();
        }
    }
}

bool FormView::validateAll(std::initializer_list<Field*> fields) {
    bool valid = true;
    // validate comes before "valid" on purpose: the other way round, the first failure would skip
    // the remaining fields and their messages would not appear.
    for (Field* field : fields) valid = field->validate() && valid;
    return valid;
}

std::optional<std::string> validateEmail(const std::string& text) {
    if (text.find('@') == std::string::npos) return "Enter a valid email address";
    return std::nullopt;
}

std::optional<std::string> required(const std::string& text, const char* message) {
    if (text.empty()) return std::string(message);
    return std::nullopt;
}

Validator matchesPassword(const Field& password) {
    // Reads the password when the validator runs, so later edits to it count. The reference means
    // the password field must outlive the validator.
    return [&password](const std::string& text) -> std::optional<std::string> {
        if (text != password.text()) return std::string("Passwords do not match");
        return std::nullopt;
    };
}

// Works on its own copy and removes each secret in three spellings: as it is, as percentEncode
// writes it, and as GLib escapes it. An error text that quotes a URL may hold "p%40ss" for the
// secret "p@ss", which a plain search would miss.
std::string withoutSecrets(std::string text, std::initializer_list<std::string> secrets) {
    for (const std::string& secret : secrets) {
        if (secret.empty()) continue;
        replaceAll(text, secret, "<redacted>");
        replaceAll(text, percentEncode(secret), "<redacted>");
        gchar* escaped = g_uri_escape_string(secret.c_str(), nullptr, FALSE);
        replaceAll(text, escaped, "<redacted>");
        g_free(escaped);
    }
    return text;
}

MaxWidthBox::MaxWidthBox(int maxWidth, Gtk::Orientation orientation)
    : Gtk::Box(orientation, 0), maxWidth_(maxWidth) {}

Gtk::SizeRequestMode MaxWidthBox::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void MaxWidthBox::get_preferred_width_vfunc(int& minimum, int& natural) const {
    Gtk::Box::get_preferred_width_vfunc(minimum, natural);
    minimum = std::min(minimum, maxWidth_);
    // Keeps minimum <= natural <= maxWidth_. With a limit of 400, content asking for 300 and 520
    // reports 300 and 400.
    natural = std::min(std::max(natural, minimum), maxWidth_);
}

void MaxWidthBox::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    // Asks for the height at the width the children will really get; wrapped text measured at the
    // full width would come out too short.
    Gtk::Box::get_preferred_height_for_width_vfunc(std::min(width, maxWidth_), minimum, natural);
}

void MaxWidthBox::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::Allocation inner = allocation;
    const int width = std::min(allocation.get_width(), maxWidth_);
    // Centres the children: 1000 pixels from x 0 with a limit of 400 leave 600 over, so they start
    // at 300.
    inner.set_x(allocation.get_x() + (allocation.get_width() - width) / 2);
    inner.set_width(width);
    Gtk::Box::on_size_allocate(inner);
    // The base class has just recorded the narrowed area as this widget's own. Setting the full
    // one must come last, so that the widget reports the space its parent gave it.
    set_allocation(allocation);
}

}  // namespace vondi::auth_form
