#pragma once

// The drawing shared by the icon fonts: one glyph of a family centred in a
// square drawing area, an outlined square where the font has no glyph.

#include <optional>
#include <string>

typedef struct _GtkWidget GtkWidget;
typedef struct _cairo cairo_t;

namespace vondi {

struct IconGlyph {
    const char* family;
    // How warnings name the icon ("check", "U+E290") and their tag ("MaterialIcons").
    std::string label;
    const char* logTag;
    std::optional<char32_t> codepoint;
    int size;
    const char* styleClass;
};

// The widget; an icon without a code point warns at once, one whose glyph is
// missing when first drawn (each label once per run).
GtkWidget* makeIconGlyph(IconGlyph icon);

// What that widget draws, for a widget that paints an icon itself: the glyph
// centred in a width × height box at cr's origin, in cr's source, shaped with
// widget's font settings; the square where the font has no glyph.
void paintIconGlyph(GtkWidget* widget, cairo_t* cr, const IconGlyph& icon, int width, int height);

}  // namespace vondi
