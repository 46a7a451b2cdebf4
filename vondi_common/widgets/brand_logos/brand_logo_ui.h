#pragma once

// The pieces the brand-logo section and dialog are built from.

#include <string>

typedef struct _GtkWidget GtkWidget;

namespace Gtk {
class Button;
class Label;
class Widget;
}

namespace vondi::brand_logo_ui {

// A label in a text role ("bodyMedium", "headlineSmall" …), left-aligned.
Gtk::Label* label(const std::string& text, const char* textRole, const char* name = "");

// A button with a leading icon (a Material icon name, or a small spinner
// when busy) in a button style class ("outlined", "filled", "flat").
Gtk::Button* button(const std::string& text, const char* icon, const char* styleClass, const char* name,
                    bool busy = false);

// A round button showing only the icon, with its tooltip.
Gtk::Button* iconButton(const char* icon, const std::string& tooltip, const char* name);

// A small progress indicator (a running spinner).
Gtk::Widget* spinner(int size);

// Adds one of the section's style classes: "brand-logo-card" (a dialog's
// surface), "brand-logo-panel" (the image panel, radius 8), "brand-logo-semibold",
// "brand-logo-row" (a flat button drawn as a list row).
void style(Gtk::Widget& widget, const char* styleClass);

}  // namespace vondi::brand_logo_ui
