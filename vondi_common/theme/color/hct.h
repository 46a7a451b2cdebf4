#pragma once

// CAM16 and the HCT colour space (hue, chroma, tone) with its solver, ported
// from @material/material-color-utilities 0.4.0 (hct/), Apache-2.0,
// Copyright 2021 Google LLC; the licence is in LICENSE.material-color-utilities.

#include <cstdint>

#include "vondi_common/theme/color/color_utils.h"

namespace vondi::color {

struct ViewingConditions {
    double n, aw, nbb, ncb, c, nc;
    Vec3 rgbD;
    double fl, fLRoot, z;

    static ViewingConditions make(const Vec3& whitePoint, double adaptingLuminance, double backgroundLstar,
                                  double surround, bool discountingIlluminant);
    // sRGB-like conditions: D65, 200/pi * Y(L*50)/100 lux, grey background, average surround.
    static const ViewingConditions& standard();
};

struct Cam16 {
    double hue, chroma, j, q, m, s, jstar, astar, bstar;

    static Cam16 fromInt(std::uint32_t argb);
    static Cam16 fromIntInViewingConditions(std::uint32_t argb, const ViewingConditions& vc);
    std::uint32_t toInt() const;
    std::uint32_t viewed(const ViewingConditions& vc) const;
};

// Finds the sRGB colour nearest a hue, chroma and tone (chroma is reduced
// until the colour exists; hue and tone are kept).
std::uint32_t solveHctToInt(double hueDegrees, double chroma, double lstar);

class Hct {
public:
    static Hct from(double hue, double chroma, double tone) { return Hct(solveHctToInt(hue, chroma, tone)); }
    static Hct fromInt(std::uint32_t argb) { return Hct(argb); }

    std::uint32_t toInt() const { return argb_; }
    double hue() const { return hue_; }
    double chroma() const { return chroma_; }
    double tone() const { return tone_; }

    static bool isYellow(double hue) { return hue >= 105 && hue < 125; }

private:
    explicit Hct(std::uint32_t argb);

    std::uint32_t argb_;
    double hue_;
    double chroma_;
    double tone_;
};

}  // namespace vondi::color
