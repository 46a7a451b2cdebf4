#pragma once

// Small pieces the memory views share: labels cut to a number of lines,
// icons, CSS colours and the hover preview that wraps a card.

#include <cstdint>
#include <string>

namespace Gtk {
class Label;
class Widget;
}  // namespace Gtk

namespace vondi {

namespace memory_widgets {

// A plain-text label (never markup) of at most `lines` lines, ellipsised.
Gtk::Label* textLabel(const std::string& text, const std::string& name, int lines = 1);
// Line spacing as a factor of the font's height (1.35 for card content).
void setLineHeight(Gtk::Label& label, double factor);
// A managed Material icon.
Gtk::Widget* icon(const char* name, int size);
// "rgba(r,g,b,a)" of an ARGB colour with its alpha scaled by opacity.
std::string cssColor(std::uint32_t argb, double opacity = 1.0);

// Wraps card (managed) so that the pointer over it shows content as markdown
// in the overlay layer, placed by placeMemoryPreview; the preview goes when
// the pointer leaves or the card goes.
Gtk::Widget* withMarkdownHoverPreview(Gtk::Widget& card, std::string content);

}  // namespace memory_widgets

}  // namespace vondi
