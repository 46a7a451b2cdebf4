/*
 * Supplies the building blocks of the sign-in pages: text helpers, styled widgets and a page that
 * switches between two columns and one. The split page holds the caller's form in a member box and
 * rebuilds the frame around it when the window crosses the width limit. Each rebuild ends in
 * show_all, so the field messages and the error box opt out of show_all and become visible through
 * their own setters. Several colours come from the light scheme of the fixed seed colour and not
 * from the surrounding theme. The shared style sheet goes in when the first split page is built.
 */
#include "app/core/auth/auth_page_parts.h"

#include "vondi_common/config/config.h"
#include "vondi_common/identity/identity_client.h"
#include "vondi_common/utils/asset_path.h"
#include "vondi_common/theme/appearance/gradient_paint.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/auth/auth_form_parts.h"
#include "vondi_common/widgets/auth/auth_forms.h"

#include <fmt/format.h>
#include <gdkmm/pixbuf.h>
#include <gdkmm/screen.h>
#include <glib.h>
#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/image.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stylecontext.h>
#include <pango/pango.h>

#include <algorithm>
#include <utility>

namespace quillory {

namespace {

// The primary colour at the top left running into the primary container at the bottom right.
class AuthGradientPanel : public Gtk::Box {
public:
    AuthGradientPanel() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
        set_name("auth-panel");
        set_hexpand(true);
        set_vexpand(true);
        set_app_paintable(true);
    }

protected:
    // Colours and size are read at each draw, so a theme change or a resize shows at the next
    // repaint. The gradient goes down first and the base class then draws the children over it.
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const auto& scheme = vondi::appThemeOf(*this).colorScheme;
        vondi::LinearGradient gradient;
        gradient.begin = vondi::Alignment::topLeft();
        gradient.end = vondi::Alignment::bottomRight();
        // Without a container colour both ends are the primary colour, and the panel is a plain
        // fill.
        gradient.colors = {scheme.primary, scheme.primaryContainer ? scheme.primaryContainer : scheme.primary};
        // GTK moves the drawing origin to the widget's corner, so the rectangle starts at 0, 0
        // wherever the panel sits.
        const vondi::PaintRect rect{0, 0, static_cast<double>(get_allocated_width()),
                                    static_cast<double>(get_allocated_height())};
        cr->rectangle(0, 0, rect.width, rect.height);
        vondi::fillWithGradient(cr->cobj(), gradient, rect);
        return Gtk::Box::on_draw(cr);
    }
};

// The mask drops the alpha byte: 0xFF39BF97 gives "#39BF97". Zero padding keeps six digits for
// dark colours, so 0xFF00000A gives "#00000A".
std::string hexRgb(vondi::Argb argb) { return fmt::format("#{:06X}", argb & 0xFFFFFFu); }

}  // namespace

// Exactly one slash joins the two settings: a site ending in "//" and the path "privacy" meet as
// "/privacy". An empty path becomes "/", which leads to the site's root.
std::string privacyPolicyUrl() {
    const auto& settings = vondi::Config::deploymentSettings();
    std::string site = settings.websiteUrl;
    while (!site.empty() && site.back() == '/') site.pop_back();
    std::string path = settings.privacyPolicyPath;
    if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
    return site + path;
}

bool isValidAuthEmail(std::string_view text) {
    // The copy also gives the regex call the terminating null that a string_view does not promise.
    const std::string trimmed(vondi::trimWhitespace(text));
    if (trimmed.empty()) return false;
    // ASCII classes spelled out: GRegex's \w takes letters and digits of every script.
    static GRegex* const pattern = g_regex_new("^[A-Za-z0-9_.+-]+@([A-Za-z0-9_-]+\\.)+[A-Za-z0-9_-]{2,}$",
                                               G_REGEX_DOLLAR_ENDONLY, GRegexMatchFlags(0), nullptr);
    return g_regex_match(pattern, trimmed.c_str(), GRegexMatchFlags(0), nullptr);
}

