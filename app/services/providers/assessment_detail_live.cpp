// The detail controller's live updates: the poll while photos are processed,
// and the reactions to the assessment's event stream.

#include "app/services/api/assessment_images_api.h"
#include "app/services/api/image_measurement_results_api.h"
#include "app/services/providers/assessment_detail_provider.h"
#include "app/services/providers/assessment_event_stream.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/assessment_list_providers.h"
#include "app/services/providers/assessment_summary_provider.h"
#include "app/services/providers/assessment_todos_providers.h"
#include "app/services/providers/change_signals.h"
#include "app/services/providers/measurement_signals.h"
#include "app/services/providers/report_signals.h"
#include "engine/async/scheduler.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/services/chat/go_agent_event.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/text.h"

#include <exception>
#include <set>
#include <utility>

namespace quillory {

namespace {

// The states in which the server still has work to do; the poll counts a completion when an image
// moves from here to isFinished.
bool isProcessing(vondi::ProcessingStatus status) {
    return status == vondi::ProcessingStatus::queued || status == vondi::ProcessingStatus::inProgress ||
           status == vondi::ProcessingStatus::inPreProcessing;
}

// An error ends processing as well, so an image that errored also sets off the refresh after
// completion.
bool isFinished(vondi::ProcessingStatus status) {
    return status == vondi::ProcessingStatus::succeeded || status == vondi::ProcessingStatus::errored;
}

// The first image with that id, or null when there is none; null entries in the list are passed
// over.
vondi::AssessmentImagePtr imageWithId(const std::vector<vondi::AssessmentImagePtr>& images, const std::string& id) {
    for (const auto& image : images) {
        if (image && image->id == id) return image;
    }
    return nullptr;
}

// For the log: {"a", "b"} becomes "[a, b]" and an empty list "[]".
std::string listText(const std::vector<std::string>& ids) {
    std::string out = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i) out += ", ";
        out += ids[i];
    }
    return out + "]";
}

// Missing, empty and whitespace-only text all count as blank.
bool metadataBlank(const std::optional<std::string>& text) {
    return !text || vondi::trimWhitespace(*text).empty();
}

// Ends the "tick running" mark however the tick ends.
struct TickMark {
    // A reference to the caller's flag, so the mark must not outlive the object that holds it.
    bool& running;
    explicit TickMark(bool& flag) : running(flag) { running = true; }
    ~TickMark() { running = false; }
};

}  // namespace

// --- polling ---

void AssessmentDetailController::startPollingIfNeeded() {
    // May be called again at will: it does nothing while a timer is running or when no image is
    // being processed.
    if (!live() || pollTimer_.isActive() || !state().hasActiveProcessing()) return;
    // The timer is a member, so a strong pointer in its callback would keep the controller alive
    // through itself.
    std::weak_ptr<NotifierBase> weak = weak_from_this();
    pollTimer_ = engine::PeriodicTimer(pollInterval, [weak](int) {
        auto base = weak.lock();
        if (!base) return;
        auto& self = static_cast<AssessmentDetailController&>(*base);
        // A tick still waiting on the server: replies would land out of order.
        if (!self.live() || self.pollRunning_) return;
        engine::unawaited(self.pollProcessingStatus());
    });
}

