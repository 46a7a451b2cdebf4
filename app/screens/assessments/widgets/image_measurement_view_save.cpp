/*
 * Turns the drawables and polygons of a canvas into marks and brings the server's stored marks in
 * line with them. marksOfCanvas builds the marks, and imageMarkSaveInputs gives them fingerprints
 * to plan against the held marks, the local record of what the server has. ImageMarkSaver::save
 * lets one job at a time into saveMarks, which deletes first, then creates or updates, and last
 * rebuilds the held marks from the reply. For loaded marks, heldMarksOfLoaded builds such a list
 * and adoptShownFingerprints fits it to what the canvas shows.
 */
#include "app/screens/assessments/widgets/image_measurement_view_save.h"

#include "app/screens/assessments/widgets/measurement_annotation_converter.h"
#include "app/services/api/image_measurement_results_api.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/models/pdf_page.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/measurement/measurement_units.h"

#include <cmath>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace quillory {

namespace {

using vondi::painter::FreeStyleDrawable;
using vondi::painter::Offset;

// Tells a closed stroke by its ends lying less than 0.001 apart: (10, 10) and (10, 10.0005) count
// as closed. The size check comes first because front() and back() need a point, and a single
// point would have distance zero to itself.
bool isOutlineOfLoadedPolygon(const FreeStyleDrawable& stroke) {
    return stroke.path.size() >= 2 &&
           std::hypot(stroke.path.front().x - stroke.path.back().x, stroke.path.front().y - stroke.path.back().y) <
               0.001;
}

// The search starts at position 0, so the prefix must open the id: "0x1f" passes, "a0x1" does not.
bool hasServerMarkId(const std::string& id) { return id.rfind("0x", 0) == 0; }

// Keyed by the id of the canvas mark, which may differ from the id of the held mark it matched. A
// mark without a match gets no entry.
vondi::MeasurementsByMark measurementsOfHeldMatches(const std::vector<vondi::AnnotationPtr>& marks,
                                                const std::vector<vondi::HeldMark>& held) {
    vondi::MeasurementsByMark out;
    const std::vector<std::optional<vondi::HeldMark>> matched = vondi::matchHeldMarks(marks, held);
    for (std::size_t i = 0; i < marks.size() && i < matched.size(); ++i)
        if (matched[i]) out[marks[i]->id] = matched[i]->measurements;
    return out;
}

}  // namespace

std::vector<vondi::AnnotationPtr> marksOfCanvas(const MeasurementCanvasMarks& canvas,
                                                const std::optional<vondi::MarkSize>& imageSize,
                                                const std::optional<vondi::MarkSize>& canvasSize) {
    // With a size missing the result looks like that of an empty canvas, so a caller that saves
    // must check both sizes itself, or the save would treat the marks as removed.
    if (!imageSize || !canvasSize) return {};
    const vondi::MarkRect rect = vondi::computeFittedImageRect(*imageSize, *canvasSize);
    std::vector<vondi::painter::Drawable> kept;
    kept.reserve(canvas.drawables.size());
    for (std::size_t i = 0; i < canvas.drawables.size(); ++i) {
        // edgeIndices refers to positions in canvas.drawables, so the test needs the original
        // index, not the place in kept.
        if (canvas.edgeIndices.count(i)) continue;
        // A loaded polygon is saved from the polygon list, not by its outline.
        if (const auto* stroke = std::get_if<FreeStyleDrawable>(&canvas.drawables[i]); stroke && isOutlineOfLoadedPolygon(*stroke))
            continue;
        kept.push_back(canvas.drawables[i]);
    }
    std::vector<vondi::AnnotationPtr> marks =
        vondi::MeasurementAnnotationConverter::drawablesToAnnotations(kept, *imageSize, rect);
    std::vector<std::vector<vondi::MarkPoint>> polygons;
    polygons.reserve(canvas.polygons.size());
    for (const auto& polygon : canvas.polygons) {
        std::vector<vondi::MarkPoint> points;
        points.reserve(polygon.size());
        for (const Offset& p : polygon) points.push_back({p.x, p.y});
        polygons.push_back(std::move(points));
    }
    // Uses the same rectangle as the drawables, so both kinds share one mapping to the image. The
    // count passed last is read once before the loop: with three marks made so far it stays 3
    // while the body appends.
    for (auto& mark : vondi::MeasurementAnnotationConverter::polygonsToAnnotations(
             polygons, *imageSize, canvas.polygonColor, rect, std::int64_t(marks.size())))
        marks.push_back(std::move(mark));
    return marks;
}

// Both the save and adoptShownFingerprints come through here, which keeps their fingerprints
// comparable.
std::vector<vondi::MarkSaveInput> imageMarkSaveInputs(const ImageMarkSave& save,
                                                      const std::vector<vondi::HeldMark>& held) {
    return vondi::buildMarkSaveInputs(save.marks, measurementsOfHeldMatches(save.marks, held), save.imageSize,
                                      save.paperFormat, save.scaleDenominator, save.unitSystem,
                                      {.customNames = save.customNames});
}

