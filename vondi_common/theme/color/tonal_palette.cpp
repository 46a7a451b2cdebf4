// Ported from @material/material-color-utilities 0.4.0 (palettes/tonal_palette), Apache-2.0;
// see tonal_palette.h.
#include "vondi_common/theme/color/tonal_palette.h"

#include <array>
#include <cmath>

namespace vondi::color {

namespace {

// Binary search for the key colour's tone; the maximum chroma per whole tone is
// memoised for the search only.
class KeyColor {
public:
    KeyColor(double hue, double requestedChroma) : hue_(hue), requestedChroma_(requestedChroma) {
        known_.fill(false);
    }

    Hct create() {
        const int pivotTone = 50;
        const int toneStepSize = 1;
        const double epsilon = 0.01;
        int lowerTone = 0;
        int upperTone = 100;
        while (lowerTone < upperTone) {
            const int midTone = (lowerTone + upperTone) / 2;
            const bool isAscending = maxChroma(midTone) < maxChroma(midTone + toneStepSize);
            const bool sufficientChroma = maxChroma(midTone) >= requestedChroma_ - epsilon;
            if (sufficientChroma) {
                if (std::abs(lowerTone - pivotTone) < std::abs(upperTone - pivotTone)) {
                    upperTone = midTone;
                } else {
                    if (lowerTone == midTone) return Hct::from(hue_, requestedChroma_, lowerTone);
                    lowerTone = midTone;
                }
            } else {
                if (isAscending) {
                    lowerTone = midTone + toneStepSize;
                } else {
                    upperTone = midTone;
                }
            }
        }
        return Hct::from(hue_, requestedChroma_, lowerTone);
    }

private:
    static constexpr double kMaxChromaValue = 200.0;

    double maxChroma(int tone) {
        if (!known_[tone]) {
            chroma_[tone] = Hct::from(hue_, kMaxChromaValue, tone).chroma();
            known_[tone] = true;
        }
        return chroma_[tone];
    }

    double hue_;
    double requestedChroma_;
    std::array<bool, 102> known_;
    std::array<double, 102> chroma_{};
};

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

TonalPalette TonalPalette::fromHueAndChroma(double hue, double chroma) {
    return TonalPalette(hue, chroma, KeyColor(hue, chroma).create());
}

std::uint32_t TonalPalette::tone(double tone) const {
    // Yellows at 99 would turn greenish; the average of 98 and 100 stays yellow.
    if (tone == 99 && Hct::isYellow(hue_)) return averageArgb(this->tone(98), this->tone(100));
    return solveHctToInt(hue_, chroma_, tone);
}

}  // namespace vondi::color
