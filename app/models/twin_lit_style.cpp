#include "app/models/twin_lit_style.h"

#include "vondi_common/theme/tokens/app_shape.h"

namespace quillory {

vondi::Argb twinLitTint(const vondi::ColorScheme& scheme) { return (scheme.tertiaryContainer & 0x00FFFFFFu) | 0x99000000u; }

vondi::BoxDecoration twinLitCardDecoration(const vondi::ColorScheme& scheme) {
    const vondi::Argb tint = twinLitTint(scheme);
    vondi::BoxDecoration decoration;
    decoration.color = tint;
    decoration.border = vondi::BorderSide{tint, 3};
    decoration.borderRadius = vondi::AppShape::smBorder;
    return decoration;
}

}  // namespace quillory
