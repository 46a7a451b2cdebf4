/*
 * Draws a page's saved marks on a canvas and places their measurement labels. paint enlarges the
 * page by the zoom, shrinks the canvas by the same factor, and sends each visible mark through
 * paintAnnotation, which draws the shape at once and queues its labels as closures. The closures
 * run after the last shape and share one list of occupied places, so queue order decides which
 * label gets room first. With a label cache whose key and marks still match, nothing is queued and
 * the stored labels are painted instead. quantityAnchor works without a canvas and gives a mark's
 * label position in page fractions.
 */
#include "vondi_common/widgets/measurement/annotation_overlay_painter.h"

#include "vondi_common/models/annotation.h"
#include "vondi_common/models/mark_metadata.h"
#include "vondi_common/models/traced_region_metadata.h"
#include "vondi_common/widgets/measurement/annotation_outline_paths.h"
#include "vondi_common/widgets/measurement/annotation_overlay_data.h"
#include "vondi_common/widgets/measurement/mark_measurement_text.h"
#include "vondi_common/widgets/measurement/measurement_label_renderer.h"
#include "vondi_common/widgets/measurement/measurement_units.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace vondi {

namespace {

namespace outline = annotation_outline;

// In pixels of the zoomed page, so zooming in can bring a label out: an edge of 3 pixels at zoom 1
// has none, but at zoom 2 it is 6 pixels long and gets one.
constexpr double kMinLabelledLength = 5;

// A null set holds nothing, so a filter that was not given matches no mark.
bool holds(const AnnotationIdSet* set, const std::string& id) { return set && set->contains(id); }

// The order of the tests is the precedence: a focused id beats a hidden one, a hidden id beats a
// shown one, and a shown id beats a hidden layer. A mark both hidden and shown by id therefore
// stays hidden, unless it is focused too.
bool overlayHides(const Annotation& mark, const AnnotationOverlayFilters& f) {
    if (holds(f.focusedAnnotationIds, mark.id)) return false;
    if (holds(f.hiddenAnnotationIds, mark.id)) return true;
    if (holds(f.shownAnnotationIds, mark.id)) return false;
    if (!f.hiddenLayers || f.hiddenLayers->empty()) return false;
    // A mark without a layer name cannot be hidden by layer.
    const std::optional<std::string> layer = annotationLayerName(mark);
    return layer && f.hiddenLayers->contains(*layer);
}

// One paint call: the working page rectangle, the colours and the label queue.
struct OverlayPass {
    // The reference members here and below must outlive the pass; the queued labels use them until
    // the end of paint.
    MeasurementCanvas& canvas;
    CanvasRect page;
    std::uint32_t areaColor;
    std::uint32_t lengthColor;
    std::uint32_t highlightColor;
    const AnnotationOverlayData& data;
    MeasurementLabelDetail detail;
    const std::optional<std::string>& unitSystem;
    // Already multiplied by the zoom, in the same pixels as the page.
    std::optional<CanvasRect> clip;
    // Labels outside it still take their place in the crowding pass.
    const CanvasRect* paintedWithin() const {
        // One infinite or NaN side makes the whole sum not finite, so a single test covers all
        // four. Null then means no limit, as when there is no clip.
        if (!clip || !std::isfinite(clip->left + clip->top + clip->right + clip->bottom)) return nullptr;
        return &*clip;
    }
    // The paper in millimetres for measuring lengths, and the page's size in
    // paper space for areas: read once for every mark.
    std::optional<MarkSize> lengthPaperMM;
    std::optional<MarkSize> areaPageMM;
    // False when the caller's cache holds the page's labels already.
    bool queueLabels = true;
    // Points into the cache's label list while that list is being filled; null when no cache is
    // being filled.
    std::vector<MeasurementPlacedLabel>* placed = nullptr;
    // Closures that hold a reference to this pass, so the pass must stay where it is until they
    // have run.
    std::vector<std::function<void()>> labels;
    // Shared by the labels of all marks, which is how a label of one mark can crowd out that of
    // another.
    LabelOccupiedList occupied;
};

CanvasPoint midpoint(CanvasPoint a, CanvasPoint b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }
double length(CanvasPoint a, CanvasPoint b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Whether ink reaching `reach` beyond the box can touch the clip. Not a
// number anywhere counts as touching.
bool mayTouch(const CanvasRect& bounds, double reach, const CanvasRect& clip) {
    // With the default stroke of 3 the caller's reach is 1.1 * 3 + 5 = 8.3, so a box ending at x =
    // 90 cannot touch a clip starting at 100, while one ending at 92 may. The test is written as a
    // negation because comparisons with NaN are false, which keeps such a mark drawn.
    return !(bounds.right + reach < clip.left || bounds.left - reach > clip.right ||
             bounds.bottom + reach < clip.top || bounds.top - reach > clip.bottom);
}

// The mark's points in page fractions (at size 1 × 1).
std::vector<MarkPoint> fractionPoints(const Annotation& mark) {
    // Freeform marks already store fractions; other classes work out their points for a page of
    // size 1 × 1.
    if (const auto* freeform = dynamic_cast<const FreeformAnnotation*>(&mark)) return freeform->points;
    return mark.toAbsoluteCoordinates({1, 1});
}

// Curves, arcs and holes can reach beyond the mark's points.
bool drawsBeyondPoints(const Annotation& mark) {
    if (!mark.metadata.is_object()) return false;
    for (const char* key : {"curves", "pieces", "holes"}) {
        // The mere presence of the key counts, whatever its value. A wrong yes costs only the
        // early cull, while a wrong no could drop a visible mark.
        if (mark.metadata.findMember(key)) return true;
    }
    return false;
}

// A text mark with a label: its chip is drawn with the shapes.
bool drawsTextChip(const Annotation& mark) {
    // An empty label still counts here, since only its presence is tested.
    return mark.label && dynamic_cast<const FreeformAnnotation*>(&mark) &&
           outline::metadataText(mark.metadata, "type") == "text";
}

// `pageText`: the mark's measurement text when already worked out for the page.
void paintAnnotation(OverlayPass& pass, const Annotation& mark, bool highlighted, bool cadDerived, bool dimmed,
                     const std::optional<std::string>* pageText) {
    // A dimmed mark shows neither labels nor its text chip; edge labels also need full detail.
    const bool labelsOn = pass.detail != MeasurementLabelDetail::none && !dimmed;
    const bool edgeLabelsOn = pass.detail == MeasurementLabelDetail::full && !dimmed;
    // Labels are queued unless the caller's cache holds them; a text mark's
    // chip is drawn with its shape either way.
    const bool queuing = labelsOn && pass.queueLabels;
    const CanvasRect& page = pass.page;

    std::vector<CanvasPoint> points;
    auto addPoints = [&](const std::vector<MarkPoint>& fractions) {
        points.reserve(fractions.size());
        for (const MarkPoint& p : fractions) {
            // A fraction of 0.25 on a page starting at 100 and 800 wide lands at 100 + 0.25 * 800
            // = 300.
            points.push_back(
                outline::clampToPage({page.left + p.x * page.width(), page.top + p.y * page.height()}, page));
        }
    };
    if (const auto* asFreeform = dynamic_cast<const FreeformAnnotation*>(&mark)) addPoints(asFreeform->points);
    else addPoints(mark.toAbsoluteCoordinates({1, 1}));
    // Stored marks come from the server unchecked: geometry that is not finite draws nothing.
    if (points.empty() || !outline::allFinite(points)) return;

    double width = mark.paint.strokeWidth;
    // Written as a negation so that NaN falls back to 3 as well as zero and negative widths.
    if (!(width > 0)) width = 3;
    if (highlighted) width += 1.5;
    // The halo, soft edges at 2.2 times the width, round caps and antialiasing.
    const double reach = 1.1 * width + 4 + 1;
    // A mark drawn only from its points is culled before any path is built;
    // with labels on, only its labels go on.
    bool outOfView = false;
    // A cheap first cull from the points alone. Marks with curves, pieces or holes skip it and are
    // tested further down against the bounds of their built paths.
    if (pass.clip && !drawsBeyondPoints(mark)) {
        CanvasRect bounds{points[0].x, points[0].y, points[0].x, points[0].y};
        for (const CanvasPoint& p : points) outline::extendBounds(bounds, p);
        outOfView = !mayTouch(bounds, reach, *pass.clip);
        // A mark out of view still goes on when it has labels to queue, because they take part in
        // the crowding of the whole page.
        if (outOfView && !queuing && !(labelsOn && drawsTextChip(mark))) return;
    }
    const CanvasStroke stroke{.color = dimmed ? outline::withAlpha(mark.paint.color, 0.16) : mark.paint.color,
                              .width = width,
                              .cap = CanvasLineCap::round,
                              .join = CanvasLineJoin::round};
    const bool freeform = dynamic_cast<const FreeformAnnotation*>(&mark) != nullptr;
    const std::string type = outline::metadataText(mark.metadata, "type");
    const bool encloses = freeform && outline::freeformEncloses(mark, points);
    // A text mark's stored outline still carries its halo, and one without a
    // label is stroked along it.
    std::optional<CanvasPath> drawnPath;
    // Both stay empty for a mark out of view; code that strokes or fills must ask shapesShown
    // first, since an empty drawnPath otherwise means the plain outline through the points.
    std::optional<outline::FillRegion> region;
    if (!outOfView) {
        if (freeform) drawnPath = outline::drawnOutlinePath(mark, points, page, encloses);
        // An enclosing outline drawn from curves or pieces is its own region: not built twice.
        if (drawnPath && encloses && points.size() > 2 && type != "text") region = outline::FillRegion{*drawnPath};
        else region = outline::regionPath(mark, points, page);
    }
    // Shapes wholly outside the visible area are not drawn; their labels still
    // take part in the crowding pass, so the labels in view stay as they were.
    bool shapesShown = !outOfView;
    if (pass.clip && shapesShown) {
        CanvasRect bounds{points[0].x, points[0].y, points[0].x, points[0].y};
        for (const CanvasPoint& p : points) outline::extendBounds(bounds, p);
        // The box starts from the points and grows over the built paths, so a curve that bulges
        // into view from points outside it keeps the mark drawn.
        if (region) outline::extendBounds(bounds, region->path);
        if (drawnPath) outline::extendBounds(bounds, *drawnPath);
        shapesShown = mayTouch(bounds, reach, *pass.clip);
        if (!shapesShown && !queuing && !(labelsOn && drawsTextChip(mark))) return;
    }
    // Comes before the fill and the outline so that both lie on top of it. A stroke of 3 is 4.5
    // when highlighted and its halo 8.5, which shows 2 pixels on either side.
    if (highlighted && shapesShown) {
        const CanvasStroke halo{.color = outline::withAlpha(pass.highlightColor, 0.45),
                                .width = width + 4,
                                .cap = CanvasLineCap::round,
                                .join = CanvasLineJoin::round};
        outline::drawAnnotationPath(pass.canvas, mark, points, halo, page);
    }
    // The region brings its own fill rule, which must be passed on with its path.
    if (region && shapesShown) pass.canvas.fillPath(region->path, outline::withAlpha(stroke.color, 0.18), region->rule);

    const AnnotationOverlayData& data = pass.data;
    const std::optional<std::string>& unitSystem = pass.unitSystem;
    // Read only for labels.
    const std::optional<double> scale =
        queuing ? annotationEffectiveScale(mark, data.scaleDenominator) : std::nullopt;
    // The page with the mark's scale, without copying the page's marks.
    AnnotationOverlayData scaled;
    // These three fields are all that hasScale reads, so the rest of this copy can stay empty.
    scaled.scaleDenominator = scale;
    scaled.paperFormat = data.paperFormat;
    scaled.physicalPageSizeMM = data.physicalPageSizeMM;
    // False whenever labels are not being queued, since the scale is not read then; toMM gives
    // nothing in that case.
    const bool hasScale = scale && scaled.hasScale();
    const std::string adjusted = queuing ? annotationAdjustedSuffix(mark) : std::string();
    const std::optional<AnnotationSnapRecord> snap =
        queuing ? readOrNothing([&] { return annotationSnapRecord(mark); }) : std::nullopt;
    const std::string name = mark.label.value_or("");
    const bool named = !name.empty();
    const bool hasSaved = !mark.measurements.empty();
    const std::optional<MarkPoint> labelOffset =
        queuing ? readOrNothing([&] { return annotationLabelOffset(mark.metadata); }) : std::nullopt;

    // Gives nothing without a usable scale, but 0 when the scale is usable and no paper size was
    // found for lengths. Callers must tell the two apart.
    auto toMM = [&](double pixels) -> std::optional<double> {
        if (!hasScale) return std::nullopt;
        if (!pass.lengthPaperMM) return 0.0;
        const MarkSize size{page.width(), page.height()};
        return pixelsToMM(size, std::nullopt, size, pixels, *scale, pass.lengthPaperMM);
    };
    // Appends the notes in a fixed order: the CAD origin, the adjustment suffix, then the preview
    // note, which needs a physical page size and a mark without saved measurements.
    auto measured = [&](std::string text) {
        if (cadDerived) text += " · CAD";
        text += adjusted;
        if (data.physicalPageSizeMM && !hasSaved) text += " · preview";
        return text;
    };
    // The figure printed on the sheet replaces the measured one only if a confirmation exists for
    // this edge, it agrees, and the mark is not CAD-derived. A confirmation that disagrees leaves
    // the measured length in place.
    auto edgeLabel = [&](double mm, std::int64_t edge) {
        const std::optional<PrintedDimensionConfirmation> confirmation =
            snap ? snap->confirmationForEdgeFrom(edge) : std::nullopt;
        if (cadDerived || !confirmation || !confirmation->agrees) return formatMeasurement(mm, unitSystem);
        return formatStatedDimension(unitSystem, confirmation->printedMM) + " · sheet";
    };
    // The stored offset is a fraction of the page, so 0.1 on a page 800 wide moves the label 80
    // pixels at that zoom. Edge labels do not go through here and stay at their edges.
    auto quantityAt = [&](CanvasPoint anchor) {
        if (!labelOffset) return anchor;
        return CanvasPoint{anchor.x + labelOffset->x * page.width(), anchor.y + labelOffset->y * page.height()};
    };
    // Captures text, anchor and options by value because the closure runs after this mark's locals
    // are gone; only the pass is held by reference.
    auto drawLabel = [&](std::string text, CanvasPoint anchor, MeasurementLabelOptions options = {}) {
        if (!pass.queueLabels) return;
        options.occupied = &pass.occupied;
        options.paintedWithin = pass.paintedWithin();
        options.placed = pass.placed;
        pass.labels.push_back([&pass, text = std::move(text), anchor, options] {
            MeasurementLabelRenderer::drawLabel(pass.canvas, text, anchor, pass.areaColor, pass.lengthColor, options);
        });
    };
    // Without a slope figure this queues one area label. With one it queues two stacked chips, the
    // slope figure first and the named quantity second.
    auto drawQuantity = [&](std::string main, std::optional<std::string> slope, CanvasPoint anchor) {
        if (!pass.queueLabels) return;
        std::string text = named ? name + ": " + main : std::move(main);
        if (!slope) {
            drawLabel(std::move(text), anchor, {.isArea = true});
            return;
        }
        std::vector<MeasurementLabelChip> chips{{std::move(*slope), slopeFigureColor(pass.areaColor)},
                                                {std::move(text), pass.areaColor}};
        pass.labels.push_back([&pass, chips = std::move(chips), anchor] {
            MeasurementLabelRenderer::drawStacked(pass.canvas, chips, anchor, pass.lengthColor, pass.occupied,
                                                  pass.paintedWithin(), pass.placed);
        });
    };
    // A saved text wins over the computed area and skips the pitch, so the area passed in matters
    // only when there is no such text.
    auto drawAreaQuantity = [&](double areaMM2, CanvasPoint anchor) {
        if (auto saved = annotationSavedMeasurementText(mark, unitSystem)) {
            drawQuantity(*saved, std::nullopt, anchor);
            return;
        }
        const std::optional<double> pitch = readOrNothing([&] { return annotationPitchDegrees(mark.metadata); });
        PitchedAreaFigures figures = pitchedAreaFigures(pitch, unitSystem, areaMM2);
        drawQuantity(measured(figures.flatText), figures.pitchedText, anchor);
    };
    // Stays 1 when no labels are queued, which spares reading it from the mark.
    const std::int64_t multiplicity = queuing ? annotationMeasurementMultiplicity(mark) : 1;

    if (dynamic_cast<const LinearAnnotation*>(&mark)) {
        if (points.size() < 2) return;
        const CanvasPoint p0 = points[0], p1 = points[1];
        // Boundary lines are dashed and carry no label, whatever the detail.
        if (type == "boundary") {
            if (shapesShown) outline::drawDashedLine(pass.canvas, p0, p1, stroke, pass.clip);
            return;
        }
        if (shapesShown) {
            CanvasPath line;
            line.moveTo(p0.x, p0.y);
            line.lineTo(p1.x, p1.y);
            pass.canvas.strokePath(line, stroke);
        }
        const double l = length(p0, p1);
        // The negated test also stops a length that is NaN.
        if (!queuing || !(l >= kMinLabelledLength)) return;
        const std::optional<double> mm = toMM(l);
        // Without a scale the line goes on only if it has saved measurements to show.
        if (!mm && !hasSaved) return;
        std::optional<std::string> text = annotationSavedMeasurementText(mark, unitSystem);
        if (!text) {
            const double value = mm.value_or(0);
            // A printed figure is looked up only for a single line. With a multiplicity of 3, a
            // line of 1200 mm is formatted as 3600 mm, with no confirmation consulted.
            text = measured(multiplicity == 1 ? edgeLabel(value, 0)
                                              : formatMeasurement(value * static_cast<double>(multiplicity), unitSystem));
        }
        drawLabel(named ? name + ": " + *text : *text, quantityAt(midpoint(p0, p1)), {.maxWidth = l});
        return;
    }
    if (dynamic_cast<const RectangleAnnotation*>(&mark)) {
        if (points.size() < 4) return;
        // Points 0 and 3 are taken as opposite corners, here and in quantityAnchor.
        if (shapesShown) pass.canvas.strokePath(outline::rectanglePath(points[0], points[3]), stroke);
        // The corners may come in either order, so the sides are sorted before widths and offsets
        // are taken from them.
        const double left = std::min(points[0].x, points[3].x), right = std::max(points[0].x, points[3].x);
        const double top = std::min(points[0].y, points[3].y), bottom = std::max(points[0].y, points[3].y);
        const double w = right - left, h = bottom - top;
        // Both sides must be short to drop the labels: a strip of 200 by 3 pixels keeps them, one
        // of 4 by 4 does not.
        if (!queuing || (w < kMinLabelledLength && h < kMinLabelledLength)) return;
        const CanvasPoint centre{left + w / 2, top + h / 2};
        const std::optional<double> wmm = toMM(w), hmm = toMM(h);
        // Without a scale a saved text can still be shown, but no area and no edge lengths.
        if (!wmm || !hmm) {
            if (auto text = annotationSavedMeasurementText(mark, unitSystem)) {
                drawLabel(named ? name + ": " + *text : *text, quantityAt(centre));
            }
            return;
        }
        // Sides of 4000 and 2500 mm with a multiplicity of 2 give 20,000,000 square millimetres.
        // The edge labels below describe one rectangle and are not multiplied.
        drawAreaQuantity(*wmm * *hmm * static_cast<double>(multiplicity), quantityAt(centre));
        if (!edgeLabelsOn) return;
        // Edges are numbered clockwise from the top: 0 top, 1 right, 2 bottom, 3 left. The numbers
        // select the confirmation of a printed dimension, so they must match the stored ones.
        // Queued after the area, these labels give way to it when space is short.
        drawLabel(edgeLabel(*wmm, 0), {centre.x, top - 14}, {.maxWidth = w, .dropIfCrowded = true});
        drawLabel(edgeLabel(*wmm, 2), {centre.x, bottom + 14}, {.maxWidth = w, .dropIfCrowded = true});
        drawLabel(edgeLabel(*hmm, 3), {left - 8, centre.y}, {.rotated = true, .maxWidth = h, .dropIfCrowded = true});
        drawLabel(edgeLabel(*hmm, 1), {right + 8, centre.y}, {.rotated = true, .maxWidth = h, .dropIfCrowded = true});
        return;
    }
    if (dynamic_cast<const OvalAnnotation*>(&mark)) {
        // An oval gets an outline and its fill, but no label; quantityAnchor gives no anchor for
        // it either.
        if (points.size() >= 4 && shapesShown) pass.canvas.strokePath(outline::ovalPath(points[0], points[3]), stroke);
        return;
    }
    if (!freeform) return;

    if (type == "text" && mark.label) {
        // Drawn at once rather than queued, so the chip appears even when the labels come from the
        // cache, and queued labels of other marks are painted over it.
        if (labelsOn) outline::drawTextAnnotation(pass.canvas, *mark.label, points[0], mark.paint.color);
        return;
    }
    if (shapesShown) {
        // Falls back to the plain outline through the points when no traced path was built, and
        // closes it only if the mark encloses an area.
        pass.canvas.strokePath(drawnPath ? *drawnPath : outline::freeformPath(points, encloses), stroke);
        outline::drawSoftEdges(pass.canvas, mark, points, stroke, pass.clip);
    }
    if (!queuing) return;

    // The centroid is taken from the clamped screen points, so the anchor is in the same pixels as
    // the shape.
    std::vector<MarkPoint> screen;
    for (CanvasPoint p : points) screen.push_back({p.x, p.y});
    const MarkPoint centroid = polygonCentroid(screen);
    const CanvasPoint anchor = quantityAt({centroid.x, centroid.y});
    // An open outline has no area to state, so it shows its name at most.
    if (!encloses || points.size() < 3) {
        if (named) drawLabel(name, anchor);
        return;
    }
    // The count sits on the anchor and the name 16 pixels above it. When the count cannot be read,
    // the name takes the anchor itself.
    if (type == "symbolCount") {
        const std::optional<std::int64_t> count = readOrNothing([&] { return annotationCountIndex(mark.metadata); });
        if (!count) {
            if (named) drawLabel(name, anchor);
            return;
        }
        if (named) drawLabel(name, {anchor.x, anchor.y - 16});
        drawLabel(std::to_string(*count), anchor);
        return;
    }
    if (type == "frameMember") {
        const std::optional<std::string> text =
            pageText ? *pageText : annotationMeasurementText(mark, data, unitSystem);
        if (text) {
            drawLabel(named ? name + ": " + *text : *text, anchor);
        } else if (named && !hasSaved) {
            // Shown only if there is neither a text nor a saved measurement; a mark with saved
            // measurements but no text stays unlabelled.
            drawLabel(name + " · needs measurement", anchor);
        }
        return;
    }
    const std::optional<MarkSize>& pageMM = pass.areaPageMM;
    std::optional<double> area;
    // Areas use the paper-space size, not the paper size that toMM uses for lengths.
    if (pageMM && scale) {
        area = readOrNothing([&]() -> std::optional<double> {
            return annotationPlanAreaMM2(mark, *pageMM, *scale) * static_cast<double>(multiplicity);
        });
    }
    // Saved measurements are enough to go on without an area; the 0 passed then gives way to the
    // saved text.
    if (area || hasSaved) {
        drawAreaQuantity(area.value_or(0), anchor);
    } else if (named) {
        drawLabel(name, anchor);
    }
    if (!edgeLabelsOn) return;
    const std::size_t n = points.size();
    for (const AnnotationOpening& opening : readOrNothing([&] { return annotationOpenings(mark.metadata); })) {
        // The edge number comes from metadata and indexes the points below, so anything outside 0
        // to n - 1 is skipped, as are widths that are zero, negative or NaN.
        if (!(opening.widthMM > 0) || opening.edge < 0 || opening.edge >= static_cast<std::int64_t>(n)) continue;
        // Edge i runs from point i to the next and the last one wraps: with four points, edge 3
        // joins points 3 and 0.
        const CanvasPoint a = points[opening.edge], b = points[(opening.edge + 1) % n];
        const double l = length(a, b);
        if (!(l >= kMinLabelledLength)) continue;
        drawLabel(formatMeasurement(opening.widthMM, unitSystem), midpoint(a, b), {.maxWidth = l, .dropIfCrowded = true});
    }
    // Other enclosing outlines stop here, so only polygons get a length on their sides.
    if (type != "polygon") return;
    for (std::size_t i = 0; i < n; ++i) {
        const CanvasPoint a = points[i], b = points[(i + 1) % n];
        const double l = length(a, b);
        if (!(l >= kMinLabelledLength)) continue;
        const std::optional<double> mm = toMM(l);
        // Whether there is a figure depends on the scale and not on the edge, so the first miss
        // ends the loop.
        if (!mm) break;
        drawLabel(edgeLabel(*mm, static_cast<std::int64_t>(i)), midpoint(a, b), {.maxWidth = l, .dropIfCrowded = true});
    }
}

// Everything the placed labels depend on besides the canvas's text metrics.
// The marks themselves are compared apart, by identity.
struct LabelCacheKey {
    std::string pageUid;
    std::optional<double> scaleDenominator;
    std::optional<std::string> paperFormat;
    std::optional<MarkSize> physicalPageSizeMM;
    std::optional<std::string> resultId;
    AnnotationIdSet cadDerivedIds;
    AnnotationIdSet symbolDetectorIds;
    // In zoomed pixels, so a page that moves or changes size places its labels anew.
    CanvasRect page;
    double zoom = 1;
    MeasurementLabelDetail detail = MeasurementLabelDetail::none;
    std::optional<std::string> unitSystem;
    std::uint32_t areaColor = 0;
    std::uint32_t lengthColor = 0;
    // Copies of the caller's sets, so a later change to those sets shows up as a difference.
    // Equality of sets respects order: the same ids listed in another order also count as a
    // change.
    std::optional<AnnotationIdSet> highlighted, focused, hidden, hiddenLayers, shown, usedIndex;
    bool showAllIndex = false;

    // Compares field by field, so a new input that affects label text, place or colour must become
    // a field here. The clip is left out because stored labels are tested against the current one
    // when painted, and the highlight colour because labels do not use it.
    bool operator==(const LabelCacheKey&) const = default;
};

// Compares addresses and lengths, not contents. An equal copy of a mark counts as a change, while
// a mark edited in place goes unnoticed until the cache is reset.
bool sameMarks(const std::vector<AnnotationPtr>& a, const std::vector<AnnotationPtr>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const AnnotationPtr& x, const AnnotationPtr& y) { return x.get() == y.get(); });
}

