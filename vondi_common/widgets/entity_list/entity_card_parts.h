#pragma once

// The small parts an entity card is filled with: pills, facts, the owner's
// initial badge and the age text. Their texts are plain, never markup.

#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/utils/date_time.h"

#include <gdkmm/rectangle.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <pangomm/layout.h>

#include <memory>

#include <optional>
#include <string>

namespace Atk {
class Object;
}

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
// short width wraps the label rather than widening the pill. The fill, icon
// and text are painted by the pill itself, shaped once: a page of cards
// holds many pills, and a label and icon widget in each cost most of laying
// the page out.
class EntityCardPill : public Gtk::Container {
public:
    EntityCardPill(const std::string& label, Argb color, std::optional<char32_t> lucideIcon = std::nullopt,
                   Gtk::Widget* leading = nullptr);
    ~EntityCardPill() override;
    // Another label and colour in place (the leading part stays).
    void setLabel(const std::string& label, Argb color);

    const std::string& label() const;
    Argb color() const { return color_; }
    bool showsIcon() const;
    // The lines the label is drawn in at the pill's present width.
    int shownLines() const;

protected:
    GType child_type_vfunc() const override;
    void forall_vfunc(gboolean includeInternals, GtkCallback callback, gpointer data) override;
    void on_add(Gtk::Widget* child) override;
    void on_remove(Gtk::Widget* child) override;
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    void on_size_allocate(Gtk::Allocation& allocation) override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_style_updated() override;
    Glib::RefPtr<Atk::Object> get_accessible_vfunc() override;

private:
    struct Shaped;
    // Before the text: the leading widget's or the icon's width, and the gap after it.
    int leadWidth() const;
    int textRoom(int width) const;

    Argb color_;
    std::optional<char32_t> icon_;
    Gtk::Widget* leading_ = nullptr;
    std::unique_ptr<Shaped> text_;
    // Made only when assistive tools ask: each made at once cost every card its time.
    bool accessible_ = false;
};

// A card's title or description, drawn from kept layouts: the whole line
// shaped once, and a wrapped or cut layout only for a width too short for it,
// so measuring and allocating at one width shape it once. Wrapping breaks
// between words (inside a word too long for a line), at most lines lines, the
// last cut with an ellipsis; lines 0 is one line cut with an ellipsis.
// Accessibility reads its text, as a label's.
class EntityCardText : public Gtk::DrawingArea {
public:
    explicit EntityCardText(const std::string& text);
    ~EntityCardText() override;
    void setText(const std::string& text);
    // style's size at weight, in ink (alpha kept); lineHeight 0 keeps the font's own.
    void setLook(const TextStyle& style, int weight, Argb ink, double lineHeight = 0);
    void setLines(int lines);

    const std::string& text() const;
    int weight() const { return weight_; }
    int lines() const { return lines_; }
    // The layout drawn at the present width.
    Glib::RefPtr<Pango::Layout> shownLayout() const;

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_style_updated() override;
    Glib::RefPtr<Atk::Object> get_accessible_vfunc() override;

private:
    struct Shaped;
    // The whole line, shaped when first needed.
    Shaped& shaped() const;
    // The layout broken or cut at width.
    const Glib::RefPtr<Pango::Layout>& fittedAt(int width) const;

    std::unique_ptr<Shaped> shaped_;
    double size_ = 14;
    int weight_ = 400;
    double letterSpacing_ = 0;
    double lineHeight_ = 0;
    Argb ink_ = 0xFF000000;
    int lines_ = 0;
    bool accessible_ = false;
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
// name in upper case, or a person icon when the name is empty; painted by
// the badge itself.
class EntityCardInitialBadge : public Gtk::DrawingArea {
public:
    EntityCardInitialBadge(const std::string& name, const std::string& tooltip);
    ~EntityCardInitialBadge() override;
    // Another person's initial and tooltip in place.
    void setPerson(const std::string& name, const std::string& tooltip);
    // The first user-perceived character of text, upper-cased; empty for empty text.
    static std::string initialOf(const std::string& text);
    // What the badge shows; empty when it shows the person icon.
    const std::string& initial() const { return initial_; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_style_updated() override;
    Glib::RefPtr<Atk::Object> get_accessible_vfunc() override;

private:
    void showInitial(std::string initial);

    std::string initial_;
    bool accessible_ = false;
    // The initial, shaped when first drawn.
    mutable Glib::RefPtr<Pango::Layout> layout_;
};

// A card's date text, painted in one widget; in a list row it is a time
// slot of a fixed width with a clock before the text at its right end.
class EntityCardDate : public Gtk::DrawingArea {
public:
    EntityCardDate(const std::string& text, const std::string& tooltip);
    ~EntityCardDate() override;
    void setText(const std::string& text, const std::string& tooltip);
    // slotWidth 0: as wide as the text, no clock.
    void setLook(const TextStyle& style, Argb ink, int slotWidth);
    const std::string& text() const { return text_; }
    bool showsClock() const { return slotWidth_ > 0; }
    // Where the text and the clock are drawn, in the widget's coordinates (for tests).
    Gdk::Rectangle textPlace() const;
    Gdk::Rectangle clockPlace() const;

protected:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override;
    void get_preferred_height_vfunc(int& minimum, int& natural) const override;
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
    void on_style_updated() override;
    Glib::RefPtr<Atk::Object> get_accessible_vfunc() override;

private:
    const Glib::RefPtr<Pango::Layout>& layout() const;

    std::string text_;
    bool accessible_ = false;
    double size_ = 11;
    int weight_ = 500;
    double letterSpacing_ = 0;
    Argb ink_ = 0;
    int slotWidth_ = 0;
    mutable Glib::RefPtr<Pango::Layout> layout_;
    mutable Glib::RefPtr<Pango::Layout> cut_;
    mutable int cutWidth_ = -1;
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
