#include "app/services/providers/line_item_tree.h"

#include "vondi_common/api/http_response.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/json_tape.h"
#include "vondi_common/utils/text.h"

#include <array>
#include <bitset>
#include <cmath>
#include <functional>

namespace quillory {

using vondi::Json;
using vondi::LineItem;
using vondi::LineItemPtr;

namespace {

constexpr std::array<std::string_view, kJournaledFieldCount> kFieldNames = {
    "name",  "lineItemType", "costType", "description", "unit",     "pricingMode",      "tags",
    "priority", "unitPrice", "quantity", "margin",      "discount", "costBeforeMargin", "cost",
};

// The keys a field map understands: the journaled fields, then "supplier".
constexpr std::size_t kSupplierKey = kJournaledFieldCount;
constexpr std::size_t kFieldMapKeyCount = kJournaledFieldCount + 1;
using KeySet = std::bitset<kFieldMapKeyCount>;

std::optional<std::size_t> fieldMapKey(std::string_view key) {
    if (key == "supplier") return kSupplierKey;
    for (std::size_t i = 0; i < kFieldNames.size(); ++i) {
        if (kFieldNames[i] == key) return i;
    }
    return std::nullopt;
}

constexpr std::size_t keyOf(LineItemField field) { return static_cast<std::size_t>(field); }

bool isNumberField(std::size_t key) {
    return key >= keyOf(LineItemField::unitPrice) && key <= keyOf(LineItemField::cost);
}

std::optional<double> finite(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

// Assigns a derived value only when it is a number a view can show.
void setDerived(std::optional<double>& field, double value) {
    if (std::isfinite(value)) field = value;
}

// A journaled value: the field's value, or none.
template <typename T>
ComparableValue comparableOf(const std::optional<T>& value) {
    if (value) return *value;
    return std::monostate{};
}

std::optional<std::string>* textField(LineItem& item, std::size_t key) {
    switch (static_cast<LineItemField>(key)) {
        case LineItemField::name: return &item.name;
        case LineItemField::lineItemType: return &item.lineItemType;
        case LineItemField::description: return &item.description;
        case LineItemField::unit: return &item.unit;
        case LineItemField::pricingMode: return &item.pricingMode;
        case LineItemField::tags: return &item.tags;
        case LineItemField::priority: return &item.priority;
        default: return nullptr;
    }
}

const std::optional<std::string>* textField(const LineItem& item, std::size_t key) {
    return textField(const_cast<LineItem&>(item), key);
}

std::optional<double>* numberField(LineItem& item, std::size_t key) {
    switch (static_cast<LineItemField>(key)) {
        case LineItemField::unitPrice: return &item.unitPrice;
        case LineItemField::quantity: return &item.quantity;
        case LineItemField::margin: return &item.margin;
        case LineItemField::discount: return &item.discount;
        case LineItemField::costBeforeMargin: return &item.costBeforeMargin;
        case LineItemField::cost: return &item.storedCost;
        default: return nullptr;
    }
}

const std::optional<double>* numberField(const LineItem& item, std::size_t key) {
    return numberField(const_cast<LineItem&>(item), key);
}

// True when the JSON value is a number that is not finite (JSON text has
// none, but a map built in code or a huge literal can).
bool isNonFiniteNumber(const Json& value) { return value.is_number() && !std::isfinite(value.get<double>()); }

// Writes one understood key; false when the value's type does not fit (the
// field is then left as it was).
bool applyKey(LineItem& item, std::size_t key, const Json& value) {
    if (key == kSupplierKey) {
        if (!value.is_object()) {
            item.supplier.reset();
            return true;
        }
        try {
            item.supplier = vondi::LineItemSupplier::fromJson(value);
        } catch (const std::exception&) {
            return false;
        }
        return true;
    }
    if (key == keyOf(LineItemField::costType)) {
        if (value.is_null()) {
            item.costType.reset();
            return true;
        }
        if (!value.is_string()) return false;
        item.costType = vondi::CostType::maybeFromJson(value);
        return true;
    }
    if (isNumberField(key)) {
        std::optional<double>& field = *numberField(item, key);
        if (value.is_null()) {
            field.reset();
            return true;
        }
        if (!value.is_number() || isNonFiniteNumber(value)) return false;
        field = value.get<double>();
        return true;
    }
    std::optional<std::string>& field = *textField(item, key);
    if (value.is_null()) {
        field.reset();
        return true;
    }
    if (!value.is_string()) return false;
    field = value.get_ref<const std::string&>();
    return true;
}

// Applies every understood key of the map (the first of a repeated key);
// returns the keys that were written.
KeySet applyFieldMap(LineItem& item, const Json& fields) {
    KeySet seen;
    KeySet applied;
    for (const auto& [name, value] : fields.get_ref<const Json::object_t&>()) {
        std::optional<std::size_t> key = fieldMapKey(name);
        if (!key || seen.test(*key)) continue;
        seen.set(*key);
        if (applyKey(item, *key, value)) applied.set(*key);
    }
    return applied;
}

bool isCostable(const LineItemPtr& child) { return child && child->lineItemType != "PRODUCT"; }

bool hasCostableChild(const LineItem& item) {
    for (const LineItemPtr& child : item.childLineItems) {
        if (isCostable(child)) return true;
    }
    return false;
}

bool isBlank(const std::optional<std::string>& text) {
    return !text || vondi::trimWhitespace(*text).empty();
}

// Every costable descendant leaf, reached through costable children only.
void forEachCostableLeaf(const LineItem& group, const std::function<void(LineItem&)>& each) {
    for (const LineItemPtr& child : group.childLineItems) {
        if (!isCostable(child)) continue;
        if (hasCostableChild(*child)) {
            forEachCostableLeaf(*child, each);
        } else {
            each(*child);
        }
    }
}

void applyMarginToDescendantLeaves(LineItem& group, double margin) {
    forEachCostableLeaf(group, [margin](LineItem& leaf) {
        const std::optional<double> cost = leaf.cost();
        if (!leaf.unitPrice && !cost) return;
        leaf.margin = margin;
        if (leaf.unitPrice && leaf.quantity) {
            const double beforeMargin = *leaf.unitPrice * *leaf.quantity * (1 - leaf.discount.value_or(0));
            setDerived(leaf.costBeforeMargin, beforeMargin);
            setDerived(leaf.storedCost, beforeMargin / (1 - margin));
        } else if (cost) {
            setDerived(leaf.costBeforeMargin, *cost * (1 - margin));
        }
    });
}

void scaleDescendantLeaves(LineItem& group, double factor) {
    forEachCostableLeaf(group, [factor](LineItem& leaf) {
        const std::optional<double> cost = leaf.cost();
        if (leaf.unitPrice) setDerived(leaf.unitPrice, *leaf.unitPrice * factor);
        if (cost) setDerived(leaf.storedCost, *cost * factor);
        if (leaf.costBeforeMargin) setDerived(leaf.costBeforeMargin, *leaf.costBeforeMargin * factor);
    });
}

KeySet applyToGroup(LineItem& group, const Json& fields) {
    const double oldQuantity = group.quantity.value_or(1);
    const double oldCost = group.cost().value_or(0);
    const bool wasAggregate = group.pricingMode == "aggregate" || !group.quantity || *group.quantity <= 0 ||
                              isBlank(group.unit);
    const KeySet applied = applyFieldMap(group, fields);
    const auto has = [&](LineItemField field) { return applied.test(keyOf(field)); };

    if (has(LineItemField::margin)) {
        const std::optional<double> margin = group.margin;
        if (margin && *margin >= 0 && *margin < 1 && oldCost > 0) applyMarginToDescendantLeaves(group, *margin);
        return applied;
    }
    if (wasAggregate && has(LineItemField::quantity) && !has(LineItemField::unitPrice) && group.quantity &&
        *group.quantity > 0 && !isBlank(group.unit)) {
        group.pricingMode = "rateBased";
        return applied;
    }
    if (wasAggregate && has(LineItemField::unitPrice) && !has(LineItemField::quantity) && group.unitPrice &&
        *group.unitPrice > 0 && oldCost > 0 && !isBlank(group.unit)) {
        const double base = group.costBeforeMargin ? *group.costBeforeMargin
                                                   : oldCost * (1 - group.margin.value_or(0));
        setDerived(group.quantity, base / *group.unitPrice);
        group.pricingMode = "rateBased";
        return applied;
    }
    std::optional<double> target;
    if (has(LineItemField::cost)) {
        target = group.storedCost;
    } else if (has(LineItemField::unitPrice)) {
        // A cleared unit price gives no target: there is nothing to scale to.
        if (group.unitPrice) {
            const double quantity = group.quantity.value_or(oldQuantity);
            const double keep = 1 - group.margin.value_or(0);
            target = keep > 0 ? *group.unitPrice * quantity / keep : 0.0;
        }
    } else if (has(LineItemField::quantity)) {
        const double quantity = group.quantity.value_or(oldQuantity);
        target = oldQuantity == 0 ? oldCost : quantity * oldCost / oldQuantity;
    }
    if (target && oldCost > 0) {
        if (std::optional<double> factor = finite(*target / oldCost)) scaleDescendantLeaves(group, *factor);
    }
    return applied;
}

KeySet applyToLeaf(LineItem& leaf, const Json& fields) {
    const double oldCost = leaf.cost().value_or(0);
    const KeySet applied = applyFieldMap(leaf, fields);
    const auto has = [&](LineItemField field) { return applied.test(keyOf(field)); };

    if (has(LineItemField::quantity) || has(LineItemField::unitPrice) || has(LineItemField::margin) ||
        has(LineItemField::discount)) {
        const double keep = 1 - leaf.margin.value_or(0);
        const double afterDiscount = 1 - leaf.discount.value_or(0);
        const std::optional<double> quantity = leaf.quantity;
        const std::optional<double> unitPrice = leaf.unitPrice;
        // A lump sum given a quantity keeps its cost and gets a unit price.
        if (has(LineItemField::quantity) && !has(LineItemField::unitPrice) && quantity && *quantity > 0 &&
            unitPrice && *unitPrice == 0 && oldCost > 0) {
            if (keep > 0 && afterDiscount != 0) {
                setDerived(leaf.unitPrice, oldCost * keep / (*quantity * afterDiscount));
                leaf.storedCost = oldCost;
                setDerived(leaf.costBeforeMargin, oldCost * keep);
            }
            return applied;
        }
        // A priced item without a quantity given a unit price keeps its cost and gets a quantity.
        if (has(LineItemField::unitPrice) && !has(LineItemField::quantity) && unitPrice && *unitPrice > 0 &&
            quantity && *quantity == 0 && oldCost > 0) {
            if (keep > 0 && afterDiscount != 0) {
                setDerived(leaf.quantity, oldCost * keep / (*unitPrice * afterDiscount));
                leaf.storedCost = oldCost;
                setDerived(leaf.costBeforeMargin, oldCost * keep);
            }
            return applied;
        }
        if (quantity && unitPrice) {
            const double beforeMargin = *unitPrice * *quantity * afterDiscount;
            setDerived(leaf.costBeforeMargin, beforeMargin);
            setDerived(leaf.storedCost, keep > 0 ? beforeMargin / keep : 0.0);
        }
        return applied;
    }
    if (has(LineItemField::cost) && leaf.storedCost && leaf.unitPrice && *leaf.unitPrice != 0) {
        // With a discount of 100 % no quantity gives this cost.
        const double perUnit = *leaf.unitPrice * (1 - leaf.discount.value_or(0));
        if (perUnit != 0) setDerived(leaf.quantity, *leaf.storedCost * (1 - leaf.margin.value_or(0)) / perUnit);
    }
    return applied;
}

struct NodeFigures {
    std::optional<double> cost;
    double costBeforeMargin = 0;
};

NodeFigures recomputeNode(LineItem& item, std::int64_t& count) {
    ++count;
    bool group = false;
    double cost = 0;
    double beforeMargin = 0;
    for (const LineItemPtr& child : item.childLineItems) {
        if (!child) continue;
        const NodeFigures figures = recomputeNode(*child, count);
        if (!isCostable(child)) continue;
        group = true;
        cost += figures.cost.value_or(0);
        beforeMargin += figures.costBeforeMargin;
    }
    if (group) {
        item.storedCost = finite(cost);
        item.costBeforeMargin = finite(beforeMargin);
        item.margin = item.storedCost && *item.storedCost > 0 && item.costBeforeMargin
                          ? finite(1 - *item.costBeforeMargin / *item.storedCost)
                          : std::nullopt;
        if (item.quantity && *item.quantity > 0 && !isBlank(item.unit)) {
            item.pricingMode = "rateBased";
            item.unitPrice = item.costBeforeMargin ? finite(*item.costBeforeMargin / *item.quantity) : std::nullopt;
        } else {
            item.pricingMode = "aggregate";
            item.unitPrice.reset();
        }
        return {item.storedCost, item.costBeforeMargin.value_or(0)};
    }
    if (item.unitPrice && item.quantity) {
        setDerived(item.costBeforeMargin, *item.unitPrice * *item.quantity * (1 - item.discount.value_or(0)));
    }
    const std::optional<double> itemCost = item.cost();
    const double itemBeforeMargin = item.costBeforeMargin
                                        ? *item.costBeforeMargin
                                        : itemCost.value_or(0) * (1 - item.margin.value_or(0));
    return {itemCost, std::isfinite(itemBeforeMargin) ? itemBeforeMargin : 0.0};
}

// Items by id, the first in depth-first order (parents first) winning. The
// keys are views of the items' ids, which nothing here changes.
using ItemIndex = std::unordered_map<std::string_view, LineItem*>;

void indexTree(const std::vector<LineItemPtr>& items, ItemIndex& index) {
    for (const LineItemPtr& item : items) {
        if (!item) continue;
        index.try_emplace(item->id, item.get());
        indexTree(item->childLineItems, index);
    }
}

std::size_t countTree(const std::vector<LineItemPtr>& items) {
    std::size_t count = 0;
    for (const LineItemPtr& item : items) {
        if (item) count += 1 + countTree(item->childLineItems);
    }
    return count;
}

LineItem* findInTree(const std::vector<LineItemPtr>& items, const std::string& id) {
    for (const LineItemPtr& item : items) {
        if (!item) continue;
        if (item->id == id) return item.get();
        if (LineItem* found = findInTree(item->childLineItems, id)) return found;
    }
    return nullptr;
}

// LineItem::cost() without its children: the stored cost, else the price formula.
std::optional<double> ownCost(const LineItem& item) {
    if (item.storedCost) return item.storedCost;
    if (!item.unitPrice || !item.quantity) return std::nullopt;
    const double keep = 1 - item.margin.value_or(0);
    if (!(keep > 0)) return 0.0;
    return *item.unitPrice * *item.quantity * (1 - item.discount.value_or(0)) / keep;
}

// The cost rule from the children's costs, worked out bottom-up in one walk
// instead of once per item.
struct CostSum {
    double sum = 0;
    bool contributed = false;
    void add(const LineItemPtr& child, const std::optional<double>& cost) {
        if (!isCostable(child) || !cost) return;
        sum += *cost;
        contributed = true;
    }
    std::optional<double> costOf(const LineItem& item) const { return contributed ? sum : ownCost(item); }
};

using FieldValues = std::array<ComparableValue, kJournaledFieldCount>;

FieldValues comparableValues(const LineItem& item) {
    FieldValues values;
    for (std::size_t i = 0; i < kJournaledFieldCount; ++i) {
        values[i] = comparableValue(item, static_cast<LineItemField>(i));
    }
    return values;
}

constexpr std::size_t kFirstNumber = keyOf(LineItemField::unitPrice);
constexpr std::size_t kNumberCount = kJournaledFieldCount - kFirstNumber;  // unitPrice ... cost

// What an edit can move on an item other than the edited one: the numbers,
// the cost and the pricing mode. Texts and the cost type change only on the
// edited item, which is recorded whole.
struct MovableFigures {
    std::array<std::optional<double>, kNumberCount> numbers;
    std::optional<std::string> pricingMode;

    ComparableValue value(LineItemField field) const {
        if (field == LineItemField::pricingMode) return comparableOf(pricingMode);
        return comparableOf(numbers[keyOf(field) - kFirstNumber]);
    }
};

bool isMovable(std::size_t key) { return key >= kFirstNumber || key == keyOf(LineItemField::pricingMode); }

MovableFigures movableFigures(const LineItem& item, const std::optional<double>& cost) {
    MovableFigures figures;
    figures.numbers = {item.unitPrice, item.quantity, item.margin, item.discount, item.costBeforeMargin, cost};
    figures.pricingMode = item.pricingMode;
    return figures;
}

// The journaled values before an edit, found by id (the first in depth-first
// order): all the journal compares, without copying the tree.
struct TreeSnapshot {
    std::vector<MovableFigures> figures;
    std::unordered_map<std::string_view, std::size_t> byId;
    std::string editedId;
    FieldValues edited;

    ComparableValue before(const std::string& id, LineItemField field) const {
        if (id == editedId) return edited[keyOf(field)];
        return figures[byId.at(id)].value(field);
    }
};

std::optional<double> snapshotNode(const LineItem& item, TreeSnapshot& snapshot) {
    const auto [slot, first] = snapshot.byId.try_emplace(item.id, snapshot.figures.size());
    const std::size_t index = slot->second;
    if (first) snapshot.figures.emplace_back();
    CostSum costs;
    for (const LineItemPtr& child : item.childLineItems) {
        if (child) costs.add(child, snapshotNode(*child, snapshot));
    }
    const std::optional<double> cost = costs.costOf(item);
    if (first) snapshot.figures[index] = movableFigures(item, cost);
    return cost;
}

using Journal = std::map<std::string, std::map<LineItemField, OptimisticFieldChange>>;

void record(Journal& journal, const std::string& id, LineItemField field, ComparableValue before, ComparableValue after) {
    journal[id][field] = {std::move(before), std::move(after)};
}

// Every field whose value moved, item by item; returns the item's cost.
std::optional<double> journalNode(const LineItem& item, const TreeSnapshot& snapshot, Journal& journal) {
    CostSum costs;
    for (const LineItemPtr& child : item.childLineItems) {
        if (child) costs.add(child, journalNode(*child, snapshot, journal));
    }
    const std::optional<double> cost = costs.costOf(item);
    auto slot = snapshot.byId.find(item.id);
    if (slot == snapshot.byId.end()) return cost;
    if (item.id == snapshot.editedId) {
        for (std::size_t i = 0; i < kJournaledFieldCount; ++i) {
            const auto field = static_cast<LineItemField>(i);
            ComparableValue now = field == LineItemField::cost ? comparableOf(cost) : comparableValue(item, field);
            if (now != snapshot.edited[i]) record(journal, item.id, field, snapshot.edited[i], std::move(now));
        }
        return cost;
    }
    const MovableFigures& before = snapshot.figures[slot->second];
    const MovableFigures after = movableFigures(item, cost);
    for (std::size_t i = 0; i < kNumberCount; ++i) {
        if (after.numbers[i] != before.numbers[i]) {
            const auto field = static_cast<LineItemField>(kFirstNumber + i);
            record(journal, item.id, field, before.value(field), after.value(field));
        }
    }
    if (after.pricingMode != before.pricingMode) {
        record(journal, item.id, LineItemField::pricingMode, before.value(LineItemField::pricingMode),
               after.value(LineItemField::pricingMode));
    }
    return cost;
}

void journalField(const LineItem& item, LineItemField field, const TreeSnapshot& snapshot, Journal& journal) {
    if (!snapshot.byId.contains(item.id)) return;
    if (item.id != snapshot.editedId && !isMovable(keyOf(field))) return;
    record(journal, item.id, field, snapshot.before(item.id, field), comparableValue(item, field));
}

// A margin edit claims the margin figures of the item and its costable descendants.
void claimMarginFields(const LineItem& item, const TreeSnapshot& snapshot, Journal& journal) {
    journalField(item, LineItemField::margin, snapshot, journal);
    journalField(item, LineItemField::cost, snapshot, journal);
    journalField(item, LineItemField::costBeforeMargin, snapshot, journal);
    if (hasCostableChild(item)) {
        journalField(item, LineItemField::unitPrice, snapshot, journal);
        journalField(item, LineItemField::pricingMode, snapshot, journal);
    }
    for (const LineItemPtr& child : item.childLineItems) {
        if (isCostable(child)) claimMarginFields(*child, snapshot, journal);
    }
}

// The inverse of comparableOf.
template <typename T>
void assignRecorded(std::optional<T>& field, const ComparableValue& value) {
    if (const T* recorded = std::get_if<T>(&value)) {
        field = *recorded;
    } else {
        field.reset();
    }
}

// Writes a recorded value back as an edit would.
void writeBack(LineItem& item, LineItemField field, const ComparableValue& value) {
    if (field == LineItemField::costType) {
        if (const auto* text = std::get_if<std::string>(&value)) {
            item.costType = vondi::CostType::maybeFromJson(Json(*text));
        } else {
            item.costType.reset();
        }
        return;
    }
    if (std::optional<double>* number = numberField(item, keyOf(field))) {
        assignRecorded(*number, value);
    } else {
        assignRecorded(*textField(item, keyOf(field)), value);
    }
}

// The merge key of a server item: "id", else "uid", as text.
std::string mergeKey(const Json& map) {
    const Json* key = vondi::presentMember(map, "id");
    if (!key) key = vondi::presentMember(map, "uid");
    if (!key) return {};
    if (key->is_string()) return key->get_ref<const std::string&>();
    if (key->is_number_integer() || key->is_number_unsigned()) return key->dump();
    return {};
}

}  // namespace

std::string_view lineItemFieldName(LineItemField field) { return kFieldNames[keyOf(field)]; }

ComparableValue comparableValue(const LineItem& item, LineItemField field) {
    if (field == LineItemField::costType) {
        if (item.costType) return std::string(item.costType->value());
        return std::monostate{};
    }
    // The effective cost, not the stored one numberField names.
    if (field == LineItemField::cost) return comparableOf(item.cost());
    if (const std::optional<double>* number = numberField(item, keyOf(field))) return comparableOf(*number);
    return comparableOf(*textField(item, keyOf(field)));
}

namespace {

LineItemsGroupedData withEnvelope(const Json& json, std::vector<LineItemPtr> items) {
    LineItemsGroupedData data;
    data.allItems = std::move(items);
    data.totalCount = vondi::optionalTruncatedInt(json, "totalCount")
                          .value_or(static_cast<std::int64_t>(data.allItems.size()));
    data.totalCost = vondi::numberOrZero(json, "totalCost");
    data.totalCostBeforeMargin = vondi::numberOrZero(json, "totalCostBeforeMargin");
    if (const Json* sources = json.findMember("quantitySources")) {
        data.quantitySources = std::make_shared<const QuantitySourceMap>(QuantitySource::mapFromJson(*sources));
    }
    return data;
}

}  // namespace

LineItemsGroupedData LineItemsGroupedData::fromJson(const Json& json) {
    vondi::requireObject(json);
    std::vector<LineItemPtr> items;
    if (const Json* list = vondi::presentMember(json, "allItems")) {
        if (!list->is_array()) vondi::throwWrongType(*list, "List<dynamic>?", "allItems");
        items.reserve(list->size());
        for (const Json& item : list->get_ref<const Json::array_t&>()) items.push_back(LineItem::fromJson(item));
    }
    return withEnvelope(json, std::move(items));
}

LineItemsGroupedData LineItemsGroupedData::fromReply(const vondi::HttpResponse& reply) {
    // One pass: the lines are read straight from the parser as their text
    // goes by, the totals around them kept as a value.
    vondi::RecordListSink<LineItemPtr, vondi::LineItemReader> items{vondi::LineItemReader{}};
    bool listRead = false;
    const Json envelope = vondi::HttpResponse::parseJsonWithList(reply.body, "allItems", items, listRead);
    if (!listRead) return fromJson(envelope);
    return withEnvelope(envelope, std::move(items.records));
}

void recomputeLineItemTree(LineItemsGroupedData& data) {
    std::int64_t count = 0;
    double cost = 0;
    double beforeMargin = 0;
    for (const LineItemPtr& item : data.allItems) {
        if (!item) continue;
        const NodeFigures figures = recomputeNode(*item, count);
        cost += figures.cost.value_or(0);
        beforeMargin += figures.costBeforeMargin;
    }
    data.totalCount = count;
    data.totalCost = cost;
    data.totalCostBeforeMargin = beforeMargin;
}

void mergeLineItems(LineItemsGroupedData& data, const std::vector<Json>& items) {
    if (items.empty()) return;
    // A few maps (the usual reply) are found by a walk each; more through an index.
    ItemIndex index;
    if (items.size() > 4) indexTree(data.allItems, index);
    for (const Json& map : items) {
        if (!map.is_object()) continue;
        const std::string id = mergeKey(map);
        if (id.empty()) continue;
        LineItem* item = nullptr;
        if (index.empty()) {
            item = findInTree(data.allItems, id);
        } else if (auto it = index.find(id); it != index.end()) {
            item = it->second;
        }
        if (item) applyFieldMap(*item, map);
    }
    recomputeLineItemTree(data);
}

std::optional<LineItemOptimisticMutation> LineItemTreeJournal::applyOptimisticUpdate(LineItemsGroupedData& data,
                                                                                     const std::string& itemId,
                                                                                     const Json& fields) {
    if (!fields.is_object()) return std::nullopt;
    for (const auto& [name, value] : fields.get_ref<const Json::object_t&>()) {
        std::optional<std::size_t> key = fieldMapKey(name);
        if (key && isNumberField(*key) && isNonFiniteNumber(value)) return std::nullopt;
    }
    LineItem* item = findInTree(data.allItems, itemId);
    if (!item) return std::nullopt;

    TreeSnapshot snapshot;
    // Sized by the tree itself: the count a reply gave may be anything.
    snapshot.figures.reserve(countTree(data.allItems));
    snapshot.byId.reserve(snapshot.figures.capacity());
    for (const LineItemPtr& top : data.allItems) {
        if (top) snapshotNode(*top, snapshot);
    }
    snapshot.editedId = item->id;
    snapshot.edited = comparableValues(*item);

    const KeySet applied = hasCostableChild(*item) ? applyToGroup(*item, fields) : applyToLeaf(*item, fields);
    recomputeLineItemTree(data);

    Journal journal;
    for (const LineItemPtr& top : data.allItems) {
        if (top) journalNode(*top, snapshot, journal);
    }
    // Fields the edit wrote are claimed even when unchanged; so is every
    // margin figure under a margin edit.
    for (std::size_t key = 0; key < kJournaledFieldCount; ++key) {
        if (applied.test(key)) journalField(*item, static_cast<LineItemField>(key), snapshot, journal);
    }
    if (applied.test(keyOf(LineItemField::margin))) claimMarginFields(*item, snapshot, journal);

    LineItemOptimisticMutation mutation;
    mutation.id = ++counter_;
    mutation.changes = std::move(journal);
    for (const auto& [id, changes] : mutation.changes) {
        auto& owned = owners_[id];
        for (const auto& [field, change] : changes) owned[field] = mutation.id;
    }
    return mutation;
}

void LineItemTreeJournal::complete(const LineItemOptimisticMutation& mutation) {
    for (const auto& [id, changes] : mutation.changes) {
        auto owned = owners_.find(id);
        if (owned == owners_.end()) continue;
        for (const auto& [field, change] : changes) {
            auto it = owned->second.find(field);
            if (it != owned->second.end() && it->second == mutation.id) owned->second.erase(it);
        }
        if (owned->second.empty()) owners_.erase(owned);
    }
}

bool LineItemTreeJournal::restore(LineItemsGroupedData& data, const LineItemOptimisticMutation& mutation) {
    ItemIndex index;
    indexTree(data.allItems, index);
    bool wroteBack = false;
    for (const auto& [id, changes] : mutation.changes) {
        auto owned = owners_.find(id);
        auto itemIt = index.find(id);
        if (owned == owners_.end() || itemIt == index.end()) continue;
        LineItem& item = *itemIt->second;
        for (const auto& [field, change] : changes) {
            auto owner = owned->second.find(field);
            if (owner == owned->second.end() || owner->second != mutation.id) continue;
            if (comparableValue(item, field) == change.after) {
                writeBack(item, field, change.before);
                wroteBack = true;
            }
        }
    }
    // Settled: the mutation owns nothing any more, in the tree or not.
    complete(mutation);
    if (wroteBack) recomputeLineItemTree(data);
    return wroteBack;
}

}  // namespace quillory
