// Ported from @material/material-color-utilities 0.4.0 (Apache-2.0); see color_utils.h.
#include "vondi_common/theme/color/color_utils.h"

#include <cmath>

namespace vondi::color {

namespace {

// Rows give X, Y and Z from linear red, green and blue. The Y row sums to 1, so white at 100 per
// channel has Y 100.
constexpr Matrix3 kSrgbToXyz = {{
    {0.41233895, 0.35762064, 0.18051042},
    {0.2126, 0.7152, 0.0722},
    {0.01932141, 0.11916382, 0.95034478},
}};

constexpr Matrix3 kXyzToSrgb = {{
    {3.2413774792388685, -1.5376652402851851, -0.49885366846268053},
    {-0.9691452513005321, 1.8758853451067872, 0.04156585616912061},
    {0.05562093689691305, -0.20395524564742123, 1.0571799111220335},
}};

constexpr Vec3 kWhitePointD65 = {95.047, 100.0, 108.883};

// A cube root with a straight line near zero, where the root gets too steep. Both pieces give 6/29
// at t = 216/24389, so the curve has no jump.
double labF(double t) {
    const double e = 216.0 / 24389.0;
    const double kappa = 24389.0 / 27.0;
    if (t > e) return std::pow(t, 1.0 / 3.0);
    return (kappa * t + 16) / 116;
}

// The inverse of labF: the cube is tested against the same limit to tell which piece ft came from.
double labInvf(double ft) {
    const double e = 216.0 / 24389.0;
    const double kappa = 24389.0 / 27.0;
    const double ft3 = ft * ft * ft;
    if (ft3 > e) return ft3;
    return (116 * ft - 16) / kappa;
}

}  // namespace

// For -2.5 the floor is -3 and the remainder 0.5, so the result is -2, where std::round would give
// -3.
double jsRound(double value) {
    const double floor = std::floor(value);
    return value - floor >= 0.5 ? floor + 1.0 : floor;
}

int signum(double value) {
    if (value < 0) return -1;
    if (value == 0) return 0;
    return 1;
}

double lerp(double start, double stop, double amount) { return (1.0 - amount) * start + amount * stop; }

// The bounds come first and the value last, unlike std::clamp.
double clampDouble(double min, double max, double input) {
    if (input < min) return min;
    if (input > max) return max;
    return input;
}

// fmod keeps the sign of its argument, hence the second step: -30 becomes 330, and 750 becomes 30.
double sanitizeDegreesDouble(double degrees) {
    degrees = std::fmod(degrees, 360.0);
    if (degrees < 0) degrees = degrees + 360.0;
    return degrees;
}

// Despite its name, row is used as a column: each result is its dot product with one row of the
// matrix.
Vec3 matrixMultiply(const Vec3& row, const Matrix3& matrix) {
    const double a = row[0] * matrix[0][0] + row[1] * matrix[0][1] + row[2] * matrix[0][2];
    const double b = row[0] * matrix[1][0] + row[1] * matrix[1][1] + row[2] * matrix[1][2];
    const double c = row[0] * matrix[2][0] + row[1] * matrix[2][1] + row[2] * matrix[2][2];
    return {a, b, c};
}

// Channels are masked, not clamped, so 256 would become 0; callers bring them into 0..255 first.
std::uint32_t argbFromRgb(int red, int green, int blue) {
    return 0xFF000000u | (static_cast<std::uint32_t>(red & 255) << 16) |
           (static_cast<std::uint32_t>(green & 255) << 8) | static_cast<std::uint32_t>(blue & 255);
}

std::uint32_t argbFromLinrgb(const Vec3& linrgb) {
    return argbFromRgb(delinearized(linrgb[0]), delinearized(linrgb[1]), delinearized(linrgb[2]));
}

int redFromArgb(std::uint32_t argb) { return static_cast<int>((argb >> 16) & 255); }
int greenFromArgb(std::uint32_t argb) { return static_cast<int>((argb >> 8) & 255); }
int blueFromArgb(std::uint32_t argb) { return static_cast<int>(argb & 255); }

// Takes the 0..100 scale. A colour outside sRGB gives channels below 0 or above 100, which
// delinearized() cuts to 0 or 255.
std::uint32_t argbFromXyz(double x, double y, double z) {
    const Matrix3& m = kXyzToSrgb;
    const double linearR = m[0][0] * x + m[0][1] * y + m[0][2] * z;
    const double linearG = m[1][0] * x + m[1][1] * y + m[1][2] * z;
    const double linearB = m[2][0] * x + m[2][1] * y + m[2][2] * z;
    return argbFromRgb(delinearized(linearR), delinearized(linearG), delinearized(linearB));
}

Vec3 xyzFromArgb(std::uint32_t argb) {
    const double r = linearized(redFromArgb(argb));
    const double g = linearized(greenFromArgb(argb));
    const double b = linearized(blueFromArgb(argb));
    return matrixMultiply({r, g, b}, kSrgbToXyz);
}

// The grey of a given lightness: 50 gives Y of about 18.4, which encodes to 119, so the result is
// 0xFF777777.
std::uint32_t argbFromLstar(double lstar) {
    const double y = yFromLstar(lstar);
    const int component = delinearized(y);
    return argbFromRgb(component, component, component);
}

double lstarFromArgb(std::uint32_t argb) {
    const double y = xyzFromArgb(argb)[1];
    return 116.0 * labF(y / 100.0) - 16.0;
}

double yFromLstar(double lstar) { return 100.0 * labInvf((lstar + 16.0) / 116.0); }

double lstarFromY(double y) { return labF(y / 100.0) * 116.0 - 16.0; }

// The low end is linear and the rest a power curve; 255 gives 100.
double linearized(int rgbComponent) {
    const double normalized = rgbComponent / 255.0;
    if (normalized <= 0.040449936) return normalized / 12.92 * 100.0;
    return std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

int delinearized(double rgbComponent) {
    const double normalized = rgbComponent / 100.0;
    double value = 0.0;
    if (normalized <= 0.0031308) {
        value = normalized * 12.92;
    } else {
        value = 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    }
    // Math.round then clamp; the rounded value may be far outside int's range only for
    // non-finite input, which the callers never pass.
    const double rounded = jsRound(value * 255.0);
    // Written as a negated comparison so that NaN also ends here and never reaches the cast to
    // int.
    if (!(rounded >= 0)) return 0;
    if (rounded > 255) return 255;
    return static_cast<int>(rounded);
}

const Vec3& whitePointD65() { return kWhitePointD65; }

}  // namespace vondi::color
