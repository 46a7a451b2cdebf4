#pragma once

// The measurement update batch of one assessment: link changes staged in the
// measurements panel and the line items whose quantity update was skipped.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

enum class MeasurementBatchChangeKind { link, unlink, quantity };

std::string_view measurementBatchChangeKindName(MeasurementBatchChangeKind kind);

// "kind:measurementId:lineItemId".
std::string measurementBatchChangeKey(MeasurementBatchChangeKind kind, std::string_view measurementId,
                                      std::string_view lineItemId);

struct MeasurementBatchChange {
    MeasurementBatchChangeKind kind = MeasurementBatchChangeKind::link;
    std::string measurementId;
    std::string lineItemId;
    // The measurement's mark on a drawing; set for link and unlink changes.
    std::optional<std::string> markId;
    std::string measurementLabel;
    // The line item's id when it has no name.
    std::string lineItemName;
    // A quantity change's from value: the line item's quantity, none when it has none.
    std::optional<double> currentQuantity;
    // A quantity change's to value: the measured total in the line item's unit.
    std::optional<double> measuredQuantity;
    // The line item's unit trimmed; empty for link and unlink changes.
    std::string unit;

    // "kind:measurementId:lineItemId": one change per kind and pair.
    std::string key() const;

    // The same change: equal keys, whatever the labels say.
    bool operator==(const MeasurementBatchChange& other) const { return key() == other.key(); }
};

struct MeasurementBatchState {
    // In staging order, each key once.
    std::vector<MeasurementBatchChange> linkChanges;
    // Line items whose pending quantity update is not offered.
    std::set<std::string> skippedQuantities;

    // A field left out stays.
    struct Changes {
        std::optional<std::vector<MeasurementBatchChange>> linkChanges{};
        std::optional<std::set<std::string>> skippedQuantities{};
    };
    MeasurementBatchState copyWith(Changes changes) const;

    bool operator==(const MeasurementBatchState&) const = default;
};

}  // namespace quillory
