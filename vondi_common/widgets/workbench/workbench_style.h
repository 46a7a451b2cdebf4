#pragma once

// Drawing and ownership helpers the workbench views share.

#include "vondi_common/theme/tokens/argb.h"

#include <cairomm/context.h>

#include <string>

namespace Gtk {
class Widget;
}

namespace vondi {

struct TextStyle;

namespace workbench_detail {

// Fills the widget's own box: a draw's clip can reach beyond it.
void fillWidget(const Cairo::RefPtr<Cairo::Context>& cr, const Gtk::Widget& widget);
// A soft shadow under a rounded box, as of a card lifted by elevation pixels.
void paintShadow(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double r,
                 double elevation, Argb shadow);

// Sets the widget's text colour (icons drawn from the font follow it).
void setInk(Gtk::Widget& widget, Argb color);

// Deletes a managed view that was taken out (removal alone does not free it)
// on an idle turn, as its own handler may be what dropped it, unless it found
// a new parent meanwhile.
void deleteWhenIdleUnlessAdopted(Gtk::Widget& view);

// Pango markup of text in style and color.
std::string styledMarkup(const std::string& text, const TextStyle& style, Argb color, bool italic = false);

}  // namespace workbench_detail
}  // namespace vondi