engine::Future<void> AssessmentDetailController::pollProcessingStatus() {
    // Holds the controller through every wait below. It is declared before the mark and so
    // destroyed after it, which means the flag still exists when the mark clears it.
    auto self = shared_from_this();
    TickMark mark(pollRunning_);
    if (!live()) co_return;
    // Nothing left to watch: the timer is stopped here and started anew by startPollingIfNeeded.
    if (!state().hasActiveProcessing() || !state().assessment) {
        pollTimer_.cancel();
        co_return;
    }
    // A copy, since the state may be replaced while the coroutine waits.
    const std::string assessmentId = state().assessment->id;
    std::exception_ptr failure;
    try {
        auto fetched = co_await fetchAssessmentImages(assessmentId);
        // The controller can go away during any wait, so live() is asked again before the state is
        // touched.
        if (!live()) co_return;
        std::map<std::string, vondi::ProcessingStatus> statuses;
        // Taken after the fetch, so the comparison is with the statuses held now and not with
        // those from before the wait.
        const auto previous = state().processingStatus;
        bool changed = false;
        int completed = 0;
        for (const auto& image : fetched) {
            // An image without a status gets no entry in the new map, which is built from nothing
            // and replaces the old one.
            if (!image || !image->status) continue;
            const vondi::ProcessingStatus status = *image->status;
            statuses.insert_or_assign(image->id, status);
            auto old = previous.find(image->id);
            // Unchanged images stop here. inProgress to succeeded is a change and a completion;
            // queued to inProgress, or an image not seen before, is only a change.
            if (old != previous.end() && old->second == status) continue;
            changed = true;
            if (old != previous.end() && isProcessing(old->second) && isFinished(status)) {
                ++completed;
                vondi::logInfo("AssessmentDetail: Image " + image->id + " completed: " +
                               std::string(old->second.name()) + " -> " + std::string(status.name()));
            }
        }
        if (changed) {
            vondi::logInfo("AssessmentDetail: Status changed, updating state");
            // Done before the update, so a poll does not wipe names or descriptions held locally.
            auto merged = mergeImagesPreservingMetadata(state().images, fetched);
            safeUpdate({.images = merged, .processingStatus = std::move(statuses)});
            if (completed > 0) {
                vondi::logInfo("AssessmentDetail: " + std::to_string(completed) +
                               " images completed processing, refreshing ALL assessment data for entire assessment");
                std::exception_ptr unitFailure;
                // Remembered outside the inner try because the fallback after a failure needs it
                // too.
                vondi::AssessmentImagePtr selected = state().selectedImage;
                try {
                    if (selected) {
                        // Prefers the freshly fetched object for the selected image; the old one
                        // stands in when the server no longer lists it.
                        vondi::AssessmentImagePtr target = imageWithId(merged, selected->id);
                        if (!target) target = selected;
                        const std::string location = photoLocation(*target);
                        // Line items are shown for all photos taken at the selected photo's
                        // location, so the ids of those photos are gathered. An empty location
                        // matches nothing, or all photos without one would be lumped together.
                        std::set<std::string> photoIds;
                        for (const auto& image : merged) {
                            if (image && !location.empty() && photoLocation(*image) == location) {
                                photoIds.insert(image->id);
                            }
                        }
                        // With no location, or no other photo there, only the selected photo's own
                        // items count. Three photos at one location keep all three ids.
                        if (photoIds.size() <= 1) photoIds = {target->id};
                        auto damageItems = co_await damageItemsFor(target, merged, false, false);
                        auto all = co_await treeItems(assessmentId, true);
                        std::vector<vondi::LineItemPtr> lineItems;
                        // Items without an image cannot belong to the location and are left out.
                        for (const auto& item : all) {
                            if (item && item->assessmentImage && photoIds.count(item->assessmentImage->id)) {
                                lineItems.push_back(item);
                            }
                        }
                        // Counted before the vectors are moved into the state, as they are not to
                        // be read afterwards.
                        const std::size_t damageCount = damageItems.size();
                        const std::size_t lineCount = lineItems.size();
                        safeUpdate({.selectedImage = target,
                                                       .damageItems = std::move(damageItems),
                                                       .lineItems = std::move(lineItems)});
                        vondi::logInfo("AssessmentDetail: Successfully refreshed display data - damage items: " +
                                       std::to_string(damageCount) + ", line items: " + std::to_string(lineCount));
                    }
                    std::weak_ptr<NotifierBase> weak = weak_from_this();
                    // Runs in a later turn of the loop, when the controller may be gone, hence the
                    // weak pointer and the mounted check.
                    engine::postTask([weak, assessmentId] {
                        auto base = weak.lock();
                        if (!base || !base->mounted()) return;
                        auto& controller = static_cast<AssessmentDetailController&>(*base);
                        // Needs its own try: the surrounding one has been left by the time the
                        // task runs.
                        try {
                            controller.ref().invalidate(allAssessmentLineItemsProvider(assessmentId));
                            controller.ref().invalidate(allAssessmentsProvider);
                        } catch (...) {
                            vondi::logError("AssessmentDetail: Failed to refresh assessment-scoped providers: " +
                                            vondi::errorText(std::current_exception()));
                        }
                    });
                    vondi::logInfo("AssessmentDetail: Completed refreshing assessment data after processing completion");
                } catch (...) {
                    // Only stored here, because C++ forbids co_await inside a catch handler and
                    // the fallback below has to wait.
                    unitFailure = std::current_exception();
                }
                if (unitFailure) {
                    vondi::logError("AssessmentDetail: Failed to refresh assessment data after completion: " +
                                    vondi::errorText(unitFailure));
                    // Falls back to selecting the photo again, using the fetched copy if there is
                    // one.
                    if (selected && live()) {
                        vondi::AssessmentImagePtr again = imageWithId(merged, selected->id);
                        co_await selectImage(again ? again : selected, true);
                    }
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The timer is left running after a failure, so the next tick tries again.
        vondi::logError("Polling error: " + vondi::errorText(failure));
        co_return;
    }
    // Stops as soon as the last image is done, without spending another tick to find out.
    if (live() && !state().hasActiveProcessing()) pollTimer_.cancel();
}

// Local text wins over fetched text when it is not blank. A local name "Roof" replaces a fetched
// "IMG_1", while a blank local name leaves "IMG_1" in place. The fetched objects themselves are
// changed, and the result holds the same pointers.
std::vector<vondi::AssessmentImagePtr> AssessmentDetailController::mergeImagesPreservingMetadata(
    const std::vector<vondi::AssessmentImagePtr>& current, const std::vector<vondi::AssessmentImagePtr>& fetched) {
    for (const auto& image : fetched) {
        if (!image) continue;
        auto local = imageWithId(current, image->id);
        // An image new to the client has nothing to keep, and one object on both sides needs no
        // copying.
        if (!local || local == image) continue;
        // Goes over the three text fields through pointers to members, so each follows the same
        // rule.
        for (auto field : {&vondi::AssessmentImage::location, &vondi::AssessmentImage::name,
                           &vondi::AssessmentImage::description}) {
            const auto& mine = (*local).*field;
            if (!metadataBlank(mine) && mine != (*image).*field) (*image).*field = mine;
        }
    }
    return fetched;
}

// --- event stream ---

void AssessmentDetailController::startAssessmentSseStream(const std::string& assessmentId) {
    // One stream per controller: the mark is set on the first call with an id, and later calls are
    // ignored, even with another id.
    if (!live() || streamStarted_ || assessmentId.empty()) return;
    streamStarted_ = true;
    // Only holds the stream member open while this controller lives.
    streamListener_ = ref().listen(assessmentEventStreamProvider(assessmentId), [](const auto&) {});
    // Read after the listener is in place, so the member is already held when its stream is taken.
    std::shared_ptr<AssessmentEventStream> stream = ref().read(assessmentEventStreamProvider(assessmentId));
    std::weak_ptr<NotifierBase> weak = weak_from_this();
    // Events are handled without waiting, so the handling of one may overlap that of the next. The
    // weak pointer keeps the subscription from holding the controller.
    eventSubscription_ = stream->events().listen([weak](const vondi::GoAgentEvent& event) {
        auto base = weak.lock();
        if (!base) return;
        auto& self = static_cast<AssessmentDetailController&>(*base);
        if (!self.live()) return;
        engine::unawaited(self.handleAssessmentSseEvent(event));
    });
}

// Takes the event by value, because the listener's reference need not last through the waits.
engine::Future<void> AssessmentDetailController::handleAssessmentSseEvent(vondi::GoAgentEvent event) {
    if (!live()) co_return;
    auto self = shared_from_this();
    // Held until the handler returns, so it covers all the requests below.
    engine::KeepAliveLink alive = holdAlive();
    if (event.type == vondi::GoAgentEventType::assessmentEntityChanged) {
        co_await handleAssessmentEntityChanged(std::move(event));
        co_return;
    }
    // Anything other than an image analysis with its data attached is dropped without a log line.
    if (event.type != vondi::GoAgentEventType::imageAnalysis || !event.imageAnalysis) co_return;
    const vondi::ImageAnalysisEventData data = *event.imageAnalysis;
    vondi::logInfo("Assessment SSE: image_analysis event imageId=" + data.imageId + " type=" + data.analysisType +
                   " status=" + data.status);
    std::exception_ptr failure;
    // Tested before the analysis type, so a failed measurement is handled here and not in the
    // branch below.
    if (data.status == "FAILED") {
        try {
            auto http = co_await client();
            vondi::AssessmentImagePtr image = co_await AssessmentImagesApi(http).getById(data.imageId);
            if (image && live()) {
                // The metadata error is preferred, then the measurement error; the general text
                // remains when the image carries neither.
                std::string reason = "Analysis failed";
                if (image->metadataAnalysisError) {
                    reason = *image->metadataAnalysisError;
                } else if (image->measurementAnalysisError) {
                    reason = *image->measurementAnalysisError;
                }
                vondi::logWarning("Image analysis failed: " + reason);
                updateImageInState(image);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) vondi::logError("Failed to fetch image after analysis failure: " + vondi::errorText(failure));
    } else if (data.analysisType == "measurement") {
        try {
            // Sent before the request, so other listeners are told even when the fetch below
            // fails.
            notifyMeasurementsChanged(ref());
            auto http = co_await client();
            auto results = co_await ImageMeasurementResultsApi(http).listForAssessmentImage(data.imageId);
            if (live()) {
                std::vector<vondi::AssessmentImagePtr> images = state().images;
                // The copied list holds the same image objects, so this changes the shared one;
                // the update after it puts the list into the state.
                if (auto image = imageWithId(images, data.imageId)) image->imageMeasurementResults = results;
                safeUpdate({.images = std::move(images)});
                // The measurements on display belong to the selected image, so results for another
                // image must not replace them.
                if (state().selectedImage && state().selectedImage->id == data.imageId) {
                    safeUpdate({.measurements = results});
                }
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) vondi::logError("Failed to refetch measurement results after SSE: " + vondi::errorText(failure));
    } else {
        try {
            vondi::AssessmentImagePtr image = co_await refreshImageFromAssessmentFiles(data.imageId);
            if (image && live()) {
                updateImageInState(image);
                // Selecting again reloads the details of the photo on screen; for any other photo
                // the updated list is enough.
                if (state().selectedImage && state().selectedImage->id == image->id) {
                    co_await selectImage(image, true);
                }
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) vondi::logError("Failed to refetch image after SSE analysis event: " + vondi::errorText(failure));
    }
}

// Turns one change notice into the refresh that fits its entity type. Most branches only send a
// signal or invalidate a provider and leave the loading to whoever listens.
engine::Future<void> AssessmentDetailController::handleAssessmentEntityChanged(vondi::GoAgentEvent event) {
    if (!event.entityChange || !live()) co_return;
    auto self = shared_from_this();
    const vondi::AssessmentEntityChangedEventData data = *event.entityChange;
    // An event that names no assessment belongs to the stream's own; no member is keyed by "".
    const std::string assessmentId = data.assessmentId.empty() ? key() : data.assessmentId;
    vondi::logInfo("Assessment SSE: assessment_entity_changed entityType=" + data.entityType + " action=" +
                   data.action + " ids=" + listText(data.entityIds));
    const std::string& type = data.entityType;
    if (type == "AssessmentFile") {
        notifyFilesChanged(ref(), assessmentId);
    } else if (type == "line_item") {
        notifyLineItemEntityChanged(ref(), assessmentId, data.action);
    } else if (type == "todo") {
        std::exception_ptr failure;
        try {
            co_await ref().read(assessmentTodosProvider(assessmentId).notifier())->refresh();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) vondi::logWarning("Failed to refresh assessment Todos after SSE: " + vondi::errorText(failure));
    } else if (type == "damage_item") {
        notifyDamageItemsChanged(ref());
    } else if (type == "assessment_image") {
        // Not caught here: a failure ends this event's handling and reaches the global error log.
        if (!data.entityIds.empty()) co_await refreshImageFromAssessmentFiles(data.entityIds.front());
    } else if (type == "measurement") {
        notifyMeasurementsChanged(ref());
    } else if (type == "report") {
        // The signal takes the assessment itself, so there is nothing to send until one is loaded.
        if (state().assessment) notifyReportsChanged(ref(), *state().assessment);
    } else if (type == "summary") {
        ref().invalidate(assessmentSummaryProvider(assessmentId));
    } else {
        // An entity type not listed above changes nothing, but leaves a trace in the log.
        vondi::logWarning("Assessment SSE: unknown entityType \"" + type + "\" in assessment_entity_changed");
    }
}

// Fetches the assessment's images, stores them with their statuses, and returns the one asked for,
// or null when it is not among them. Failures are passed to the caller.
engine::Future<vondi::AssessmentImagePtr> AssessmentDetailController::refreshImageFromAssessmentFiles(
    std::string imageId) {
    auto self = shared_from_this();
    if (!live()) co_return nullptr;
    // Without a loaded assessment there is no list to refresh, so just the one image is fetched
    // and the state stays as it is.
    if (!state().assessment) {
        auto http = co_await client();
        co_return co_await AssessmentImagesApi(http).getById(imageId);
    }
    auto fetched = co_await fetchAssessmentImages(state().assessment->id);
    // The caller still gets its image, but a controller that is gone no longer has its state
    // changed.
    if (!live()) co_return imageWithId(fetched, imageId);
    // Starts from the known statuses, so an image that arrives without one keeps its earlier
    // entry. The poll, in contrast, builds its map afresh.
    auto statuses = state().processingStatus;
    for (const auto& image : fetched) {
        if (image && image->status) statuses.insert_or_assign(image->id, *image->status);
    }
    vondi::AssessmentImagePtr selection = state().selectedImage;
    if (selection) {
        // Points the selection at the fetched object; a selected photo missing from the reply
        // stays selected as it was.
        if (auto found = imageWithId(fetched, selection->id)) selection = found;
    }
    safeUpdate({.images = fetched, .selectedImage = selection, .processingStatus = statuses});
    co_return imageWithId(fetched, imageId);
}

// Swaps in the new object wherever the state holds that id: the list, finished uploads and the
// selection. Otherwise one view could go on showing the old one.
void AssessmentDetailController::updateImageInState(vondi::AssessmentImagePtr image) {
    if (!image || !live()) return;
    std::vector<vondi::AssessmentImagePtr> images = state().images;
    for (auto& held : images) {
        // Replaces only; an image that is not in the list is not added.
        if (held && held->id == image->id) held = image;
    }
    std::vector<PendingImageUpload> uploads = state().pendingUploads;
    for (auto& upload : uploads) {
        // An upload without a result has no image to compare yet.
        if (upload.result && upload.result->id == image->id) upload.result = image;
    }
    AssessmentDetailChanges changes{.images = std::move(images), .pendingUploads = std::move(uploads)};
    // Set only when the selected photo is the one that changed, so an update to another photo does
    // not move the selection.
    if (state().selectedImage && state().selectedImage->id == image->id) changes.selectedImage = image;
    safeUpdate(std::move(changes));
}

}  // namespace quillory
