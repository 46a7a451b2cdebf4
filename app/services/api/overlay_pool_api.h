#pragma once

// Measurement changes are staged as proposals of the tender's project (whose
// id is the assessment's id) and decided there: approve, adjust or reject.

#include "app/models/pooled_overlay_change.h"
#include "app/services/api/api_refusal.h"
#include "engine/async/future.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
class HttpClientWrapper;
struct HttpResponse;
}

namespace quillory {

// One change of a mark's line item links, as the measurement panel stages it.
struct StagedMeasurementChange {
    std::string changeId;
    std::string subjectOverlayId;
    std::optional<std::string> measurementId;
    std::string field = "lineItems";
    std::string baseRevision;
    std::vector<std::string> beforeValue;
    std::vector<std::string> afterValue;
    // The overlay's pageSource, or null.
    vondi::Json pageSource;
    std::vector<std::string> affectedLineItemIds;

    vondi::Json toJson() const;
};

struct MeasurementChangeSubmissionResult {
    std::vector<std::string> proposalIds;
    // The refusal text; none when the changes were staged.
    std::optional<std::string> error;
    // Refused for another reason than an ambiguous measurement: the
    // measurement changed meanwhile and must be reloaded.
    bool conflict = false;
    std::optional<AmbiguousMeasurementRefusal> ambiguous;
};

// The current state of one measurement overlay (a mark).
struct MeasurementOverlayRevision {
    std::string id;
    std::string revision;
    std::vector<std::string> lineItemIds;
    std::optional<std::string> pageId;
    std::optional<std::string> fileId;
    std::optional<std::int64_t> pageNumber;

    static MeasurementOverlayRevision fromJson(const vondi::Json& json);
    // {"documentUid", then "pageNumber" or "locator": "page"}; none without a page or file id.
    std::optional<vondi::Json> pageSource() const;
};

struct OverlayPoolApplyResult {
    std::int64_t appliedCount = 0;
    // Proposal id to the error of each change that failed.
    std::map<std::string, std::string> errors;

    bool allApplied() const { return errors.empty(); }
    // Anything but an object counts as an empty object.
    static OverlayPoolApplyResult fromReply(const vondi::Json& reply);
};

class OverlayPoolApi {
public:
    static constexpr int listLimit = 200;

    explicit OverlayPoolApi(std::shared_ptr<vondi::HttpClientWrapper> http);

    // The open overlay changes of the project's proposals, in reply order.
    engine::Future<std::vector<PooledOverlayChange>> list(std::string projectId) const;
    // A 409 refusal becomes a result; other failures propagate.
    engine::Future<MeasurementChangeSubmissionResult> stageMeasurementChanges(
        std::string assessmentId, std::vector<StagedMeasurementChange> changes) const;
    // None when the reply is not a JSON object.
    engine::Future<std::optional<MeasurementOverlayRevision>> overlayState(std::string assessmentId,
                                                                          std::string overlayId) const;
    engine::Future<OverlayPoolApplyResult> applyProposalIds(std::string projectId,
                                                            std::vector<std::string> proposalIds) const;
    // adjustments: proposal id to the value entered in place of the proposed one.
    engine::Future<OverlayPoolApplyResult> apply(std::string projectId, std::vector<PooledOverlayChange> changes,
                                                 std::map<std::string, std::string> adjustments = {}) const;
    engine::Future<OverlayPoolApplyResult> discard(std::string projectId,
                                                   std::vector<PooledOverlayChange> changes) const;

    static std::vector<PooledOverlayChange> decodePool(const vondi::HttpResponse& reply);
    // The ids of the proposals a staging created; none for an empty body.
    static std::vector<std::string> decodeStagedProposalIds(const vondi::HttpResponse& reply);
    static std::optional<MeasurementOverlayRevision> decodeOverlayState(const vondi::HttpResponse& reply);

private:
    static engine::Future<OverlayPoolApplyResult> decide(std::shared_ptr<vondi::HttpClientWrapper> http,
                                                         std::string projectId, vondi::Json decisions);

    std::shared_ptr<vondi::HttpClientWrapper> http_;
};

// One decision of the proposals' decisions body.
vondi::Json proposalDecision(const std::string& proposalId, const char* gesture);

}  // namespace quillory
