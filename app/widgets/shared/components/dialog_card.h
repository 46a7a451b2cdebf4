#pragma once

// The card the assessment dialogs are laid out on: a surface with the large
// rounded corners, a title, the dialog's own rows and a row of actions at the
// end. Widgets are named from the card's name: "<name>_title".

#include <cstdint>
#include <string>

namespace Gtk {
class Box;
class Button;
class Label;
class Widget;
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

}  // namespace quillory
