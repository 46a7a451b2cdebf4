#include "vondi_common/theme/color/color_scheme.h"

namespace vondi {

// Stand-in until the colour utilities are ported: a fixed neutral scheme.
ColorScheme tonalSpotScheme(std::uint32_t seed, bool dark) {
    ColorScheme scheme;
    scheme.dark = dark;
    const std::uint32_t background = dark ? 0xFF141414u : 0xFFFAFAFAu;
    const std::uint32_t foreground = dark ? 0xFFE6E6E6u : 0xFF1A1A1Au;
#define VONDI_STAND_IN_ROLE(role) scheme.role = background;
    VONDI_COLOR_SCHEME_ROLES(VONDI_STAND_IN_ROLE)
#undef VONDI_STAND_IN_ROLE
    scheme.primary = 0xFF000000u | seed;
    scheme.onPrimary = dark ? 0xFF000000u : 0xFFFFFFFFu;
    scheme.onSurface = foreground;
    scheme.onSurfaceVariant = foreground;
    scheme.outline = 0xFF808080u;
    scheme.outlineVariant = 0xFFC0C0C0u;
    scheme.shadow = 0xFF000000u;
    scheme.surfaceTint = scheme.primary;
    return scheme;
}

}  // namespace vondi
