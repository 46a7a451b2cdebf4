#pragma once

// A hue and chroma with every tone, ported from @material/material-color-utilities
// 0.4.0 (palettes/tonal_palette), Apache-2.0, Copyright 2021 Google LLC; the
// licence is in LICENSE.material-color-utilities.

#include <cstdint>

#include "vondi_common/theme/color/hct.h"

namespace vondi::color {

class TonalPalette {
public:
    // The key colour is the tone nearest 50 that still reaches the chroma.
    static TonalPalette fromHueAndChroma(double hue, double chroma);
    static TonalPalette fromHct(const Hct& hct) { return TonalPalette(hct.hue(), hct.chroma(), hct); }

    double hue() const { return hue_; }
    double chroma() const { return chroma_; }
    const Hct& keyColor() const { return keyColor_; }

    std::uint32_t tone(double tone) const;
    Hct getHct(double tone) const { return Hct::fromInt(this->tone(tone)); }

private:
    TonalPalette(double hue, double chroma, Hct keyColor) : hue_(hue), chroma_(chroma), keyColor_(keyColor) {}

    double hue_;
    double chroma_;
    Hct keyColor_;
};

}  // namespace vondi::color