// An identity failure is shown in plain words if there are some, otherwise in its own non-empty
// message, and the full text goes to the log. For other exceptions, and for an identity failure
// with neither, the full text itself is returned without a log line here, or the general sentence
// when that is empty.
std::string authFailureText(const std::exception_ptr& error, std::string_view operation) {
    const std::string text = vondi::errorText(error);
    std::optional<std::string> shown;
    try {
        std::rethrow_exception(error);
    } catch (const vondi::IdentityException& e) {
        // Transport and protocol words help nobody at the form, nor does the service's
        // name for a refusal: the form shows plain words or what the service said, the
        // log keeps the whole text.
        shown = vondi::plainIdentityFailureText(e);
        if (!shown && !e.message().empty()) shown = e.message();
    } catch (...) {
    }
    if (shown) {
        vondi::logWarning(std::string(operation) + " failed: " + text);
        return *shown;
    }
    return text.empty() ? std::string(vondi::kSomethingWentWrongText) : text;
}

// Picture and text carry the same widget name, so styles and lookups need not know which one was
// built.
Gtk::Widget* buildAuthLogo(int height, double fallbackPx) {
    const std::string path = vondi::assetPath("assets/images/logo.png");
    if (g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR)) {
        try {
            // A width of -1 with the aspect ratio kept lets the width follow the height: a 300 by
            // 100 image asked for at height 40 loads as 120 by 40.
            auto pixbuf = Gdk::Pixbuf::create_from_file(path, -1, height, true);
            auto* image = Gtk::manage(new Gtk::Image(pixbuf));
            image->set_name("auth-logo");
            return image;
        } catch (const Glib::Error&) {
            // An unreadable image: the text below stands in.
        }
    }
    auto* text = Gtk::manage(new Gtk::Label("QUILLORY"));
    text->set_name("auth-logo");
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_size_new_absolute(static_cast<int>(fallbackPx * PANGO_SCALE)));
    pango_attr_list_insert(attrs, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
    // Spacing is in Pango units too: 1.2 * 1024 = 1228.8, cut to 1228.
    pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(static_cast<int>(1.2 * PANGO_SCALE)));
    gtk_label_set_attributes(text->gobj(), attrs);
    pango_attr_list_unref(attrs);
    vondi::applyThemeRole(GTK_WIDGET(text->gobj()), vondi::ThemeRole::primary);
    return text;
}

vondi::AppThemeData signInFormTheme() {
    return vondi::AppTheme::build(kSignInSeedColor, vondi::Brightness::light, vondi::AppStyle::material, 1.0);
}

