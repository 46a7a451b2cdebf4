#pragma once

// What the sign-in area's own pages share: the privacy address, the e-mail
// check, the logo, labelled fields, the error box, the busy button and the
// two-column page that gives way to one column below 900 px.

#include "vondi_common/theme/app_theme.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillory {

inline constexpr int kAuthTwoColumnWidth = 900;
inline constexpr vondi::Argb kSignInSeedColor = 0xFF39BF97;

// The product web site's privacy page (deployment settings); every sign-in page links here.
std::string privacyPolicyUrl();

// The trimmed text as an e-mail address: a local part of letters, digits,
// "_", ".", "+", "-", then domain labels and a last label of 2 or more.
bool isValidAuthEmail(std::string_view text);

// The text an error box shows for a failure of the identity client: the
// service's own words for a refusal, a transport or protocol failure in plain
// words; the whole failure logged under operation.
std::string authFailureText(const std::exception_ptr& error, std::string_view operation);

// The logo at height; without the image, "QUILLORY" in the primary colour at fallbackPx.
Gtk::Widget* buildAuthLogo(int height, double fallbackPx);

// The sign-in forms' theme: the scheme of the product's seed colour, light.
vondi::AppThemeData signInFormTheme();

// Sizes and text styles the sign-in area's forms draw with (installed once).
void installAuthFormStyles();

// label followed by " *" in the error colour, for a required field's caption.
void setRequiredCaption(Gtk::Label& caption, const std::string& label);

// A caption above an entry (" *" in the error colour when required), an
// optional assistive line, and the check's message under it.
// Widgets: the entry is `name`, the message `name`-message.
class AuthTextField {
public:
    struct Options {
        std::string label;
        std::string name;
        bool required = false;
        bool secret = false;
        std::string hint{};
        std::string assistive{};
        Gtk::InputPurpose purpose = Gtk::INPUT_PURPOSE_FREE_FORM;
        bool readOnly = false;
        // An icon at the entry's end (an icon-theme name).
        std::string trailingIcon{};
    };

    explicit AuthTextField(Options options);

    Gtk::Widget& widget() { return box_; }
    Gtk::Entry& entry() { return entry_; }
    std::string text() const { return entry_.get_text(); }
    void setText(const std::string& text) { entry_.set_text(text); }
    // Shows message under the field (none hides it); true when none.
    bool showMessage(const std::optional<std::string>& message);
    std::optional<std::string> message() const;

private:
    Gtk::Box box_{Gtk::ORIENTATION_VERTICAL, 6};
    Gtk::Label caption_;
    Gtk::Entry entry_;
    Gtk::Label assistive_;
    Gtk::Label message_;
};

// The error box above the fields: hidden while it has no text. The tinted
// look is the error colour on a light wash of it with a 30 % border; the
// card look is the on-error-container colour on the error container.
class AuthErrorBox : public Gtk::EventBox {
public:
    enum class Look { tinted, card };
    AuthErrorBox(std::string name, Look look);

    void setText(const std::optional<std::string>& text);
    std::optional<std::string> text() const;

private:
    Gtk::Label label_;
};

// A button whose label gives way to a small progress circle while busy; busy also disables it.
class AuthBusyButton : public Gtk::Button {
public:
    enum class Kind { filled, outlined };
    AuthBusyButton(const std::string& label, const std::string& name, Kind kind = Kind::filled);

    void setBusy(bool busy);
    bool busy() const { return busy_; }

private:
    Gtk::Stack content_;
    Gtk::Label label_;
    Gtk::Spinner spinner_;
    bool busy_ = false;
};

// A text button in the primary colour (a link).
Gtk::Button* authLinkButton(const std::string& label, const std::string& name);
// A centred row: the question, then the link.
Gtk::Box* authLinkRow(const std::string& question, Gtk::Button& link);

// The page around one sign-in form: on windows 900 px wide and more the form
// (at most wideMax wide, scrolling) beside a gradient panel in the primary
// colours; narrower, the form alone (at most narrowMax wide). The form is
// moved between the two, never rebuilt; onLayout hears the layout it takes.
class AuthSplitPage : public Gtk::Box {
public:
    struct Options {
        int wideMax = 500;
        int narrowMax = 400;
        bool scrollBars = true;
        // The panel's content, built anew for each wide layout.
        std::function<Gtk::Widget*()> panel;
        std::function<void(bool wide)> onLayout;
    };

    AuthSplitPage(Gtk::Widget& form, Options options);
    ~AuthSplitPage() override;

    bool wide() const { return wide_; }

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    void arrange(bool wide);

    Gtk::Box formHolder_{Gtk::ORIENTATION_VERTICAL, 0};
    Options options_;
    bool wide_ = false;
    bool arranged_ = false;
    bool relayoutQueued_ = false;
};

// The panel's centred message in large bold type on the on-primary colour, with an optional icon above.
Gtk::Widget* authPanelMessage(const std::string& message, const std::string& icon = {});

}  // namespace quillory
