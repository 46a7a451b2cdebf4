#pragma once

// What the quote dialogs share: an entry of the dialog layer whose barrier tap
// and Escape can be refused while the dialog waits on the server, the card
// look, and plain-text labels (texts from the server are never markup).

#include <functional>
#include <string>

namespace Gtk {
class Label;
class Widget;
}  // namespace Gtk

namespace vondi {
struct TextStyle;
}

namespace quillory::quote_dialogs {

// Opens content (managed, unparented) as a modal entry over context. A tap on
// the barrier or Escape closes it and calls dismissed only while mayDismiss
// holds; the opener or the layer going closes it and calls dismissed always.
// Gives the function that closes it without dismissed, or an empty function
// when there is no dialog layer above context (nothing opened).
std::function<void()> openGuardedEntry(Gtk::Widget& context, Gtk::Widget& content, const std::string& name,
                                       std::function<bool()> mayDismiss, std::function<void()> dismissed);

// A label showing text as it is, left-aligned, in style and colour.
Gtk::Label* plainLabel(const std::string& text, const std::string& name, const vondi::TextStyle& style,
                       unsigned colour);

}  // namespace quillory::quote_dialogs
