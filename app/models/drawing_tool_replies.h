#pragma once

// What the server-side drawing tools answer: sheet scale, drawing candidates,
// page spaces, snapped outlines, frame runs, traced regions and snapped
// measurements. Positions are page fractions; lengths carry their unit.

#include "vondi_common/models/annotation_geometry.h"
#include "vondi_common/models/traced_region_metadata.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

using vondi::MarkPoint;
using vondi::MarkSize;

// Unless a field says otherwise, a value of the wrong type fails the whole
// read with TypeError, keys read and not kept included.

// A region of a sheet with a scale of its own. Reading one only checks its
// keys: a sheet scale keeps how many regions there are, nothing of them.
struct SheetScaleRegion {
    static SheetScaleRegion fromJson(const vondi::Json& json);

private:
    // "region" of exactly four entries, each a number or null (0), gives
    // (left, top, right, bottom); any other length gives none; a non-list fails.
    static std::optional<vondi::MarkRect> rect_(const vondi::Json& json);
};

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

    bool operator==(const SheetScale&) const = default;
};

enum class CandidateKind { wall, opening, space };

// The wire word of a kind, and the label users see ("Wall", "Opening", "Room").
std::string_view candidateKindWire(CandidateKind kind);
std::string_view candidateKindLabel(CandidateKind kind);
// The kind of a wire word; another text is a FormatException
// ("Unknown candidate kind: " and the text).
CandidateKind candidateKindFromWire(std::string_view wire);

// "CandidateKind.wall".
std::string candidateKindText(CandidateKind kind);

// One side of a wall: the face on the outside or inside, with its length.
struct CandidateSide {
    bool outside = false;
    std::vector<std::string> names;
    double faceLengthM = 0;

    bool operator==(const CandidateSide&) const = default;
};

struct DrawingCandidate {
    std::string id;
    CandidateKind kind = CandidateKind::wall;
    // A wall's centre line.
    std::vector<MarkPoint> chain;
    // A space's outline and holes.
    std::vector<MarkPoint> ring;
    std::vector<std::vector<MarkPoint>> holes;
    // Where an opening sits.
    std::optional<MarkPoint> point;
    double lengthM = 0;
    double areaM2 = 0;
    double widthM = 0;
    double thicknessMM = 0;
    std::optional<std::int64_t> penClass;
    std::vector<std::string> labels;
    std::vector<std::string> lettering;
    // The kind of opening as the service names it.
    std::string openingKind;
    std::string hostWallId;
    std::string markId;
    bool external = false;
    bool filable = false;
    std::vector<CandidateSide> sides;

    // "id" and "kind" are required texts. Polylines are lists of [x, y]
    // lists; shorter entries and entries that are not lists are skipped.
    static DrawingCandidate fromJson(const vondi::Json& json);

    // A space's first label, another kind's first lettering; failing that an
    // opening's kind of opening, and failing that the label of the kind.
    std::string title() const;

    // Page units from point (a page fraction) on a page of the given size: a
    // wall's distance beyond wallHalfWidthPx of its centre line, an opening's to
    // its point, a space's to its outline (0 inside it). Infinity when the
    // candidate has nothing to measure to.
    double distanceTo(MarkPoint point, MarkSize size, double wallHalfWidthPx = 0) const;

    bool operator==(const DrawingCandidate&) const = default;
};

// A wall chain the service joined from several candidates.
struct DrawingChain {
    std::string id;
    std::vector<MarkPoint> points;

    static DrawingChain fromJson(const vondi::Json& json);

    bool operator==(const DrawingChain&) const = default;
};

struct DrawingCandidatesResult {
    std::int64_t pageNumber = 0;
    double scaleDenominator = 0;
    std::string message;
    std::vector<DrawingCandidate> candidates;
    std::vector<DrawingChain> chains;

    // "pageNumber" is a required number; both lists hold objects only.
    static DrawingCandidatesResult fromJson(const vondi::Json& json);

    bool isEmpty() const { return candidates.empty() && chains.empty(); }
    std::size_t count(CandidateKind kind) const;
    // The first candidate with the id; none for the empty id.
    const DrawingCandidate* byId(std::string_view id) const;

    // The candidate under point, within 12 page units: the nearest wall or
    // opening (an opening on a tie), each wall widened by half its drawn
    // thickness (thicknessPx turns millimetres into page units); failing
    // that the smallest space holding the point; none otherwise.
    const DrawingCandidate* candidateAt(MarkPoint point, MarkSize size,
                                        const std::function<double(double)>& thicknessPx) const;

    // The lines a pointer snaps to: wall chains, closed space outlines, then
    // the joined chains.
    std::vector<std::vector<MarkPoint>> snapLines() const;

    bool operator==(const DrawingCandidatesResult&) const = default;
};

enum class SnapKind { none, vertex, edge };

// "SnapKind.vertex".
std::string snapKindText(SnapKind kind);

struct CandidateSnap {
    SnapKind kind = SnapKind::none;
    MarkPoint point;

    bool operator==(const CandidateSnap&) const = default;
};

struct CandidateSnapping {
    // The nearest vertex within 12 page units, else the nearest point on a
    // line within 12; none otherwise. On a tie the later line wins.
    static std::optional<CandidateSnap> snapTo(const DrawingCandidatesResult& result, MarkPoint point, MarkSize size);
};

struct PageSpace {
    std::int64_t index = 0;
    std::vector<MarkPoint> points;
    std::vector<std::vector<MarkPoint>> holes;
    double areaM2 = 0;
    double lengthM = 0;
    double backedFraction = 0;
    // Where the space's label sits.
    MarkPoint labelPoint;
    std::vector<std::string> labels;
    std::string fillColour;
    bool exactVertices = false;