// Keeps a set that was not given apart from an empty one.
std::optional<AnnotationIdSet> copyOf(const AnnotationIdSet* set) {
    if (!set) return std::nullopt;
    return *set;
}

}  // namespace

struct AnnotationOverlayLabelCache::State {
    // Empty means that nothing usable is stored, whatever the other fields hold.
    std::optional<LabelCacheKey> key;
    // Held, so that no other mark can take a cached one's address.
    std::vector<AnnotationPtr> marks;
    std::vector<AnnotationPtr> indexMarks;
    std::vector<MeasurementPlacedLabel> labels;
};

AnnotationOverlayLabelCache::AnnotationOverlayLabelCache() : state_(std::make_unique<State>()) {}
// Defined here, where State is complete, because the unique_ptr must be able to delete it.
AnnotationOverlayLabelCache::~AnnotationOverlayLabelCache() = default;

void AnnotationOverlayLabelCache::reset() {
    state_->key.reset();
    state_->marks.clear();
    state_->indexMarks.clear();
    state_->labels.clear();
}

void AnnotationOverlayPainter::paint(MeasurementCanvas& canvas, const CanvasRect& pageRect,
                                     std::uint32_t areaLabelColor, const AnnotationOverlayData& data,
                                     std::uint32_t lengthLabelColor, std::uint32_t highlightColor, double zoom,
                                     const AnnotationIdSet* highlightedIds, MeasurementLabelDetail labelDetail,
                                     const std::optional<std::string>& unitSystem,
                                     const AnnotationOverlayFilters& filters) {
    // Leaves before the canvas is saved, so save and restore stay paired.
    if (!data.hasAnnotations()) return;
    // The zoom is divided by below; zero, negative, NaN or infinite values are replaced by 1.
    if (!(zoom > 0) || !std::isfinite(zoom)) zoom = 1;
    canvas.save();
    // The canvas shrinks by the factor the page grows by, so shapes keep their place while fixed
    // pixel sizes do not grow with the zoom. At zoom 2 a page 400 wide becomes 800, and a stroke
    // of 3 covers 1.5 of the caller's units.
    canvas.scale(1 / zoom, 1 / zoom);
    const CanvasRect page{pageRect.left * zoom, pageRect.top * zoom, pageRect.right * zoom, pageRect.bottom * zoom};
    std::optional<CanvasRect> clip;
    if (filters.clip) {
        const CanvasRect& c = *filters.clip;
        clip = CanvasRect{c.left * zoom, c.top * zoom, c.right * zoom, c.bottom * zoom};
    }
    const std::optional<MarkSize> lengthPaperMM =
        data.physicalPageSizeMM ? data.physicalPageSizeMM
                                : paperFormatSize(std::optional<std::string>(data.paperFormat.value_or("")));
    const std::optional<MarkSize> areaPageMM =
        data.physicalPageSizeMM ? data.physicalPageSizeMM : paperSpaceSize(data.paperFormat);
    // Filled by position, so the values must follow the order of the fields in OverlayPass.
    OverlayPass pass{canvas,     page,         areaLabelColor, lengthLabelColor, highlightColor, data, labelDetail,
                     unitSystem, clip,         lengthPaperMM,  areaPageMM,       true,           nullptr, {}, {}};
    std::optional<LabelCacheKey> placedKey;
    AnnotationOverlayLabelCache::State* cache = filters.labelCache ? filters.labelCache->state_.get() : nullptr;
    // A paint without labels neither uses nor clears the cache, so the stored labels survive it.
    if (cache && labelDetail != MeasurementLabelDetail::none) {
        LabelCacheKey key{data.pageUid,
                          data.scaleDenominator,
                          data.paperFormat,
                          data.physicalPageSizeMM,
                          data.resultId,
                          data.cadDerivedIds,
                          data.symbolDetectorIds,
                          page,
                          zoom,
                          labelDetail,
                          unitSystem,
                          areaLabelColor,
                          lengthLabelColor,
                          copyOf(highlightedIds),
                          copyOf(filters.focusedAnnotationIds),
                          copyOf(filters.hiddenAnnotationIds),
                          copyOf(filters.hiddenLayers),
                          copyOf(filters.shownAnnotationIds),
                          copyOf(filters.usedIndexAnnotationIds),
                          filters.showAllIndexAnnotations};
        if (cache->key && *cache->key == key && sameMarks(cache->marks, data.annotations) &&
            sameMarks(cache->indexMarks, data.indexAnnotations)) {
            // Shapes are still drawn below; only the labels come from the cache.
            pass.queueLabels = false;
        } else {
            // Clears the old key before the list is refilled, so a pass that ends early by an
            // exception leaves a cache that matches nothing.
            filters.labelCache->reset();
            pass.placed = &cache->labels;
            // Kept only once the whole pass has placed its labels.
            placedKey = std::move(key);
        }
    }
    // An empty focus set dims nothing; otherwise every mark would fade.
    const bool focusing = filters.focusedAnnotationIds && !filters.focusedAnnotationIds->empty();
    // Frame members' texts look at the whole page: worked out once for all marks.
    // Only frame members' labels use them.
    std::vector<std::optional<std::string>> pageTexts;
    const bool hasFrameMembers = labelDetail != MeasurementLabelDetail::none && pass.queueLabels &&
                                 std::any_of(data.annotations.begin(), data.annotations.end(), [](const AnnotationPtr& m) {
                                     return m && annotation_outline::metadataText(m->metadata, "type") == "frameMember";
                                 });
    if (hasFrameMembers) {
        try {
            pageTexts = annotationMeasurementTexts(data, unitSystem, true);
        } catch (const std::exception&) {
            // With the list empty, each frame member falls back to working out its own text.
            pageTexts.clear();
        }
    }
    auto paintOne = [&](const AnnotationPtr& mark, bool indexMark, std::size_t index) {
        if (!mark || overlayHides(*mark, filters)) return;
        const bool highlighted = holds(highlightedIds, mark->id);
        // An index mark needs a reason to show: all of them are asked for, it is highlighted, or
        // its id is among the used ones. Being focused only lifts the hiding, not this test.
        if (indexMark && !filters.showAllIndexAnnotations && !highlighted &&
            !holds(filters.usedIndexAnnotationIds, mark->id)) {
            return;
        }
        const bool dimmed = focusing && !filters.focusedAnnotationIds->contains(mark->id);
        try {
            // The texts are listed by position in data.annotations, so an index mark must not look
            // itself up there.
            const std::optional<std::string>* pageText =
                !indexMark && index < pageTexts.size() ? &pageTexts[index] : nullptr;
            paintAnnotation(pass, *mark, highlighted, data.cadDerivedIds.contains(mark->id), dimmed, pageText);
        } catch (const std::exception&) {
            // A mark whose data cannot be read is drawn as far as it goes.
        }
    };
    for (std::size_t i = 0; i < data.annotations.size(); ++i) paintOne(data.annotations[i], false, i);
    // Index marks come second, so their shapes lie over the saved marks and their labels find room
    // last.
    for (std::size_t i = 0; i < data.indexAnnotations.size(); ++i) paintOne(data.indexAnnotations[i], true, i);
    // Runs after the last shape, so no shape covers a label. When a cache is being filled, the
    // placed labels are recorded here.
    for (const std::function<void()>& label : pass.labels) label();
    if (placedKey) {
        // The key is set only now that the list is complete, and the marks are stored with it so
        // that the next paint can compare them.
        cache->key = std::move(placedKey);
        cache->marks = data.annotations;
        cache->indexMarks = data.indexAnnotations;
    }
    if (!pass.queueLabels) {
        const CanvasRect* within = pass.paintedWithin();
        for (const MeasurementPlacedLabel& label : cache->labels) {
            // Labels were stored for the whole page, so those out of the current view are skipped
            // here; panning alone needs no new placing.
            if (!within || MeasurementLabelRenderer::reaches(label, *within)) {
                MeasurementLabelRenderer::paintPlaced(canvas, label);
            }
        }
    }
    canvas.restore();
}

