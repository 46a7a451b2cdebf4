#pragma once

// The drawing shared by the icon fonts: one glyph of a family centred in a
// square drawing area, an outlined square where the font has no glyph.

#include <optional>
#include <string>

typedef struct _GtkWidget GtkWidget;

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

}  // namespace vondi
