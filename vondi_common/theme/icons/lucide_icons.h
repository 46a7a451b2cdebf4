#pragma once

// Lucide icons by code point, drawn from the bundled Lucide icon font
// (data/fonts, added by registerIconFonts with the Material font).

typedef struct _GtkWidget GtkWidget;

namespace vondi {

inline constexpr const char* kLucideFamily = "Lucide";

// A new widget showing the glyph at `codePoint` at `size` logical pixels in
// the text colour of its style context. A code point the font cannot draw
// draws an outlined square of that size instead, and logs one warning.
GtkWidget* lucideIcon(char32_t codePoint, int size = 24);

}  // namespace vondi
