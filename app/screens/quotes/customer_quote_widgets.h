#pragma once

// The small pieces the customer quote list and page both draw.

#include "vondi_common/models/customer_quote.h"
#include "vondi_common/theme/tokens/argb.h"

#include <string>

namespace Gtk {
class Label;
class Widget;
}  // namespace Gtk

namespace quillory {

// The wire text, small and bold, on its status's solid rounded surface.
Gtk::Widget* customerQuoteBadge(const Gtk::Widget& themed, vondi::CustomerQuoteStatus status, const std::string& name);
// A left-aligned plain-text label in the size, weight and colour given.
Gtk::Label* customerQuoteLabel(const std::string& text, const std::string& name, double sizePx, int weight,
                               vondi::Argb color);
// A themed material icon.
Gtk::Widget* customerQuoteIcon(const std::string& icon, int size, vondi::Argb color, double opacity = 1.0);

}  // namespace quillory
