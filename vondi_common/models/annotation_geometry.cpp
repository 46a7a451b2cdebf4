/*
 * Turns the drawing marks' page fractions into pixel points, bounding boxes, structured summaries
 * and one-line English descriptions for the AI agent. Each shape's summary embeds its own
 * description, and both derive their measurements from the same stored fractions. Pixel figures
 * depend on the optional reference size; without it the fractions pass through unscaled. The
 * number helpers come first because the descriptions are built on them: oneDecimal for
 * measurements and truncated for coordinates. The shape methods are const and keep no cached
 * results, so they can be called in whatever order is convenient.
 */
#include "vondi_common/models/annotation_geometry.h"

#include "vondi_common/models/annotation.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/text.h"

#include <glib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace vondi {

namespace marks {

namespace {

// Expects a value already known to be infinite or NaN; a finite one would be labelled as an
// infinity. NaN is tested first because it compares false with 0 and would otherwise read
// "-Infinity".
std::string nonFiniteText(double value) {
    if (std::isnan(value)) return "NaN";
    return value > 0 ? "Infinity" : "-Infinity";
}

// Exact decimal form of a whole-valued double (no exponent, no point).
std::string wholeText(double whole) {
    // The largest finite double has 309 digits before the point, so 400 characters hold every
    // finite value with its sign and terminator.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.0f", whole + 0.0);  // + 0.0 turns -0 into 0
    return buffer;
}

}  // namespace

// Takes the shortest scientific form apart into sign, digits and exponent, then lays the digits
// out again. For 2.5 the scientific text is "2.5e+00", which gives the digits "25" and exponent 0.
std::string doubleText(double value) {
    if (!std::isfinite(value)) return nonFiniteText(value);
    // The sign of zero survives here, unlike in wholeText.
    if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
    char buffer[64];
    // With no precision given, to_chars writes the fewest digits that read back to the same
    // double, and it ignores the locale. The longest such text is well under 64 characters, so the
    // error code is not consulted.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view sci(buffer, static_cast<std::size_t>(result.ptr - buffer));
    std::string sign;
    if (sci.front() == '-') {
        sign = "-";
        sci.remove_prefix(1);
    }
    // The e is present because the scientific format was requested, so the split below needs no
    // check for a missing one.
    const std::size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e)) {
        if (c != '.') digits += c;
    }
    int exponent = 0;
    std::string_view exponentText = sci.substr(e + 1);
    // from_chars accepts a leading minus but not a plus, so "+21" would fail to parse and leave
    // the exponent at 0.
    if (!exponentText.empty() && exponentText.front() == '+') exponentText.remove_prefix(1);
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    const int k = static_cast<int>(digits.size());
    // k is the number of digits and n is the position of the decimal point counted from the first
    // digit. For 1200 the digits are "12", the exponent is 3, so k = 2 and n = 4.
    const int n = exponent + 1;
    std::string out;
    // A whole value: pad with n - k zeros, so 1200 becomes "12" + "00" + ".0". Testing k <= n
    // first guarantees that the next branch has digits left to put after the point.
    if (k <= n && n <= 21) {
        out = digits + std::string(static_cast<std::size_t>(n - k), '0') + ".0";
    } else if (0 < n && n <= 21) {
        // The point falls inside the digits: 2.5 has k = 2 and n = 1, giving "2" + "." + "5".
        out = digits.substr(0, static_cast<std::size_t>(n)) + "." + digits.substr(static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        // Small values stay in plain notation down to 0.000001, where n = -5 puts five zeros after
        // the point. 1e-7 has n = -6 and goes to the exponent form.
        out = "0." + std::string(static_cast<std::size_t>(-n), '0') + digits;
    } else {
        out = digits.substr(0, 1);
        if (k > 1) out += "." + digits.substr(1);
        // The exponent's sign is written by hand and its size without padding, so 1e-7 reads
        // "1e-7" and not "1e-07".
        out += (n - 1 >= 0 ? "e+" : "e-") + std::to_string(std::abs(n - 1));
    }
    return sign + out;
}