// Builds the fingerprints from the marks' own measurements and without custom names, so they can
// differ from those of imageMarkSaveInputs for the same mark. The marks must not be null.
std::vector<vondi::HeldMark> heldMarksOfLoaded(const std::vector<vondi::AnnotationPtr>& marks,
                                               const vondi::MarkSize& imageSize,
                                               const std::optional<std::string>& paperFormat,
                                               const std::optional<double>& scaleDenominator,
                                               const std::optional<std::string>& unitSystem) {
    vondi::MeasurementsByMark measurements;
    for (const auto& mark : marks) measurements[mark->id] = mark->measurements;
    const std::vector<vondi::MarkSaveInput> inputs =
        vondi::buildMarkSaveInputs(marks, measurements, imageSize, paperFormat, scaleDenominator, unitSystem);
    std::vector<vondi::HeldMark> out;
    out.reserve(inputs.size());
    for (std::size_t i = 0; i < inputs.size() && i < marks.size(); ++i)
        out.push_back({marks[i]->id, vondi::markGeometryKey(*marks[i]), inputs[i].fingerprint, marks[i]->measurements});
    return out;
}

// Replaces fingerprints and leaves ids, geometry and measurements alone. The shown marks should be
// taken before the user edits them, since a change already in them would count as held.
void adoptShownFingerprints(std::vector<vondi::HeldMark>& held, const ImageMarkSave& shown) {
    if (held.empty() || shown.marks.empty()) return;
    const std::vector<vondi::MarkSaveInput> inputs = imageMarkSaveInputs(shown, held);
    std::unordered_map<std::string, std::deque<std::size_t>> byKey;
    // Queues handle marks with equal geometry: if held marks 0 and 2 share a key, the first shown
    // mark with it takes 0, the second takes 2, and a third is skipped.
    for (std::size_t i = 0; i < held.size(); ++i) byKey[held[i].geometryKey].push_back(i);
    for (std::size_t i = 0; i < shown.marks.size() && i < inputs.size(); ++i) {
        auto found = byKey.find(vondi::markGeometryKey(*shown.marks[i]));
        if (found == byKey.end() || found->second.empty()) continue;
        held[found->second.front()].fingerprint = inputs[i].fingerprint;
        found->second.pop_front();
    }
}

vondi::Json imageMarkSaveBody(std::vector<vondi::Json> upserts, const ImageMarkSave& save, bool creating) {
    vondi::Json list = vondi::Json::array();
    for (vondi::Json& payload : upserts) list.push_back(std::move(payload));
    vondi::Json body = vondi::Json::object();
    body["annotations"] = std::move(list);
    if (save.scaleDenominator) {
        body["scaleReferenceDetected"] = true;
        body["scaleReferenceValue"] = "1:" + vondi::formatScaleDenominator(*save.scaleDenominator);
        body["scaleReferenceType"] = "drawing_scale";
    }
    if (!creating) return body;
    // A page takes precedence when both ids are set. An update leaves the owner out, as it is
    // addressed by the result id.
    if (save.pageId) {
        body["pdfPage"] = vondi::Json::object({{"id", *save.pageId}});
        body["pdfPageId"] = *save.pageId;
    } else if (save.imageId) {
        body["assessmentImage"] = vondi::Json::object({{"id", *save.imageId}});
    }
    return body;
}

// The saver can outlive its view, so without a listener the message is dropped.
void ImageMarkSaver::warn(const std::string& text) const {
    if (listener_ && listener_->warn) listener_->warn(text);
}

engine::Future<void> ImageMarkSaver::save(engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> http,
                                          ImageMarkSave job) {
    // Keeps the saver alive across the waits below, even if the view lets go of it.
    auto keep = shared_from_this();
    // Checked again after each wake, because another save may have set busy_ between the release
    // and this one resuming.
    while (busy_) {
        engine::Completer<void> turn;
        waiting_.push_back(turn);
        co_await turn.future();
    }
    busy_ = true;
    std::string failure;
    try {
        // The client is awaited inside the try, so a failure to get it also frees the turn and is
        // logged instead of reaching the caller.
        co_await saveMarks(co_await http, std::move(job));
    } catch (...) {
        failure = vondi::errorText(std::current_exception());
    }
    busy_ = false;
    if (!waiting_.empty()) {
        engine::Completer<void> next = waiting_.front();
        waiting_.erase(waiting_.begin());
        next.complete();
    }
    if (!failure.empty()) vondi::logError("Error persisting measurements: " + failure);
}

