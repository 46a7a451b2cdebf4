#pragma once

// The look of rows and cards lit by the 3D-model highlight.

#include "vondi_common/theme/color/color_scheme.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/theme/tokens/box_decoration.h"

namespace quillory {

// The scheme's tertiary container at 60 % opacity (alpha 0x99).
vondi::Argb twinLitTint(const vondi::ColorScheme& scheme);
// The tint as fill and a 3 px bar on the left in the tertiary colour.
vondi::BoxDecoration twinLitRowDecoration(const vondi::ColorScheme& scheme);
// The tint as fill, a 3 px border all round in the tertiary colour and the small corner radius.
vondi::BoxDecoration twinLitCardDecoration(const vondi::ColorScheme& scheme);

}  // namespace quillory
