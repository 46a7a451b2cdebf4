/*
 * Builds box decorations from three inputs: the colour scheme, the app style and the brightness.
 * The public methods pick colours, corners and borders by style, and take their depth from shared
 * helpers: neumorphic for paired shadows, shadowAt for single ones and darkBorder for outlines
 * that appear only in dark brightness. Nothing is cached, so a decoration reflects the fields at
 * the time of the call. lerp and equals let the whole set take part in theme changes.
 */
#include "vondi_common/theme/extensions/app_decorations.h"

namespace vondi {

// An empty result goes straight into a decoration's border, so callers need no brightness check of
// their own.
std::optional<BorderSide> AppDecorations::darkBorder(double opacity) const {
    if (!dark()) return std::nullopt;
    return BorderSide{withOpacity(colorScheme.outlineVariant, opacity), 1};
}

// Only the opacity depends on brightness; the horizontal offset and the last value stay 0, so the
// shadow falls straight down by dy.
BoxShadow AppDecorations::shadowAt(double lightOpacity, double darkOpacity, double dy, double blur) const {
    return {withOpacity(colorScheme.shadow, dark() ? darkOpacity : lightOpacity), 0, dy, blur, 0};
}

// Each offset serves for both x and y, which keeps the shadows on the diagonal: hOffset -3 moves
// the highlight 3 up and 3 left. White is blended with the surface first, so the highlight's tint
// follows the scheme, while the drop shadow just gets an opacity.
std::vector<BoxShadow> AppDecorations::neumorphic(double highlight, double hOffset, double hBlur, double drop,
                                                  double dOffset, double dBlur) const {
    return {
        {alphaBlend(withOpacity(kWhite, highlight), colorScheme.surface), hOffset, hOffset, hBlur, 0},
        {withOpacity(colorScheme.shadow, drop), dOffset, dOffset, dBlur, 0},
    };
}

// In dark brightness the highlight is much weaker (0.1 against 0.7) and the drop shadow stronger
// (0.45 against 0.1).
std::vector<BoxShadow> AppDecorations::neumorphicShadowsSmall() const {
    return dark() ? neumorphic(0.1, -3, 6, 0.45, 2, 4) : neumorphic(0.7, -2, 4, 0.1, 2, 4);
}

std::vector<BoxShadow> AppDecorations::neumorphicShadows() const {
    return dark() ? neumorphic(0.12, -4, 10, 0.55, 3, 8) : neumorphic(0.7, -3, 8, 0.12, 3, 8);
}

std::vector<BoxShadow> AppDecorations::neumorphicShadowsStrong() const {
    return dark() ? neumorphic(0.14, -5, 14, 0.62, 4, 12) : neumorphic(0.7, -4, 12, 0.18, 4, 12);
}

// Neumorphic relies on its shadow pair and has no border; the other two styles use one faint
// shadow plus an outline in dark brightness.
BoxDecoration AppDecorations::card() const {
    switch (style) {
    case AppStyle::neumorphic: return {colorScheme.surface, {}, AppShape::lgBorder, false, neumorphicShadows()};
    case AppStyle::cupertino:
        return {colorScheme.surface, darkBorder(0.4), AppShape::lgBorder, false, {shadowAt(0.06, 0.55, 1, 3)}};
    case AppStyle::material:
        return {colorScheme.surface, darkBorder(0.35), AppShape::mdBorder, false, {shadowAt(0.06, 0.5, 1, 1)}};
    }
    // Reached only if style holds a value outside the enumerators handled above; the result is
    // then a default decoration.
    return {};
}

BoxDecoration AppDecorations::cardElevated() const {
    switch (style) {
    case AppStyle::neumorphic:
        return {colorScheme.surface, {}, AppShape::xlBorder, false, neumorphicShadowsStrong()};
    case AppStyle::cupertino:
        return {colorScheme.surface, darkBorder(0.4), AppShape::xlBorder, false, {shadowAt(0.12, 0.6, 4, 8)}};
    case AppStyle::material:
        return {colorScheme.surface, darkBorder(0.35), AppShape::mdBorder, false, {shadowAt(0.1, 0.55, 2, 6)}};
    }
    return {};
}

BoxDecoration AppDecorations::cardFilled() const {
    return {colorScheme.surfaceContainerLow, {}, style == AppStyle::material ? AppShape::mdBorder : AppShape::lgBorder,
            false, {}};
}

// The primary border marks the selection in both brightnesses, replacing darkBorder. Outside
// neumorphic the card's shadow is dropped as well.
BoxDecoration AppDecorations::cardSelected() const {
    switch (style) {
    case AppStyle::neumorphic:
        return {colorScheme.surface, BorderSide{colorScheme.primary, 1.5}, AppShape::lgBorder, false,
                neumorphicShadows()};
    case AppStyle::cupertino:
        return {colorScheme.surface, BorderSide{colorScheme.primary, 2}, AppShape::lgBorder, false, {}};
    case AppStyle::material:
        return {colorScheme.surface, BorderSide{colorScheme.primary, 1.5}, AppShape::mdBorder, false, {}};
    }
    return {};
}

BoxDecoration AppDecorations::imageThumbnail() const {
    switch (style) {
    case AppStyle::neumorphic:
        return {colorScheme.surfaceContainerLow, {}, AppShape::lgBorder, false, neumorphicShadows()};
    case AppStyle::cupertino:
        return {colorScheme.surfaceContainerLow, darkBorder(0.4), AppShape::lgBorder, false,
                {shadowAt(0.05, 0.5, 1, 1)}};
    case AppStyle::material:
        return {colorScheme.surfaceContainerLow, darkBorder(0.3), AppShape::mdBorder, false, {}};
    }
    return {};
}

// The border is 2 wide in every style, unlike cardSelected, where only cupertino uses 2.
BoxDecoration AppDecorations::imageThumbnailSelected() const {
    return {colorScheme.surfaceContainerLow, BorderSide{colorScheme.primary, 2},
            style == AppStyle::material ? AppShape::mdBorder : AppShape::lgBorder,
            false, style == AppStyle::neumorphic ? neumorphicShadows() : std::vector<BoxShadow>{}};
}

BoxDecoration AppDecorations::chipNeutral() const {
    return {colorScheme.surfaceContainerHigh, {}, style == AppStyle::cupertino ? AppShape::mdBorder : AppShape::smBorder,
            false, {}};
}

BoxDecoration AppDecorations::circleAccent() const {
    return {withOpacity(colorScheme.primary, 0.12), {}, {}, true, {}};
}

// The style decides which options count: fillAlpha and radius apply throughout, but borderAlpha is
// read only for material. Cupertino takes its border from the scheme rather than from color.
BoxDecoration AppDecorations::tintedSurface(Argb color, TintedSurface options) const {
    BoxDecoration d;
    d.color = withOpacity(color, options.fillAlpha);
    d.borderRadius = options.radius.value_or(style == AppStyle::material ? AppShape::smBorder : AppShape::mdBorder);
    switch (style) {
    case AppStyle::neumorphic: d.shadows = neumorphicShadowsSmall(); break;
    case AppStyle::cupertino: d.border = darkBorder(0.35); break;
    case AppStyle::material:
        // Without borderAlpha the material surface has no border; with 0.3 it gets one of width 1
        // in color at opacity 0.3.
        if (options.borderAlpha) d.border = BorderSide{withOpacity(color, *options.borderAlpha), 1};
        break;
    }
    return d;
}

// A given radius wins over the style's default, including a radius of zero, because value_or tests
// presence and not size.
BoxDecoration AppDecorations::solidSurface(Argb color, std::optional<CornerRadius> radius) const {
    BoxDecoration d;
    d.color = color;
    d.borderRadius = radius.value_or(style == AppStyle::material ? AppShape::xsBorder : AppShape::smBorder);
    if (style == AppStyle::neumorphic) d.shadows = neumorphicShadowsSmall();
    return d;
}

BoxDecoration AppDecorations::accentedCard(Argb color, double width) const {
    BoxDecoration d;
    d.color = colorScheme.surface;
    d.border = BorderSide{color, width};
    d.borderRadius = style == AppStyle::material ? AppShape::smBorder : AppShape::mdBorder;
    if (style == AppStyle::neumorphic) d.shadows = neumorphicShadows();
    return d;
}

BoxDecoration AppDecorations::coloredCircle(Argb color, double fillAlpha) const {
    return {withOpacity(color, fillAlpha), {}, {}, true, {}};
}

BoxDecoration AppDecorations::coloredDot(Argb color) const { return {color, {}, {}, true, {}}; }

BoxDecoration AppDecorations::solidPill(Argb color) const { return {color, {}, AppShape::pillBorder, false, {}}; }

// The cast yields null for a null other or another extension type, and this instance is then kept
// at any t. With a matching type, t = 0.49 still gives this one and t = 0.5 the other.
ThemeExtensionPtr AppDecorations::lerp(const ThemeExtension* other, double t) const {
    const auto* b = dynamic_cast<const AppDecorations*>(other);
    if (!b || t < 0.5) return self();
    return b->shared_from_this();
}

// Compares the three inputs only, which is enough because the decorations are computed from them.
bool AppDecorations::equals(const ThemeExtension& other) const {
    const auto* b = dynamic_cast<const AppDecorations*>(&other);
    return b && colorScheme == b->colorScheme && style == b->style && brightness == b->brightness;
}

}  // namespace vondi
