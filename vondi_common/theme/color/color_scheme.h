#pragma once

// A Material Design 3 colour scheme: every role as 0xAARRGGBB.

#include <cstdint>

// Every role, in one order, for code that walks them all (golden tables, stylesheets).
#define VONDI_COLOR_SCHEME_ROLES(X)                                                                        \
    X(primary) X(onPrimary) X(primaryContainer) X(onPrimaryContainer)                                      \
    X(primaryFixed) X(primaryFixedDim) X(onPrimaryFixed) X(onPrimaryFixedVariant)                          \
    X(secondary) X(onSecondary) X(secondaryContainer) X(onSecondaryContainer)                              \
    X(secondaryFixed) X(secondaryFixedDim) X(onSecondaryFixed) X(onSecondaryFixedVariant)                  \
    X(tertiary) X(onTertiary) X(tertiaryContainer) X(onTertiaryContainer)                                  \
    X(tertiaryFixed) X(tertiaryFixedDim) X(onTertiaryFixed) X(onTertiaryFixedVariant)                      \
    X(error) X(onError) X(errorContainer) X(onErrorContainer)                                              \
    X(surface) X(onSurface) X(surfaceDim) X(surfaceBright)                                                 \
    X(surfaceContainerLowest) X(surfaceContainerLow) X(surfaceContainer) X(surfaceContainerHigh)           \
    X(surfaceContainerHighest) X(onSurfaceVariant) X(outline) X(outlineVariant)                            \
    X(shadow) X(scrim) X(inverseSurface) X(onInverseSurface) X(inversePrimary) X(surfaceTint)

namespace vondi {

struct ColorScheme {
    bool dark = false;
#define VONDI_COLOR_SCHEME_FIELD(role) std::uint32_t role = 0xFF000000u;
    VONDI_COLOR_SCHEME_ROLES(VONDI_COLOR_SCHEME_FIELD)
#undef VONDI_COLOR_SCHEME_FIELD

    friend bool operator==(const ColorScheme&, const ColorScheme&) = default;
};

// The tonal-spot scheme at contrast level 0 generated from a seed colour, as
// Material's colour utilities build it, without any of the product's overrides.
ColorScheme tonalSpotScheme(std::uint32_t seed, bool dark);

}  // namespace vondi
