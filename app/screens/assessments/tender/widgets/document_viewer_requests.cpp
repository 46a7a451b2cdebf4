// What other views ask of the viewer: the providers it follows, navigation
// requests and draw presets, each handled once per issuer and token.
#include "app/screens/assessments/tender/widgets/document_viewer.h"
#include "app/screens/assessments/tender/widgets/handled_request_tokens.h"

#include "app/services/providers/current_drawing_layer_provider.h"
#include "app/services/providers/draw_preset_provider.h"
#include "app/services/providers/line_item_view_state.h"
#include "app/services/providers/measurement_signals.h"
#include "app/services/providers/takeoff_overlay_visibility_provider.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "engine/state/observer.h"
#include "vondi_common/models/assessment_file.h"

namespace quillory {

// Returns true the first time a token is seen from an issuer and remembers it. After token 7 from
// one issuer, 7 from the same issuer gives false, while 8, or 7 from a new issuer, gives true.
// Issuers are the same when neither orders before the other by owner_before, which compares
// ownership and needs no lock. An expired issuer matches nothing.
bool HandledRequestTokens::takeIfNew(const std::string& assessmentId, std::int64_t token,
                                     const std::weak_ptr<const void>& issuer) {
    auto at = entries_.find(assessmentId);
    if (at != entries_.end() && at->second.token == token && !at->second.issuer.expired() &&
        !at->second.issuer.owner_before(issuer) && !issuer.owner_before(at->second.issuer)) {
        return false;
    }
    // One entry per assessment is kept, so the map grows with the assessments and not with the
    // requests.
    entries_[assessmentId] = {token, issuer};
    return true;
}

// One instance for the whole process, shared by the viewers: a request that one of them has taken
// is not carried out again by another, or by the same one after it is rebuilt.
HandledRequestTokens& handledNavTokens() {
    static HandledRequestTokens tokens;
    return tokens;
}

// Separate from the navigation tokens, because both are keyed by assessment id and an equal number
// in one would make the other look handled.
HandledRequestTokens& handledDrawPresets() {
    static HandledRequestTokens tokens;
    return tokens;
}

// Registers every listener anew for the current assessment and file. It can be called repeatedly,
// since each call replaces the earlier set.
void DocumentViewer::listenToProviders() {
    if (!containerRef().mounted()) return;
    // The new registrations come before the old ones close, so an
    // auto-dispose source that both name stays the same instance.
    std::vector<engine::ListenerHandle> earlier = std::exchange(providerListeners_, {});
    // Remembered so that followInputSources can tell when the inputs have moved away from what is
    // being listened to.
    listenedAssessmentId_ = inputs_.assessmentId;
    listenedFileId_ = inputs_.file ? inputs_.file->id : std::string();
    listenedToProviders_ = true;
    layersMemo_.reset();
    auto& handles = providerListeners_;
    handles.push_back(listen(measurementVersionProvider, [this](const std::int64_t&) { refreshPageOverlays(); }));
    handles.push_back(listen(takeoffOverlayVisibilityProvider({listenedAssessmentId_, listenedFileId_}),
                             [this](const TakeoffOverlayVisibility&) { buildShell(); }));
    // Without an assessment only the measurement version and the overlay visibility are followed,
    // as the other providers are keyed by its id.
    if (hasAssessment()) {
        const std::string& id = inputs_.assessmentId;
        handles.push_back(listen(tenderAssessmentControllerProvider(id),
                                 [this](const TenderAssessmentState* previous, const TenderAssessmentState& next) {
                                     // The assessment state also changes for reasons that do not
                                     // show here, so the shell is rebuilt only when the
                                     // highlights, shapes or line items differ, or when there is
                                     // no earlier state to compare with.
                                     const bool shown = !previous ||
                                                        previous->highlightedAnnotationIds != next.highlightedAnnotationIds ||
                                                        previous->shownShapes != next.shownShapes ||
                                                        previous->lineItems != next.lineItems;
                                     onNavigationRequest(previous, next);
                                     if (shown) buildShell();
                                 }));
        handles.push_back(
            listen(currentDrawingLayerProvider(id), [this](const std::optional<std::string>&) { buildShell(); }));
        handles.push_back(listen(assessmentMeasurementsProvider(id),
                                 [this](const engine::AsyncValue<std::vector<AssessmentMeasurementListItem>>&) {
                                     // The memo has to go before the rebuild, or the shell would
                                     // be built from the layers of the old measurements.
                                     layersMemo_.reset();
                                     buildShell();
                                 },
                                 {.onError = [](const std::exception_ptr&, const std::string&) {}}));
        handles.push_back(listen(drawPresetProvider(id), [this](const std::optional<DrawPresetRequest>& request) {
            if (inputs_.followsNavigation && request) followDrawPreset(*request);
        }));
        handles.push_back(listen(selectedLineItemIdProvider(id),
                                 [this](const std::optional<std::string>* previous, const std::optional<std::string>& next) {
                                     // Compared by value, so a notification that repeats the same
                                     // selection does not highlight the marks again.
                                     if (!previous || *previous != next) highlightLineItemMarks(next);
                                 }));
    }
    // Closed only now, after the new registrations above are in place.
    for (engine::ListenerHandle& handle : earlier) handle.close();
}

// Does nothing before the first listenToProviders call, or while assessment and file are
// unchanged, so it is cheap to call after each change of input.
void DocumentViewer::followInputSources() {
    const std::string fileId = inputs_.file ? inputs_.file->id : std::string();
    if (!listenedToProviders_ || (inputs_.assessmentId == listenedAssessmentId_ && fileId == listenedFileId_)) return;
    listenToProviders();
}

// Handles a state change in two cases. A sequence not seen in the previous state is a new request:
// it is claimed, remembered and its marks revealed. The same sequence again is no new request, but
// if its marks changed, the viewer that claimed it reveals them. If request 5 arrives without
// marks and they follow in the next state, the second call shows them.
void DocumentViewer::onNavigationRequest(const TenderAssessmentState* previous, const TenderAssessmentState& next) {
    if (!inputs_.followsNavigation || !next.navigationRequest) return;
    const std::int64_t sequence = next.navigationRequest->sequence;
    if (previous && previous->navigationRequest && previous->navigationRequest->sequence == sequence) {
        // The marks of a request can follow it in a later state: the request this viewer took reveals them too.
        if (revealedNavSequence_ == sequence && previous->highlightedAnnotationIds != next.highlightedAnnotationIds)
            revealMarks(next.highlightedAnnotationIds);
        return;
    }
    if (next.navigationRequest->target != AssessmentNavTarget::measure) return;
    // The notifier stands for the issuer, so an equal sequence from a newly created notifier still
    // counts as new.
    std::shared_ptr<const void> issuer = read(tenderAssessmentControllerProvider(inputs_.assessmentId).notifier());
    if (!handledNavTokens().takeIfNew(inputs_.assessmentId, sequence, issuer)) return;
    revealedNavSequence_ = sequence;
    revealMarks(next.highlightedAnnotationIds);
}

// Picks up a request that is already in the state, for which no change would be reported to a
// listener. The token is claimed last, after the target and file checks: claimed earlier, it would
// be used up by a viewer that then does nothing with it.
void DocumentViewer::handlePendingNavigation() {
    if (!hasAssessment() || !containerRef().mounted()) return;
    try {
        const TenderAssessmentState& state = read(tenderAssessmentControllerProvider(inputs_.assessmentId));
        if (!state.navigationRequest || state.navigationRequest->target != AssessmentNavTarget::measure) return;
        // A request for another file stays for the viewer of that file.
        if (!state.selectedFile || !inputs_.file || state.selectedFile->id != inputs_.file->id) return;
        std::shared_ptr<const void> issuer = read(tenderAssessmentControllerProvider(inputs_.assessmentId).notifier());
        if (!handledNavTokens().takeIfNew(inputs_.assessmentId, state.navigationRequest->sequence, issuer)) return;
        revealMarks(state.highlightedAnnotationIds);
    } catch (const engine::SignedOutError&) {
        // Nobody is signed in: there is no assessment state to follow.
    }
}

// Takes up a preset that was set before anyone listened. If the listener has handled it already,
// the token check in followDrawPreset stops it from being armed twice.
void DocumentViewer::followCurrentDrawPreset() {
    if (!hasAssessment() || !containerRef().mounted()) return;
    const std::optional<DrawPresetRequest>& request = read(drawPresetProvider(inputs_.assessmentId));
    if (request) followDrawPreset(*request);
}

void DocumentViewer::followDrawPreset(const DrawPresetRequest& request) {
    std::shared_ptr<const void> issuer = read(drawPresetProvider(inputs_.assessmentId).notifier());
    // Claimed before the task is spawned, so a second notification that arrives while arming is
    // under way is turned away.
    if (!handledDrawPresets().takeIfNew(inputs_.assessmentId, request.sequence, issuer)) return;
    spawn(armDrawPreset(request.filing, request.fileId));
}

void DocumentViewer::revealMarks(const std::set<std::string>& ids) { spawn(revealLinkedAnnotations(ids)); }

void DocumentViewer::revealFocus() {
    if (inputs_.focusAnnotationId) revealMarks({*inputs_.focusAnnotationId});
}

}  // namespace quillory
