#pragma once

// Filing drawing marks into line items, the marks no line item counts yet,
// and the decision on a filing the agent proposed.

#include "app/models/mark_filing.h"
#include "engine/async/future.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
class HttpClientWrapper;
struct HttpResponse;
}

namespace quillory {

struct UncountedMark {
    std::string annotationId;
    std::string label;
    std::string fileName;
    std::int64_t page = 0;
    // The wire text of the reason.
    std::string reasonText;
    std::optional<MarkReading> reading;
    std::optional<std::string> stagedProposalId;

    // "annotationId" is required; "lineItemIds", when present, must hold texts only.
    static UncountedMark fromJson(const vondi::Json& json);
    // None when the text names no reason this client knows.
    std::optional<UncountedReason> reason() const { return UncountedReason::fromWire(reasonText); }
};

class MarkFilingApi {
public:
    explicit MarkFilingApi(std::shared_ptr<vondi::HttpClientWrapper> http);

    // A preview tells what the filing would do without changing anything.
    engine::Future<MarkFilingResult> fileMark(std::string markId, std::string assessmentId, MarkFiling filing,
                                              bool preview = false) const;
    engine::Future<std::vector<UncountedMark>> uncountedMarks(std::string assessmentId) const;
    // Fails with ValidationError carrying the first per-proposal error of the reply.
    engine::Future<void> decideOxasFiling(bool approve, std::string projectId, std::string proposalId) const;

    static std::vector<UncountedMark> decodeUncountedMarks(const vondi::HttpResponse& reply);
    // The decisions reply of the agent's filing: ValidationError at the first result with an error.
    static void checkDecisions(const vondi::HttpResponse& reply);

private:
    std::shared_ptr<vondi::HttpClientWrapper> http_;
};

}  // namespace quillory
