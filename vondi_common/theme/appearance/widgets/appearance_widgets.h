#pragma once

// What the appearance panel's views share: role colours for cairo drawing,
// text in the theme's sizes, plain buttons around drawn content, and the
// panel's one stylesheet for its fixed colours (caption bars, white marks).

#include "vondi_common/theme/theme_roles.h"

#include <gdkmm/rgba.h>

#include <cstdint>
#include <string>
#include <string_view>

typedef struct _cairo cairo_t;

namespace Gtk {
class Button;
class Label;
class Widget;
}  // namespace Gtk

namespace vondi::appearance {

// The role's text colour, or its background with background = true, as the
// role stylesheet styles widget (for colours drawn with cairo).
Gdk::RGBA roleColor(Gtk::Widget& widget, ThemeRole role, bool background = false);
void setSourceRgba(cairo_t* cr, const Gdk::RGBA& color, double opacity = 1.0);

// A label in one of the theme's text roles ("bodyMedium" …), so it follows the
// theme's sizes and font-size factor, at the given weight (0: the role's own).
Gtk::Label* makeText(const std::string& text, std::string_view role, int weight = 0);
// A label at a size the panel fixes in logical pixels (400 regular, 600 semibold).
Gtk::Label* makeSizedText(const std::string& text, double px, int weight = 400);

// A new Material icon widget (gtkmm-managed), with extra style classes.
Gtk::Widget* makeIcon(std::string_view name, int size, std::initializer_list<const char*> classes = {});

// Adds one of the panel's style classes, installing the panel's stylesheet once.
void addPanelClass(Gtk::Widget& widget, const char* styleClass);

// Panel classes.
inline constexpr const char* kPlainButton = "appearance-plain";          // no frame, padding or background
inline constexpr const char* kOnSwatch = "appearance-on-swatch";         // white marks on a colour
inline constexpr const char* kOnSwatchSoft = "appearance-on-swatch-soft";  // white at 0.8
inline constexpr const char* kCaptionBar = "appearance-caption";         // a preset's name bar
inline constexpr const char* kSelectedBadge = "appearance-selected-badge";
inline constexpr const char* kMutedText = "appearance-muted";            // text at 0.7
inline constexpr const char* kTallButton = "appearance-tall";            // 16 above and below the label

// "#RRGGBB" in upper case; alpha is not shown.
std::string formatColorToHex(std::uint32_t argb);

}  // namespace vondi::appearance
