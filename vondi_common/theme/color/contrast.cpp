/*
 * Measures how well one colour reads on another and picks the best of several. contrastRatio()
 * blends a translucent foreground onto the background, turns both into luminances and compares
 * them; mostReadableOn() ranks candidates by their worst ratio.
 */
#include "vondi_common/theme/color/contrast.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vondi {

namespace {

double channel(std::uint32_t argb, int shift) {
    const double c = static_cast<double>((argb >> shift) & 0xFFu) / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Mixes the encoded channels, not linear light: white at alpha 0x80 over black gives 128 in each
// channel.
std::uint32_t blendOnto(std::uint32_t foreground, std::uint32_t background) {
    const double alpha = static_cast<double>(foreground >> 24) / 255.0;
    std::uint32_t out = 0xFF000000u;
    for (int shift : {16, 8, 0}) {
        const double f = static_cast<double>((foreground >> shift) & 0xFFu);
        const double b = static_cast<double>((background >> shift) & 0xFFu);
        out |= static_cast<std::uint32_t>(std::lround(f * alpha + b * (1 - alpha))) << shift;
    }
    return out;
}

}  // namespace

double relativeLuminance(std::uint32_t argb) {
    return 0.2126 * channel(argb, 16) + 0.7152 * channel(argb, 8) + 0.0722 * channel(argb, 0);
}

double contrastRatio(std::uint32_t foreground, std::uint32_t background) {
    // The background's own alpha is overridden in both places, so the two luminances refer to the
    // same opaque colour.
    const double a = relativeLuminance(blendOnto(foreground, background | 0xFF000000u));
    const double b = relativeLuminance(background | 0xFF000000u);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

std::uint32_t mostReadableOn(const std::vector<std::uint32_t>& backgrounds,
                             const std::vector<std::uint32_t>& candidates) {
    std::uint32_t best = candidates.empty() ? 0xFF000000u : candidates.front();
    // Below any real ratio, so the first candidate is always taken at first. With no backgrounds
    // every candidate scores infinity and the first stays; with no candidates the answer is opaque
    // black.
    double bestLowest = -1;
    for (const std::uint32_t candidate : candidates) {
        double lowest = std::numeric_limits<double>::infinity();
        for (const std::uint32_t background : backgrounds) lowest = std::min(lowest, contrastRatio(candidate, background));
        if (lowest > bestLowest) {
            bestLowest = lowest;
            best = candidate;
        }
    }
    return best;
}

}  // namespace vondi