std::string oneDecimal(double value) {
    if (!std::isfinite(value)) return nonFiniteText(value);
    const double magnitude = std::fabs(value);
    // From here on the text has an exponent instead of one fixed decimal. This also bounds the
    // text below to 21 digits before the point, which fits the GLib buffer.
    if (magnitude >= 1e21) return doubleText(value);
    // An exact tie at the second decimal is a fraction of .25 or .75 (4x odd);
    // printf would round it to even, the texts round it away from zero.
    const double quadruple = magnitude * 4;
    // Multiplying by 4 is exact in binary, so an odd result proves a true tie. 2.75 gives 11,
    // which is odd, and becomes "2.8"; 2.5 gives 10 and takes the ordinary path. A number like
    // 0.35 has no exact double, so it is no tie and printf rounds it to the nearest.
    if (std::fmod(quadruple, 2) == 1) {
        const double whole = std::floor(magnitude);
        const bool quarter = magnitude - whole == 0.25;
        // The work is done on the magnitude and the sign put back, so -0.25 gives "-0.3", away
        // from zero like 0.25.
        return std::string(value < 0 ? "-" : "") + wholeText(whole) + (quarter ? ".3" : ".8");
    }
    char buffer[G_ASCII_DTOSTR_BUF_SIZE];
    // Not snprintf: that writes the process locale's decimal separator.
    return g_ascii_formatd(buffer, sizeof buffer, "%.1f", value);
}

std::string truncated(double value) {
    if (!std::isfinite(value)) return nonFiniteText(value);
    return wholeText(std::trunc(value));
}

// The range checks must come before the cast, because converting an out-of-range double to an
// integer is undefined in C++. They also catch both infinities, while NaN needs its own test since
// it fails every comparison.
std::int64_t truncateToInt(double value) {
    if (std::isnan(value)) return 0;
    // 2^63 is exact as a double; anything at or beyond it saturates.
    constexpr double limit = 9223372036854775808.0;
    // The greatest int64 is not representable as a double, so the test is against 2^63 itself and
    // must include equality.
    if (value >= limit) return std::numeric_limits<std::int64_t>::max();
    if (value <= -limit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(std::trunc(value));
}

// Copies the trimmed view into a string of its own, so the result does not depend on the lifetime
// of the argument.
std::string trimmed(std::string_view text) { return std::string(trimWhitespace(text)); }

}  // namespace marks

// Writes the coordinates exactly as held, without scaling or rounding. The summaries below pass
// fractions, so their points stay in fractions even when their lengths or areas are in pixels.
Json markPointJson(const MarkPoint& p) {
    Json json = Json::object();
    json["x"] = p.x;
    json["y"] = p.y;
    return json;
}

