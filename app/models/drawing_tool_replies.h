#pragma once

// What the server-side drawing tools answer: sheet scale, drawing candidates,
// page spaces, snapped outlines, frame runs, traced regions and snapped
// measurements. Positions are page fractions; lengths carry their unit.

#include "vondi_common/models/annotation_geometry.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

using vondi::MarkPoint;

// The scale printed on a sheet.
struct SheetScale {
    bool found = false;
    double scaleDenominator = 0;
    std::string paperFormat = "Unknown";
    // Regions with a scale of their own; only how many there are is kept.
    std::size_t regions = 0;
    std::string message;

    // "found" is true only for the JSON true; "regions" must hold objects.
    static SheetScale fromJson(const vondi::Json& json);
};

struct DrawingCandidate {
    std::string id;
    std::string kind;
    std::vector<MarkPoint> chain;
    std::vector<MarkPoint> ring;
    double lengthM = 0;
    double areaM2 = 0;
    std::vector<std::string> labels;
    std::vector<std::string> lettering;

    // "id" and "kind" are required texts.
    static DrawingCandidate fromJson(const vondi::Json& json);
};

struct DrawingCandidatesResult {
    std::int64_t pageNumber = 0;
    double scaleDenominator = 0;
    std::string message;
    std::vector<DrawingCandidate> candidates;
    // Chains of walls, kept as sent.
    std::vector<vondi::Json> chains;

    // "pageNumber" is required; both lists hold objects only.
    static DrawingCandidatesResult fromJson(const vondi::Json& json);
};

struct PageSpace {
    std::int64_t index = 0;
    std::vector<MarkPoint> points;
    double areaM2 = 0;
    std::vector<std::string> labels;

    static PageSpace fromJson(const vondi::Json& json);
};

struct PageSpacesResult {
    bool success = false;
    std::vector<PageSpace> spaces;  // from "cells"
    std::string message;

    static PageSpacesResult fromJson(const vondi::Json& json);
};

struct OutlinedCornersResult {
    bool success = false;
    std::vector<MarkPoint> points;
    // The kind of each corner ("vertex" when it sits on a drawn corner).
    std::vector<std::string> corners;
    // Whether each side runs along drawn ink.
    std::vector<bool> sides;
    double areaM2 = 0;
    double alongInkFraction = 0;
    std::string message;

    static OutlinedCornersResult fromJson(const vondi::Json& json);
};

struct FrameMember {
    std::vector<MarkPoint> ring;
    double lengthMm = 0;
    std::string nearby;
    std::string componentId;

    static FrameMember fromJson(const vondi::Json& json);
};

struct FrameRun {
    std::vector<FrameMember> members;
    std::string layer;
    double totalLengthMm = 0;
    double spacingMm = 0;
    std::vector<std::string> witnesses;
    std::string name;

    static FrameRun fromJson(const vondi::Json& json);
};

struct PageFrame {
    std::vector<FrameRun> runs;
    std::int64_t picked = -1;
    std::string message;

    static PageFrame fromJson(const vondi::Json& json);
};

// What covers a traced region: kind, pattern directions and pitch, tone, layer.
struct TracedRegionCovering {
    std::string kind;
    std::vector<double> directions;
    double pitchMM = 0;
    double tone = 0;
    std::string layer;

    // Elements of "directions" that are not numbers are skipped.
    static TracedRegionCovering fromJson(const vondi::Json& json);
};

struct TracedRegionEdge {
    bool fitted = false;
    bool opening = false;
    bool added = false;
    double widthMM = 0;

    static TracedRegionEdge fromJson(const vondi::Json& json);
};

struct TracedRegion {
    std::int64_t polylineIndex = -1;
    std::vector<MarkPoint> points;
    // Rings of two points or fewer are dropped.
    std::vector<std::vector<MarkPoint>> holes;
    std::size_t curves = 0;
    double areaM2 = 0;
    bool derived = false;
    double gapClosedMM = 0;
    std::vector<TracedRegionEdge> edges;
    std::string layer;
    std::optional<TracedRegionCovering> covering;
    std::string source;

    static TracedRegion fromJson(const vondi::Json& json);
};

enum class SnapKind { none, vertex, edge };

struct SnappedMeasurementPoint {
    MarkPoint point;
    SnapKind kind = SnapKind::none;
    double movedMM = 0;

    static SnappedMeasurementPoint fromJson(const vondi::Json& json);
};

// The printed dimension found beside a snapped edge.
struct PrintedDimensionConfirmation {
    std::string text;
    double printedMM = 0;
    double measuredMM = 0;
    double deltaMM = 0;
    bool agrees = false;
};

struct SnappedMeasurementEdge {
    std::int64_t from = 0;
    std::int64_t to = 0;
    double lengthMM = 0;
    std::optional<PrintedDimensionConfirmation> confirmation;

    static SnappedMeasurementEdge fromJson(const vondi::Json& json);
};

// A page point {"x", "y"}: each an optional number, 0 when missing; anything
// but an object gives the origin.
MarkPoint pagePointOf(const vondi::Json& value);
// The object elements of a list member as points (others skipped); absent
// or null gives none, another kind is a TypeError.
std::vector<MarkPoint> pagePointList(const vondi::Json& map, std::string_view key);

}  // namespace quillory
