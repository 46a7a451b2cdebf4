/*
 * Fills a ColorScheme from a seed by resolving each listed role against one tonal-spot scheme. The
 * role macro expands to one assignment per role, so every listed name must exist both as a field
 * and as a DynamicRole.
 */
#include "vondi_common/theme/color/color_scheme.h"

#include "vondi_common/theme/color/dynamic_scheme.h"

namespace vondi {

ColorScheme tonalSpotScheme(std::uint32_t seed, bool dark) {
    using color::DynamicRole;
    const color::DynamicScheme scheme = color::DynamicScheme::tonalSpot(color::Hct::fromInt(seed), dark, 0.0);
    const auto argb = [&](DynamicRole role) { return color::dynamicArgb(scheme, role); };

    ColorScheme result;
    result.dark = dark;
#define VONDI_TONAL_SPOT_ROLE(role) result.role = argb(DynamicRole::role);
    VONDI_COLOR_SCHEME_ROLES(VONDI_TONAL_SPOT_ROLE)
#undef VONDI_TONAL_SPOT_ROLE
    return result;
}

}  // namespace vondi
