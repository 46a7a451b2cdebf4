/*
 * Turns a corner drag on the model's plan into a saved mark. The save reads the page summary,
 * refuses a page that cannot be measured, loads the page, finds the mark by id and rebuilds it
 * from the dragged points. It then works out the save inputs before and after the change, and
 * sends a request only when the mark's fingerprint moved. Steps that cannot go on return an
 * outcome, while failed requests throw through to the caller.
 */
#include "app/screens/assessments/tender/widgets/twin_mark_reshape.h"

#include "app/screens/assessments/widgets/measurement_result_inputs.h"
#include "app/services/api/pdf_pages_api.h"
#include "app/widgets/twin_viewer/twin_element_selection.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/models/pdf_page.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <set>

namespace quillory {

namespace {

Json pointJson(const TwinPagePoint& p) { return Json::object({{"x", p.x}, {"y", p.y}}); }

// Parses the edited JSON as the mark's own shape. A null from the parser is passed on and ends as
// the unsupported outcome.
template <typename Shape>
vondi::AnnotationPtr readBack(const Json& json, const vondi::Annotation& mark) {
    auto shaped = Shape::fromJson(json);
    if (!shaped) return nullptr;
    // The written form has no measurements; they are the mark's own.
    shaped->measurements = mark.measurements;
    // Set from the mark itself, so the result does not depend on what the parser does with the
    // source key.
    shaped->source = mark.source;
    return shaped;
}

}  // namespace

// A vector with a linear search keeps the first-seen order, which a set would lose: disagreements,
// then the badge hint, then the summary.
std::string TwinReshapeResult::reviewMessage() const {
    std::vector<std::string> texts;
    auto add = [&texts](const std::string& text) {
        if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(text);
    };
    bool disputed = false;
    if (saved) {
        for (const auto& disagreement : saved->disagreements) {
            // Kept disagreements do not count as disputed, so a save with only those yields the
            // summary alone.
            if (disagreement.kept) continue;
            disputed = true;
            add(disagreement.message);
        }
        if (disputed) add("Review the drawing badges.");
        if (std::string summary = saved->mutation.summary(); !summary.empty()) add(summary);
    }
    std::string joined;
    for (const auto& text : texts) joined += (joined.empty() ? "" : " ") + text;
    return joined;
}

vondi::AnnotationPtr reshapedAnnotation(const vondi::Annotation& mark, const std::vector<TwinPagePoint>& points) {
    // Runs before the shape is looked at, because a NaN would slip through the min and max
    // comparisons of the rectangle below.
    for (const auto& p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return nullptr;
    }
    if (points.size() < 2) return nullptr;
    Json json = mark.toJson();
    if (mark.source) json["source"] = *mark.source;
    if (dynamic_cast<const vondi::LinearAnnotation*>(&mark)) {
        // A line is stored as a start and an end, so three dragged points give none.
        if (points.size() != 2) return nullptr;
        json["startPoint"] = pointJson(points.front());
        json["endPoint"] = pointJson(points.back());
        return readBack<vondi::LinearAnnotation>(json, mark);
    }
    if (dynamic_cast<const vondi::FreeformAnnotation*>(&mark)) {
        Json list = Json::array();
        for (const auto& p : points) list.push_back(pointJson(p));
        json["points"] = std::move(list);
        return readBack<vondi::FreeformAnnotation>(json, mark);
    }
    if (dynamic_cast<const vondi::RectangleAnnotation*>(&mark)) {
        // The rectangle is the bounding box of the points, so their order does not matter: (5, 1)
        // and (2, 4) give left 2, top 1, right 5, bottom 4.
        double left = points[0].x, right = points[0].x, top = points[0].y, bottom = points[0].y;
        for (const auto& p : points) {
            left = std::min(left, p.x);
            right = std::max(right, p.x);
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
        json["rectangle"] = Json::object({{"left", left}, {"top", top}, {"right", right}, {"bottom", bottom}});
        return readBack<vondi::RectangleAnnotation>(json, mark);
    }
    return nullptr;
}

// pages is held by reference across suspensions, so the caller must keep it alive until the future
// completes.
engine::Future<TwinReshapeResult> saveTwinReshape(std::string assessmentId, TwinGeometryEdit edit,
                                                  const PdfPagesApi& pages, ImageMeasurementResultsApi results,
                                                  std::optional<std::string> unitSystem) {
    const auto& selection = edit.selection;
    if (!selection.markId || !selection.fileId || !selection.page) {
        co_return TwinReshapeResult{TwinReshapeOutcome::notFound, std::nullopt};
    }
    const std::string markId = *selection.markId;
    std::optional<PdfPageSummary> summary =
        co_await pages.getByPageNumber(assessmentId, *selection.fileId, *selection.page);
    if (!summary) co_return TwinReshapeResult{TwinReshapeOutcome::notFound, std::nullopt};
    // Checked on the summary, before the whole page is loaded.
    if (!vondi::canMeasureFigures(summary->paperFormat, summary->scaleDenominator)) {
        co_return TwinReshapeResult{TwinReshapeOutcome::noScale, std::nullopt};
    }
    vondi::PDFPagePtr page = co_await pages.getById(summary->uid);
    vondi::ImageMeasurementResultPtr result;
    std::size_t index = 0;
    if (page) {
        for (const auto& candidate : page->imageMeasurementResults) {
            if (!candidate) continue;
            const auto& marks = candidate->annotations;
            auto found = std::find_if(marks.begin(), marks.end(), [&](const auto& m) { return m && m->id == markId; });
            if (found != marks.end()) {
                result = candidate;
                index = static_cast<std::size_t>(found - marks.begin());
                break;
            }
        }
    }
    if (!result) co_return TwinReshapeResult{TwinReshapeOutcome::notFound, std::nullopt};
    const vondi::AnnotationPtr& stored = result->annotations[index];
    // Refused before the rebuild: a mark with pieces in its metadata is more than the points a
    // drag delivers.
    if (stored->metadata.is_object() && stored->metadata.findMember("pieces")) {
        co_return TwinReshapeResult{TwinReshapeOutcome::curved, std::nullopt};
    }
    vondi::AnnotationPtr reshaped = reshapedAnnotation(*stored, edit.points);
    if (!reshaped) co_return TwinReshapeResult{TwinReshapeOutcome::unsupported, std::nullopt};

    vondi::MeasurementsByMark measurements;
    // Both passes below get these same stored measurements, so their results differ by the
    // geometry alone.
    for (const auto& mark : result->annotations) measurements[mark->id] = mark->measurements;
    const vondi::MarkSize pageSize{edit.pageWidthMM, edit.pageHeightMM};
    auto before = vondi::buildMarkSaveInputs(result->annotations, measurements, pageSize, summary->paperFormat,
                                             summary->scaleDenominator, unitSystem);
    // Copies the pointers, so replacing one slot leaves the loaded result as it was.
    std::vector<vondi::AnnotationPtr> marks = result->annotations;
    marks[index] = reshaped;
    auto after = vondi::buildMarkSaveInputs(marks, measurements, pageSize, summary->paperFormat,
                                            summary->scaleDenominator, unitSystem);
    // An equal fingerprint means nothing to store: the outcome is saved, but without a request,
    // and reviewMessage() is then empty.
    if (after.at(index).fingerprint == before.at(index).fingerprint) {
        co_return TwinReshapeResult{TwinReshapeOutcome::saved, std::nullopt};
    }
    Json bodies = Json::array();
    // Starts from the dragged mark's index and sends the payloads of the marks tied to it by
    // shared figures, not the whole page.
    for (std::size_t i : vondi::marksWithSharedFigures(after, {index})) bodies.push_back(after.at(i).payload);
    SavedMeasurements saved = co_await results.update(result->id, Json::object({{"annotations", std::move(bodies)}}));
    for (const auto& disagreement : saved.disagreements) {
        if (disagreement.kept) continue;
        vondi::logInfo("Twin reshape of " + markId + " disagrees with the drawing, saved anyway: " + disagreement.message);
    }
    co_return TwinReshapeResult{TwinReshapeOutcome::saved, std::move(saved)};
}

}  // namespace quillory
