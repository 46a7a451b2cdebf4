#pragma once

// The small parts an entity card is filled with: pills, facts, the owner's
// initial badge and the age text. Their texts are plain, never markup.

#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/utils/date_time.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <optional>
#include <string>

namespace vondi {

struct TextStyle;

// Gives widget the style class className, whose declarations live once in a
// stylesheet of the whole screen. Cards repeat a few looks (a pill colour, an
// accent) many times over; a stylesheet of each widget's own would make GTK
// work out every one of their styles apart.
void applySharedStyle(Gtk::Widget& widget, const std::string& className, const std::string& declarations);
// A class name for a look in one colour: prefix + "-" + the colour's hex digits.
std::string colorClass(const std::string& prefix, Argb color);

// A label's whole text in style's size, at weight, in color (alpha kept);
// lineHeight 0 leaves the font's own.
void setEntityCardTextStyle(Gtk::Label& label, const TextStyle& style, int weight, Argb color, double lineHeight = 0);
// A managed Lucide glyph at size in color.
Gtk::Widget* entityCardGlyph(char32_t codePoint, int size, Argb color);

// A rounded label in a colour on a 12 % fill of it, led by leading (a managed
// widget, such as a small spinner) or else by an optional Lucide icon. A
// short width wraps the label rather than widening the pill.
class EntityCardPill : public Gtk::Box {
public:
    EntityCardPill(const std::string& label, Argb color, std::optional<char32_t> lucideIcon = std::nullopt,
                   Gtk::Widget* leading = nullptr);
    // Another label and colour in place (the leading part stays).
    void setLabel(const std::string& label, Argb color);

private:
    void styleLabel(const std::string& label);

    Argb color_;
    Gtk::Widget* glyph_ = nullptr;
    Gtk::Label* text_ = nullptr;
};

// A small fact: a 13 px icon and one line of text. With a tooltip, hovering
// shows it and accessibility reads it in place of the icon and text.
class EntityCardFact : public Gtk::Box {
public:
    EntityCardFact(char32_t lucideIcon, const std::string& text, std::optional<std::string> tooltip = std::nullopt);
    // Another text and tooltip for the same icon; a fact made with a tooltip keeps one.
    void setText(const std::string& text, const std::optional<std::string>& tooltip);

private:
    Gtk::Widget* glyph_;
    Gtk::Label* label_;
};

// An 18 px circle with the first character (a whole grapheme) of the trimmed
// name in upper case, or a person icon when the name is empty.
class EntityCardInitialBadge : public Gtk::Box {
public:
    EntityCardInitialBadge(const std::string& name, const std::string& tooltip);
    // Another person's initial and tooltip in place.
    void setPerson(const std::string& name, const std::string& tooltip);
    // The first user-perceived character of text, upper-cased; empty for empty text.
    static std::string initialOf(const std::string& text);

private:
    void showInitial(const std::string& initial);

    Gtk::Label* initial_ = nullptr;
    Gtk::Widget* placeholder_ = nullptr;
};

// The short age of timestamp ("3d"), with label and its date as the tooltip
// ("Updated Yesterday").
class EntityCardAge : public Gtk::Label {
public:
    EntityCardAge(const DateTime& timestamp, const std::string& label);
    // Another timestamp and label in place.
    void setTimestamp(const DateTime& timestamp, const std::string& label);
};

}  // namespace vondi
