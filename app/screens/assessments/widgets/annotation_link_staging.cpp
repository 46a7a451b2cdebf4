/*
 * Turns a request to link or unlink a mark and a line item into a staged change, and shapes the
 * texts and lists that the link dialogs show. A request enters through
 * stageLinkChoosingMeasurement, which may ask the user to pick a measurement, and goes on through
 * stageAnnotationLinkChange, which turns exceptions into failed outcomes. Below it the mark's
 * state is read, the before and after lists are planned against that revision, and the change is
 * posted. An ambiguous answer travels back up as a refusal with candidates, which leads to one
 * more pick and one more attempt. The remaining functions hold no state of their own.
 */
#include "app/screens/assessments/widgets/annotation_link_staging.h"

#include "app/models/pooled_overlay_change.h"
#include "app/screens/assessments/tender/widgets/measurement_line_item_links.h"
#include "app/services/api/assessment_measurements_api.h"
#include "app/services/api/overlay_pool_api.h"
#include "app/services/providers/measurement_signals.h"
#include "engine/async/clock.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/measurement/measurement_units.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <exception>

namespace quillory {

namespace {

// Also used when the state arrives with an empty revision, since planChange needs one as the base
// of the change.
constexpr const char* kNoState =
    "Could not read what this measurement currently backs, so the change was not staged. Reload the drawing and "
    "try again.";
constexpr const char* kNotAnchored =
    "This measurement is not anchored to a page, so a change to it cannot be traced back to the drawing.";
constexpr const char* kAlreadyLinked = "This measurement already backs that line item.";
constexpr const char* kNotLinked = "This measurement does not back that line item.";
// Shown for a conflict reported by the post, in place of the error text that came with it.
constexpr const char* kChangedMeanwhile =
    "This measurement changed while the dialog was open. Reload and make the change again.";

bool contains(const std::vector<std::string>& ids, const std::string& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Keeps the order of first appearance, which the before, after and pending lists rely on to stay
// stable.
void addOnce(std::vector<std::string>& ids, const std::string& id) {
    if (!contains(ids, id)) ids.push_back(id);
}

// The trim removes the space left at the end when unit is empty.
std::string figureText(double value, const std::string& unit) {
    return std::string(vondi::trimWhitespace(formatQuantity(value) + " " + unit));
}

// The whole change short of posting it; an error text when there is nothing to post.
struct PlannedChange {
    // planChange fills exactly one of the two, so stageOrThrow may dereference change once error
    // is empty.
    std::optional<StagedMeasurementChange> change;
    std::optional<std::string> error;
};

// Needs a state that is present and has a page source, because both are dereferenced without a
// check; stageOrThrow returns early when either is lacking.
PlannedChange planChange(const std::optional<MeasurementOverlayRevision>& state, std::vector<std::string> before,
                         const LinkStageRequest& request) {
    // Linking appends the item behind the existing ones and unlinking filters it out: with a and b
    // before, linking c gives a, b, c, and unlinking b gives a.
    std::vector<std::string> after;
    if (request.link) {
        for (const auto& id : before) addOnce(after, id);
        addOnce(after, request.lineItemId);
    } else {
        for (const auto& id : before) {
            if (id != request.lineItemId) after.push_back(id);
        }
    }
    const bool unchanged = after.size() == before.size() &&
                           std::all_of(before.begin(), before.end(), [&](const auto& id) { return contains(after, id); });
    if (unchanged) return {std::nullopt, request.link ? kAlreadyLinked : kNotLinked};

    StagedMeasurementChange change;
    change.changeId = linkChangeId(request.annotationId, request.lineItemId);
    change.subjectOverlayId = request.annotationId;
    change.measurementId = request.measurementId;
    change.baseRevision = state->revision;
    change.pageSource = *state->pageSource();
    // The union of both lists, so that an item being removed counts as affected as well as one
    // being added. It has to be built before the two lists are moved into the change below.
    for (const auto& id : before) addOnce(change.affectedLineItemIds, id);
    for (const auto& id : after) addOnce(change.affectedLineItemIds, id);
    change.beforeValue = std::move(before);
    change.afterValue = std::move(after);
    return {std::move(change), std::nullopt};
}

engine::Future<LinkStageOutcome> stageOrThrow(engine::Ref ref, LinkStageRequest request) {
    auto http = co_await ref.read(vondi::httpClientProvider.future());
    const OverlayPoolApi api(http);
    const auto state = co_await api.overlayState(request.assessmentId, request.annotationId);
    if (!state || state->revision.empty()) co_return LinkStageOutcome::failed(kNoState);
    if (!state->pageSource()) co_return LinkStageOutcome::failed(kNotAnchored);

    std::vector<std::string> before = state->lineItemIds;
    // With a chosen measurement the change is about that measurement's own items, so they replace
    // the list read for the mark as a whole.
    if (request.measurementId) {
        before = co_await lineItemsOfMeasurement(ref, request.assessmentId, *request.measurementId);
    }
    PlannedChange planned = planChange(state, std::move(before), request);
    if (planned.error) co_return LinkStageOutcome::failed(*planned.error);

    const auto result = co_await api.stageMeasurementChanges(request.assessmentId, {std::move(*planned.change)});
    if (!result.error) co_return LinkStageOutcome{};
    // Not reported as a failure: the refusal carries the candidates from which the caller can ask
    // for a measurement and try again.
    if (result.ambiguous) co_return LinkStageOutcome{result.ambiguous, false, std::nullopt};
    co_return LinkStageOutcome::failed(result.conflict ? kChangedMeanwhile : *result.error);
}

}  // namespace

// The time in the id sets apart repeated changes to the same pair, as when an item is linked,
// unlinked and linked again.
std::string linkChangeId(const std::string& annotationId, const std::string& lineItemId) {
    const std::int64_t micros = engine::Clock::current().wallNowMicros();
    // Rounds down to whole seconds for times before 1970 too, where C++ division rounds toward
    // zero: -1 microsecond becomes second -1 with fraction 999999, not second 0 with a negative
    // fraction.
    const std::time_t seconds = static_cast<std::time_t>(micros / 1000000 - (micros % 1000000 < 0 ? 1 : 0));
    const auto fraction = static_cast<int>(((micros % 1000000) + 1000000) % 1000000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, fraction);
    return "link-" + annotationId + "-" + lineItemId + "-" + text;
}

engine::Future<LinkStageOutcome> stageAnnotationLinkChange(engine::Ref ref, LinkStageRequest request) {
    std::exception_ptr failure;
    try {
        // Awaited inside the try so that an exception from any step of the staging is rethrown
        // here and caught.
        co_return co_await stageOrThrow(ref, std::move(request));
    } catch (...) {
        failure = std::current_exception();
    }
    co_return LinkStageOutcome::failed("Staging the link change failed: " + vondi::errorText(failure));
}

// Asks at most twice: first when the loaded measurements already show several on the mark, then
// when the post is refused as ambiguous. A refusal of the second attempt is returned to the caller
// as it is.
engine::Future<LinkStageOutcome> stageLinkChoosingMeasurement(engine::Ref ref, LinkStageRequest request,
                                                              MeasurementChoice choice) {
    if (!request.measurementId) {
        std::vector<MeasurementCandidate> candidates;
        std::optional<std::vector<AssessmentMeasurementListItem>> loaded;
        try {
            const auto& current = ref.read(assessmentMeasurementsProvider(request.assessmentId));
            // Takes only what is loaded at this moment and does not wait for it. Without a value
            // the first question is skipped, and an ambiguous mark is still caught by the refusal
            // below. The copy keeps the pointers from measurementsOnMark valid.
            if (const auto* value = current.valueOrNull()) loaded = *value;
        } catch (...) {
            // A container that is gone holds no measurements.
        }
        if (loaded) {
            for (const auto* measurement : measurementsOnMark(*loaded, request.annotationId)) {
                candidates.push_back(
                    {measurement->id, measurement->label, measurement->value, measurement->unit});
            }
        }
        // With one candidate or none, measurementId stays empty and the change is staged for the
        // mark itself.
        if (candidates.size() > 1) {
            if (!choice.pick) co_return LinkStageOutcome::cancelledOutcome();
            auto chosen = co_await choice.pick(std::move(candidates), request.link);
            if (!chosen) co_return LinkStageOutcome::cancelledOutcome();
            request.measurementId = std::move(chosen);
        }
    }

    // Passes a copy, since the request is needed again if a second attempt follows.
    LinkStageOutcome outcome = co_await stageAnnotationLinkChange(ref, request);
    if (!outcome.refusal) co_return outcome;
    // The view may have gone away while the post was awaited, so it is checked before the dialog
    // opens over it, and again after the pick.
    if (!choice.pick || !choice.stillShown || !choice.stillShown()) co_return LinkStageOutcome::cancelledOutcome();
    auto chosen = co_await choice.pick(outcome.refusal->candidates, request.link);
    if (!chosen || (choice.stillShown && !choice.stillShown())) co_return LinkStageOutcome::cancelledOutcome();
    request.measurementId = std::move(chosen);
    co_return co_await stageAnnotationLinkChange(ref, std::move(request));
}

// The pointers refer into the given vector, which must outlive them and stay unmodified.
std::vector<const AssessmentMeasurementListItem*> measurementsOnMark(
    const std::vector<AssessmentMeasurementListItem>& measurements, const std::string& markId) {
    std::vector<const AssessmentMeasurementListItem*> out;
    for (const auto& measurement : measurements) {
        if (measurement.annotationId() == markId) out.push_back(&measurement);
    }
    return out;
}

engine::Future<std::vector<std::string>> lineItemsOfMeasurement(engine::Ref ref, std::string assessmentId,
                                                                std::string measurementId) {
    const auto measurements = co_await ref.read(assessmentMeasurementsProvider(assessmentId).future());
    for (const auto& measurement : measurements) {
        if (measurement.id == measurementId) co_return measurement.lineItemIds;
    }
    // An unknown measurement gives the same empty list as one that backs nothing, so unlinking
    // from it ends in kNotLinked.
    co_return std::vector<std::string>{};
}

// Collects mark ids, not change ids, so several proposals for one mark give one entry. A mark can
// appear in both lists when separate changes add and remove the item.
PendingLinks pendingLinksForLineItem(const std::vector<PooledOverlayChange>& changes, const std::string& lineItemId) {
    PendingLinks pending;
    for (const auto& change : changes) {
        if (change.state != "PROPOSED" || change.field != "lineItems") continue;
        if (contains(change.addedLineItemIds(), lineItemId)) addOnce(pending.pendingLink, change.subjectUid);
        if (contains(change.removedLineItemIds(), lineItemId)) addOnce(pending.pendingUnlink, change.subjectUid);
    }
    return pending;
}

std::optional<std::string> measurementRefValueText(const vondi::MeasurementRef& ref) {
    if (!ref.value) return std::nullopt;
    const double value = *ref.value;
    const std::string unit = ref.unit.value_or("");
    if (unit == "mm") return vondi::formatMeasurement(value);
    // The area and length formatters take millimetre-based values, so other units are converted
    // first: 2.5 m2 becomes 2500000 mm², and 10 ft becomes 3048 mm.
    if (unit == "m2") return vondi::formatArea(value * 1000000.0);
    if (unit == "ft") return vondi::formatImperialLengthFromMM(value * 304.8);
    if (unit == "sqft") return vondi::formatImperialAreaFromMM2(value * 92903.04);
    // Any other unit is shown unconverted behind the number, and a missing unit leaves the number
    // alone.
    const std::string number = vondi::fixedDecimals(value, 2);
    return unit.empty() ? number : number + " " + unit;
}

std::string measurementPickerFigure(const AssessmentMeasurementListItem& measurement) {
    return figureText(measurement.value, measurement.unit);
}

std::string measurementCandidateText(const MeasurementCandidate& candidate) {
    const std::string label = candidate.label.empty() ? "Measurement" : candidate.label;
    return label + " — " + figureText(candidate.value, candidate.unit);
}

std::string measurementCandidatePickerTitle(bool link) {
    return link ? "Which measurement should back the line item?"
                : "Which measurement should stop backing the line item?";
}

std::string measurementCandidateKey(const MeasurementCandidate& candidate) {
    return "measurement_candidate_" + candidate.measurementId;
}

namespace {

// Puts each parent directly before its descendants. Null items are dropped here, which lets
// lineItemsMatching dereference the flat list unchecked.
void flattenInto(const std::vector<vondi::LineItemPtr>& items, std::vector<vondi::LineItemPtr>& out) {
    for (const auto& item : items) {
        if (!item) continue;
        out.push_back(item);
        flattenInto(item->childLineItems, out);
    }
}

std::string unicodeLower(const std::string& text) {
    gchar* lowered = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
    // Copied before the GLib buffer is freed; the null check matters because a std::string cannot
    // be built from a null pointer.
    std::string out = lowered ? lowered : "";
    g_free(lowered);
    return out;
}

}  // namespace

std::vector<vondi::LineItemPtr> flatLineItems(const std::vector<vondi::LineItemPtr>& roots) {
    std::vector<vondi::LineItemPtr> out;
    flattenInto(roots, out);
    return out;
}

// Finds the query anywhere in the name, ignoring case, and keeps the order of items: "oak" matches
// "Soaked panel". An unnamed item matches only the empty query.
std::vector<vondi::LineItemPtr> lineItemsMatching(const std::vector<vondi::LineItemPtr>& items,
                                                  const std::string& query) {
    if (query.empty()) return items;
    const std::string wanted = unicodeLower(query);
    std::vector<vondi::LineItemPtr> out;
    for (const auto& item : items) {
        if (unicodeLower(item->name.value_or("")).find(wanted) != std::string::npos) out.push_back(item);
    }
    return out;
}

// An empty tree takes precedence over the query, since no search could succeed there.
std::string linkDialogEmptyNote(bool treeHasItems, const std::string& query) {
    if (!treeHasItems) {
        return "This assessment has no line items yet. Add one in Material List, then link the measurement to it.";
    }
    return "No line item matches \"" + query + "\".";
}

std::string linkStagedMessage(bool link) {
    return link ? "Staged for review: this measurement will back that line item"
                : "Staged for review: this measurement will stop backing that line item";
}

// An empty name counts as missing, so a row falls back to the id instead of showing blank.
std::string lineItemTitle(const vondi::LineItem& item) { return item.name && !item.name->empty() ? *item.name : item.id; }

}  // namespace quillory
