#pragma once

// Material icons by name, drawn from the icon font ("Material Icons", filled
// style, bundled under data/fonts).

#include <optional>
#include <string>
#include <string_view>

typedef struct _GtkWidget GtkWidget;

namespace vondi {

inline constexpr const char* kMaterialIconsFamily = "Material Icons";

// Adds the bundled icon fonts in `fontsDir` (the bundle's data/fonts) to this
// process's fontconfig. Start-up calls it before the first icon is drawn; tests
// call it too. False when a font file is missing or fontconfig refuses it.
bool registerIconFonts(const std::string& fontsDir);

// The font's code point for an icon name. The font has only the filled style,
// so a name ending in "_outlined" that the font lacks draws its base glyph
// ("diamond_outlined" -> "diamond"). None for a name the font does not know.
std::optional<char32_t> materialIconCodepoint(std::string_view name);

// A new widget showing the named glyph at `size` logical pixels in the text
// colour of its style context. A name without a glyph draws an outlined square
// of that size and colour instead, and logs one warning per name.
GtkWidget* materialIcon(std::string_view name, int size = 24);

}  // namespace vondi
