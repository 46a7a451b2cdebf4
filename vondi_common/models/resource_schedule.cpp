/*
 * Reads the backend's material and labour roll-up from JSON into plain records, without
 * recomputing a figure. Each fromJson first requires an object, then fills its record member by
 * member through the small helpers at the top, and nested lists and maps go to the fromJson of
 * their element type. Missing texts and plain numbers become empty or 0, while optional members
 * keep the difference between missing and 0. Some members are read only to check their type, and
 * their values are dropped.
 */
#include "vondi_common/models/resource_schedule.h"

#include "vondi_common/models/json_read.h"

namespace vondi {

namespace {

// Folds a missing text into an empty one, so the records built from it cannot tell the two apart.
std::string text(const Json& json, const std::string& key) {
    return optionalText(json, key).value_or(std::string{});
}

// Folds a missing number into 0. Members where a missing figure means something else than 0 are
// read with optionalDouble directly.
double number(const Json& json, const std::string& key) { return optionalDouble(json, key).value_or(0.0); }

// Members the reply carries that the client does not keep, checked for their
// type so that a malformed schedule is refused as a whole.
void checkNumbers(const Json& json, std::initializer_list<const char*> keys) {
    // The result is dropped on purpose: the call is made for the error it raises on a wrong type.
    for (const char* key : keys) optionalDouble(json, key);
}

void checkArray(const Json& json, const std::string& key) {
    // A null or absent member gives no pointer here and passes; only a present value that is not a
    // list raises.
    const Json* value = presentMember(json, key);
    if (value && !value->is_array()) throwWrongType(*value, "List<dynamic>?", key);
}

// Null or absent gives none; anything but an object raises TypeError.
const Json* objectAt(const Json& json, const std::string& key) {
    const Json* value = presentMember(json, key);
    if (value && !value->is_object()) throwWrongType(*value, "Map<String, dynamic>?", key);
    return value;
}

}  // namespace

MaterialPurchase MaterialPurchase::fromJson(const Json& json) {
    requireObject(json);
    MaterialPurchase out;
    out.supplier = text(json, "supplier");
    out.productId = text(json, "productId");
    out.packSize = text(json, "packSize");
    out.unit = text(json, "unit");
    out.quantity = number(json, "quantity");
    out.unitPrice = optionalDouble(json, "unitPrice");
    out.total = number(json, "total");
    out.sourceUrl = text(json, "sourceUrl");
    out.materialName = text(json, "materialName");
    out.brand = text(json, "brand");
    // Without the flag, the presence of "quantity" decides. A reply with a quantity of 0 gives
    // true, and one without the member gives false, although both leave quantity at 0.
    out.quantityKnown = optionalBool(json, "quantityKnown").value_or(presentMember(json, "quantity") != nullptr);
    return out;
}

MaterialUsage MaterialUsage::fromJson(const Json& json) {
    requireObject(json);
    MaterialUsage out;
    out.uid = text(json, "uid");
    out.name = text(json, "name");
    out.usedIn = text(json, "usedIn");
    out.quantity = number(json, "quantity");
    out.sellCost = number(json, "sellCost");
    checkNumbers(json, {"calculated"});
    // Kept optional so that a quantity set to 0 by hand differs from one that was not set.
    out.set = optionalDouble(json, "set");
    out.drifted = optionalBool(json, "drifted").value_or(false);
    out.calculatedAtSet = optionalDouble(json, "calculatedAtSet");
    out.merchantKey = text(json, "merchantKey");
    // Read for its type alone; the record has no field for it.
    optionalText(json, "supplierId");
    out.purchaseTotal = optionalDouble(json, "purchaseTotal");
    out.labourHours = optionalDouble(json, "labourHours");
    out.purchases = readObjectListSkipping(json, "purchases", MaterialPurchase::fromJson);
    return out;
}

MaterialMerchant MaterialMerchant::fromJson(const Json& json) {
    requireObject(json);
    MaterialMerchant out;
    out.key = text(json, "key");
    out.contactId = text(json, "contactId");
    out.name = text(json, "name");
    checkNumbers(json, {"itemCount", "purchaseTotal", "sellTotal"});
    // Non-text keys are skipped, so only the list itself is checked.
    checkArray(json, "groupKeys");
    return out;
}

MaterialListGroup MaterialListGroup::fromJson(const Json& json) {
    requireObject(json);
    MaterialListGroup out;
    out.key = text(json, "key");
    out.label = text(json, "label");
    out.displayLabel = text(json, "displayLabel");
    out.tier = text(json, "tier");
    // Only a missing kind becomes "material"; a text that was sent is kept as it is, without a
    // check against the known kinds.
    out.kind = optionalText(json, "kind").value_or("material");
    out.category = text(json, "category");
    out.categoryLabel = text(json, "categoryLabel");
    out.family = text(json, "family");
    out.familyLabel = text(json, "familyLabel");
    out.unit = text(json, "unit");
    out.netQuantity = number(json, "netQuantity");
    out.grossQuantity = number(json, "grossQuantity");
    out.wasteFactor = number(json, "wasteFactor");
    out.sellCost = number(json, "sellCost");
    out.minRate = optionalDouble(json, "minRate");
    out.maxRate = optionalDouble(json, "maxRate");
    if (const Json* suppliedBy = objectAt(json, "suppliedBy")) {
        for (const auto& [merchant, value] : suppliedBy->items()) {
            // A null entry raises as well, because the value itself is tested and not read as an
            // optional member. Whole numbers pass and are converted to double.
            if (!value.is_number()) throwWrongType(value, "num", "suppliedBy");
            // The reply's keys are unique already: appending keeps this linear.
            out.suppliedBy.push_back({merchant, value.get<double>()});
        }
    }
    out.purchaseTotal = number(json, "purchaseTotal");
    out.purchaseQuantity = number(json, "purchaseQuantity");
    out.purchases = readObjectListSkipping(json, "purchases", MaterialPurchase::fromJson);
    // The lines of the group, each with purchases of its own beside the group's list read above.
    out.children = readObjectListSkipping(json, "children", MaterialUsage::fromJson);
    checkNumbers(json, {"calculated", "set", "calculatedAtSet"});
    optionalBool(json, "drifted");
    return out;
}

LabourTimeSplit LabourTimeSplit::fromJson(const Json& json) {
    requireObject(json);
    // Filled by position, so the two reads must follow the order of the struct's fields, hours
    // before cost.
    return LabourTimeSplit{number(json, "hours"), number(json, "cost")};
}

LabourSummaryRow LabourSummaryRow::fromJson(const Json& json) {
    requireObject(json);
    LabourSummaryRow out;
    out.trade = text(json, "trade");
    out.grade = text(json, "grade");
    out.hours = number(json, "hours");
    out.personDays = number(json, "personDays");
    out.cost = number(json, "cost");
    checkNumbers(json, {"averageRate"});
    out.costShare = number(json, "costShare");
    // A missing split leaves the default, 0 hours at 0 cost.
    if (const Json* productive = objectAt(json, "productive")) out.productive = LabourTimeSplit::fromJson(*productive);
    if (const Json* nonProductive = objectAt(json, "nonProductive")) {
        out.nonProductive = LabourTimeSplit::fromJson(*nonProductive);
    }
    if (const Json* timeTypes = objectAt(json, "timeTypes")) {
        for (const auto& [type, value] : timeTypes->items()) {
            // Checked before the nested read so that the error names "timeTypes". Unlike the two
            // splits above, a null entry here is refused.
            if (!value.is_object()) throwWrongType(value, "Map<String, dynamic>", "timeTypes");
            out.timeTypes.push_back({type, LabourTimeSplit::fromJson(value)});
        }
    }
    out.notInHours = readObjectListSkipping(json, "notInHours", MaterialUsage::fromJson);
    // Labour lines use the same record as material lines; their hours are in its labourHours.
    out.children = readObjectListSkipping(json, "children", MaterialUsage::fromJson);
    checkNumbers(json, {"calculated", "set", "calculatedAtSet"});
    optionalBool(json, "drifted");
    return out;
}

LabourSummary LabourSummary::fromJson(const Json& json) {
    requireObject(json);
    LabourSummary out;
    out.groups = readObjectListSkipping(json, "groups", LabourSummaryRow::fromJson);
    out.labourCost = number(json, "labourCost");
    // Both figures are left out of the record, so a caller has only labourCost and the rows to
    // work with.
    checkNumbers(json, {"groupCost", "costDelta"});
    out.nonProductiveCostShare = number(json, "nonProductiveCostShare");
    // Only the findings' objects would be read; the list itself must be one.
    checkArray(json, "findings");
    return out;
}

}  // namespace vondi
