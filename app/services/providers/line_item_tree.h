#pragma once

// An assessment's line-item tree as every view shares it, and the arithmetic
// of optimistic edits on it: field maps, the derived figures, the roll-up and
// the journal that lets a failed save go back without undoing a later edit.
// Nothing here touches the state container; AssessmentLineItems publishes.

#include "app/models/quantity_source.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/json.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace vondi {
struct HttpResponse;
}

namespace quillory {

using QuantitySourceMap = std::map<std::string, QuantitySource>;

struct LineItemsGroupedData {
    // Top-level items, children nested to any depth. Edits change the items in
    // place, so every holder of an earlier value sees them too.
    std::vector<vondi::LineItemPtr> allItems;
    std::int64_t totalCount = 0;
    double totalCost = 0;
    double totalCostBeforeMargin = 0;
    // Shared between publications; never null.
    std::shared_ptr<const QuantitySourceMap> quantitySources = std::make_shared<const QuantitySourceMap>();

    // The tree reply. A member of the wrong type is a TypeError, a count
    // outside the integer range a FormatException.
    static LineItemsGroupedData fromJson(const vondi::Json& json);
    // The same from the reply's text, the items read one top-level item at a
    // time so the whole reply never stands as one value tree.
    static LineItemsGroupedData fromReply(const vondi::HttpResponse& reply);
};

// The fourteen fields whose values an optimistic edit records.
enum class LineItemField : std::uint8_t {
    name,
    lineItemType,
    costType,
    description,
    unit,
    pricingMode,
    tags,
    priority,
    unitPrice,
    quantity,
    margin,
    discount,
    costBeforeMargin,
    cost,
};
inline constexpr std::size_t kJournaledFieldCount = static_cast<std::size_t>(LineItemField::cost) + 1;

// The JSON key of a field ("unitPrice", ...).
std::string_view lineItemFieldName(LineItemField field);

// A field's value as the journal compares it: a text (the cost type's wire
// value for costType), a number, or none. "cost" is the cost rule's value.
using ComparableValue = std::variant<std::monostate, std::string, double>;
ComparableValue comparableValue(const vondi::LineItem& item, LineItemField field);

struct OptimisticFieldChange {
    ComparableValue before;
    ComparableValue after;
    bool operator==(const OptimisticFieldChange&) const = default;
};

// The journal of one optimistic edit, settled once by whoever saves it.
struct LineItemOptimisticMutation {
    std::int64_t id = 0;
    std::map<std::string, std::map<LineItemField, OptimisticFieldChange>> changes;
};

// The roll-up after a local change: groups from their costable children,
// leaves' cost before margin, and the totals (the quantity sources stay).
void recomputeLineItemTree(LineItemsGroupedData& data);

// Server items merged field by field (by "id", else "uid"); no derivation,
// unknown ids skipped, then a recompute even when nothing matched. A value
// of the wrong type (or a non-finite number) leaves its field as it was.
void mergeLineItems(LineItemsGroupedData& data, const std::vector<vondi::Json>& items);

// The mutation counter and field owners of one tree.
class LineItemTreeJournal {
public:
    using FieldOwners = std::unordered_map<std::string, std::map<LineItemField, std::int64_t>>;

    // Applies the field map to the item and derives what follows from it,
    // recomputes, and journals what moved. None, with nothing changed, when
    // the item is not in the tree, the map is not an object or it holds a
    // non-finite number.
    std::optional<LineItemOptimisticMutation> applyOptimisticUpdate(LineItemsGroupedData& data,
                                                                    const std::string& itemId,
                                                                    const vondi::Json& fields);
    // Releases what the mutation still owns.
    void complete(const LineItemOptimisticMutation& mutation);
    // Puts back what the mutation still owns and nobody changed since, and
    // releases its fields. True when a value was written back (the tree was
    // then recomputed and should be published).
    bool restore(LineItemsGroupedData& data, const LineItemOptimisticMutation& mutation);

    const FieldOwners& fieldOwners() const { return owners_; }
    std::int64_t mutationCounter() const { return counter_; }

private:
    std::int64_t counter_ = 0;
    FieldOwners owners_;
};

}  // namespace quillory
