#pragma once

// A change to a drawing mark that waits in the project's proposal pool.

#include "vondi_common/utils/json.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// A change value decoded from its JSON text; a text that is not JSON (or
// passes the reader's limits) stands for itself as a JSON text value.
vondi::Json decodeChangeValue(std::string_view text);

// The reasoning of one change, decoded the first time a value needs it. Copies
// share the decoded value; it remembers its text, so a record given another
// reasoning decodes that one. Holds no part of the record's value.
class DecodedReasoningCache {
private:
    friend struct PooledOverlayChange;
    struct Entry;
    mutable std::shared_ptr<const Entry> entry_;
};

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

    // The values below fall back from the record's own fields to the
    // reasoning. Only effectiveUnit can fail: TypeError when the record has no
    // unit and the reasoning's "unit" is not a text.
    std::optional<std::string> effectiveUnit() const;
    std::vector<std::string> effectiveDirectLineItemIds() const;
    std::vector<std::string> effectiveIndirectLineItemIds() const;
    // The change sets the mark's line item links.
    bool changesLineItems() const { return field == "lineItems"; }
    // The proposed value unquoted when it is a JSON text, else as stored.
    std::string proposedText() const;
    // For a change of line items: the ids the proposed list holds.
    std::vector<std::string> proposedLineItemIds() const;
    // JSON texts; "" when there is no before value.
    std::string effectiveBeforeValue() const;
    std::string effectiveAfterValue() const;
    std::optional<vondi::Json> effectiveBeforeJson() const;
    std::optional<vondi::Json> effectiveAfterJson() const;
    // For a change of line items: the ids the after value adds, and those it
    // drops, each once, in the order they first appear.
    std::vector<std::string> addedLineItemIds() const;
    std::vector<std::string> removedLineItemIds() const;

    DecodedReasoningCache decodedReasoning;

private:
    // The reasoning object's member under key; none when absent, null, or the
    // reasoning is not a JSON object.
    const vondi::Json* reasoningValue(std::string_view key) const;
    // The before and after values, decoded into `decoded` from the record's
    // own texts or pointing into the reasoning; none for no value.
    const vondi::Json* beforeJson(std::optional<vondi::Json>& decoded) const;
    const vondi::Json* afterJson(std::optional<vondi::Json>& decoded) const;
};

}  // namespace quillory
