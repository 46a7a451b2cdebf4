/*
 * Turns the theme's colours into one stylesheet for the screen and builds the small widgets that
 * use its classes. ensureChromeStylesheet reads the colours seen from a widget, has chromeCss
 * write the rules and loads them into a single shared provider. The icon and button helpers only
 * attach class names, so widgets built earlier change their look when the sheet is reloaded.
 * ChromeBackground works apart from this: it moves a content widget from one gradient surface to
 * the next.
 */
#include "app/core/navigation/chrome_style.h"

#include "app/core/chrome_foreground.h"
#include "vondi_common/theme/appearance/chrome_gradient_surface.h"
#include "vondi_common/theme/icons/lucide_icons.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"

#include <fmt/format.h>
#include <gdkmm/screen.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include <optional>

namespace quillory {

namespace {

// Fills a CSS template with fmt. Doubled braces come out as literal ones and single braces name an
// argument, so ".{fg} label {{ color: {onPrimary}; }}" becomes ".chrome-fg label { color: ...; }".
// A new placeholder needs a matching fmt::arg below, or formatting fails.
std::string chromeCss(vondi::Argb onPrimary, vondi::Argb error) {
    using vondi::cssColor;
    using vondi::withOpacity;
    // The order of the nav item rules matters. .hovered, .selected and :active have equal weight
    // in CSS, so the later rule wins: an item both hovered and selected gets the 20 % tint, not
    // the 10 % one. The account menu rows tint from currentColor instead, so their hover follows
    // the row's own text colour.
    return fmt::format(
        ".{fg}, .{fg} label {{ color: {onPrimary}; }}\n"
        ".{muted}, .{muted} label {{ color: {muted70}; }}\n"
        ".{faint}, .{faint} label {{ color: {faint75}; }}\n"
        ".{error}, .{error} label {{ color: {errorColor}; }}\n"
        ".{divider} {{ background-color: {tint20}; min-height: 1px; min-width: 1px; }}\n"
        "button.{iconButton} {{ padding: 0; margin: 0; min-width: 0; min-height: 0; border: none;"
        " background: none; box-shadow: none; color: {onPrimary}; border-radius: 8px; }}\n"
        "button.{iconButton}:hover {{ background-color: {tint10}; }}\n"
        "button.{item} {{ padding: 0 12px; margin: 0; min-height: 40px; border: none; background: none;"
        " box-shadow: none; border-radius: 8px; color: {onPrimary}; }}\n"
        "button.{item}.hovered {{ background-color: {tint10}; }}\n"
        "button.{item}.selected {{ background-color: {tint20}; }}\n"
        "button.{item}:active {{ background-color: {tint20}; }}\n"
        ".{initials} {{ background-color: {tint20}; color: {onPrimary}; border-radius: 16px; }}\n"
        "button.{item} label {{ font-size: 14px; font-weight: 500; }}\n"
        "button.{item}.selected label {{ font-weight: 600; }}\n"
        ".chrome-version {{ font-size: 11px; }}\n"
        ".chrome-avatar {{ border: 1px solid {tint30}; border-radius: 16px; }}\n"
        ".chrome-initials-text {{ font-size: 12px; font-weight: 700; color: {onPrimary}; }}\n"
        ".chrome-account-name {{ font-size: 12px; font-weight: 500; }}\n"
        ".chrome-account-email {{ font-size: 10px; }}\n"
        ".chrome-module-heading {{ font-size: 16px; font-weight: 600; }}\n"
        "popover.account-menu-popover {{ border-radius: 12px; }}\n"
        "button.account-menu-row {{ padding: 8px 16px; border: none; background: none; box-shadow: none;"
        " border-radius: 8px; }}\n"
        "button.account-menu-row:hover {{ background-color: alpha(currentColor, 0.08); }}\n",
        fmt::arg("fg", kChromeForeground), fmt::arg("muted", kChromeMuted), fmt::arg("faint", kChromeFaint),
        fmt::arg("error", kChromeError), fmt::arg("divider", kChromeDivider),
        fmt::arg("iconButton", kChromeIconButton), fmt::arg("item", kChromeNavItem),
        fmt::arg("initials", kChromeInitials), fmt::arg("onPrimary", cssColor(onPrimary)),
        fmt::arg("muted70", cssColor(withOpacity(onPrimary, 0.7))),
        fmt::arg("faint75", cssColor(withOpacity(onPrimary, 0.75))), fmt::arg("errorColor", cssColor(error)),
        fmt::arg("tint20", cssColor(withOpacity(onPrimary, 0.2))),
        fmt::arg("tint10", cssColor(withOpacity(onPrimary, 0.1))),
        fmt::arg("tint30", cssColor(withOpacity(onPrimary, 0.3))));
}

}  // namespace

// The provider and the colours it was built from are static, so all callers share one sheet. If
// two widgets see different colours, the latest call decides for the whole screen.
void ensureChromeStylesheet(const Gtk::Widget& widget) {
    static Glib::RefPtr<Gtk::CssProvider> provider;
    static std::optional<std::pair<vondi::Argb, vondi::Argb>> installed;
    const auto& scheme = vondi::appThemeOf(widget).colorScheme;
    const std::pair colours{chromeForeground(widget), scheme.error};
    // An empty optional equals no pair, so the first call always gets past this line. Later calls
    // with unchanged colours stop here, which makes it cheap to call from every mount.
    if (installed == colours) return;
    auto screen = Gdk::Screen::get_default();
    // Returning before installed is set lets a later call try again once there is a screen.
    if (!screen) return;
    // The provider is added to the screen once. Later colour changes reload its content, so old
    // sheets do not pile up. The raised priority lets these rules win over sheets at plain
    // application priority.
    if (!provider) {
        provider = Gtk::CssProvider::create();
        Gtk::StyleContext::add_provider_for_screen(screen, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
    }
    provider->load_from_data(chromeCss(colours.first, colours.second));
    // Recorded only after loading: if load_from_data throws, the next call does not take these
    // colours for installed.
    installed = colours;
}

// GTK keeps a class only once per widget, so adding it again changes nothing. The class may be
// added before the stylesheet is installed.
void addStyleClass(Gtk::Widget& widget, const char* styleClass) {
    widget.get_style_context()->add_class(styleClass);
}

Gtk::Widget* chromeMaterialIcon(std::string_view name, int size) {
    auto* icon = Glib::wrap(vondi::materialIcon(name, size));
    return Gtk::manage(icon);
}

Gtk::Widget* chromeLucideIcon(char32_t codePoint, int size) {
    auto* icon = Glib::wrap(vondi::lucideIcon(codePoint, size));
    return Gtk::manage(icon);
}

Gtk::Button* chromeIconButton(Gtk::Widget* icon, const std::string& name, const std::string& tooltip,
                              std::function<void()> onPressed, int size) {
    auto* button = Gtk::manage(new Gtk::Button());
    styleChromeIconButton(*button, icon, name, tooltip, std::move(onPressed), size);
    return button;
}

// Takes an existing button, so a caller can style one it made itself. Call it once per button: a
// second call would find the child place taken and connect a second click handler. icon must not
// be null.
void styleChromeIconButton(Gtk::Button& target, Gtk::Widget* icon, const std::string& name,
                           const std::string& tooltip, std::function<void()> onPressed, int size) {
    Gtk::Button* button = &target;
    button->set_name(name);
    button->set_tooltip_text(tooltip);
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_focus_on_click(false);
    // A size request is only a minimum; the centred alignment below keeps a larger parent from
    // stretching the button.
    button->set_size_request(size, size);
    button->set_halign(Gtk::ALIGN_CENTER);
    button->set_valign(Gtk::ALIGN_CENTER);
    addStyleClass(*button, kChromeIconButton);
    icon->set_halign(Gtk::ALIGN_CENTER);
    icon->set_valign(Gtk::ALIGN_CENTER);
    button->add(*icon);
    // An empty function is not connected, since calling it on a click would throw.
    if (onPressed) button->signal_clicked().connect(std::move(onPressed));
    button->show_all();
}

Gtk::Widget* namedSlot(const std::string& name) {
    auto* slot = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    slot->set_name(name);
    slot->show();
    return slot;
}

// Only references to both widgets are kept, so they must outlive this object. On this first
// place() surface_ is still null and there is nothing to take down.
ChromeBackground::ChromeBackground(Gtk::Box& holder, Gtk::Widget& content, vondi::LinearGradient gradient)
    : holder_(holder), content_(content) {
    place(gradient);
}

void ChromeBackground::setGradient(const vondi::LinearGradient& gradient) {
    // Within a scope the surface does not paint its own gradient, so a new surface would change
    // nothing; an equal gradient needs none either.
    if (surface_->hasScope() || gradient == gradient_) return;
    place(gradient);
}

// Replaces the surface object, so a reference obtained from surface() must not be kept across a
// gradient change.
void ChromeBackground::place(const vondi::LinearGradient& gradient) {
    auto* next = Gtk::manage(new vondi::ChromeGradientSurface(gradient));
    next->set_hexpand(true);
    next->set_vexpand(true);
    if (surface_) {
        // The content comes out first: it can have only one parent, and it must not be inside the
        // old surface when that is deleted.
        surface_->remove(content_);
        holder_.remove(*surface_);
        delete surface_;
    }
    surface_ = next;
    gradient_ = gradient;
    surface_->pack_start(content_, Gtk::PACK_EXPAND_WIDGET);
    holder_.pack_start(*surface_, Gtk::PACK_EXPAND_WIDGET);
    surface_->show();
}

std::string locationPath(std::string_view location) {
    // With neither mark present end is npos, and substr then returns the whole string.
    // "/records/7?tab=a#x" gives end = 10 and the result "/records/7".
    const std::size_t end = location.find_first_of("?#");
    return std::string(location.substr(0, end));
}

}  // namespace quillory
