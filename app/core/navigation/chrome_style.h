#pragma once

// What the navigation chrome's pieces share: their colours on the chrome
// gradient (on-primary and its tints) as one screen-wide stylesheet, flat
// icon buttons, and the Lucide or Material glyphs they show.

#include "vondi_common/theme/appearance/linear_gradient.h"

#include <functional>
#include <string>
#include <string_view>

namespace Gtk {
class Box;
class Button;
class Widget;
}

namespace vondi {
class ChromeGradientSurface;
}

namespace quillory {

// Style classes of the chrome stylesheet.
inline constexpr const char* kChromeForeground = "chrome-fg";        // on-primary text and icons
inline constexpr const char* kChromeMuted = "chrome-fg-muted";       // on-primary at 70 %
inline constexpr const char* kChromeFaint = "chrome-fg-faint";       // on-primary at 75 %
inline constexpr const char* kChromeError = "chrome-error";          // the error colour
inline constexpr const char* kChromeDivider = "chrome-divider";      // 1 px, on-primary at 20 %
inline constexpr const char* kChromeIconButton = "chrome-icon-button";  // flat, no padding
inline constexpr const char* kChromeNavItem = "chrome-nav-item";     // selected: 20 %, hovered: 10 %
inline constexpr const char* kChromeInitials = "chrome-initials";    // on-primary at 20 % fill

// Installs (or refreshes, when the theme's colours changed) the chrome's
// stylesheet for the theme seen from widget.
void ensureChromeStylesheet(const Gtk::Widget& widget);

void addStyleClass(Gtk::Widget& widget, const char* styleClass);

// A Material icon (by name) or a Lucide glyph (by code point), managed.
Gtk::Widget* chromeMaterialIcon(std::string_view name, int size);
Gtk::Widget* chromeLucideIcon(char32_t codePoint, int size);

// Makes button a flat size x size icon button in the chrome's foreground
// colour showing icon, with name, tooltip and press action.
void styleChromeIconButton(Gtk::Button& button, Gtk::Widget* icon, const std::string& name,
                           const std::string& tooltip, std::function<void()> onPressed, int size = 32);

// A flat size x size icon button in the chrome's foreground colour: icon
// made by the caller, name, tooltip and press action. Managed and shown.
Gtk::Button* chromeIconButton(Gtk::Widget* icon, const std::string& name, const std::string& tooltip,
                              std::function<void()> onPressed, int size = 32);

// An empty, named place another feature fills later.
Gtk::Widget* namedSlot(const std::string& name);

// Puts content on a ChromeGradientSurface packed into holder. Inside the
// shell's chrome scope the scope's gradient wins; outside one the surface
// paints the gradient it was made with, so a new gradient takes a new surface.
class ChromeBackground {
public:
    ChromeBackground(Gtk::Box& holder, Gtk::Widget& content, vondi::LinearGradient gradient);
    void setGradient(const vondi::LinearGradient& gradient);
    vondi::ChromeGradientSurface& surface() { return *surface_; }

private:
    void place(const vondi::LinearGradient& gradient);

    Gtk::Box& holder_;
    Gtk::Widget& content_;
    vondi::ChromeGradientSurface* surface_ = nullptr;
    vondi::LinearGradient gradient_;
};

// The location's path (the part before any query or fragment).
std::string locationPath(std::string_view location);

}  // namespace quillory
