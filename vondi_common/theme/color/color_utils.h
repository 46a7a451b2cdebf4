#pragma once

// Colour arithmetic ported from @material/material-color-utilities 0.4.0
// (utils/math_utils, utils/color_utils), Apache-2.0, Copyright 2021 Google LLC;
// the licence is in LICENSE.material-color-utilities beside this file.
// The port keeps the original's floating-point steps so results match it bit
// for bit; rounding is JavaScript's Math.round.

#include <array>
#include <cstdint>

namespace vondi::color {

using Vec3 = std::array<double, 3>;
using Matrix3 = std::array<Vec3, 3>;

// Math.round: halves go up (towards +infinity).
double jsRound(double value);
int signum(double value);
double lerp(double start, double stop, double amount);
double clampDouble(double min, double max, double input);
double sanitizeDegreesDouble(double degrees);
Vec3 matrixMultiply(const Vec3& row, const Matrix3& matrix);

std::uint32_t argbFromRgb(int red, int green, int blue);
std::uint32_t argbFromLinrgb(const Vec3& linrgb);
int redFromArgb(std::uint32_t argb);
int greenFromArgb(std::uint32_t argb);
int blueFromArgb(std::uint32_t argb);
std::uint32_t argbFromXyz(double x, double y, double z);
Vec3 xyzFromArgb(std::uint32_t argb);
std::uint32_t argbFromLstar(double lstar);
double lstarFromArgb(std::uint32_t argb);
double yFromLstar(double lstar);
double lstarFromY(double y);
// An sRGB channel 0..255 to linear 0..100, and back (rounded, clamped).
double linearized(int rgbComponent);
int delinearized(double rgbComponent);
const Vec3& whitePointD65();

}  // namespace vondi::color