engine::Future<void> ImageMarkSaver::saveMarks(std::shared_ptr<vondi::HttpClientWrapper> http, ImageMarkSave job) {
    // A save of no marks before the first load ended would delete what the load is about to show.
    if (resultId && job.marks.empty() && !historyLoaded) co_return;
    // Computed after the turn is won, so it sees the held marks the previous save left behind.
    const std::vector<vondi::MarkSaveInput> inputs = imageMarkSaveInputs(job, heldMarks);
    const vondi::MarkSavePlan plan = vondi::planMarkSave(job.marks, inputs, heldMarks);
    if (plan.isEmpty()) co_return;
    // Copies: a load may replace the held marks while this save waits on the server.
    std::unordered_map<std::string, vondi::HeldMark> heldById;
    for (const auto& mark : heldMarks) heldById[mark.id] = mark;
    ImageMeasurementResultsApi api(http);

    // An error thrown here or later leaves heldMarks as it was, so the next save plans the same
    // deletions again.
    for (const vondi::HeldMark& gone : plan.deletions) {
        AnnotationMutationResult reply;
        try {
            reply = co_await api.deleteAnnotation(gone.id);
        } catch (const vondi::ApiError& error) {
            // Deleted by an earlier save that failed afterwards: gone is what was wanted.
            if (error.code() != "HTTP_404") throw;
        }
        const std::string summary = reply.summary();
        if (!summary.empty()) warn("Measurement deleted. " + summary);
    }

    std::vector<vondi::HeldMark> next;
    for (std::size_t i = 0; i < job.marks.size(); ++i) {
        if (!plan.serverIds[i]) continue;
        const vondi::HeldMark& old = heldById.at(*plan.serverIds[i]);
        next.push_back({*plan.serverIds[i], vondi::markGeometryKey(*job.marks[i]), old.fingerprint, old.measurements});
    }
    // With deletions alone there is no body to send, and the surviving marks keep their old
    // fingerprints and measurements.
    if (plan.upsertIndices.empty()) {
        heldMarks = std::move(next);
        co_return;
    }

    const bool creating = !resultId;
    vondi::Json body = imageMarkSaveBody(plan.upserts(inputs), job, creating);
    SavedMeasurements saved = creating ? co_await api.create(std::move(body))
                                       : co_await api.update(*resultId, std::move(body));
    for (const DrawingDisagreement& disagreement : saved.disagreements)
        if (!disagreement.kept) warn(disagreement.message);
    const std::string summary = saved.mutation.summary();
    if (!summary.empty()) warn("Measurement saved. " + summary);

    // The server ids the reply gave marks it did not hold before, by geometry, in reply order.
    std::unordered_map<std::string, std::deque<std::string>> newIds;
    // The pointers lead into saved.result, which must stay unchanged until the held marks are
    // built.
    std::unordered_map<std::string, const std::vector<vondi::MarkMeasurement>*> measurementsById;
    if (saved.result) {
        for (const auto& mark : saved.result->annotations) {
            if (!mark) continue;
            measurementsById[mark->id] = &mark->measurements;
            if (!heldById.count(mark->id)) newIds[vondi::markGeometryKey(*mark)].push_back(mark->id);
        }
    }
    bool unmatched = false;
    const std::unordered_set<std::size_t> sent(plan.upsertIndices.begin(), plan.upsertIndices.end());
    std::vector<vondi::HeldMark> held;
    held.reserve(inputs.size());
    // Covers unsent marks too, since this list replaces the whole of heldMarks. The id comes from
    // the plan, else from a new reply mark with the same geometry, else from the canvas mark
    // itself.
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::string key = vondi::markGeometryKey(*job.marks[i]);
        std::string id;
        if (plan.serverIds[i]) {
            id = *plan.serverIds[i];
        } else if (auto found = newIds.find(key); found != newIds.end() && !found->second.empty()) {
            id = found->second.front();
            found->second.pop_front();
        } else {
            id = job.marks[i]->id;
            if (sent.count(i) && !hasServerMarkId(id)) unmatched = true;
        }
        // The reply's measurements win over the held ones; a mark found in neither keeps an empty
        // list.
        std::vector<vondi::MarkMeasurement> measurements;
        if (auto found = measurementsById.find(id); found != measurementsById.end()) measurements = *found->second;
        else if (auto old = heldById.find(id); old != heldById.end()) measurements = old->second.measurements;
        held.push_back({id, key, inputs[i].fingerprint, std::move(measurements)});
    }
    if (saved.result) resultId = saved.result->id;
    if (listener_)
        vondi::logInfo("Measurements saved: id=" + resultId.value_or("") + ", marks=" +
                       std::to_string(plan.upsertIndices.size()) + ", removed=" + std::to_string(plan.deletions.size()));
    // Assigned before the reload is requested, so this list cannot overwrite marks that the reload
    // brings in.
    heldMarks = std::move(held);
    // A new mark the server stored with other points keeps its local id; read
    // the server's marks back so the next save does not create it again.
    if (unmatched && listener_ && listener_->reload) listener_->reload();
}

}  // namespace quillory