void installAuthFormStyles() {
    static bool installed = false;
    auto screen = Gdk::Screen::get_default();
    // Without a screen the flag stays unset, so a later call, once a display is there, can still
    // install the sheets.
    if (installed || !screen) return;
    installed = true;
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(
        ".quillory-auth-form { font-size: 14px; }\n"
        ".quillory-auth-form .auth-caption { font-weight: 500; }\n"
        ".quillory-auth-form .auth-required { font-weight: 500; }\n"
        ".quillory-auth-form .auth-title { font-size: 24px; font-weight: 700; }\n"
        ".quillory-auth-form .auth-subtitle { font-size: 14px; }\n"
        ".quillory-auth-form entry { border-radius: 8px; min-height: 36px; padding: 0 10px; }\n"
        ".quillory-auth-form .auth-filled { min-height: 48px; border-radius: 8px; font-size: 16px; "
        "font-weight: 600; }\n"
        ".quillory-auth-form .auth-outlined { min-height: 44px; border-radius: 8px; }\n"
        ".quillory-auth-form .auth-link { font-size: 14px; font-weight: 500; padding: 2px 4px; min-height: 0; }\n"
        ".quillory-auth-form .auth-error-box { border-radius: 8px; padding: 12px; }\n"
        ".auth-panel-message { font-size: 28px; font-weight: 700; }\n"
        ".auth-progress-message { font-size: 16px; }\n");
    // One step above the application priority lets these rules win over sheets installed at that
    // priority; AuthErrorBox goes one step higher again for its own look.
    Gtk::StyleContext::add_provider_for_screen(screen, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    // The sign-in page's own form, above the scoped theme's sheet.
    auto signIn = Gtk::CssProvider::create();
    signIn->load_from_data(
        ".login-screen-theme button.suggested-action label { font-size: 16px; font-weight: 600; }\n"
        ".login-screen-theme entry { border-radius: 8px; }\n");
    // User priority (800) outranks the sheet above (601), so these rules win where both set the
    // same property.
    Gtk::StyleContext::add_provider_for_screen(screen, signIn, GTK_STYLE_PROVIDER_PRIORITY_USER);
}

// The caption is parsed as markup, so the label is escaped first; a bare "&" in it would otherwise
// make the markup invalid.
void setRequiredCaption(Gtk::Label& caption, const std::string& label) {
    const auto error = vondi::AppTheme::buildColorScheme(vondi::Brightness::light, kSignInSeedColor).error;
    caption.set_markup(Glib::Markup::escape_text(label) + "<span foreground=\"" + hexRgb(error) + "\"> *</span>");
}

// The widgets are members and not managed, so this object has to live as long as the page that
// shows them.
AuthTextField::AuthTextField(Options options) {
    caption_.set_xalign(0);
    caption_.get_style_context()->add_class("auth-caption");
    caption_.set_name(options.name + "-label");
    if (options.required) {
        setRequiredCaption(caption_, options.label);
    } else {
        caption_.set_text(options.label);
    }
    entry_.set_name(options.name);
    entry_.set_hexpand(true);
    entry_.set_placeholder_text(options.hint);
    entry_.set_input_purpose(options.purpose);
    // This must follow the general purpose set above: a secret field takes the password purpose
    // whatever the options asked for.
    if (options.secret) {
        entry_.set_visibility(false);
        entry_.set_input_purpose(Gtk::INPUT_PURPOSE_PASSWORD);
    }
    if (options.readOnly) {
        entry_.set_editable(false);
        // A read-only field also leaves the keyboard focus order, so Tab passes over it.
        entry_.set_can_focus(false);
    }
    if (!options.trailingIcon.empty()) {
        entry_.set_icon_from_icon_name(options.trailingIcon, Gtk::ENTRY_ICON_SECONDARY);
    }
    assistive_.set_xalign(0);
    assistive_.set_text(options.assistive);
    // An empty assistive line must stay hidden when the page calls show_all, or it would take up a
    // blank row.
    assistive_.set_no_show_all(options.assistive.empty());
    assistive_.set_name(options.name + "-assistive");
    vondi::applyThemeRole(GTK_WIDGET(assistive_.gobj()), vondi::ThemeRole::onSurfaceVariant);
    message_.set_name(options.name + "-message");
    message_.set_xalign(0);
    message_.set_line_wrap(true);
    // Keeps show_all from revealing an empty message row; showMessage alone decides whether it is
    // visible.
    message_.set_no_show_all(true);
    vondi::applyThemeRole(GTK_WIDGET(message_.gobj()), vondi::ThemeRole::error);
    box_.pack_start(caption_, false, false);
    box_.pack_start(entry_, false, false);
    box_.pack_start(assistive_, false, false);
    box_.pack_start(message_, false, false);
}

// Text, visibility and the entry's "error" class change together. What counts is whether a message
// is present, not its length: an empty string still marks the field and returns false.
bool AuthTextField::showMessage(const std::optional<std::string>& message) {
    message_.set_text(message.value_or(""));
    message_.set_visible(message.has_value());
    if (message) {
        entry_.get_style_context()->add_class("error");
    } else {
        entry_.get_style_context()->remove_class("error");
    }
    return !message;
}

// Visibility is the record of whether there is a message. It is the label's own flag, so the
// answer holds even while the page around it is hidden.
std::optional<std::string> AuthTextField::message() const {
    if (!message_.get_visible()) return std::nullopt;
    return std::string(message_.get_text());
}

AuthErrorBox::AuthErrorBox(std::string name, Look look) {
    // The name is used here before it is moved into the label below; swapping the two would leave
    // the box with a wrong name.
    set_name(name + "-box");
    get_style_context()->add_class("auth-error-box");
    label_.set_name(std::move(name));
    label_.set_xalign(0);
    label_.set_line_wrap(true);
    label_.set_selectable(true);
    label_.set_margin_start(12);
    label_.set_margin_end(12);
    label_.set_margin_top(12);
    label_.set_margin_bottom(12);
    add(label_);
    // The box opts out of show_all, which then never reaches its child, so the label has to be
    // shown by hand.
    label_.show();
    set_no_show_all(true);
    const auto scheme = vondi::AppTheme::buildColorScheme(vondi::Brightness::light, kSignInSeedColor);
    auto provider = Gtk::CssProvider::create();
    // The colour's own alpha byte is ignored in favour of the argument: 0xFF39BF97 with 0.1 gives
    // "rgba(57,191,151,0.1)". In the format strings below, doubled braces stand for literal ones.
    const auto rgba = [](vondi::Argb c, double alpha) {
        return fmt::format("rgba({},{},{},{})", (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, alpha);
    };
    if (look == Look::tinted) {
        provider->load_from_data(fmt::format("* {{ background-color: {}; border: 1px solid {}; border-radius: 8px; }}",
                                             rgba(scheme.error, 0.1), rgba(scheme.error, 0.3)));
        vondi::applyThemeRole(GTK_WIDGET(label_.gobj()), vondi::ThemeRole::error);
    } else {
        provider->load_from_data(fmt::format("* {{ background-color: {}; border: 1px solid {}; border-radius: 16px; }}",
                                             rgba(scheme.errorContainer, 1.0), rgba(scheme.error, 0.4)));
        label_.override_color(Gdk::RGBA(hexRgb(scheme.onErrorContainer)));
    }
    // A provider added to one style context does not reach child widgets, which is why the label's
    // colour is set separately in both branches.
    get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
}

// As with the field message, presence decides: an empty string shows an empty box, and no value
// hides it.
void AuthErrorBox::setText(const std::optional<std::string>& text) {
    label_.set_text(text.value_or(""));
    set_visible(text.has_value());
}

std::optional<std::string> AuthErrorBox::text() const {
    if (!get_visible()) return std::nullopt;
    return std::string(label_.get_text());
}

// Label and spinner are two pages of one stack. A stack is as large as its largest child by
// default, so the button keeps its size when they swap.
AuthBusyButton::AuthBusyButton(const std::string& label, const std::string& name, Kind kind) : label_(label) {
    set_name(name);
    get_style_context()->add_class(kind == Kind::filled ? "auth-filled" : "auth-outlined");
    if (kind == Kind::filled) get_style_context()->add_class("suggested-action");
    spinner_.set_size_request(20, 20);
    spinner_.set_name(name + "-progress");
    content_.add(label_, "label");
    content_.add(spinner_, "progress");
    content_.set_visible_child("label");
    add(content_);
}

void AuthBusyButton::setBusy(bool busy) {
    busy_ = busy;
    set_sensitive(!busy);
    content_.set_visible_child(busy ? "progress" : "label");
    if (busy) {
        spinner_.start();
    } else {
        // Stopping the hidden spinner ends its animation instead of letting it run unseen.
        spinner_.stop();
    }
}

// The button is managed, so the container it is packed into frees it; authLinkRow can take it
// directly.
Gtk::Button* authLinkButton(const std::string& label, const std::string& name) {
    auto* button = Gtk::manage(new Gtk::Button(label));
    button->set_name(name);
    button->set_relief(Gtk::RELIEF_NONE);
    button->get_style_context()->add_class("auth-link");
    vondi::applyThemeRole(GTK_WIDGET(button->gobj()), vondi::ThemeRole::primary);
    return button;
}

// The link must not have a parent yet, since a GTK widget can sit in one container at a time. Its
// click handler stays with the caller.
Gtk::Box* authLinkRow(const std::string& question, Gtk::Button& link) {
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    row->set_halign(Gtk::ALIGN_CENTER);
    auto* text = Gtk::manage(new Gtk::Label(question));
    vondi::applyThemeRole(GTK_WIDGET(text->gobj()), vondi::ThemeRole::onSurfaceVariant);
    row->pack_start(*text, false, false);
    row->pack_start(link, false, false);
    return row;
}

// Returns a new managed widget on each call, which suits the split page's panel callback, as the
// old panel is destroyed with its layout.
Gtk::Widget* authPanelMessage(const std::string& message, const std::string& icon) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 24));
    box->set_valign(Gtk::ALIGN_CENTER);
    box->set_halign(Gtk::ALIGN_CENTER);
    box->set_vexpand(true);
    box->set_margin_start(48);
    box->set_margin_end(48);
    const auto& onPrimary = vondi::AppTheme::buildColorScheme(vondi::Brightness::light, kSignInSeedColor).onPrimary;
    if (!icon.empty()) {
        auto* glyph = Gtk::manage(Glib::wrap(vondi::materialIcon(icon, 96)));
        glyph->override_color(Gdk::RGBA(hexRgb(onPrimary)));
        box->pack_start(*glyph, false, false);
    }
    auto* text = Gtk::manage(new Gtk::Label());
    text->set_name("auth-panel-message");
    text->get_style_context()->add_class("auth-panel-message");
    text->set_line_wrap(true);
    text->set_justify(Gtk::JUSTIFY_CENTER);
    text->set_max_width_chars(24);
    // The message is escaped because it sits inside markup that carries its colour.
    text->set_markup("<span foreground=\"" + hexRgb(onPrimary) + "\">" + Glib::Markup::escape_text(message) +
                     "</span>");
    box->pack_start(*text, false, false);
    return box;
}

