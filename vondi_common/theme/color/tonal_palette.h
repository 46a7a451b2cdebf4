#pragma once

// A hue and chroma with every tone, ported from @material/material-color-utilities
// 0.4.0 (palettes/tonal_palette), Apache-2.0, Copyright 2021 Google LLC; the
// licence is in LICENSE.material-color-utilities.

#include <cstdint>

namespace vondi::color {

class TonalPalette {
public:
    // The original also searches for a key colour here; none of the ported
    // roles reads it, so it is left out.
    static TonalPalette fromHueAndChroma(double hue, double chroma) { return TonalPalette(hue, chroma); }

    double hue() const { return hue_; }
    double chroma() const { return chroma_; }

    std::uint32_t tone(double tone) const;

private:
    TonalPalette(double hue, double chroma) : hue_(hue), chroma_(chroma) {}

    double hue_;
    double chroma_;
};

}  // namespace vondi::color
