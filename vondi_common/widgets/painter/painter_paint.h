#pragma once

// Draws the painter's drawables with cairo, in canvas coordinates on the
// context's current transform.

#include "vondi_common/widgets/painter/drawables.h"

#include <cstddef>
#include <vector>

typedef struct _cairo cairo_t;

namespace vondi::painter {

void paintDrawable(cairo_t* cr, const Drawable& drawable);
// Every drawable but those whose indices are in skip (ascending).
void paintDrawables(cairo_t* cr, const std::vector<Drawable>& drawables, const std::vector<std::size_t>& skip = {});

}  // namespace vondi::painter
