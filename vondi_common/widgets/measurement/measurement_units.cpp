#include "vondi_common/widgets/measurement/measurement_units.h"

#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/utils/units.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fmt/format.h>
#include <numbers>

namespace vondi {

namespace {

MarkSize inchSheet(double widthInches, double heightInches) {
    return {widthInches * kMillimetresPerInch, heightInches * kMillimetresPerInch};
}

struct PaperTable {
    std::vector<std::pair<std::string, MarkSize>> rows;
    // Keys upper-cased, longest first, equal lengths in table order.
    std::vector<std::pair<std::string, std::size_t>> tried;
};

const PaperTable& paperTable() {
    static const PaperTable table = [] {
        PaperTable t;
        t.rows = {
            {"A0", {1189, 841}},           {"A1", {841, 594}},           {"A2", {594, 420}},
            {"A3", {420, 297}},            {"A4", {297, 210}},           {"ANSI A", inchSheet(11, 8.5)},
            {"ANSI B", inchSheet(17, 11)}, {"ANSI C", inchSheet(22, 17)}, {"ANSI D", inchSheet(34, 22)},
            {"ANSI E", inchSheet(44, 34)}, {"ARCH A", inchSheet(12, 9)},  {"ARCH B", inchSheet(18, 12)},
            {"ARCH C", inchSheet(24, 18)}, {"ARCH D", inchSheet(36, 24)}, {"ARCH E", inchSheet(48, 36)},
            {"ARCH E1", inchSheet(42, 30)}, {"Letter", inchSheet(11, 8.5)}, {"Legal", inchSheet(14, 8.5)},
        };
        for (std::size_t i = 0; i < t.rows.size(); ++i) t.tried.emplace_back(upperCaseForMatching(t.rows[i].first), i);
        std::stable_sort(t.tried.begin(), t.tried.end(),
                         [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
        return t;
    }();
    return table;
}

bool isImperial(const std::optional<std::string>& unitSystem) { return isImperialUnitSystemName(unitSystem); }

// The digits of value × 10^decimals rounded to an integer, when the double
// product rounds the same way as the exact one: its error is at most half an
// ulp, so only a product that close to a half may round apart (and a tie
// needs the exact value's own tie rule). None then, or when the product is
// too large for its fraction to be exact.
std::optional<std::uint64_t> scaledDigits(double magnitude, int decimals) {
    static constexpr double kPowers[] = {1, 10, 100, 1000, 10000};
    if (decimals < 0 || decimals > 4) return std::nullopt;
    const double product = magnitude * kPowers[decimals];
    if (!(product < 0x1p52)) return std::nullopt;
    const double whole = std::floor(product);
    const double fraction = product - whole;
    const double slack = product * 0x1p-50 + 0x1p-60;
    if (std::fabs(fraction - 0.5) <= slack) return std::nullopt;
    return static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
}

// Halves away from zero.
double roundHalfAway(double value) { return std::round(value); }

}  // namespace

const std::vector<std::pair<std::string, MarkSize>>& paperFormatDimensions() { return paperTable().rows; }

std::optional<std::string> paperFormatKey(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::string wanted = upperCaseForMatching(trimWhitespace(*text));
    if (wanted.empty()) return std::nullopt;
    const PaperTable& table = paperTable();
    for (const auto& [key, row] : table.tried) {
        if (wanted.size() < key.size() || wanted.compare(0, key.size(), key) != 0) continue;
        if (wanted.size() == key.size() || wanted[key.size()] == ' ' || wanted[key.size()] == '(') {
            return table.rows[row].first;
        }
    }
    return std::nullopt;
}

std::optional<MarkSize> paperFormatSize(const std::optional<std::string>& text) {
    const std::optional<std::string> key = paperFormatKey(text);
    if (!key) return std::nullopt;
    for (const auto& [name, size] : paperTable().rows) {
        if (name == *key) return size;
    }
    return std::nullopt;
}

MarkSize pdfPhysicalPageSizeMM(const MarkSize& pagePoints) {
    return {pagePoints.width * kMillimetresPerPoint, pagePoints.height * kMillimetresPerPoint};
}

MarkRect computeFittedImageRect(const MarkSize& image, const MarkSize& container) {
    if (!(image.width > 0 && image.height > 0 && container.width > 0 && container.height > 0)) {
        const double left = std::isfinite(container.width) ? container.width / 2 : 0;
        const double top = std::isfinite(container.height) ? container.height / 2 : 0;
        return {left, top, left, top};
    }
    const double factor = std::min(container.width / image.width, container.height / image.height);
    const double width = image.width * factor;
    const double height = image.height * factor;
    const double left = (container.width - width) / 2;
    const double top = (container.height - height) / 2;
    return {left, top, left + width, top + height};
}

double pixelsToMM(const MarkSize& image, const std::optional<std::string>& paperFormat, const MarkSize& container,
                  double lengthPixels, double scaleDenominator, const std::optional<MarkSize>& physicalPageSizeMM) {
    const std::optional<MarkSize> paper = physicalPageSizeMM ? physicalPageSizeMM : paperFormatSize(paperFormat);
    if (!paper) return 0;
    const MarkRect fitted = computeFittedImageRect(image, container);
    const double fittedWidth = fitted.right - fitted.left;
    // A zero fitted width would divide by zero: nothing is known then.
    if (!(fittedWidth != 0) || !std::isfinite(fittedWidth)) return 0;
    const double imageSide = std::max(image.width, image.height);
    if (!(imageSide != 0)) return 0;
    return lengthPixels * (image.width / fittedWidth) * (std::max(paper->width, paper->height) / imageSide) *
           scaleDenominator;
}

std::optional<double> sheetFractionForNormalizedSpan(const MarkPoint& start, const MarkSize& page,
                                                     const MarkPoint& end) {
    if (!(page.width > 0) || !(page.height > 0)) return std::nullopt;
    const double length = std::hypot((end.x - start.x) * page.width, (end.y - start.y) * page.height);
    if (!std::isfinite(length) || !(length > 0)) return std::nullopt;
    return length / std::max(page.width, page.height);
}

std::optional<double> scaleDenominatorForKnownLength(const MarkSize& paperMM, double knownLengthMM,
                                                     double sheetFraction) {
    if (!std::isfinite(knownLengthMM) || !(knownLengthMM > 0)) return std::nullopt;
    if (!std::isfinite(sheetFraction) || !(sheetFraction > 0)) return std::nullopt;
    const double denominator = knownLengthMM / (sheetFraction * std::max(paperMM.width, paperMM.height));
    if (!std::isfinite(denominator) || !(denominator > 0)) return std::nullopt;
    return denominator;
}

std::string fixedDecimals(double value, int decimals) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // Every way here writes the exact decimal rounding of the double and
    // ignores the locale. Most label figures take the integer way; to_chars
    // (no format parsed) takes those near a half, and fmt the figures too
    // long for the buffer.
    if (const std::optional<std::uint64_t> digits = scaledDigits(std::fabs(value), decimals)) {
        char buffer[32];
        char* end = buffer + sizeof buffer;
        char* at = end;
        std::uint64_t rest = *digits;
        for (int i = 0; i < decimals; ++i, rest /= 10) *--at = static_cast<char>('0' + rest % 10);
        if (decimals > 0) *--at = '.';
        do {
            *--at = static_cast<char>('0' + rest % 10);
            rest /= 10;
        } while (rest);
        if (std::signbit(value)) *--at = '-';
        return std::string(at, end);
    }
    char buffer[64];
    const std::to_chars_result written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (written.ec == std::errc()) return std::string(buffer, written.ptr);
    return fmt::format("{:.{}f}", value, decimals);
}

std::string formatScaleDenominator(double denominator) {
    const double rounded = roundHalfAway(denominator);
    if (std::fabs(denominator - rounded) < 0.005) return fixedDecimals(rounded, 0);
    return fixedDecimals(denominator, 2);
}

std::string areaMeasurementUnitForSystem(const std::optional<std::string>& unitSystem) {
    return isImperial(unitSystem) ? "sqft" : "m2";
}

double areaMeasurementValueForSystem(const std::optional<std::string>& unitSystem, double areaMM2) {
    return isImperial(unitSystem) ? areaMM2 / kSquareMillimetresPerSquareFoot
                                  : areaMM2 / kSquareMillimetresPerSquareMetre;
}

std::string linearMeasurementUnitForSystem(const std::optional<std::string>& unitSystem) {
    return isImperial(unitSystem) ? "ft" : "mm";
}

double linearMeasurementValueForSystem(const std::optional<std::string>& unitSystem, double lengthMM) {
    return isImperial(unitSystem) ? lengthMM / kMillimetresPerFoot : lengthMM;
}

std::string formatMeasurement(double lengthMM, const std::optional<std::string>& unitSystem) {
    if (isImperial(unitSystem)) return formatImperialLengthFromMM(lengthMM);
    if (lengthMM >= 1000) return fixedDecimals(lengthMM / 1000, 2) + " m";
    if (lengthMM >= 100) return fixedDecimals(lengthMM / 1000, 3) + " m";
    return fixedDecimals(lengthMM, 0) + " mm";
}

std::string formatImperialLengthFromMM(double lengthMM) {
    const double feet = lengthMM / kMillimetresPerFoot;
    if (feet >= 10) return fixedDecimals(feet, 1) + " ft";
    if (feet >= 1) return fixedDecimals(feet, 2) + " ft";
    return fixedDecimals(lengthMM / kMillimetresPerInch, 1) + " in";
}

std::string formatArea(double areaMM2, const std::optional<std::string>& unitSystem) {
    if (isImperial(unitSystem)) return formatImperialAreaFromMM2(areaMM2);
    const double squareMetres = areaMM2 / kSquareMillimetresPerSquareMetre;
    if (squareMetres >= 0.01) return fixedDecimals(squareMetres, 2) + " m²";
    return fixedDecimals(areaMM2, 0) + " mm²";
}

std::string formatImperialAreaFromMM2(double areaMM2) {
    const double squareFeet = areaMM2 / kSquareMillimetresPerSquareFoot;
    return fixedDecimals(squareFeet, squareFeet >= 10 ? 1 : 2) + " sqft";
}

PitchedAreaFigures pitchedAreaFigures(std::optional<double> pitchDegrees, const std::optional<std::string>& unitSystem,
                                      double planAreaMM2) {
    const std::string flat = formatArea(planAreaMM2, unitSystem);
    if (!pitchDegrees) return {flat, std::nullopt};
    const double sloped = planAreaMM2 * (1 / std::cos(*pitchDegrees * std::numbers::pi / 180));
    return {flat + " flat", formatArea(sloped, unitSystem) + " on " + formatPitch(*pitchDegrees)};
}

std::string formatPitchedArea(std::optional<double> pitchDegrees, const std::optional<std::string>& unitSystem,
                              double planAreaMM2) {
    PitchedAreaFigures figures = pitchedAreaFigures(pitchDegrees, unitSystem, planAreaMM2);
    if (!figures.pitchedText) return std::move(figures.flatText);
    return (std::move(*figures.pitchedText) += " · ") += figures.flatText;
}

std::string formatPitch(double pitchDegrees) {
    const double rounded = roundHalfAway(pitchDegrees);
    if (std::fabs(pitchDegrees - rounded) < 0.05) return fixedDecimals(rounded, 0) + "°";
    return fixedDecimals(pitchDegrees, 1) + "°";
}

std::uint32_t slopeFigureColor(std::uint32_t color) { return rotateHue(color, 150); }

MarkPoint polygonCentroid(const std::vector<MarkPoint>& points) {
    if (points.empty()) return {0, 0};
    double x = 0, y = 0;
    for (const MarkPoint& p : points) {
        x += p.x;
        y += p.y;
    }
    const auto count = static_cast<double>(points.size());
    return {x / count, y / count};
}

double shoelaceArea(const std::vector<MarkPoint>& points) {
    if (points.size() < 3) return 0;
    double sum = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const MarkPoint& a = points[i];
        const MarkPoint& b = points[(i + 1) % points.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return std::fabs(sum) / 2;
}

namespace {

MarkPoint scaled(const MarkPoint& p, const MarkSize& size) { return {p.x * size.width, p.y * size.height}; }

double distance(const MarkPoint& a, const MarkPoint& b) { return std::hypot(b.x - a.x, b.y - a.y); }

}  // namespace

double annotationRingArea(const std::vector<MarkPoint>& points, const MarkSize& size,
                          const std::vector<MeasurementPiece>& pieces) {
    double sum = 0;
    if (!pieces.empty()) {
        for (const MeasurementPiece& piece : pieces) {
            const MarkPoint s = scaled(piece.start, size);
            const MarkPoint e = scaled(piece.end, size);
            sum += s.x * e.y - e.x * s.y;
            if (piece.centre) {
                const double r = piece.radius ? *piece.radius : distance(s, scaled(*piece.centre, size));
                const double theta = piece.sweepDegrees * std::numbers::pi / 180;
                sum += r * r * (theta - std::sin(theta));
            }
        }
    } else {
        if (points.size() < 3) return 0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const MarkPoint a = scaled(points[i], size);
            const MarkPoint b = scaled(points[(i + 1) % points.size()], size);
            sum += a.x * b.y - b.x * a.y;
        }
    }
    if (sum == 0) return 0;
    return std::fabs(sum) / 2;
}

double annotationPieceLength(const std::optional<MarkPoint>& centre, const MarkPoint& end, const MarkSize& size,
                             const std::optional<double>& radius, const MarkPoint& start, double sweepDegrees) {
    const MarkPoint s = scaled(start, size);
    if (!centre) return distance(s, scaled(end, size));
    if (sweepDegrees == 0) return 0;
    const double r = radius ? *radius : distance(s, scaled(*centre, size));
    return r * std::fabs(sweepDegrees * std::numbers::pi / 180);
}

}  // namespace vondi
