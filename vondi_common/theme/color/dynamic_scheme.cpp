// Ported from @material/material-color-utilities 0.4.0 (dynamiccolor/dynamic_scheme,
// dynamic_color, color_spec_2021, contrast_curve, tone_delta_pair, contrast/contrast),
// Apache-2.0; see dynamic_scheme.h.
#include "vondi_common/theme/color/dynamic_scheme.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace vondi::color {

namespace {

// ---- Contrast ----------------------------------------------------------------------------

double ratioOfYs(double y1, double y2) {
    // Y runs from 0 to 100 here, so the offset is 5 instead of 0.05: white on black gives 105 / 5
    // = 21. The order of the arguments doesn't matter.
    const double lighter = y1 > y2 ? y1 : y2;
    const double darker = lighter == y2 ? y1 : y2;
    return (lighter + 5.0) / (darker + 5.0);
}

// A tone `ratio` lighter than `tone`, or -1 when none is.
double lighterTone(double tone, double ratio) {
    if (tone < 0.0 || tone > 100.0) return -1.0;
    const double darkY = yFromLstar(tone);
    // Solves the ratio formula for the lighter Y. For tone 50 and ratio 3, darkY is about 18.4 and
    // lightY about 65.3, which is tone 84.6, returned as 85.0. Ratio 4.5 would need a Y above 100,
    // so the result is -1.
    const double lightY = ratio * (darkY + 5.0) - 5.0;
    const double realContrast = ratioOfYs(lightY, darkY);
    const double delta = std::abs(realContrast - ratio);
    if (realContrast < ratio && delta > 0.04) return -1;
    // The 0.4 goes slightly beyond the exact solution, towards more contrast.
    const double returnValue = lstarFromY(lightY) + 0.4;
    if (returnValue < 0 || returnValue > 100) return -1;
    return returnValue;
}

// The mirror of lighterTone: a darker tone with the given ratio, or -1 when none exists. Tone 50
// at ratio 3 gives about 18.9; at ratio 7 the dark Y would be negative, so the answer is -1.
double darkerTone(double tone, double ratio) {
    if (tone < 0.0 || tone > 100.0) return -1.0;
    const double lightY = yFromLstar(tone);
    const double darkY = ((lightY + 5.0) / ratio) - 5.0;
    const double realContrast = ratioOfYs(lightY, darkY);
    const double delta = std::abs(realContrast - ratio);
    if (realContrast < ratio && delta > 0.04) return -1;
    const double returnValue = lstarFromY(darkY) - 0.4;
    if (returnValue < 0 || returnValue > 100) return -1;
    return returnValue;
}

// Falls back to white when no tone reaches the ratio, so the caller gets a usable tone but not
// necessarily the contrast it asked for.
double lighterToneUnsafe(double tone, double ratio) {
    const double safe = lighterTone(tone, ratio);
    return safe < 0.0 ? 100.0 : safe;
}

// The same with black as the fallback.
double darkerToneUnsafe(double tone, double ratio) {
    const double safe = darkerTone(tone, ratio);
    return safe < 0.0 ? 0.0 : safe;
}

// The tone is rounded before the test, so 59.4 prefers a light foreground and 59.5 does not.
bool tonePrefersLightForeground(double tone) { return jsRound(tone) < 60.0; }

// ---- The 2021 colour rules as a table ----------------------------------------------------

enum class PaletteKind { primary, secondary, tertiary, neutral, neutralVariant, error };
// Says how roleA of a pair relates to roleB. With nearer, roleA is the one closer to the surface
// in both modes; with lighter, it is the closer one in light mode and the farther one in dark
// mode; darker is the reverse of that.
enum class Polarity { nearer, lighter, darker };

// Four values at the contrast levels -1, 0, 0.5 and 1. Most specs store contrast ratios in it,
// while the surface roles use it for tones.
struct ContrastCurve {
    double low, normal, medium, high;

