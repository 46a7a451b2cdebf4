// The measurements panel's staged link changes and the update run that sends
// them as approved proposals, and the quantity updates as one instruction to
// the agent.
#include "app/screens/assessments/tender/widgets/assessment_measurements_panel.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/tender/agent_instruction_dispatch.h"
#include "app/screens/assessments/widgets/annotation_link_dialogs.h"
#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "app/services/api/assessment_measurements_api.h"
#include "app/services/api/overlay_pool_api.h"
#include "app/services/providers/change_signals.h"
#include "app/services/providers/measurement_signals.h"
#include "app/services/providers/measurement_update_batch_provider.h"
#include "app/services/providers/overlay_pool_notifier.h"
#include "engine/state/container_scope.h"
#include "engine/async/task_scope.h"
#include "engine/state/container.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/error_text.h"

#include <algorithm>
#include <unordered_map>

namespace quillory {

namespace {

// What one update run achieved, passed from sendMeasurementUpdate back to runUpdate for the
// closing message. A change that failed is in failures and not in applied.
struct MeasurementUpdateOutcome {
    // Change key to the message, in the order the failures happened.
    std::vector<std::pair<std::string, std::string>> failures;
    std::vector<MeasurementBatchChange> applied;
    bool sent = false;
    // How many quantity changes the run was given. It is set whether or not the sending worked, so
    // it has to be read together with sent.
    std::size_t quantityCount = 0;
};

// Keeps the first message for a change and ignores later ones, so the size of the list is the
// number of failed changes and not of errors.
void recordFailure(MeasurementUpdateOutcome& outcome, const std::string& key, const std::string& message) {
    for (const auto& [known, text] : outcome.failures)
        if (known == key) return;
    outcome.failures.emplace_back(key, message);
}

// Joins the errors in id order for the log, as in "a: first, b: second".
std::string joined(const std::map<std::string, std::string>& errors) {
    std::string out;
    for (const auto& [id, error] : errors) out += (out.empty() ? "" : ", ") + id + ": " + error;
    return out;
}

// None when the group went through (or had nothing to send), else the message to show.
engine::Future<std::optional<std::string>> applyLinkGroup(engine::Ref ref, const OverlayPoolApi& api,
                                                          std::string assessmentId, std::string measurementId,
                                                          std::vector<MeasurementBatchChange> group) {
    // The group must not be empty. Its changes all belong to one measurement, so the first one's
    // mark serves for the whole group.
    const std::string markId = group.front().markId.value_or("");
    if (markId.empty()) co_return std::string("The measurement has no mark on a drawing.");
    std::optional<std::string> message;
    try {
        // The revision is read before the current links and later sent as the base of the change,
        // which ties the change to the state it was worked out from.
        const auto revision = co_await api.overlayState(assessmentId, markId);
        if (!revision || revision->revision.empty())
            co_return std::string("Could not read what this measurement currently backs.");
        const auto pageSource = revision->pageSource();
        if (!pageSource) co_return std::string("This measurement is not anchored to a page.");
        const auto measurements = co_await ref.read(assessmentMeasurementsProvider(assessmentId).future());
        std::vector<std::string> before;
        for (const auto& m : measurements)
            if (m.id == measurementId) {
                before = m.lineItemIds;
                break;
            }
        // Copies the current links without repeats while keeping their order, so a, a, b becomes
        // a, b. Starting from the current list, rather than the one at staging time, keeps links
        // made in the meantime.
        std::vector<std::string> after;
        for (const auto& id : before)
            if (std::find(after.begin(), after.end(), id) == after.end()) after.push_back(id);
        // Applied in staging order, and harmless when already true: linking a present item or
        // unlinking an absent one does nothing. From a, b, linking c and unlinking b gives a, c.
        for (const auto& change : group) {
            auto at = std::find(after.begin(), after.end(), change.lineItemId);
            if (change.kind == MeasurementBatchChangeKind::link) {
                if (at == after.end()) after.push_back(change.lineItemId);
            } else if (at != after.end()) {
                after.erase(at);
            }
        }
        // Equal size and every earlier id still present means nothing is left to send. The group
        // then counts as having gone through, so its changes are withdrawn like the sent ones.
        const bool same = after.size() == before.size() && std::all_of(before.begin(), before.end(), [&](const auto& id) {
                              return std::find(after.begin(), after.end(), id) != after.end();
                          });
        if (same) co_return std::nullopt;
        StagedMeasurementChange change;
        change.changeId = "batch-link-" + markId + "-" + vondi::DateTime::nowUtc().toIso8601String();
        change.subjectOverlayId = markId;
        change.measurementId = measurementId;
        // The change replaces the measurement's whole list of line items, which is why the changes
        // of a group are folded into one before and after pair.
        change.field = "lineItems";
        change.baseRevision = revision->revision;
        change.beforeValue = before;
        change.afterValue = after;
        change.pageSource = *pageSource;
        // Affected are the items linked before and those newly added, so an unlinked item is
        // included too. Going from a, b to a, c gives a, b, c.
        change.affectedLineItemIds = before;
        for (const auto& id : after)
            if (std::find(before.begin(), before.end(), id) == before.end()) change.affectedLineItemIds.push_back(id);
        // Two steps: the change is staged as a proposal, then the returned proposals are applied.
        // A refusal at staging and a failure at applying are logged and reported separately, and a
        // conflict gets a message that tells the user to refresh.
        const auto result = co_await api.stageMeasurementChanges(assessmentId, {change});
        if (!result.error) {
            const auto applied = co_await api.applyProposalIds(assessmentId, result.proposalIds);
            if (applied.allApplied()) co_return std::nullopt;
            vondi::logError("Measurement batch: link change on " + markId + " did not apply: " + joined(applied.errors));
            co_return std::string("The link change could not be applied.");
        }
        if (result.conflict)
            co_return std::string(
                "The measurement changed while the link was being made. Refresh and make the link change again.");
        vondi::logError("Measurement batch: link change on " + markId + " was refused: " + *result.error);
        co_return std::string("The link change was not accepted.");
    } catch (...) {
        vondi::logError("Measurement batch: link change on " + markId + " failed: " +
                        vondi::errorText(std::current_exception()));
        // The details go to the log and the user gets a plain sentence. Turning the exception into
        // a message also lets the remaining groups of the run go ahead.
        message = "The link change could not be applied.";
    }
    co_return message;
}

// Steps that must finish even when the panel has gone: the requests, the
// withdrawal of what was applied and the signals that reload the lists.
engine::Future<MeasurementUpdateOutcome> sendMeasurementUpdate(engine::Ref ref, std::string assessmentId,
                                                               std::vector<MeasurementBatchChange> changes,
                                                               std::vector<vondi::LineItemPtr> tree) {
    MeasurementUpdateOutcome outcome;
    // The list is read for each group's lines before; keep it while the run lasts.
    auto keepList = ref.listen(assessmentMeasurementsProvider(assessmentId), [](const auto&) {});
    // A failure here is not caught in this function; it reaches runUpdate, which restores the
    // panel and throws it on.
    auto http = co_await ref.read(vondi::httpClientProvider.future());
    const OverlayPoolApi api(http);
    // Link changes are gathered per measurement, in the order the measurements first appear. Sent
    // one by one, several changes to the same measurement would each replace its whole list and
    // need a fresh revision.
    std::vector<std::pair<std::string, std::vector<MeasurementBatchChange>>> groups;
    std::vector<MeasurementBatchChange> quantities;
    for (const auto& change : changes) {
        if (change.kind == MeasurementBatchChangeKind::quantity) {
            quantities.push_back(change);
            continue;
        }
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const auto& g) { return g.first == change.measurementId; });
        if (group == groups.end()) {
            groups.emplace_back(change.measurementId, std::vector<MeasurementBatchChange>{change});
        } else {
            group->second.push_back(change);
        }
    }
    for (const auto& [measurementId, group] : groups) {
        // Groups run one after another, and each succeeds or fails as a whole: if a group of two
        // changes is refused, both are recorded with the same message.
        const auto message = co_await applyLinkGroup(ref, api, assessmentId, measurementId, group);
        if (!message) {
            outcome.applied.insert(outcome.applied.end(), group.begin(), group.end());
        } else {
            for (const auto& change : group) recordFailure(outcome, change.key(), *message);
        }
    }
    outcome.quantityCount = quantities.size();
    if (!quantities.empty()) {
        std::unordered_map<std::string, std::vector<std::string>> materialNames;
        for (const auto& change : quantities) {
            // An item that is no longer in the tree still gets an entry, with no material names.
            auto item = LineItemsComponents::findLineItemByUid(tree, change.lineItemId);
            std::vector<std::string> names;
            if (item) {
                for (const auto& row : materialRowsUnder(*item)) names.push_back(row->name.value_or(row->id));
            }
            materialNames[change.lineItemId] = std::move(names);
        }
        // Built after the link groups have run, so the agent is told of the links that went
        // through and not of those that failed.
        const std::string text = describeMeasurementBatchForAgent(outcome.applied, materialNames, quantities);
        try {
            // All quantity changes travel in one instruction, so they are sent together or fail
            // together.
            co_await dispatchAgentInstruction(ref, assessmentId, text);
            outcome.sent = true;
        } catch (...) {
            vondi::logError("Measurement batch: sending quantity updates to the assistant failed: " +
                            vondi::errorText(std::current_exception()));
            for (const auto& change : quantities)
                recordFailure(outcome, change.key(), "The quantity updates could not be sent to the assistant.");
        }
    }
    std::vector<std::string> keys;
    for (const auto& change : outcome.applied) keys.push_back(change.key());
    // Only applied link changes leave the batch; failed ones stay listed for another try. Quantity
    // changes are not withdrawn, because the panel derives them from the drift and they go when
    // the drift does.
    if (!keys.empty()) ref.read(measurementUpdateBatchProvider(assessmentId).notifier())->withdrawAll(keys);
    // Applied links alter both line items and measurements, so both lists and the overlay pool are
    // told. When nothing was applied there is nothing to reload.
    if (!outcome.applied.empty()) {
        notifyLineItemsChanged(ref, assessmentId);
        notifyMeasurementsChanged(ref);
        ref.invalidate(overlayPoolProvider(assessmentId));
    }
    co_return outcome;
}

