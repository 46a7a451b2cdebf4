#include "vondi_common/theme/tokens/argb.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace vondi {

namespace {

int channel(double value) { return std::clamp(static_cast<int>(std::lround(value)), 0, 255); }

// HSL results round ties to even: the palettes' written dark values (e.g.
// categoryTeal 0xFF00E2CD from an exact 226.5) follow that rule.
int hslChannel(double value) { return std::clamp(static_cast<int>(std::nearbyint(value)), 0, 255); }

struct Hsl {
    double alpha, hue, saturation, lightness;
};

Hsl toHsl(Argb color) {
    const double r = redOf(color) / 255.0, g = greenOf(color) / 255.0, b = blueOf(color) / 255.0;
    const double maxC = std::max({r, g, b}), minC = std::min({r, g, b});
    const double delta = maxC - minC;
    double hue = 0;
    if (delta != 0) {
        if (maxC == r) hue = 60 * std::fmod((g - b) / delta, 6);
        else if (maxC == g) hue = 60 * ((b - r) / delta + 2);
        else hue = 60 * ((r - g) / delta + 4);
    }
    if (hue < 0) hue += 360;
    const double lightness = (maxC + minC) / 2;
    const double saturation =
        lightness == 1.0 ? 0.0 : std::clamp(delta / (1 - std::fabs(2 * lightness - 1)), 0.0, 1.0);
    return {alphaOf(color) / 255.0, hue, std::isfinite(saturation) ? saturation : 0.0, lightness};
}

Argb fromHsl(const Hsl& hsl) {
    const double chroma = (1 - std::fabs(2 * hsl.lightness - 1)) * hsl.saturation;
    const double secondary = chroma * (1 - std::fabs(std::fmod(hsl.hue / 60, 2) - 1));
    const double match = hsl.lightness - chroma / 2;
    double r = 0, g = 0, b = 0;
    if (hsl.hue < 60) r = chroma, g = secondary;
    else if (hsl.hue < 120) r = secondary, g = chroma;
    else if (hsl.hue < 180) g = chroma, b = secondary;
    else if (hsl.hue < 240) g = secondary, b = chroma;
    else if (hsl.hue < 300) r = secondary, b = chroma;
    else r = chroma, b = secondary;
    return argbOf(hslChannel(hsl.alpha * 255), hslChannel((r + match) * 255), hslChannel((g + match) * 255),
                  hslChannel((b + match) * 255));
}

}  // namespace

Argb withOpacity(Argb color, double opacity) {
    return (color & 0x00FFFFFFu) | (Argb(channel(std::clamp(opacity, 0.0, 1.0) * 255)) << 24);
}

Argb lerpArgb(Argb a, Argb b, double t) {
    const auto mix = [t](int x, int y) { return channel(x + (y - x) * t); };
    return argbOf(mix(alphaOf(a), alphaOf(b)), mix(redOf(a), redOf(b)), mix(greenOf(a), greenOf(b)),
                  mix(blueOf(a), blueOf(b)));
}

Argb alphaBlend(Argb foreground, Argb background) {
    const int alpha = alphaOf(foreground);
    if (alpha == 0) return background;
    const int inverse = 255 - alpha;
    int backAlpha = alphaOf(background);
    if (backAlpha == 255) {
        return argbOf(255, (alpha * redOf(foreground) + inverse * redOf(background)) / 255,
                      (alpha * greenOf(foreground) + inverse * greenOf(background)) / 255,
                      (alpha * blueOf(foreground) + inverse * blueOf(background)) / 255);
    }
    backAlpha = backAlpha * inverse / 255;
    const int outAlpha = alpha + backAlpha;
    return argbOf(outAlpha, (redOf(foreground) * alpha + redOf(background) * backAlpha) / outAlpha,
                  (greenOf(foreground) * alpha + greenOf(background) * backAlpha) / outAlpha,
                  (blueOf(foreground) * alpha + blueOf(background) * backAlpha) / outAlpha);
}

Argb addLightness(Argb color, double delta) {
    Hsl hsl = toHsl(color);
    hsl.lightness = std::clamp(hsl.lightness + delta, 0.0, 1.0);
    return fromHsl(hsl);
}

Argb scaleLightness(Argb color, double factor) {
    Hsl hsl = toHsl(color);
    hsl.lightness = std::clamp(hsl.lightness * factor, 0.0, 1.0);
    return fromHsl(hsl);
}

Argb rotateHue(Argb color, double degrees) {
    Hsl hsl = toHsl(color);
    double hue = std::fmod(hsl.hue + degrees, 360.0);
    if (!(hue >= 0)) hue = hue < 0 ? hue + 360 : 0;
    hsl.hue = hue;
    return fromHsl(hsl);
}

std::string cssColor(Argb color) {
    // fmt ignores the process locale: a decimal comma would break the stylesheet.
    if (alphaOf(color) == 255) return fmt::format("#{:02x}{:02x}{:02x}", redOf(color), greenOf(color), blueOf(color));
    return fmt::format("rgba({},{},{},{:.3g})", redOf(color), greenOf(color), blueOf(color), alphaOf(color) / 255.0);
}

}  // namespace vondi
