#pragma once

// Contrast as the web's accessibility guidelines measure it: text reads at
// level AA when its ratio to the background is 4.5 or more (3 for large text
// and for icons).

#include <cstdint>
#include <vector>

namespace vondi {

inline constexpr double kReadableTextContrast = 4.5;
// Large text (18.66 px bold, 24 px regular) and icons.
inline constexpr double kReadableLargeTextContrast = 3.0;

// The relative luminance of an opaque colour, 0 (black) to 1 (white).
double relativeLuminance(std::uint32_t argb);
// The contrast ratio, 1 to 21, of foreground laid over an opaque background
// (a translucent foreground blended onto it first).
double contrastRatio(std::uint32_t foreground, std::uint32_t background);
// Of the candidates, the one whose lowest contrast over all the backgrounds
// is the highest (the first on a tie).
std::uint32_t mostReadableOn(const std::vector<std::uint32_t>& backgrounds,
                             const std::vector<std::uint32_t>& candidates);

}  // namespace vondi