    // Interpolates between neighbouring points and holds the end values outside -1 to 1. The curve
    // {4.5, 7, 11, 21} gives 7 at level 0 and lerp(7, 11, 0.5) = 9 at level 0.25.
    double get(double contrastLevel) const {
        if (contrastLevel <= -1.0) return low;
        if (contrastLevel < 0.0) return lerp(low, normal, (contrastLevel - (-1)) / 1);
        if (contrastLevel < 0.5) return lerp(normal, medium, (contrastLevel - 0) / 0.5);
        if (contrastLevel < 1.0) return lerp(medium, high, (contrastLevel - 0.5) / 0.5);
        return high;
    }
};

// Two roles whose tones must stay at least delta apart. Both roles' specs carry the same pair with
// the same order of roles, because toneOf() works out the pair anew for whichever one is asked
// for.
struct ToneDeltaPair {
    DynamicRole roleA;
    DynamicRole roleB;
    double delta;
    Polarity polarity;
    bool stayTogether;
};

using ToneRule = double (*)(const DynamicScheme&);
using BackgroundRule = DynamicRole (*)(const DynamicScheme&);

// One role's rules, read by toneOf(). The tone is a starting point; it is moved for contrast when
// both a background and a contrastCurve are set. Rules are plain function pointers, so they can't
// hold state and take what they need from the scheme. secondBackground is read just for roles
// without a toneDeltaPair.
struct ColorSpec {
    PaletteKind palette;
    ToneRule tone;
    bool isBackground = false;
    BackgroundRule background = nullptr;
    BackgroundRule secondBackground = nullptr;
    std::optional<ContrastCurve> contrastCurve;
    std::optional<ToneDeltaPair> toneDeltaPair;
};

// The surface that is hardest to stand out from. At level 0, surfaceBright is 24 in dark mode,
// above surfaceContainerHighest at 22, and surfaceDim is 87 in light mode, below its 90. A
// foreground that contrasts with this one contrasts at least as well with those containers.
DynamicRole highestSurface(const DynamicScheme& s) {
    return s.isDark() ? DynamicRole::surfaceBright : DynamicRole::surfaceDim;
}

const TonalPalette& paletteOf(const DynamicScheme& s, PaletteKind kind) {
    switch (kind) {
        case PaletteKind::primary: return s.primaryPalette();
        case PaletteKind::secondary: return s.secondaryPalette();
        case PaletteKind::tertiary: return s.tertiaryPalette();
        case PaletteKind::neutral: return s.neutralPalette();
        case PaletteKind::neutralVariant: return s.neutralVariantPalette();
        case PaletteKind::error: return s.errorPalette();
    }
    // Reached just for a value outside the enumerators; without it the function could end without
    // returning.
    return s.neutralPalette();
}

// A tone that depends only on brightness.
template <int Dark, int Light>
double byBrightness(const DynamicScheme& s) {
    return s.isDark() ? Dark : Light;
}

// The tone is a template argument because a ToneRule is a plain function pointer and a lambda
// capturing the number wouldn't convert to one.
template <int Tone>
double fixedTone(const DynamicScheme&) {
    return Tone;
}

// Wraps a fixed role as a BackgroundRule, for backgrounds that don't depend on the scheme.
template <DynamicRole Role>
DynamicRole roleRule(const DynamicScheme&) {
    return Role;
}

// The accent roles follow one pattern per palette: the colour, its on-colour,
// its container and the container's on-colour.
ColorSpec accent(PaletteKind palette, DynamicRole container, DynamicRole self) {
    // The container is roleA, so it is the nearer one and the accent the farther. In light mode at
    // level 0 the accent starts at 40 on surfaceDim 87, a ratio of about 4.6, which meets 4.5 and
    // leaves it at 40.
    return {.palette = palette,
            .tone = byBrightness<80, 40>,
            .isBackground = true,
            .background = highestSurface,
            .contrastCurve = ContrastCurve{3, 4.5, 7, 7},
            .toneDeltaPair = ToneDeltaPair{container, self, 10, Polarity::nearer, false}};
}

ColorSpec onAccent(PaletteKind palette, BackgroundRule background) {
    // In light mode at level 0, 100 on an accent of 40 reaches about 6.5, short of the 7 asked
    // for. No lighter tone exists, so foregroundTone() falls back to 100 and the tone stays white.
    return {.palette = palette,
            .tone = byBrightness<20, 100>,
            .background = background,
            .contrastCurve = ContrastCurve{4.5, 7, 11, 21}};
}

ColorSpec accentContainer(PaletteKind palette, DynamicRole container, DynamicRole self) {
    // The pair must match the one in accent(), including the order of its roles. The curve asks
    // for a ratio of 1 at level 0, which any tone meets, so contrast moves the container just at
    // levels above 0 or below it.
    return {.palette = palette,
            .tone = byBrightness<30, 90>,
            .isBackground = true,
            .background = highestSurface,
            .contrastCurve = ContrastCurve{1, 1, 3, 4.5},
            .toneDeltaPair = ToneDeltaPair{container, self, 10, Polarity::nearer, false}};
}

ColorSpec onAccentContainer(PaletteKind palette, BackgroundRule container) {
    // In light mode at level 0, 30 on a container of 90 gives about 7.2, more than the 4.5
    // required.
    return {.palette = palette,
            .tone = byBrightness<90, 30>,
            .background = container,
            .contrastCurve = ContrastCurve{3, 4.5, 7, 11}};
}

ColorSpec fixedAccent(PaletteKind palette, ToneRule tone, DynamicRole fixed, DynamicRole fixedDim) {
    // The same tone serves light and dark mode. Fixed 90 and dim 80 are exactly the delta of 10
    // apart, so neither moves at level 0. stayTogether makes both leave the 50 to 59 zone when
    // either one is in it.
    return {.palette = palette,
            .tone = tone,
            .isBackground = true,
            .background = highestSurface,
            .contrastCurve = ContrastCurve{1, 1, 3, 4.5},
            .toneDeltaPair = ToneDeltaPair{fixed, fixedDim, 10, Polarity::lighter, true}};
}

ColorSpec onFixedAccent(PaletteKind palette, ToneRule tone, BackgroundRule fixedDim, BackgroundRule fixed,
                        ContrastCurve curve) {
    // The text may lie on either of the two fixed colours, so both are given as backgrounds and
    // toneOf() checks the tone against each.
    return {.palette = palette,
            .tone = tone,
            .background = fixedDim,
            .secondBackground = fixed,
            .contrastCurve = curve};
}

ColorSpec surfaceRole(ToneRule tone) {
    // Without a background there is nothing to contrast with, so toneOf() returns the tone as it
    // is. These roles are where its recursion ends.
    return {.palette = PaletteKind::neutral, .tone = tone, .isBackground = true};
}

// The rule table, built afresh at each call. Following backgrounds must always end at a role that
// has none, as in onPrimary, primary, surfaceDim; a cycle would make toneOf() recurse without end.
ColorSpec specOf(DynamicRole role) {
    using R = DynamicRole;
    using P = PaletteKind;
    switch (role) {
        case R::background:
        case R::surface: return surfaceRole(byBrightness<6, 98>);
        case R::onBackground:
            return {.palette = P::neutral,
                    .tone = byBrightness<90, 10>,
                    .background = roleRule<R::background>,
                    .contrastCurve = ContrastCurve{3, 3, 4.5, 7}};
        case R::surfaceDim:
            // The lambdas capture nothing, which lets them convert to ToneRule. The curve holds
            // tones here, so light mode gives 87 at level 0 and 75 at level 1.
            return surfaceRole([](const DynamicScheme& s) {
                return s.isDark() ? 6.0 : ContrastCurve{87, 87, 80, 75}.get(s.contrastLevel());
            });
        case R::surfaceBright:
            return surfaceRole([](const DynamicScheme& s) {
                return s.isDark() ? ContrastCurve{24, 24, 29, 34}.get(s.contrastLevel()) : 98.0;
            });
        case R::surfaceContainerLowest:
            return surfaceRole([](const DynamicScheme& s) {
                return s.isDark() ? ContrastCurve{4, 4, 2, 0}.get(s.contrastLevel()) : 100.0;
            });
        case R::surfaceContainerLow:
            return surfaceRole([](const DynamicScheme& s) {
                return s.isDark() ? ContrastCurve{10, 10, 11, 12}.get(s.contrastLevel())
                                  : ContrastCurve{96, 96, 96, 95}.get(s.contrastLevel());
            });
        case R::surfaceContainer:
            return surfaceRole([](const DynamicScheme& s) {
                return s.isDark() ? ContrastCurve{12, 12, 16, 20}.get(s.contrastLevel())
                                  : ContrastCurve{94, 94, 92, 90}.get(s.contrastLevel());
            });
        case R::surfaceContainerHigh:
            return surfaceRole([](const DynamicScheme& s) {
                return s.isDark() ? ContrastCurve{17, 17, 21, 25}.get(s.contrastLevel())
                                  : ContrastCurve{92, 92, 88, 85}.get(s.contrastLevel());
            });
        case R::surfaceContainerHighest:
            return surfaceRole([](const DynamicScheme& s) {
                return s.isDark() ? ContrastCurve{22, 22, 26, 30}.get(s.contrastLevel())
                                  : ContrastCurve{90, 90, 84, 80}.get(s.contrastLevel());
            });
        case R::onSurface:
            return {.palette = P::neutral,
                    .tone = byBrightness<90, 10>,
                    .background = highestSurface,
                    .contrastCurve = ContrastCurve{4.5, 7, 11, 21}};
        case R::surfaceVariant:
            return {.palette = P::neutralVariant, .tone = byBrightness<30, 90>, .isBackground = true};
        case R::onSurfaceVariant:
            return {.palette = P::neutralVariant,
                    .tone = byBrightness<80, 30>,
                    .background = highestSurface,
                    .contrastCurve = ContrastCurve{3, 4.5, 7, 11}};
        // Tones of the opposite brightness: light in dark mode and dark in light mode.
        // onInverseSurface and inversePrimary take their contrast from this role, not from the
        // ordinary surfaces.
        case R::inverseSurface: return surfaceRole(byBrightness<90, 20>);
        case R::onInverseSurface:
            return {.palette = P::neutral,
                    .tone = byBrightness<20, 95>,
                    .background = roleRule<R::inverseSurface>,
                    .contrastCurve = ContrastCurve{4.5, 7, 11, 21}};
        case R::outline:
            // In light mode at level 0, 50 on surfaceDim 87 gives about 3.2, just over the 3
            // required.
            return {.palette = P::neutralVariant,
                    .tone = byBrightness<60, 50>,
                    .background = highestSurface,
                    .contrastCurve = ContrastCurve{1.5, 3, 4.5, 7}};
        case R::outlineVariant:
            return {.palette = P::neutralVariant,
                    .tone = byBrightness<30, 80>,
                    .background = highestSurface,
                    .contrastCurve = ContrastCurve{1, 1, 3, 4.5}};
        case R::shadow:
        // Tone 0 in both modes, with no background, so contrast never lifts it from black.
        case R::scrim: return {.palette = P::neutral, .tone = fixedTone<0>};
        case R::surfaceTint:
            return {.palette = P::primary, .tone = byBrightness<80, 40>, .isBackground = true};

        case R::primary: return accent(P::primary, R::primaryContainer, R::primary);
        case R::onPrimary: return onAccent(P::primary, roleRule<R::primary>);
        case R::primaryContainer: return accentContainer(P::primary, R::primaryContainer, R::primary);
        case R::onPrimaryContainer: return onAccentContainer(P::primary, roleRule<R::primaryContainer>);
        case R::inversePrimary:
            // Uses the other mode's accent tone: 80 on inverseSurface 20 in light mode gives about
            // 7.7, and 40 on 90 in dark mode about 5.0, both above 4.5.
            return {.palette = P::primary,
                    .tone = byBrightness<40, 80>,
                    .background = roleRule<R::inverseSurface>,
                    .contrastCurve = ContrastCurve{3, 4.5, 7, 7}};
        case R::secondary: return accent(P::secondary, R::secondaryContainer, R::secondary);
        case R::onSecondary: return onAccent(P::secondary, roleRule<R::secondary>);
        case R::secondaryContainer: return accentContainer(P::secondary, R::secondaryContainer, R::secondary);
        case R::onSecondaryContainer: return onAccentContainer(P::secondary, roleRule<R::secondaryContainer>);
        case R::tertiary: return accent(P::tertiary, R::tertiaryContainer, R::tertiary);
        case R::onTertiary: return onAccent(P::tertiary, roleRule<R::tertiary>);
        case R::tertiaryContainer: return accentContainer(P::tertiary, R::tertiaryContainer, R::tertiary);
        case R::onTertiaryContainer: return onAccentContainer(P::tertiary, roleRule<R::tertiaryContainer>);
        case R::error: return accent(P::error, R::errorContainer, R::error);
        case R::onError: return onAccent(P::error, roleRule<R::error>);
        case R::errorContainer: return accentContainer(P::error, R::errorContainer, R::error);
        case R::onErrorContainer: return onAccentContainer(P::error, roleRule<R::errorContainer>);

        case R::primaryFixed: return fixedAccent(P::primary, fixedTone<90>, R::primaryFixed, R::primaryFixedDim);
        case R::primaryFixedDim:
            return fixedAccent(P::primary, fixedTone<80>, R::primaryFixed, R::primaryFixedDim);
        case R::onPrimaryFixed:
            return onFixedAccent(P::primary, fixedTone<10>, roleRule<R::primaryFixedDim>, roleRule<R::primaryFixed>,
                                 {4.5, 7, 11, 21});
        // Tone 30 gives about 5.5 on the dim colour's 80, so it takes a weaker curve than
        // onPrimaryFixed, whose tone 10 gives about 10.
        case R::onPrimaryFixedVariant:
            return onFixedAccent(P::primary, fixedTone<30>, roleRule<R::primaryFixedDim>, roleRule<R::primaryFixed>,
                                 {3, 4.5, 7, 11});
        case R::secondaryFixed:
            return fixedAccent(P::secondary, fixedTone<90>, R::secondaryFixed, R::secondaryFixedDim);
        case R::secondaryFixedDim:
            return fixedAccent(P::secondary, fixedTone<80>, R::secondaryFixed, R::secondaryFixedDim);
        case R::onSecondaryFixed:
            return onFixedAccent(P::secondary, fixedTone<10>, roleRule<R::secondaryFixedDim>,
                                 roleRule<R::secondaryFixed>, {4.5, 7, 11, 21});
        case R::onSecondaryFixedVariant:
            return onFixedAccent(P::secondary, fixedTone<30>, roleRule<R::secondaryFixedDim>,
                                 roleRule<R::secondaryFixed>, {3, 4.5, 7, 11});
        case R::tertiaryFixed:
            return fixedAccent(P::tertiary, fixedTone<90>, R::tertiaryFixed, R::tertiaryFixedDim);
        case R::tertiaryFixedDim:
            return fixedAccent(P::tertiary, fixedTone<80>, R::tertiaryFixed, R::tertiaryFixedDim);
        case R::onTertiaryFixed:
            return onFixedAccent(P::tertiary, fixedTone<10>, roleRule<R::tertiaryFixedDim>,
                                 roleRule<R::tertiaryFixed>, {4.5, 7, 11, 21});
        case R::onTertiaryFixedVariant:
            return onFixedAccent(P::tertiary, fixedTone<30>, roleRule<R::tertiaryFixedDim>,
                                 roleRule<R::tertiaryFixed>, {3, 4.5, 7, 11});
    }
    return surfaceRole(byBrightness<6, 98>);
}

// The 2021 rules' tone of a role: its own tone, moved for contrast against its
// background(s) and kept `delta` apart from its pair.
double toneOf(const DynamicScheme& scheme, DynamicRole role) {
    // Nothing is cached: backgrounds are resolved by calling this function again for their role.
    const ColorSpec color = specOf(role);
    const bool decreasingContrast = scheme.contrastLevel() < 0;

    if (color.toneDeltaPair) {
        const ToneDeltaPair& pair = *color.toneDeltaPair;
        // The nearer role is the one closer to the surface tone. For primaryFixed at 90 and
        // primaryFixedDim at 80, that is primaryFixed in light mode and primaryFixedDim in dark
        // mode.
        const bool aIsNearer = pair.polarity == Polarity::nearer ||
                               (pair.polarity == Polarity::lighter && !scheme.isDark()) ||
                               (pair.polarity == Polarity::darker && scheme.isDark());
        const DynamicRole nearerRole = aIsNearer ? pair.roleA : pair.roleB;
        const DynamicRole fartherRole = aIsNearer ? pair.roleB : pair.roleA;
        const ColorSpec nearer = specOf(nearerRole);
        const ColorSpec farther = specOf(fartherRole);
        const bool amNearer = role == nearerRole;
        // The farther role lies away from the surface: lighter in dark mode, darker in light mode.
        // Multiplying by this sign lets one comparison serve both modes.
        const double expansionDir = scheme.isDark() ? 1 : -1;
        const double delta = pair.delta;

        // Both tones are computed whichever role was asked for, and the wanted one is returned at
        // the end. The partner is read through its spec and not through toneOf(), which would call
        // back here for ever.
        double nTone = nearer.tone(scheme);
        double fTone = farther.tone(scheme);

        if (color.background && nearer.contrastCurve && farther.contrastCurve) {
            const double bgTone = toneOf(scheme, color.background(scheme));
            const double nContrast = nearer.contrastCurve->get(scheme.contrastLevel());
            const double fContrast = farther.contrastCurve->get(scheme.contrastLevel());
            // A starting tone that already meets its ratio is kept, so contrast above the target
            // is left alone.
            if (contrastRatioOfTones(bgTone, nTone) < nContrast) nTone = foregroundTone(bgTone, nContrast);
            if (contrastRatioOfTones(bgTone, fTone) < fContrast) fTone = foregroundTone(bgTone, fContrast);
            // Below level 0 the aim is less contrast, so tones that pass are also moved to the
            // requested ratio.
            if (decreasingContrast) {
                nTone = foregroundTone(bgTone, nContrast);
                fTone = foregroundTone(bgTone, fContrast);
            }
        }

        // The farther tone gives way first. In dark mode with delta 10, tones 75 and 80 become 75
        // and 85. With 95 and 97 the farther one stops at 100, so the nearer one then moves back
        // to 90.
        if ((fTone - nTone) * expansionDir < delta) {
            fTone = clampDouble(0, 100, nTone + delta * expansionDir);
            if ((fTone - nTone) * expansionDir < delta) nTone = clampDouble(0, 100, fTone - delta * expansionDir);
        }

        // Tones 50 to 59 contrast poorly with both black and white: the nearer one
        // leaves the zone with the farther, as does a farther one that must stay
        // with it; otherwise only the farther one moves.
        const bool nearerInZone = 50 <= nTone && nTone < 60;
        const bool fartherInZone = 50 <= fTone && fTone < 60;
        if (nearerInZone || (fartherInZone && pair.stayTogether)) {
            if (expansionDir > 0) {
                nTone = 60;
                // The farther tone is at least delta beyond the new nearer one, and keeps its
                // place if it is already farther out.
                fTone = std::max(fTone, nTone + delta * expansionDir);
            } else {
                nTone = 49;
                // In light mode a pair at 55 and 45 with delta 10 becomes 49 and 39.
                fTone = std::min(fTone, nTone + delta * expansionDir);
            }
        } else if (fartherInZone) {
            // Leaves the zone in the direction away from the nearer tone, so the gap between them
            // grows rather than shrinks.
            fTone = expansionDir > 0 ? 60 : 49;
        }
        return amNearer ? nTone : fTone;
    }

    double answer = color.tone(scheme);
    // Surfaces, shadow and scrim return here with their starting tone.
    if (!color.background || !color.contrastCurve) return answer;

    const double bgTone = toneOf(scheme, color.background(scheme));
    const double desiredRatio = color.contrastCurve->get(scheme.contrastLevel());
    // foregroundTone() may change sides here, turning a light tone into a dark one or the reverse,
    // if that is what the background calls for.
    if (contrastRatioOfTones(bgTone, answer) < desiredRatio) answer = foregroundTone(bgTone, desiredRatio);
    if (decreasingContrast) answer = foregroundTone(bgTone, desiredRatio);
    if (color.isBackground && 50 <= answer && answer < 60) {
        answer = contrastRatioOfTones(49, bgTone) >= desiredRatio ? 49 : 60;
    }
    if (!color.secondBackground) return answer;

    // Against two backgrounds: the answer must contrast with both.
    const double bgTone1 = bgTone;
    const double bgTone2 = toneOf(scheme, color.secondBackground(scheme));
    const double upper = std::max(bgTone1, bgTone2);
    const double lower = std::min(bgTone1, bgTone2);
    // onPrimaryFixed at tone 10 gives about 10.1 on 80 and 13.3 on 90, both over 7 at level 0, so
    // it is returned unchanged.
    if (contrastRatioOfTones(upper, answer) >= desiredRatio && contrastRatioOfTones(lower, answer) >= desiredRatio) {
        return answer;
    }
    // A tone light enough for the lighter background is light enough for the darker one too, and
    // the reverse holds for the dark option. Either option therefore serves both backgrounds.
    const double lightOption = lighterTone(upper, desiredRatio);
    const double darkOption = darkerTone(lower, desiredRatio);
    int available = 0;
    if (lightOption != -1) available++;
    if (darkOption != -1) available++;
    // One background that prefers light text is enough to choose the light option, with white as
    // the fallback.
    if (tonePrefersLightForeground(bgTone1) || tonePrefersLightForeground(bgTone2)) {
        return lightOption < 0 ? 100 : lightOption;
    }
    if (available == 1) return lightOption != -1 ? lightOption : darkOption;
    // Reached with both options or neither: dark is preferred, and black stands in when no tone
    // reaches the ratio.
    return darkOption < 0 ? 0 : darkOption;
}

}  // namespace

