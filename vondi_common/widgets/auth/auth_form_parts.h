#pragma once

// Pieces the sign-in forms and the authenticator's standard forms share: a
// labelled field with its validation line, the error line, the main button
// that shows a progress circle while busy, and the busy flag that disables
// every control of the form.

#include "engine/async/future.h"
#include "engine/state/ref.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vondi::auth_form {

// Gives the validation text of a field's current text, or none when valid.
using Validator = std::function<std::optional<std::string>(const std::string& text)>;

struct FieldOptions {
    std::string label;
    std::string name;             // the entry's widget name
    std::string autofillHint;     // "email", "password", "newPassword", "oneTimeCode"
    bool secret = false;
    // The eye button that shows and hides the text (named name + "-toggle").
    bool toggle = false;
    Validator validate;
};

class Field {
public:
    explicit Field(FieldOptions options);

    Gtk::Widget& widget() { return box_; }
    Gtk::Entry& entry() { return entry_; }
    std::string text() const { return entry_.get_text(); }
    // Shows the validation text under the field; true when valid.
    bool validate();
    void setHidden(bool hidden);
    Gtk::Button* toggle() { return toggle_.get(); }

private:
    FieldOptions options_;
    Gtk::Box box_{Gtk::ORIENTATION_VERTICAL, 4};
    Gtk::Label caption_;
    Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 0};
    Gtk::Entry entry_;
    std::unique_ptr<Gtk::Button> toggle_;
    Gtk::Label message_;
};

// A form view: children stacked with the full width, an error line and a
// busy flag that makes every submit path single-flight.
class FormView : public engine::ui::View<Gtk::Box> {
public:
    FormView(engine::Ref ref, std::string namePrefix);

    bool busy() const { return busy_; }

protected:
    // The main button ("<prefix>-submit") with its progress circle.
    Gtk::Button& mainButton(const std::string& label);
    // A flat text button disabled while busy.
    Gtk::Button& textButton(const std::string& label, const std::string& name);
    // The error line ("<prefix>-error"), hidden while there is no text.
    Gtk::Label& errorLine();
    void setError(const std::optional<std::string>& text);
    void setBusy(bool busy);
    // Runs every field's check; all of them show their texts.
    static bool validateAll(std::initializer_list<Field*> fields);

    std::string prefix_;

private:
    bool busy_ = false;
    Gtk::Button* main_ = nullptr;
    Gtk::Stack* mainContent_ = nullptr;
    Gtk::Spinner* spinner_ = nullptr;
    Gtk::Label* error_ = nullptr;
    std::vector<Gtk::Widget*> lockedWhileBusy_;
};

// Holds its child at most maxWidth wide, centred in the width it is given.
class MaxWidthBox : public Gtk::Box {
public:
    explicit MaxWidthBox(int maxWidth, Gtk::Orientation orientation = Gtk::ORIENTATION_HORIZONTAL);

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    int maxWidth_;
};

// Makes a progress circle turn only while it is on screen: a started spinner's
// endless animation restyles the whole window on every frame, seen or not (in a
// stack page not shown, say).
void spinWhileMapped(Gtk::Spinner& spinner);

// "Enter a valid email address" unless the text contains "@".
std::optional<std::string> validateEmail(const std::string& text);
// message when the text is empty.
std::optional<std::string> required(const std::string& text, const char* message);
// "Passwords do not match" unless the text equals password's.
Validator matchesPassword(const Field& password);

// text with every occurrence of each secret (as typed and percent-encoded)
// replaced, so that no log line carries an e-mail or a password.
std::string withoutSecrets(std::string text, std::initializer_list<std::string> secrets);

}  // namespace vondi::auth_form
