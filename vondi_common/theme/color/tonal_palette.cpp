// Ported from @material/material-color-utilities 0.4.0 (palettes/tonal_palette), Apache-2.0;
// see tonal_palette.h.
#include "vondi_common/theme/color/tonal_palette.h"

#include "vondi_common/theme/color/hct.h"

namespace vondi::color {

namespace {

std::uint32_t averageArgb(std::uint32_t argb1, std::uint32_t argb2) {
    const int red1 = static_cast<int>((argb1 >> 16) & 0xff);
    const int green1 = static_cast<int>((argb1 >> 8) & 0xff);
    const int blue1 = static_cast<int>(argb1 & 0xff);
    const int red2 = static_cast<int>((argb2 >> 16) & 0xff);
    const int green2 = static_cast<int>((argb2 >> 8) & 0xff);
    const int blue2 = static_cast<int>(argb2 & 0xff);
    const int red = static_cast<int>(jsRound((red1 + red2) / 2.0));
    const int green = static_cast<int>(jsRound((green1 + green2) / 2.0));
    const int blue = static_cast<int>(jsRound((blue1 + blue2) / 2.0));
    return argbFromRgb(red, green, blue);
}

}  // namespace

// The parameter hides the method's name, so the recursive calls need this->. They ask for 98 and
// 100, which miss the branch, so recursion stops after one level.
std::uint32_t TonalPalette::tone(double tone) const {
    // Yellows at 99 would turn greenish; the average of 98 and 100 stays yellow.
    if (tone == 99 && Hct::isYellow(hue_)) return averageArgb(this->tone(98), this->tone(100));
    return solveHctToInt(hue_, chroma_, tone);
}

}  // namespace vondi::color