// Works on tones alone, since luminance follows from tone whatever the hue or chroma. Tones
// outside 0 to 100 are clamped first, and the result lies between 1 and 21.
double contrastRatioOfTones(double toneA, double toneB) {
    toneA = clampDouble(0.0, 100.0, toneA);
    toneB = clampDouble(0.0, 100.0, toneB);
    return ratioOfYs(yFromLstar(toneA), yFromLstar(toneB));
}

// Tries the lighter and the darker candidate and starts from the side the background prefers. For
// tone 50 and ratio 4.5, light is preferred, but white reaches about 4.48 while a dark tone of
// about 1.4 reaches 4.54, so the dark one is returned.
double foregroundTone(double bgTone, double ratio) {
    const double lighter = lighterToneUnsafe(bgTone, ratio);
    const double darker = darkerToneUnsafe(bgTone, ratio);
    const double lighterRatio = contrastRatioOfTones(lighter, bgTone);
    const double darkerRatio = contrastRatioOfTones(darker, bgTone);
    if (tonePrefersLightForeground(bgTone)) {
        // When both sides miss the ratio by nearly the same amount, the light side is kept even if
        // the dark one is slightly better.
        const bool negligibleDifference =
            std::abs(lighterRatio - darkerRatio) < 0.1 && lighterRatio < ratio && darkerRatio < ratio;
        return lighterRatio >= ratio || lighterRatio >= darkerRatio || negligibleDifference ? lighter : darker;
    }
    return darkerRatio >= ratio || darkerRatio >= lighterRatio ? darker : lighter;
}

