#pragma once

// The measurement update batch of each assessment: link changes staged in the
// measurements panel until its update action applies them, the quantity
// updates still pending, and the instruction text for the agent.

#include "app/models/measurement_batch.h"
#include "engine/state/state.h"
#include "vondi_common/models/model_fwd.h"

#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillory {

struct AssessmentMeasurementListItem;

class MeasurementUpdateBatchNotifier : public engine::Notifier<MeasurementBatchState, std::string> {
public:
    // A link or unlink change; staging its inverse cancels both, staging it
    // again moves it to the end. A quantity change is refused (it would cancel
    // a staged link of the same pair).
    void stage(const MeasurementBatchChange& change);
    void withdraw(const std::string& key);
    void withdrawAll(const std::vector<std::string>& keys);
    std::optional<MeasurementBatchChange> find(MeasurementBatchChangeKind kind, const std::string& measurementId,
                                               const std::string& lineItemId) const;
    void setQuantitySkipped(const std::string& lineItemId, bool skipped);
    // Drops every staged change and skips the given line items' quantity updates.
    void discard(const std::vector<std::string>& lineItemIds);

protected:
    MeasurementBatchState build(const std::string& assessmentId) override;
};

// One member per assessment id, kept for the run (a staged batch survives the
// panel closing) and ended with the signed-in user.
extern const engine::NotifierFamily<MeasurementUpdateBatchNotifier> measurementUpdateBatchProvider;

// The quantity changes of line items whose measured total drifted from their
// quantity, in tree order: backed, comparable units, not locked, not skipped.
std::vector<MeasurementBatchChange> pendingQuantityChanges(
    const std::vector<AssessmentMeasurementListItem>& measurements, const std::vector<vondi::LineItemPtr>& lineItemTree,
    const std::set<std::string>& skipped);

// The instruction for the agent. materialRowNames: line item id to the names
// of the material and product rows under it.
std::string describeMeasurementBatchForAgent(
    const std::vector<MeasurementBatchChange>& appliedLinkChanges,
    const std::unordered_map<std::string, std::vector<std::string>>& materialRowNames,
    const std::vector<MeasurementBatchChange>& quantityChanges);

}  // namespace quillory
