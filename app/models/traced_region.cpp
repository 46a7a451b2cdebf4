#include "app/models/traced_region.h"

#include "app/models/drawing_tool_replies.h"
#include "app/models/record_read.h"
#include "vondi_common/utils/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace quillory {

using vondi::Json;
using vondi::MarkPoint;

Json annotationPiecesToJson(const std::vector<AnnotationPiece>& pieces) {
    Json out = Json::array();
    for (const AnnotationPiece& piece : pieces) out.push_back(piece.toJson());
    return out;
}

std::optional<std::vector<MarkPoint>> handPieceJoints(const std::vector<AnnotationPiece>& pieces,
                                                      const std::vector<MarkPoint>& points, bool closed) {
    if (pieces.empty()) return std::nullopt;
    for (const AnnotationPiece& piece : pieces) {
        if (!piece.isHand()) return std::nullopt;
    }
    const auto count = static_cast<std::ptrdiff_t>(points.size());
    const std::ptrdiff_t segments = closed ? count : count - 1;
    if (static_cast<std::ptrdiff_t>(pieces.size()) == segments) return std::nullopt;
    std::vector<MarkPoint> joints;
    joints.reserve(pieces.size() + 1);
    for (const AnnotationPiece& piece : pieces) joints.push_back(piece.start);
    if (!closed) joints.push_back(pieces.back().end);
    return joints;
}

Json TracedRegionCovering::toJson() const {
    Json out = Json::object({{"kind", kind}});
    if (!directions.empty()) {
        Json list = Json::array();
        for (double direction : directions) list.push_back(direction);
        out["directions"] = std::move(list);
    }
    if (pitchMM > 0) out["pitchMM"] = pitchMM;
    if (tone > 0) out["tone"] = tone;
    if (!layer.empty()) out["layer"] = layer;
    return out;
}

std::string describePitch(double degrees) {
    if (degrees <= 0) return "level";
    const double slope = std::tan(degrees * std::numbers::pi / 180);
    return fixedText(degrees, 1) + "\u00b0 (1:" + fixedText(1 / slope, 1) + ", " + fixedText(100 * slope, 1) + "%)";
}

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(from, start)) != std::string::npos; start = at + from.size()) {
        out.append(text, start, at - start).append(to);
    }
    out.append(text, start, std::string::npos);
    text = std::move(out);
}

// The first -?digits(.digits)? in text, read without the process locale; a
// figure too large for a finite double is no number, one too small is 0.
std::optional<double> firstNumber(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!isDigit(text[i])) continue;
        const std::size_t start = i > 0 && text[i - 1] == '-' ? i - 1 : i;
        std::size_t end = i;
        while (end < text.size() && isDigit(text[end])) ++end;
        const bool wholePartIsZero = text.find_first_not_of('0', i) >= end;
        if (end + 1 < text.size() && text[end] == '.' && isDigit(text[end + 1])) {
            ++end;
            while (end < text.size() && isDigit(text[end])) ++end;
        }
        double value = 0;
        const auto [ptr, error] = std::from_chars(text.data() + start, text.data() + end, value);
        if (error == std::errc::result_out_of_range && wholePartIsZero) return 0.0;
        if (error != std::errc() || ptr != text.data() + end || !std::isfinite(value)) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

}  // namespace

std::optional<double> parsePitchDegrees(std::string_view text) {
    std::string lowered;
    for (char c : text) lowered.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    std::string normal(vondi::trimWhitespace(lowered));
    if (normal.empty()) return std::nullopt;
    replaceAll(normal, "\u00b0", " deg ");
    replaceAll(normal, " in ", ":");
    replaceAll(normal, "pitch", " ");
    replaceAll(normal, "fall", " ");
    std::string joined;
    for (std::size_t i = 0; i < normal.size();) {
        while (i < normal.size() && isSpace(normal[i])) ++i;
        const std::size_t start = i;
        while (i < normal.size() && !isSpace(normal[i])) ++i;
        if (i > start) joined.append(joined.empty() ? "" : " ").append(normal, start, i - start);
    }
    double degrees = 0;
    if (const std::size_t colon = joined.find(':'); colon != std::string::npos) {
        const std::optional<double> rise = firstNumber(std::string_view(joined).substr(0, colon));
        const std::optional<double> run = firstNumber(std::string_view(joined).substr(colon + 1));
        if (!rise || !run || *run == 0) return std::nullopt;
        degrees = std::atan2(std::fabs(*rise), std::fabs(*run)) * 180 / std::numbers::pi;
    } else {
        const std::optional<double> number = firstNumber(joined);
        if (!number) return std::nullopt;
        degrees = joined.find('%') != std::string::npos ? std::atan(std::fabs(*number) / 100) * 180 / std::numbers::pi
                                                        : std::fabs(*number);
    }
    if (!(degrees >= 0 && degrees <= 85)) return std::nullopt;
    return degrees;
}