// The page starts in the wide layout because no width is known yet; the first allocation corrects
// that if needed. The panel and onLayout callbacks therefore run before the constructor returns,
// and must not rely on the caller's pointer to the page.
AuthSplitPage::AuthSplitPage(Gtk::Widget& form, Options options)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), options_(std::move(options)) {
    set_name("auth-split-page");
    set_hexpand(true);
    set_vexpand(true);
    // Equal shares give form and panel half the width each; in the narrow layout the form side is
    // the single child and takes it all.
    set_homogeneous(true);
    installAuthFormStyles();
    // The holder is the page's own member: moving it between layouts never destroys the form.
    formHolder_.pack_start(form, true, true);
    arrange(true);
}

AuthSplitPage::~AuthSplitPage() = default;

// The window's width decides, not the page's, so a page inside a narrower container still follows
// the window: 900 is wide, 899 is narrow. Outside a window the page's own allocation stands in.
void AuthSplitPage::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::Box::on_size_allocate(allocation);
    const Gtk::Widget* top = get_toplevel();
    const int width = top && top->get_is_toplevel() ? top->get_allocated_width() : allocation.get_width();
    const bool wide = width >= kAuthTwoColumnWidth;
    // One pending turn is enough however many allocations arrive during a resize.
    if (wide == wide_ || relayoutQueued_) return;
    // Re-arranging inside an allocation would re-enter it: on the idle turn.
    relayoutQueued_ = true;
    // track_obj ties the callback to the page: if the page is destroyed first, the callback is
    // dropped and never touches a dead object.
    Glib::signal_idle().connect_once(sigc::track_obj(
        [this] {
            relayoutQueued_ = false;
            const Gtk::Widget* top = get_toplevel();
            // The width is read again because the window may have changed since the turn was
            // queued; if it is back on the old side of the limit, arrange returns without doing
            // anything.
            const int width = top && top->get_is_toplevel() ? top->get_allocated_width() : get_allocated_width();
            arrange(width >= kAuthTwoColumnWidth);
        },
        *this));
}

