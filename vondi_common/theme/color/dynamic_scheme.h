#pragma once

// Material Design 3 dynamic colours: a scheme's palettes and the rules that
// turn them into role colours with enough contrast. Ported from
// @material/material-color-utilities 0.4.0 (dynamiccolor/, contrast/,
// scheme/scheme_tonal_spot), Apache-2.0, Copyright 2022 Google LLC; the licence
// is in LICENSE.material-color-utilities. Only what the tonal-spot variant
// under the 2021 colour rules uses is ported (Flutter's ColorScheme.fromSeed).

#include <cstdint>

#include "vondi_common/theme/color/hct.h"
#include "vondi_common/theme/color/tonal_palette.h"

namespace vondi::color {

class DynamicScheme {
public:
    // Primary at the seed's hue with chroma 36, secondary 16, tertiary 60 degrees
    // on with 24, neutrals 6 and 8, the fixed error palette.
    static DynamicScheme tonalSpot(const Hct& sourceColor, bool isDark, double contrastLevel);

    bool isDark() const { return isDark_; }
    double contrastLevel() const { return contrastLevel_; }

    const TonalPalette& primaryPalette() const { return primary_; }
    const TonalPalette& secondaryPalette() const { return secondary_; }
    const TonalPalette& tertiaryPalette() const { return tertiary_; }
    const TonalPalette& neutralPalette() const { return neutral_; }
    const TonalPalette& neutralVariantPalette() const { return neutralVariant_; }
    const TonalPalette& errorPalette() const { return error_; }

private:
    DynamicScheme(bool isDark, double contrastLevel, TonalPalette primary, TonalPalette secondary,
                  TonalPalette tertiary, TonalPalette neutral, TonalPalette neutralVariant, TonalPalette error);

    bool isDark_;
    double contrastLevel_;
    TonalPalette primary_;
    TonalPalette secondary_;
    TonalPalette tertiary_;
    TonalPalette neutral_;
    TonalPalette neutralVariant_;
    TonalPalette error_;
};

// The roles of the 2021 colour rules (onInverseSurface is the original's inverseOnSurface,
// named as the colour scheme names it).
enum class DynamicRole {
    background, onBackground,
    surface, surfaceDim, surfaceBright,
    surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh, surfaceContainerHighest,
    onSurface, surfaceVariant, onSurfaceVariant, inverseSurface, onInverseSurface,
    outline, outlineVariant, shadow, scrim, surfaceTint,
    primary, onPrimary, primaryContainer, onPrimaryContainer, inversePrimary,
    secondary, onSecondary, secondaryContainer, onSecondaryContainer,
    tertiary, onTertiary, tertiaryContainer, onTertiaryContainer,
    error, onError, errorContainer, onErrorContainer,
    primaryFixed, primaryFixedDim, onPrimaryFixed, onPrimaryFixedVariant,
    secondaryFixed, secondaryFixedDim, onSecondaryFixed, onSecondaryFixedVariant,
    tertiaryFixed, tertiaryFixedDim, onTertiaryFixed, onTertiaryFixedVariant,
};

// The role's colour in the scheme, its tone moved by the contrast rules.
std::uint32_t dynamicArgb(const DynamicScheme& scheme, DynamicRole role);

// The tone nearest `ratio` contrast against a background tone (lighter for
// backgrounds below tone 60).
double foregroundTone(double backgroundTone, double ratio);
// The WCAG contrast ratio of two tones.
double contrastRatioOfTones(double toneA, double toneB);

}  // namespace vondi::color