namespace traced_region_detail {

PieceSpace::PieceSpace(vondi::MarkSize page) {
    if (page.width <= 0 || page.height <= 0) return;
    widthFactor = page.width;
    heightFactor = page.height;
}

MarkPoint PieceSpace::toPage(MarkPoint fraction) const { return {fraction.x * widthFactor, fraction.y * heightFactor}; }

MarkPoint PieceSpace::toFraction(MarkPoint page) const { return {page.x / widthFactor, page.y / heightFactor}; }

std::optional<MarkPoint> pointAtHalfSweep(const AnnotationPiece& arc, vondi::MarkSize page) {
    if (!arc.centre) return std::nullopt;
    const PieceSpace space(page);
    const MarkPoint c = space.toPage(*arc.centre);
    const MarkPoint s = space.toPage(arc.start);
    const double radius = std::hypot(s.x - c.x, s.y - c.y);
    const double angle = std::atan2(s.y - c.y, s.x - c.x) + arc.sweepDegrees * std::numbers::pi / 180 / 2;
    return space.toFraction({c.x + radius * std::cos(angle), c.y + radius * std::sin(angle)});
}

}  // namespace traced_region_detail

namespace {

using traced_region_detail::PieceSpace;

constexpr double kPi = std::numbers::pi;

bool usablePageSize(vondi::MarkSize size) {
    return std::isfinite(size.width) && std::isfinite(size.height) && size.width > 0 && size.height > 0;
}

double signedSweepDegrees(const std::vector<MarkPoint>& path, MarkPoint centre) {
    double sum = 0;
    for (std::size_t i = 1; i < path.size(); ++i) {
        double d = std::atan2(path[i].y - centre.y, path[i].x - centre.x) -
                   std::atan2(path[i - 1].y - centre.y, path[i - 1].x - centre.x);
        while (d <= -kPi) d += 2 * kPi;
        while (d > kPi) d -= 2 * kPi;
        sum += d;
    }
    return sum * 180 / kPi;
}

AnnotationPiece straightPiece(MarkPoint start, MarkPoint end, std::string from) {
    AnnotationPiece piece;
    piece.start = start;
    piece.end = end;
    piece.from = std::move(from);
    return piece;
}

}  // namespace

bool isFinitePoint(MarkPoint point) { return std::isfinite(point.x) && std::isfinite(point.y); }

std::optional<AnnotationPiece> fitArcThroughPoints(MarkPoint start, MarkPoint middle, MarkPoint end,
                                                   vondi::MarkSize pageSize) {
    if (!usablePageSize(pageSize)) return std::nullopt;
    const PieceSpace space(pageSize);
    const MarkPoint a = space.toPage(start);
    const MarkPoint b = space.toPage(middle);
    const MarkPoint c = space.toPage(end);
    const double d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
    if (!(std::fabs(d) >= 1e-12)) return std::nullopt;
    const double sa = a.x * a.x + a.y * a.y;
    const double sb = b.x * b.x + b.y * b.y;
    const double sc = c.x * c.x + c.y * c.y;
    const MarkPoint centre{(sa * (b.y - c.y) + sb * (c.y - a.y) + sc * (a.y - b.y)) / d,
                           (sa * (c.x - b.x) + sb * (a.x - c.x) + sc * (b.x - a.x)) / d};
    if (!isFinitePoint(centre)) return std::nullopt;
    const double r = std::hypot(a.x - centre.x, a.y - centre.y);
    const double sweep = signedSweepDegrees({a, b, c}, centre);
    if (sweep == 0 || !std::isfinite(sweep)) return std::nullopt;
    const double error = std::max(std::fabs(std::hypot(a.x - centre.x, a.y - centre.y) - r),
                                  std::fabs(std::hypot(c.x - centre.x, c.y - centre.y) - r));
    AnnotationPiece arc = straightPiece(start, end, "hand");
    arc.isArc = true;
    arc.centre = space.toFraction(centre);
    arc.sweepDegrees = sweep;
    arc.radiusPts = r;
    arc.radiusEndpointErrorPts = error;
    return arc;
}

