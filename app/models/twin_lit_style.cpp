#include "app/models/twin_lit_style.h"

#include "vondi_common/theme/tokens/app_shape.h"

namespace quillory {

namespace {

constexpr double kLitBorderWidth = 3;

// A scheme whose tertiary role is left blank (fully transparent) borrows the secondary.
vondi::Argb litBorderColor(const vondi::ColorScheme& scheme) {
    return (scheme.tertiary >> 24) != 0 ? scheme.tertiary : scheme.secondary;
}

}  // namespace

vondi::Argb twinLitTint(const vondi::ColorScheme& scheme) { return (scheme.tertiaryContainer & 0x00FFFFFFu) | 0x99000000u; }

vondi::BoxDecoration twinLitRowDecoration(const vondi::ColorScheme& scheme) {
    vondi::BoxDecoration decoration;
    decoration.color = twinLitTint(scheme);
    decoration.leftBorder = vondi::BorderSide{litBorderColor(scheme), kLitBorderWidth};
    return decoration;
}

vondi::BoxDecoration twinLitCardDecoration(const vondi::ColorScheme& scheme) {
    vondi::BoxDecoration decoration;
    decoration.color = twinLitTint(scheme);
    decoration.border = vondi::BorderSide{litBorderColor(scheme), kLitBorderWidth};
    decoration.borderRadius = vondi::AppShape::smBorder;
    return decoration;
}

}  // namespace quillory
