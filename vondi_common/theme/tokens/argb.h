#pragma once

// Colour arithmetic on 32-bit 0xAARRGGBB values.

#include <cstdint>
#include <string>

namespace vondi {

using Argb = std::uint32_t;

enum class Brightness { light, dark };

inline constexpr Argb kTransparent = 0x00000000u;
inline constexpr Argb kWhite = 0xFFFFFFFFu;

constexpr int alphaOf(Argb c) { return static_cast<int>(c >> 24); }
constexpr int redOf(Argb c) { return static_cast<int>((c >> 16) & 0xFF); }
constexpr int greenOf(Argb c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int blueOf(Argb c) { return static_cast<int>(c & 0xFF); }
constexpr Argb argbOf(int a, int r, int g, int b) {
    return (Argb(a) << 24) | (Argb(r) << 16) | (Argb(g) << 8) | Argb(b);
}

// The colour with its opacity replaced (not multiplied) by opacity in [0, 1].
Argb withOpacity(Argb color, double opacity);

// Channel by channel, opacity included; t is not clamped to [0, 1].
Argb lerpArgb(Argb a, Argb b, double t);

// foreground composited (source over) onto background.
Argb alphaBlend(Argb foreground, Argb background);

// HSL lightness changed by adding delta or multiplying by factor, clamped to
// [0, 1]; hue, saturation and opacity kept, channels rounded to 8 bits.
Argb addLightness(Argb color, double delta);
Argb scaleLightness(Argb color, double factor);
// HSL hue turned by degrees (modulo 360); saturation, lightness and opacity kept.
Argb rotateHue(Argb color, double degrees);

// A CSS colour: "#rrggbb" when opaque, "rgba(r,g,b,a)" otherwise.
std::string cssColor(Argb color);

}  // namespace vondi