bool annotationPiecesUsable(const std::vector<AnnotationPiece>& pieces) {
    return std::all_of(pieces.begin(), pieces.end(), [](const AnnotationPiece& piece) {
        return isFinitePoint(piece.start) && isFinitePoint(piece.end) && (!piece.centre || isFinitePoint(*piece.centre)) &&
               std::isfinite(piece.sweepDegrees) && std::fabs(piece.sweepDegrees) <= 360;
    });
}

std::vector<MarkPoint> flattenAnnotationPieces(const std::vector<AnnotationPiece>& pieces, bool closed,
                                               vondi::MarkSize pageSize) {
    if (pieces.empty() || !annotationPiecesUsable(pieces)) return {};
    const PieceSpace space(pageSize);
    std::vector<MarkPoint> points;
    for (const AnnotationPiece& piece : pieces) {
        points.push_back(piece.start);
        if (!piece.isArc || !piece.centre) continue;
        const MarkPoint c = space.toPage(*piece.centre);
        const MarkPoint s = space.toPage(piece.start);
        const double r = std::hypot(s.x - c.x, s.y - c.y);
        const double a0 = std::atan2(s.y - c.y, s.x - c.x);
        const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(piece.sweepDegrees) / 360 * 32)));
        for (int k = 1; k < n; ++k) {
            const double angle = a0 + piece.sweepDegrees * kPi / 180 * k / n;
            points.push_back(space.toFraction({c.x + r * std::cos(angle), c.y + r * std::sin(angle)}));
        }
    }
    if (!closed) points.push_back(pieces.back().end);
    return points;
}

std::optional<std::vector<AnnotationPiece>> refitHandPieces(const std::vector<AnnotationPiece>& pieces,
                                                            const std::vector<MarkPoint>& points, bool closed,
                                                            vondi::MarkSize pageSize) {
    if (points.size() < 2) return std::nullopt;
    const std::size_t expected = closed ? points.size() : points.size() - 1;
    if (pieces.size() != expected || !annotationPiecesUsable(pieces)) return std::nullopt;
    std::vector<AnnotationPiece> refitted;
    refitted.reserve(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const MarkPoint start = points[i];
        const MarkPoint end = points[(i + 1) % points.size()];
        std::optional<AnnotationPiece> arc;
        if (pieces[i].isArc) {
            if (const auto half = traced_region_detail::pointAtHalfSweep(pieces[i], pageSize)) {
                arc = fitArcThroughPoints(start, *half, end, pageSize);
            }
        }
        refitted.push_back(arc ? *arc : straightPiece(start, end, pieces[i].from));
    }
    return refitted;
}

vondi::Json metadataWithoutTraceProvenance(const vondi::Json& metadata) {
    const std::vector<AnnotationPiece> pieces = vondi::annotationPieces(metadata);
    const bool handPiecesStay = !pieces.empty() && std::all_of(pieces.begin(), pieces.end(),
                                                               [](const AnnotationPiece& p) { return p.isHand(); });
    vondi::Json copy = vondi::Json::object();
    if (metadata.is_object()) {
        for (auto it = metadata.begin(); it != metadata.end(); ++it) {
            const std::string& key = it.key();
            if (key == "curves" || key == "tracedPolylineIndex" || key == "derivedBoundary" || key == "gapClosedMM" ||
                key == "edgeFit" || key == "holes" || key == "openings" || (key == "pieces" && !handPiecesStay)) {
                continue;
            }
            copy[key] = it.value();
        }
    }
    copy["userCorrected"] = true;
    return copy;
}

vondi::Json withAnnotationLabelOffset(const vondi::Json& metadata, MarkPoint offset) {
    vondi::Json copy = metadata.is_object() ? metadata : vondi::Json::object();
    if (offset.x == 0 && offset.y == 0) {
        copy.erase("labelOffset");
    } else {
        copy["labelOffset"] = vondi::Json::object({{"dx", offset.x}, {"dy", offset.y}});
    }
    return copy;
}

}  // namespace quillory
