#pragma once

// Real-world lengths and areas from geometry on a sheet or photo: paper
// formats, scale denominators, metric and imperial texts, and polygon and arc
// geometry. Lengths are millimetres and areas mm² until they are formatted.
// Pure functions; none keeps state but the paper table, built once.

#include "vondi_common/models/annotation_geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vondi {

inline constexpr double kMillimetresPerInch = 25.4;
// 12 × 25.4 in double arithmetic (not the literal 304.8).
inline constexpr double kMillimetresPerFoot = 12 * 25.4;
inline constexpr double kSquareMillimetresPerSquareFoot = 92903.04;
inline constexpr double kSquareMillimetresPerSquareMetre = 1e6;
inline constexpr double kMillimetresPerPoint = 25.4 / 72;

// The paper table in its order: key and landscape size in mm.
const std::vector<std::pair<std::string, MarkSize>>& paperFormatDimensions();

// The table key that the text names ("a3", "A3 (297 x 420)" give "A3"), or none.
std::optional<std::string> paperFormatKey(const std::optional<std::string>& text);
// The landscape size of that key in mm, or none.
std::optional<MarkSize> paperFormatSize(const std::optional<std::string>& text);

MarkSize pdfPhysicalPageSizeMM(const MarkSize& pagePoints);

// Where an image fitted whole into a container and centred lies in it.
MarkRect computeFittedImageRect(const MarkSize& image, const MarkSize& container);

// A length in container pixels in real mm through the sheet the image shows;
// 0 when no paper size is known or the fitted image has no width.
double pixelsToMM(const MarkSize& image, const std::optional<std::string>& paperFormat, const MarkSize& container,
                  double lengthPixels, double scaleDenominator,
                  const std::optional<MarkSize>& physicalPageSizeMM = std::nullopt);

// The span between two page-fraction points as a fraction of the page's longer side.
std::optional<double> sheetFractionForNormalizedSpan(const MarkPoint& start, const MarkSize& page,
                                                     const MarkPoint& end);
std::optional<double> scaleDenominatorForKnownLength(const MarkSize& paperMM, double knownLengthMM,
                                                     double sheetFraction);

// Without the "1:" prefix: "100", "87.50".
std::string formatScaleDenominator(double denominator);

std::string areaMeasurementUnitForSystem(const std::optional<std::string>& unitSystem);
double areaMeasurementValueForSystem(const std::optional<std::string>& unitSystem, double areaMM2);
std::string linearMeasurementUnitForSystem(const std::optional<std::string>& unitSystem);
double linearMeasurementValueForSystem(const std::optional<std::string>& unitSystem, double lengthMM);

// The value written with exactly `decimals` decimals after correct decimal
// rounding, no thousands separators, whatever the locale; non-finite values
// read "NaN", "Infinity" or "-Infinity".
std::string fixedDecimals(double value, int decimals);

std::string formatMeasurement(double lengthMM, const std::optional<std::string>& unitSystem = std::nullopt);
std::string formatImperialLengthFromMM(double lengthMM);
std::string formatArea(double areaMM2, const std::optional<std::string>& unitSystem = std::nullopt);
std::string formatImperialAreaFromMM2(double areaMM2);

struct PitchedAreaFigures {
    std::string flatText;
    std::optional<std::string> pitchedText;
};
PitchedAreaFigures pitchedAreaFigures(std::optional<double> pitchDegrees, const std::optional<std::string>& unitSystem,
                                      double planAreaMM2);
// "11.55 m² on 30° · 10.00 m² flat", or the flat text alone without a pitch.
std::string formatPitchedArea(std::optional<double> pitchDegrees, const std::optional<std::string>& unitSystem,
                              double planAreaMM2);
// "30°", "22.5°".
std::string formatPitch(double pitchDegrees);

// The colour of a sloped-area figure: hue turned by 150°, alpha kept (ARGB).
std::uint32_t slopeFigureColor(std::uint32_t color);

// The mean of the points; (0, 0) for none.
MarkPoint polygonCentroid(const std::vector<MarkPoint>& points);
// Unsigned; 0 for fewer than 3 points.
double shoelaceArea(const std::vector<MarkPoint>& points);

// One outline piece for the ring functions: straight without a centre, else
// an arc (radius in the scaling size's units, none to measure it).
struct MeasurementPiece {
    MarkPoint start;
    MarkPoint end;
    std::optional<MarkPoint> centre;
    std::optional<double> radius;
    double sweepDegrees = 0;
};

// Unsigned area of a ring of page-fraction points scaled by size; the pieces,
// when given, replace the points.
double annotationRingArea(const std::vector<MarkPoint>& points, const MarkSize& size,
                          const std::vector<MeasurementPiece>& pieces = {});
double annotationPieceLength(const std::optional<MarkPoint>& centre, const MarkPoint& end, const MarkSize& size,
                             const std::optional<double>& radius, const MarkPoint& start, double sweepDegrees);

}  // namespace vondi
