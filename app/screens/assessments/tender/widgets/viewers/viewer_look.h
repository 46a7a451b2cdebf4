#pragma once

// The small pieces the file viewers draw alike: tinted glyphs, styled
// labels, chips and the progress ring.

#include "vondi_common/theme/tokens/argb.h"

#include <gtkmm/drawingarea.h>

#include <optional>
#include <string>

namespace Gtk {
class Box;
class Button;
class Label;
class Widget;
}

namespace vondi {
struct AppThemeData;
struct TextStyle;
}

namespace quillory::viewers {

// A managed Lucide glyph; without a colour it takes the text colour.
Gtk::Widget* glyph(char32_t codePoint, int size, std::optional<vondi::Argb> color = std::nullopt);
// A managed label in the style's size, the weight (the style's when absent) and the colour.
Gtk::Label* styledLabel(const std::string& text, const vondi::TextStyle& style, std::optional<int> weight,
                        vondi::Argb color);
// The same margin on all four sides.
// A named message label: centred lines that wrap.
Gtk::Label* centredMessage(const char* name, const std::string& text, const vondi::TextStyle& style,
                          vondi::Argb color);

void setInset(Gtk::Widget& widget, int inset);
// Removes and deletes every child of the box.
void clearBox(Gtk::Box& box);
// A managed vertically scrolling area named name, holding content with the inset around it.
Gtk::Widget* insetScroller(const char* name, Gtk::Widget& content, int inset);
// Puts toolbar (managed) in place of the viewer's first child, which is not body.
void replaceToolbar(Gtk::Box& viewer, const Gtk::Widget& body, Gtk::Widget& toolbar);
// Digits of equal width, for times and counters that change.
void useTabularFigures(Gtk::Label& label);
// Background colour, corner radius and inset of a widget (chips, tiles, bars).
void setFill(Gtk::Widget& widget, vondi::Argb color, double radius, int padX, int padY);
const vondi::AppThemeData& themeOf(const Gtk::Widget& widget);
// A managed raised button named name: the glyph at 18 px, then the label.
Gtk::Button* glyphButton(const char* name, char32_t codePoint, const std::string& label);
// A managed 80 x 80 tile in a light tint holding the glyph at 40 px in the tint.
Gtk::Widget* glyphTile(const char* name, char32_t codePoint, vondi::Argb tint);

// A circular progress indicator: a full turn at 1; spins while indeterminate.
class ProgressRing : public Gtk::DrawingArea {
public:
    explicit ProgressRing(int size, double strokeWidth = 4);
    ~ProgressRing() override;
    // None: indeterminate.
    void setFraction(std::optional<double> fraction);
    const std::optional<double>& fraction() const { return fraction_; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    std::optional<double> fraction_;
    double stroke_;
    guint tick_ = 0;
    double phase_ = 0;
};

}  // namespace quillory::viewers
