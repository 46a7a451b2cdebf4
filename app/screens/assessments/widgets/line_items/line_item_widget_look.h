#pragma once

// Text looks and icons for the small line-item widgets (quick edit row, lock
// badge, totals bar, outline): set with Pango attributes and one stylesheet
// per widget that needs a colour of its own, so long lists stay cheap.

#include "vondi_common/theme/app_theme.h"

#include <optional>
#include <string>
#include <string_view>

namespace Gtk {
class Label;
class Widget;
}

namespace quillory {

struct LabelLook {
    // A text role of the theme; its size and weight.
    const vondi::TextStyle* style = nullptr;
    std::optional<vondi::Argb> color;
    bool bold = false;
};

// Sets text as plain text (never markup) with the look's size, weight and colour.
void setLabelLook(Gtk::Label& label, const std::string& text, const LabelLook& look);

// A new managed material icon of size px in color.
Gtk::Widget* lineItemIcon(std::string_view name, int size, vondi::Argb color);

// Gives widget a background (and optional rounded corners) of its own.
void setLineItemBackground(Gtk::Widget& widget, vondi::Argb color, int radius = 0,
                           const std::string& extraCss = std::string());

// The elevated card a drop-down panel sits on, 4 px below its button.
Gtk::Widget* lineItemPopoverCard(Gtk::Widget& content, const char* name);

}  // namespace quillory
