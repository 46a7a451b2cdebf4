#pragma once

// Links between marks and line items are never changed directly: each link
// or unlink is posted to the assessment's overlay pool as one proposed change
// of the mark's "lineItems", to be reviewed there.

#include "app/services/api/api_refusal.h"
#include "engine/async/future.h"
#include "engine/state/ref.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
class LineItem;
struct MeasurementRef;
using LineItemPtr = std::shared_ptr<LineItem>;
}

namespace quillory {

struct AssessmentMeasurementListItem;
struct PooledOverlayChange;

// Staged: no refusal, not cancelled, no error. Cancelled: the user dismissed
// a measurement choice and nothing was staged. Failed: an error to show.
struct LinkStageOutcome {
    std::optional<AmbiguousMeasurementRefusal> refusal;
    bool cancelled = false;
    std::optional<std::string> error;

    bool staged() const { return !refusal && !cancelled && !error; }
    static LinkStageOutcome failed(std::string message) { return {std::nullopt, false, std::move(message)}; }
    static LinkStageOutcome cancelledOutcome() { return {std::nullopt, true, std::nullopt}; }
};

struct LinkStageRequest {
    std::string assessmentId;
    std::string annotationId;
    std::string lineItemId;
    // True to start backing the line item, false to stop.
    bool link = true;
    std::optional<std::string> measurementId;
};

// Reads the overlay's state afresh and posts one change built on it. Never
// throws: every failure comes back as the outcome's error.
engine::Future<LinkStageOutcome> stageAnnotationLinkChange(engine::Ref ref, LinkStageRequest request);

// Asks for the measurement to use; none when the choice was dismissed.
using MeasurementCandidatePicker =
    std::function<engine::Future<std::optional<std::string>>(std::vector<MeasurementCandidate> candidates, bool link)>;

// The caller's side of a choosing staging: whether its view is still shown,
// and how to ask the user.
struct MeasurementChoice {
    std::function<bool()> stillShown;
    MeasurementCandidatePicker pick;
};

// Settles which measurement of the mark is meant: asks before staging when
// the loaded measurements put several on the mark, and once more when the
// backend refuses the change as ambiguous; then retries once.
engine::Future<LinkStageOutcome> stageLinkChoosingMeasurement(engine::Ref ref, LinkStageRequest request,
                                                              MeasurementChoice choice);

// The measurements whose mark is markId, in list order.
std::vector<const AssessmentMeasurementListItem*> measurementsOnMark(
    const std::vector<AssessmentMeasurementListItem>& measurements, const std::string& markId);

// The line item ids of one measurement, waiting for the assessment's
// measurements; empty when there is none with that id.
engine::Future<std::vector<std::string>> lineItemsOfMeasurement(engine::Ref ref, std::string assessmentId,
                                                                std::string measurementId);

// Mark ids of open "lineItems" proposals adding or removing the line item,
// each once in first-seen order.
struct PendingLinks {
    std::vector<std::string> pendingLink;
    std::vector<std::string> pendingUnlink;
};
PendingLinks pendingLinksForLineItem(const std::vector<PooledOverlayChange>& changes, const std::string& lineItemId);

// "2.50 m²", "1.20 m", "2.50 each", "2.50"; none without a value.
std::optional<std::string> measurementRefValueText(const vondi::MeasurementRef& ref);

// The quantity (no decimals when whole, else two) and unit, trimmed.
std::string measurementPickerFigure(const AssessmentMeasurementListItem& measurement);
// "Area — 12 m": the label, or "Measurement" when empty, and the figure.
std::string measurementCandidateText(const MeasurementCandidate& candidate);

// Titles of the measurement choice, for a link and for an unlink.
std::string measurementCandidatePickerTitle(bool link);
// The widget name of one option.
std::string measurementCandidateKey(const MeasurementCandidate& candidate);

// "link-<mark>-<item>-<UTC time with microseconds>Z".
std::string linkChangeId(const std::string& annotationId, const std::string& lineItemId);

// The link dialog's list, fixed when it opens.

// Every item of the tree depth first, each parent before its children.
std::vector<vondi::LineItemPtr> flatLineItems(const std::vector<vondi::LineItemPtr>& roots);
// The items whose name contains the query, both in Unicode lower case; the
// query is not trimmed and a nameless item matches only the empty query.
std::vector<vondi::LineItemPtr> lineItemsMatching(const std::vector<vondi::LineItemPtr>& items,
                                                  const std::string& query);
// The note in place of an empty list.
std::string linkDialogEmptyNote(bool treeHasItems, const std::string& query);
// The confirmation once a link or an unlink is staged.
std::string linkStagedMessage(bool link);
// The item's name, or its id when it has none.
std::string lineItemTitle(const vondi::LineItem& item);

}  // namespace quillory
