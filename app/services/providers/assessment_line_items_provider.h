#pragma once

// The one shared line-item tree of each assessment, with optimistic edits.
//
// Saving an edit always runs: applyOptimisticUpdate, bump the line-item
// counter, send the batch edit, then on success applyUpdatedItems and
// completeOptimisticUpdate, on failure restoreItemSnapshot and another bump.

#include "app/services/providers/line_item_tree.h"
#include "engine/async/future.h"
#include "engine/state/state.h"
#include "vondi_common/utils/json.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

class AssessmentLineItems : public engine::AsyncNotifier<LineItemsGroupedData, std::string> {
public:
    // None, with nothing changed, while the tree is loading or failed, for an
    // unknown item id or for a map holding a non-finite number.
    std::optional<LineItemOptimisticMutation> applyOptimisticUpdate(const std::string& itemId,
                                                                    const vondi::Json& fields);
    // Works in any state: it only releases ownership.
    void completeOptimisticUpdate(const LineItemOptimisticMutation& mutation);
    void restoreItemSnapshot(const LineItemOptimisticMutation& mutation);
    void applyUpdatedItems(const std::vector<vondi::Json>& items);

    const LineItemTreeJournal& journal() const { return journal_; }

protected:
    engine::Future<LineItemsGroupedData> build(const std::string& assessmentId) override;

private:
    LineItemTreeJournal journal_;
};

// Keyed by assessment id; disposed when unwatched.
extern const engine::AsyncNotifierFamily<AssessmentLineItems> assessmentLineItemsProvider;

// The server's count and total cost of an assessment's line items.
struct LineItemsFingerprint {
    std::int64_t count = 0;
    double totalCost = 0;
    bool operator==(const LineItemsFingerprint&) const = default;
    // A count outside the integer range is a FormatException.
    static LineItemsFingerprint fromJson(const vondi::Json& json);
};

engine::Future<LineItemsFingerprint> fetchLineItemsFingerprint(engine::Ref ref, std::string assessmentId);

}  // namespace quillory

template <>
struct std::hash<quillory::LineItemsFingerprint> {
    std::size_t operator()(const quillory::LineItemsFingerprint& fingerprint) const noexcept;
};