namespace {

// Each axis has its own factor: (0.5, 0.25) on an 800 by 600 page becomes (400, 150).
MarkPoint scaled(const MarkPoint& p, const MarkSize& size) { return {p.x * size.width, p.y * size.height}; }

// Keeps the order and number of the points, so callers can match each result to its source by
// index.
std::vector<MarkPoint> scaledAll(const std::vector<MarkPoint>& points, const MarkSize& size) {
    std::vector<MarkPoint> out;
    out.reserve(points.size());
    for (const MarkPoint& p : points) out.push_back(scaled(p, size));
    return out;
}

// The result is in the unit of the inputs. Both axes weigh the same, so for fractions of a
// non-square page it is not proportional to the pixel distance.
double distance(const MarkPoint& a, const MarkPoint& b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

// ---- LinearAnnotation

std::vector<MarkPoint> LinearAnnotation::toAbsoluteCoordinates(const MarkSize& size) const {
    return scaledAll(getDefininingPoints(), size);
}

// A line may be drawn in either direction, so the ends are sorted per axis. From (0.8, 0.2) to
// (0.1, 0.6) the box is left 0.1, top 0.2, right 0.8, bottom 0.6.
MarkRect LinearAnnotation::getBoundingBox() const {
    return {std::min(startPoint.x, endPoint.x), std::min(startPoint.y, endPoint.y), std::max(startPoint.x, endPoint.x),
            std::max(startPoint.y, endPoint.y)};
}

std::vector<MarkPoint> LinearAnnotation::getDefininingPoints() const { return {startPoint, endPoint}; }

// In pixels when there is a reference size, otherwise in fractions.
double LinearAnnotation::calculatePixelLength() const {
    double dx = endPoint.x - startPoint.x;
    double dy = endPoint.y - startPoint.y;
    // The axes have to be scaled before the root is taken, since width and height differ. A step
    // of 0.3 by 0.8 on a 1000 by 500 page is 300 by 400 pixels, so the length is 500.
    if (referenceSize) {
        dx = endPoint.x * referenceSize->width - startPoint.x * referenceSize->width;
        dy = endPoint.y * referenceSize->height - startPoint.y * referenceSize->height;
    }
    return std::sqrt(dx * dx + dy * dy);
}

Json LinearAnnotation::toAIAnalysisFormat() const {
    Json json = Json::object();
    json["type"] = "linear";
    json["annotationType"] = std::string(type.displayName());
    json["startPoint"] = markPointJson(startPoint);
    json["endPoint"] = markPointJson(endPoint);
    json["length"] = calculatePixelLength();
    json["expectedLength"] = numberOrNull(expectedLength);
    // This fallback differs from the description's, which says "units" after an expected value.
    json["unit"] = unitOr("pixels");
    json["label"] = textOrNull(label);
    json["description"] = getAIDescription();
    return json;
}

std::string LinearAnnotation::getAIDescription() const {
    using namespace marks;
    std::string text = std::string(type.measurementKind()) + " from (" + truncated(startPoint.x) + ", " +
                       truncated(startPoint.y) + ") to (" + truncated(endPoint.x) + ", " + truncated(endPoint.y) +
                       "), pixel distance: " + oneDecimal(calculatePixelLength());
    if (expectedLength) text += " (expected: " + oneDecimal(*expectedLength) + " " + unitOr("units") + ")";
    return text + labelEnding();
}

// ---- RectangleAnnotation

std::vector<MarkPoint> RectangleAnnotation::toAbsoluteCoordinates(const MarkSize& size) const {
    return scaledAll(getDefininingPoints(), size);
}

// Returned as stored, without sorting the edges as the line's box does, so left may exceed right
// here.
MarkRect RectangleAnnotation::getBoundingBox() const { return rectangle; }

// The corners run row by row, not around the outline; joining them in this order would draw a
// diagonal.
std::vector<MarkPoint> RectangleAnnotation::getDefininingPoints() const {
    return {rectangle.topLeft(), rectangle.topRight(), rectangle.bottomLeft(), rectangle.bottomRight()};
}

Json RectangleAnnotation::toAIAnalysisFormat() const {
    const double w = referenceSize ? referenceSize->width : 1;
    const double h = referenceSize ? referenceSize->height : 1;
    const double width = rectangle.right - rectangle.left;
    const double height = rectangle.bottom - rectangle.top;
    const double pixelWidth = referenceSize ? width * w : width;
    const double pixelHeight = referenceSize ? height * h : height;
    Json json = Json::object();
    json["type"] = "rectangular";
    json["annotationType"] = std::string(type.displayName());
    json["topLeft"] = markPointJson(rectangle.topLeft());
    json["topRight"] = markPointJson(rectangle.topRight());
    json["bottomLeft"] = markPointJson(rectangle.bottomLeft());
    json["bottomRight"] = markPointJson(rectangle.bottomRight());
    json["width"] = width;
    json["height"] = height;
    json["pixelWidth"] = pixelWidth;
    json["pixelHeight"] = pixelHeight;
    json["area"] = pixelWidth * pixelHeight;
    json["expectedWidth"] = numberOrNull(expectedWidth);
    json["expectedHeight"] = numberOrNull(expectedHeight);
    json["unit"] = unitOr("pixels");
    json["label"] = textOrNull(label);
    json["description"] = getAIDescription();
    return json;
}

std::string RectangleAnnotation::getAIDescription() const {
    using namespace marks;
    // A factor of 1 leaves the fractions unchanged, so the same formulas serve marks without a
    // reference size.
    const double w = referenceSize ? referenceSize->width : 1;
    const double h = referenceSize ? referenceSize->height : 1;
    const double pixelWidth = (rectangle.right - rectangle.left) * w;
    const double pixelHeight = (rectangle.bottom - rectangle.top) * h;
    std::string text = "Rectangle from (" + truncated(rectangle.left * w) + ", " + truncated(rectangle.top * h) +
                       ") to (" + truncated(rectangle.right * w) + ", " + truncated(rectangle.bottom * h) +
                       "), dimensions: " + oneDecimal(pixelWidth) + " x " + oneDecimal(pixelHeight) +
                       " pixels, area: " + oneDecimal(pixelWidth * pixelHeight) + " sq pixels";
    // One expected side is enough to show the clause, and the other prints as "?": a width of 3 in
    // m alone gives "(expected: 3.0 x ? m)".
    if (expectedWidth || expectedHeight) {
        text += " (expected: " + (expectedWidth ? oneDecimal(*expectedWidth) : "?") + " x " +
                (expectedHeight ? oneDecimal(*expectedHeight) : "?") + " " + unitOr("units") + ")";
    }
    return text + labelEnding();
}

// ---- OvalAnnotation

std::vector<MarkPoint> OvalAnnotation::toAbsoluteCoordinates(const MarkSize& size) const {
    return scaledAll(getDefininingPoints(), size);
}

MarkRect OvalAnnotation::getBoundingBox() const { return boundingRect; }

// The four corners of the bounding box come first and the centre last. The corners lie outside the
// ellipse itself, so these points are not samples of its outline.
std::vector<MarkPoint> OvalAnnotation::getDefininingPoints() const {
    return {boundingRect.topLeft(), boundingRect.topRight(), boundingRect.bottomLeft(), boundingRect.bottomRight(),
            boundingRect.center()};
}

Json OvalAnnotation::toAIAnalysisFormat() const {
    // Half the box's sides, in fractions. They are also what "averageRadius" is computed from, so
    // that value is not in pixels.
    const double rx = (boundingRect.right - boundingRect.left) / 2;
    const double ry = (boundingRect.bottom - boundingRect.top) / 2;
    const double prx = referenceSize ? referenceSize->width * rx : rx;
    const double pry = referenceSize ? referenceSize->height * ry : ry;
    Json box = Json::object();
    box["left"] = boundingRect.left;
    box["top"] = boundingRect.top;
    box["right"] = boundingRect.right;
    box["bottom"] = boundingRect.bottom;
    Json json = Json::object();
    json["type"] = "elliptical";
    json["annotationType"] = std::string(type.displayName());
    json["center"] = markPointJson(boundingRect.center());
    json["boundingBox"] = std::move(box);
    json["radiusX"] = rx;
    json["radiusY"] = ry;
    json["pixelRadiusX"] = prx;
    json["pixelRadiusY"] = pry;
    json["averageRadius"] = (rx + ry) / 2;
    // Ellipse area from the scaled radii: radii of 0.2 and 0.2 on a 1000 by 500 page are 200 and
    // 100 pixels, giving about 62831.8.
    json["area"] = 3.14159 * prx * pry;
    json["expectedRadius"] = numberOrNull(expectedRadius);
    json["unit"] = unitOr("pixels");
    json["label"] = textOrNull(label);
    json["description"] = getAIDescription();
    return json;
}

std::string OvalAnnotation::getAIDescription() const {
    using namespace marks;
    const double w = referenceSize ? referenceSize->width : 1;
    const double h = referenceSize ? referenceSize->height : 1;
    const MarkPoint centre = boundingRect.center();
    const double prx = w * ((boundingRect.right - boundingRect.left) / 2);
    const double pry = h * ((boundingRect.bottom - boundingRect.top) / 2);
    std::string text = "Oval centered at (" + truncated(centre.x * w) + ", " + truncated(centre.y * h) +
                       ") with radii " + oneDecimal(prx) + " x " + oneDecimal(pry) +
                       " pixels, area: " + oneDecimal(prx * 3.14159 * pry) + " sq pixels";
    if (expectedRadius) text += " (expected radius: " + oneDecimal(*expectedRadius) + " " + unitOr("units") + ")";
    return text + labelEnding();
}

// ---- FreeformAnnotation

std::vector<MarkPoint> FreeformAnnotation::toAbsoluteCoordinates(const MarkSize& size) const {
    return scaledAll(points, size);
}

MarkRect FreeformAnnotation::getBoundingBox() const {
    // Without points there is no front() to read, so an empty outline yields the all-zero
    // rectangle.
    if (points.empty()) return {};
    // Starting from the first point rather than from zeros keeps the page origin out of the box: x
    // values from 0.3 to 0.7 must give left 0.3, not 0.
    MarkRect box{points.front().x, points.front().y, points.front().x, points.front().y};
    for (const MarkPoint& p : points) {
        box.left = std::min(box.left, p.x);
        box.top = std::min(box.top, p.y);
        box.right = std::max(box.right, p.x);
        box.bottom = std::max(box.bottom, p.y);
    }
    return box;
}

std::vector<MarkPoint> FreeformAnnotation::getDefininingPoints() const { return points; }

// Sums the segments in fractions. For (0, 0), (0.3, 0), (0.3, 0.4) the open path is 0.3 + 0.4 =
// 0.7, and closing it adds 0.5 for 1.2.
double FreeformAnnotation::calculatePerimeter() const {
    if (points.size() < 2) return 0;
    double perimeter = 0;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) perimeter += distance(points[i], points[i + 1]);
    // Two points are left out of the closing step because the way back would count their single
    // segment twice.
    if (isClosed && points.size() >= 3) perimeter += distance(points.back(), points.front());
    return perimeter;
}

// Shoelace formula over consecutive pairs of points. For the triangle (0, 0), (0.3, 0), (0.3, 0.4)
// the terms are 0, 0.12 and 0, so the area is 0.06. If the outline crosses itself, loops of
// opposite direction cancel each other.
double FreeformAnnotation::calculateArea() const {
    if (!isClosed || points.size() <= 2) return 0;
    double sum = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const MarkPoint& a = points[i];
        // The modulo pairs the last point with the first, so the closing edge is included without
        // the first point being repeated in the list.
        const MarkPoint& b = points[(i + 1) % points.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    // The sum's sign only tells the drawing direction, so it is dropped.
    return std::fabs(sum / 2);
}

Json FreeformAnnotation::toAIAnalysisFormat() const {
    const double perimeter = calculatePerimeter();
    double area = 0;
    if (isClosed) {
        area = calculateArea();
        // Stretching the axes multiplies an area by width times height, so scaling afterwards is
        // exact in principle: 0.06 on a 1000 by 500 page is 30000 square pixels.
        if (referenceSize) area = area * referenceSize->width * referenceSize->height;
    }
    Json pointList = Json::array();
    for (const MarkPoint& p : points) pointList.push_back(markPointJson(p));
    Json json = Json::object();
    json["type"] = "freeform";
    json["annotationType"] = std::string(type.displayName());
    json["points"] = std::move(pointList);
    json["pointCount"] = static_cast<std::int64_t>(points.size());
    json["isClosed"] = isClosed;
    json["perimeter"] = perimeter;
    json["pixelPerimeter"] = referenceSize ? perimeter * referenceSize->width : perimeter;
    json["area"] = area;
    json["expectedPerimeter"] = numberOrNull(expectedPerimeter);
    json["expectedArea"] = numberOrNull(expectedArea);
    json["unit"] = unitOr("pixels");
    json["label"] = textOrNull(label);
    json["description"] = getAIDescription();
    return json;
}

std::string FreeformAnnotation::getAIDescription() const {
    using namespace marks;
    double perimeter = calculatePerimeter();
    double area = calculateArea();
    MarkRect box = getBoundingBox();
    if (referenceSize) {
        const double w = referenceSize->width;
        const double h = referenceSize->height;
        perimeter *= w;
        area = area * w * h;
        // Box edges scale by their own axis, x edges by width and y edges by height. The box of an
        // empty outline stays all zero.
        box = {box.left * w, box.top * h, box.right * w, box.bottom * h};
    }
    std::string text = "Freeform path with " + std::to_string(points.size()) + " points, " +
                       (isClosed ? "closed" : "open") + " shape, perimeter: " + oneDecimal(perimeter) + " pixels";
    // An open path encloses nothing, so the area is left out of the text, whereas the structured
    // summary still carries it as 0.
    if (isClosed) text += ", area: " + oneDecimal(area) + " sq pixels";
    text += ", bounding box: (" + truncated(box.left) + ", " + truncated(box.top) + ") to (" + truncated(box.right) +
            ", " + truncated(box.bottom) + ")";
    // Either expected value brings in the whole clause, with "?" for the absent one. The unit is
    // written once, after the area.
    if (expectedPerimeter || expectedArea) {
        text += " (expected perimeter: " + (expectedPerimeter ? oneDecimal(*expectedPerimeter) : "?") +
                ", area: " + (expectedArea ? oneDecimal(*expectedArea) : "?") + " " + unitOr("units") + ")";
    }
    return text + labelEnding();
}

}  // namespace vondi
