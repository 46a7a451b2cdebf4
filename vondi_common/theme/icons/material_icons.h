#pragma once

// Material icons by name, drawn from the icon font.

#include <string_view>

typedef struct _GtkWidget GtkWidget;

namespace vondi {

// A new widget showing the named glyph at `size` logical pixels in the text
// colour of its style context.
GtkWidget* materialIcon(std::string_view name, int size = 24);

}  // namespace vondi