void AuthSplitPage::arrange(bool wide) {
    // arranged_ lets the first call through even when it asks for the value wide_ starts with.
    if (arranged_ && wide == wide_) return;
    arranged_ = true;
    wide_ = wide;
    // This has to come before the deletion: destroying a GTK container destroys what is in it, and
    // the caller's form would go with the old frame.
    if (auto* parent = formHolder_.get_parent()) parent->remove(formHolder_);
    // get_children returns a separate list, so deleting the widgets does not disturb the loop.
    for (Gtk::Widget* child : get_children()) delete child;
    auto* limit = Gtk::manage(new vondi::auth_form::MaxWidthBox(wide ? options_.wideMax : options_.narrowMax, Gtk::ORIENTATION_VERTICAL));
    limit->set_valign(Gtk::ALIGN_CENTER);
    limit->set_margin_top(24);
    limit->set_margin_bottom(24);
    limit->set_margin_start(24);
    limit->set_margin_end(24);
    limit->pack_start(formHolder_, false, false);
    auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
    scroll->set_name("auth-form-scroll");
    // Never wider than the window gives: the window's width picks the layout, the form must not push it.
    scroll->set_policy(Gtk::POLICY_EXTERNAL, options_.scrollBars ? Gtk::POLICY_AUTOMATIC : Gtk::POLICY_EXTERNAL);
    scroll->add(*limit);
    auto* formSide = Gtk::manage(new Gtk::EventBox());
    formSide->set_name("auth-form-side");
    vondi::applyThemeRole(GTK_WIDGET(formSide->gobj()), vondi::ThemeRole::surface);
    formSide->add(*scroll);
    pack_start(*formSide, true, true);
    if (wide) {
        auto* panel = Gtk::manage(new AuthGradientPanel());
        if (options_.panel) {
            // A panel callback may return null; the gradient is then shown without content.
            if (Gtk::Widget* content = options_.panel()) panel->pack_start(*content, true, true);
        }
        pack_start(*panel, true, true);
    }
    show_all();
    // Called last, so the listener finds the new layout in place and wide() already giving the new
    // value.
    if (options_.onLayout) options_.onLayout(wide);
}

}  // namespace quillory
