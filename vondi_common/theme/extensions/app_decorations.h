/*
 * Declares a theme extension that turns a colour scheme, a style and a brightness into ready box
 * decorations. The three values are set by the constructor and read by the const methods, which
 * return new decorations by value. Private helpers supply the borders and shadows that several
 * decorations share, and the overrides at the end connect the class to ThemeExtension.
 */
#pragma once

// The product's standard box decorations for the theme's scheme, style and brightness.

#include "vondi_common/theme/color/color_scheme.h"
#include "vondi_common/theme/extensions/theme_extension.h"
#include "vondi_common/theme/tokens/app_style.h"
#include "vondi_common/theme/tokens/box_decoration.h"

#include <optional>

namespace vondi {

class AppDecorations : public ThemeExtension {
public:
    AppDecorations(ColorScheme colorScheme, AppStyle style, Brightness brightness)
        : colorScheme(colorScheme), style(style), brightness(brightness) {}

    // These three fields are the whole state; a new field that affects a decoration must also be
    // compared in equals.
    ColorScheme colorScheme;
    AppStyle style;
    Brightness brightness;

    BoxDecoration card() const;
    BoxDecoration cardElevated() const;
    BoxDecoration cardFilled() const;
    BoxDecoration cardSelected() const;
    BoxDecoration imageThumbnail() const;
    BoxDecoration imageThumbnailSelected() const;
    BoxDecoration chipNeutral() const;
    BoxDecoration circleAccent() const;

    struct TintedSurface {
        double fillAlpha = 0.1;
        // Empty means no tinted border; only the material style reads it.
        std::optional<double> borderAlpha;
        // Empty means the style's own corner radius.
        std::optional<CornerRadius> radius;
    };
    BoxDecoration tintedSurface(Argb color, TintedSurface options) const;
    // TintedSurface's default member initialisers need the enclosing class to be complete, which
    // it is inside this body.
    BoxDecoration tintedSurface(Argb color) const { return tintedSurface(color, TintedSurface{}); }
    BoxDecoration solidSurface(Argb color, std::optional<CornerRadius> radius = std::nullopt) const;
    BoxDecoration accentedCard(Argb color, double width = 1.5) const;
    BoxDecoration coloredCircle(Argb color, double fillAlpha = 1) const;
    BoxDecoration coloredDot(Argb color) const;
    BoxDecoration solidPill(Argb color) const;

    // The two neumorphic shadows (highlight up-left, drop down-right) of each strength.
    std::vector<BoxShadow> neumorphicShadowsSmall() const;
    std::vector<BoxShadow> neumorphicShadows() const;
    std::vector<BoxShadow> neumorphicShadowsStrong() const;

    // Names the concrete class, matching the type that lerp and equals cast to.
    std::type_index type() const override { return typeid(AppDecorations); }
    // No blending: this one below the midpoint, the other from it on.
    ThemeExtensionPtr lerp(const ThemeExtension* other, double t) const override;
    bool equals(const ThemeExtension& other) const override;

private:
    bool dark() const { return brightness == Brightness::dark; }
    // No border in light brightness, outlineVariant at opacity in dark.
    std::optional<BorderSide> darkBorder(double opacity) const;
    // Takes both opacities and picks one by brightness, so callers state the light and dark values
    // side by side.
    BoxShadow shadowAt(double lightOpacity, double darkOpacity, double dy, double blur) const;
    std::vector<BoxShadow> neumorphic(double highlight, double hOffset, double hBlur, double drop, double dOffset,
                                      double dBlur) const;
};

}  // namespace vondi