// Names just the parts that happened, for example "2 link changes applied · 1 quantity update sent
// to the assistant". The result is empty when neither did.
std::string successText(const MeasurementUpdateOutcome& outcome) {
    std::vector<std::string> parts;
    const std::size_t n = outcome.applied.size();
    if (n > 0) parts.push_back(std::to_string(n) + (n == 1 ? " link change applied" : " link changes applied"));
    if (outcome.sent) {
        const std::size_t m = outcome.quantityCount;
        parts.push_back(std::to_string(m) +
                        (m == 1 ? " quantity update sent to the assistant" : " quantity updates sent to the assistant"));
    }
    std::string out;
    for (const auto& part : parts) out += (out.empty() ? "" : " · ") + part;
    return out;
}

}  // namespace

// Takes its arguments by value because it is suspended while the dialog is open, and references
// could be gone by the time it resumes.
engine::Future<void> AssessmentMeasurementsPanel::pickLineItem(AssessmentMeasurementListItem measurement,
                                                               std::vector<MeasurementLinkedLineItem> linked) {
    if (!measurement.annotationId()) {
        toast("This measurement has no mark on a drawing, so it cannot be linked from here.", true);
        co_return;
    }
    std::vector<vondi::LineItemPtr> current;
    for (const auto& link : linked)
        if (link.item) current.push_back(link.item);
    // The dialog works on the tree as it was when opened. The chosen id is then looked up in
    // lineItems_ again, which may have changed meanwhile; an item that has gone is not staged.
    const auto tree = lineItems_;
    const auto result = co_await showLinkAnnotationDialogView(*this, tree, current);
    if (!result) co_return;
    auto item = LineItemsComponents::findLineItemByUid(lineItems_, result->lineItemId);
    if (item) stageLink(measurement, *item, result->link);
}

