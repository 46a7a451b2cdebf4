#pragma once

// Margin and markup are two ways of entering one stored value: markup
// k = m / (1 − m), margin m = k / (1 + k). Both line-item dialogs link their
// two percent fields through MarginMarkupLink.

#include <sigc++/trackable.h>

#include <optional>
#include <string>
#include <string_view>

namespace Gtk {
class Entry;
}

namespace quillory {

// Rounded to two decimals, then trailing zeros and a bare point dropped: 25, 14.3, 0.
std::string twoDecimalPercent(double value);
// The decimal number a field's text reads as (trimmed); none when it reads as none.
std::optional<double> readDecimalField(std::string_view text);
// Markup percent of a margin percent; none for a margin of 100 % or more.
std::optional<double> markupForMargin(double marginPercent);
// Margin percent of a markup percent; none for a negative markup.
std::optional<double> marginForMarkup(double markupPercent);

// Writes each field from the other as the user types. The guards are plain
// flags: a text written by one listener never echoes back into the other.
class MarginMarkupLink : public sigc::trackable {
public:
    MarginMarkupLink(Gtk::Entry& margin, Gtk::Entry& markup);

private:
    void onMarginChanged();
    void onMarkupChanged();

    Gtk::Entry& margin_;
    Gtk::Entry& markup_;
    bool marginWriteGuard_ = false;
    bool markupWriteGuard_ = false;
};

}  // namespace quillory
