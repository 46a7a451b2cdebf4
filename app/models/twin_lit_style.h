#pragma once

// The look of line items lit by the 3D-model highlight.

#include "vondi_common/theme/color/color_scheme.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/theme/tokens/box_decoration.h"

namespace quillory {

// The scheme's tertiary container at 60 % opacity (alpha 0x99).
vondi::Argb twinLitTint(const vondi::ColorScheme& scheme);
// That tint as fill, a 3 px border of the same colour and the small corner radius.
vondi::BoxDecoration twinLitCardDecoration(const vondi::ColorScheme& scheme);

}  // namespace quillory