void AssessmentMeasurementsPanel::stageLink(const AssessmentMeasurementListItem& measurement,
                                            const vondi::LineItem& lineItem, bool link) {
    // The mark is required up front because applyLinkGroup addresses the measurement through it
    // and turns down a group without one.
    const auto mark = measurement.annotationId();
    if (!mark) {
        toast("This measurement has no mark on a drawing, so its links cannot be changed from here.", true);
        return;
    }
    MeasurementBatchChange change;
    change.kind = link ? MeasurementBatchChangeKind::link : MeasurementBatchChangeKind::unlink;
    change.measurementId = measurement.id;
    change.lineItemId = lineItem.id;
    change.markId = mark;
    change.measurementLabel = measurement.label;
    change.lineItemName = lineItem.name.value_or(lineItem.id);
    // Nothing is sent here. The change waits in the batch until runUpdate is given it.
    batch().stage(change);
}

engine::Future<void> AssessmentMeasurementsPanel::runUpdate(std::vector<MeasurementBatchChange> changes,
                                                            std::vector<vondi::LineItemPtr> tree) {
    // The flag is set before the first suspension, so a second press while a run is under way
    // returns here instead of sending the same changes twice.
    if (updating_ || changes.empty()) co_return;
    updating_ = true;
    render();
    // Counted now because changes is moved into the run below.
    const std::size_t total = changes.size();
    MeasurementUpdateOutcome outcome;
    std::exception_ptr failure;
    try {
        // The sending runs on the container's scope and not the panel's, so closing the panel does
        // not stop it between applying the links and withdrawing them from the batch. It gets its
        // own copies of what it needs and does not touch the panel.
        outcome = co_await engine::outlivingTheCaller(engine::onContainerScope(
            containerRef(), &sendMeasurementUpdate, inputs_.assessmentId, std::move(changes), std::move(tree)));
    } catch (...) {
        // Held back so that the flag is cleared and the panel redrawn before the exception goes
        // on; otherwise the panel would stay in its updating state.
        failure = std::current_exception();
    }
    // Only reached while the panel is there: its task ends with it.
    updating_ = false;
    render();
    if (failure) std::rethrow_exception(failure);
    if (outcome.failures.empty()) {
        const std::string text = successText(outcome);
        if (!text.empty()) toast(text, false);
        co_return;
    }
    // Shows the count and the first failure's message only. If a group of two out of five changes
    // fails, it begins "2 of 5 changes did not go through."
    toast(std::to_string(outcome.failures.size()) + " of " + std::to_string(total) + " changes did not go through. " +
              outcome.failures.front().second + " They are still listed; try Update again.",
          true);
}

}  // namespace quillory