// Follows the anchor rules of paintAnnotation, but in page fractions and without zoom or clamping.
// Boundary lines, ovals, text marks and marks with too few points have no anchor.
std::optional<MarkPoint> AnnotationOverlayPainter::quantityAnchor(const Annotation& mark) {
    const std::vector<MarkPoint> points = fractionPoints(mark);
    if (points.empty()) return std::nullopt;
    const std::string type = annotation_outline::metadataText(mark.metadata, "type");
    std::optional<MarkPoint> anchor;
    if (dynamic_cast<const LinearAnnotation*>(&mark)) {
        if (points.size() < 2 || type == "boundary") return std::nullopt;
        anchor = MarkPoint{(points[0].x + points[1].x) / 2, (points[0].y + points[1].y) / 2};
    } else if (dynamic_cast<const RectangleAnnotation*>(&mark)) {
        if (points.size() < 4) return std::nullopt;
        anchor = MarkPoint{(points[0].x + points[3].x) / 2, (points[0].y + points[3].y) / 2};
    } else if (dynamic_cast<const FreeformAnnotation*>(&mark)) {
        if (points.size() < 3 || type == "text") return std::nullopt;
        anchor = polygonCentroid(points);
    } else {
        return std::nullopt;
    }
    if (auto offset = readOrNothing([&] { return annotationLabelOffset(mark.metadata); })) {
        // The offset is in page fractions like the anchor, so it is added as it is, where
        // paintAnnotation first multiplies it by the page size.
        anchor->x += offset->x;
        anchor->y += offset->y;
    }
    return anchor;
}

}  // namespace vondi