    // Points are {"x", "y"} objects; other elements are skipped.
    static PageSpace fromJson(const vondi::Json& json);

    // The first label, or empty text.
    std::string name() const;

    bool operator==(const PageSpace&) const = default;
};

struct PageSpacesResult {
    bool success = false;
    std::vector<PageSpace> spaces;  // from "cells"
    std::string message;

    // Elements of "cells" that are not objects are skipped.
    static PageSpacesResult fromJson(const vondi::Json& json);

    // The smallest space whose outline holds point outside its holes.
    const PageSpace* spaceAt(MarkPoint point) const;

    bool operator==(const PageSpacesResult&) const = default;
};

// Page units between two page fractions on a page of the given size.
double scaledDistance(MarkPoint a, MarkPoint b, MarkSize size);
// The point of segment a-b nearest to p, measured in page units.
MarkPoint nearestOnSegment(MarkPoint a, MarkPoint b, MarkPoint p, MarkSize size);
// Page units from p to the nearest point of the polyline; infinity for none.
double distanceToPolyline(const std::vector<MarkPoint>& points, MarkPoint p, MarkSize size);
// Even-odd containment in page fractions; fewer than three points hold nothing.
bool ringContains(const std::vector<MarkPoint>& ring, MarkPoint p);

// How the outline tool placed one corner.
struct PlacedOutlineCorner {
    // "vertex" when it sits on a drawn corner; "none" when not given.
    std::string kind = "none";

    static PlacedOutlineCorner fromJson(const vondi::Json& json);
    bool onDrawnCorner() const { return kind == "vertex"; }

    bool operator==(const PlacedOutlineCorner&) const = default;
};

struct OutlineSide {
    // The side runs along drawn ink.
    bool alongInk = false;

    static OutlineSide fromJson(const vondi::Json& json);

    bool operator==(const OutlineSide&) const = default;
};

// The outline tool's reply: an outline drawn by its corners, snapped to the ink.
struct OutlinedCornersResult {
    bool success = false;
    // Object elements only, read as {"x", "y"}.
    std::vector<MarkPoint> points;
    std::vector<PlacedOutlineCorner> corners;
    std::vector<OutlineSide> sides;
    double areaM2 = 0;
    // Share of the outline that runs along drawn ink.
    double alongInkFraction = 0;
    std::string message;

    // Elements of "points", "corners" and "sides" that are not objects are skipped.
    static OutlinedCornersResult fromJson(const vondi::Json& json);
    std::size_t cornersOnDrawnCorners() const;

    bool operator==(const OutlinedCornersResult&) const = default;
};

struct FrameMember {
    std::vector<MarkPoint> ring;
    double lengthMm = 0;
    std::string nearby;
    std::string componentId;

    // Every "ring" element is a point by pagePointOf, none skipped.
    static FrameMember fromJson(const vondi::Json& json);

    bool operator==(const FrameMember&) const = default;
};

struct FrameRun {
    std::vector<FrameMember> members;
    std::string layer;
    double totalLengthMm = 0;
    double spacingMm = 0;
    std::vector<std::string> witnesses;
    std::string name;

    static FrameRun fromJson(const vondi::Json& json);
    // The name; else the first witness; else the layer; else "Run of member".
    std::string title() const;

    bool operator==(const FrameRun&) const = default;
};

// The frame tool's reply: runs of framing members around a picked point.
struct PageFrame {
    std::vector<FrameRun> runs;
    // Index into runs of the run under the picked point; -1 when not given.
    // The viewer takes a negative or out-of-range index as no run.
    std::int64_t picked = -1;
    std::string message;

    static PageFrame fromJson(const vondi::Json& json);

    bool operator==(const PageFrame&) const = default;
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
    // "kind" always; the others only when they say something.
    vondi::Json toJson() const;

    bool operator==(const TracedRegionCovering&) const = default;
};

struct TracedRegionEdge {
    bool fitted = false;
    bool opening = false;
    bool added = false;
    double widthMM = 0;

    static TracedRegionEdge fromJson(const vondi::Json& json);

    bool operator==(const TracedRegionEdge&) const = default;
};

// An opening along a traced region's outline.
struct TracedRegionOpening {
    std::size_t edge = 0;
    double widthMM = 0;

    bool operator==(const TracedRegionOpening&) const = default;
};

struct TracedRegion {
    std::int64_t polylineIndex = -1;
    std::vector<MarkPoint> points;
    // Rings of two points or fewer are dropped.
    std::vector<std::vector<MarkPoint>> holes;
    std::vector<vondi::TracedRegionCurveOp> curves;
    double areaM2 = 0;
    bool derived = false;
    double gapClosedMM = 0;
    std::vector<TracedRegionEdge> edges;
    std::string layer;
    std::optional<TracedRegionCovering> covering;
    std::string source;

    // Points are {"x", "y"} objects; elements of another kind in "points",
    // "holes", "curves" and "edges" are skipped.
    static TracedRegion fromJson(const vondi::Json& json);

    // Edges marked as openings at least 600 mm wide, by their position.
    std::vector<TracedRegionOpening> openings() const;
    // Edges fitted to drawn ink, neither openings nor added by the tool.
    std::size_t sidesOnDrawnInk() const;
    bool isCovered() const { return source == "covering"; }

    bool operator==(const TracedRegion&) const = default;
};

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

// A point of a frame reply: a list of two entries or more gives (first,
// second), both numbers or TypeError; an object gives ("x", "y"), each an
// optional number, 0 when missing; anything else gives the origin.
MarkPoint pagePointOf(const vondi::Json& value);
// The object elements of a list member as points (others skipped); absent
// or null gives none, another kind is a TypeError.
std::vector<MarkPoint> pagePointList(const vondi::Json& map, std::string_view key);

}  // namespace quillory