DynamicScheme::DynamicScheme(bool isDark, double contrastLevel, TonalPalette primary, TonalPalette secondary,
                             TonalPalette tertiary, TonalPalette neutral, TonalPalette neutralVariant,
                             TonalPalette error)
    : isDark_(isDark),
      contrastLevel_(contrastLevel),
      primary_(std::move(primary)),
      secondary_(std::move(secondary)),
      tertiary_(std::move(tertiary)),
      neutral_(std::move(neutral)),
      neutralVariant_(std::move(neutralVariant)),
      error_(std::move(error)) {}

// Just the hue of the source is used, so seeds that differ in chroma or tone alone give the same
// scheme. The tertiary hue is turned by 60 degrees and wrapped, 330 becoming 30. The error palette
// has a fixed hue and chroma, independent of the seed.
DynamicScheme DynamicScheme::tonalSpot(const Hct& source, bool isDark, double contrastLevel) {
    const double hue = source.hue();
    return DynamicScheme(isDark, contrastLevel, TonalPalette::fromHueAndChroma(hue, 36.0),
                         TonalPalette::fromHueAndChroma(hue, 16.0),
                         TonalPalette::fromHueAndChroma(sanitizeDegreesDouble(hue + 60.0), 24.0),
                         TonalPalette::fromHueAndChroma(hue, 6.0), TonalPalette::fromHueAndChroma(hue, 8.0),
                         TonalPalette::fromHueAndChroma(25.0, 84.0));
}

// The palette supplies hue and chroma, and toneOf() the lightness after the contrast and pair
// rules.
std::uint32_t dynamicArgb(const DynamicScheme& scheme, DynamicRole role) {
    return paletteOf(scheme, specOf(role).palette).tone(toneOf(scheme, role));
}

}  // namespace vondi::color
