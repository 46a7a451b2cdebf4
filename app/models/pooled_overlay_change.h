#pragma once

// A change to a drawing mark that waits in the project's proposal pool.

#include "vondi_common/utils/json.h"

#include <optional>
#include <string>
#include <vector>

namespace quillory {

struct PooledOverlayChange {
    // The proposal's id.
    std::string id;
    // The mark the change applies to.
    std::string subjectUid;
    std::string field;
    // JSON text of the proposed value.
    std::string proposedValue;
    std::string state;
    // JSON text of the proposer's reasoning.
    std::string reasoning;
    std::optional<std::string> beforeValue;
    std::optional<std::string> unit;
    std::vector<std::string> directLineItemIds;
    std::vector<std::string> indirectLineItemIds;
    // From the first "PDF_PAGE" entry of "sources".
    std::optional<std::string> documentUid;
    std::optional<std::string> locator;

    // None for a proposal that is not an overlay change ("subjectType" other
    // than "OVERLAY") or has no id or no subject; TypeError for a typed key
    // holding another type.
    static std::optional<PooledOverlayChange> fromJson(const vondi::Json& json);

    // Still waiting for a decision.
    bool isOpen() const { return state == "PROPOSED"; }
};

}  // namespace quillory
