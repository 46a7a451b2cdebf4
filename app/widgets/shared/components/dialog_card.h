#pragma once

// The card the assessment dialogs are laid out on: a surface with the large
// rounded corners, a title, the dialog's own rows and a row of actions at the
// end. Widgets are named from the card's name: "<name>_title".

#include "vondi_common/theme/tokens/argb.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Gtk {
class Box;
class Button;
class Label;
class Widget;
}

namespace vondi {
struct TextStyle;
}

namespace quillory {

// A managed vertical card named name, with its title label on top.
Gtk::Box* dialogCard(const std::string& name, const std::string& title, int width = 420);
// A left-aligned wrapping line of plain text added to box.
Gtk::Label* dialogCardLine(Gtk::Box& box, const std::string& name, const std::string& text);
// The card's row of actions at its end (right-aligned); buttons go in with dialogCardButton.
Gtk::Box* dialogCardActions(Gtk::Box& card);
// A button in actions: flat, or filled with fillArgb (0xAARRGGBB) behind white text.
Gtk::Button* dialogCardButton(Gtk::Box& actions, const std::string& name, const std::string& label,
                              std::uint32_t fillArgb = 0);

// Paints widget's text and icon glyphs in color, over background with rounded
// corners when one is given (a widget-local style, so a theme change of the
// caller's restyles nothing else).
void dialogCardPaint(Gtk::Widget& widget, vondi::Argb color, std::optional<vondi::Argb> background = std::nullopt,
                     int radius = 0, std::string_view extraCss = {});
// A managed Material icon glyph named name, in color.
Gtk::Widget* dialogCardIcon(std::string_view icon, int size, vondi::Argb color, const std::string& name = {});
// The style's size in logical pixels, fallback when it has none.
double dialogCardSize(const vondi::TextStyle& style, double fallback);
// A managed plain-text label (never markup), left-aligned, in one style.
Gtk::Label* dialogCardText(const std::string& name, const std::string& text, double sizePx, int weight,
                           vondi::Argb color);

}  // namespace quillory
