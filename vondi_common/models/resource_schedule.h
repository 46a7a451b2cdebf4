#pragma once

// The backend's roll-up of an estimate's material and labour resources.
// Every figure is the backend's own: these records only read them.

#include "vondi_common/utils/json.h"
#include "vondi_common/utils/ordered_map.h"

#include <optional>
#include <string>
#include <vector>

namespace vondi {

// One proposed purchase of a material.
struct MaterialPurchase {
    std::string supplier;
    std::string productId;
    std::string packSize;
    std::string unit;
    double quantity = 0;
    std::optional<double> unitPrice;
    double total = 0;
    std::string sourceUrl;
    std::string materialName;
    std::string brand;
    // When the reply does not say, whether it gave a quantity at all.
    bool quantityKnown = false;

    static MaterialPurchase fromJson(const Json& json);
};

// One estimate line's use of a resource.
struct MaterialUsage {
    std::string uid;
    std::string name;
    std::string usedIn;
    double quantity = 0;
    double sellCost = 0;
    // A quantity set by hand, and the calculated one at that moment.
    std::optional<double> set;
    bool drifted = false;
    std::optional<double> calculatedAtSet;
    std::string merchantKey;
    std::optional<double> purchaseTotal;
    // None where the hours are not available (unlike 0).
    std::optional<double> labourHours;
    std::vector<MaterialPurchase> purchases;

    static MaterialUsage fromJson(const Json& json);
};

// One merchant of the material schedule.
struct MaterialMerchant {
    std::string key;
    std::string contactId;
    std::string name;

    static MaterialMerchant fromJson(const Json& json);
    // The merchant that gathers the lines without one (exact key).
    bool isUnassigned() const { return key == "unassigned"; }
};

// One material of the schedule with the lines that use it.
struct MaterialListGroup {
    using SuppliedBy = OrderedMap<std::string, double>;

    std::string key;
    std::string label;
    std::string displayLabel;
    // How the lines were matched into the group, as the backend names it
    // (by the stored product details, details parsed from the names, name and
    // unit only, or not matched at all).
    std::string tier;
    // "material" or "sundry".
    std::string kind = "material";
    std::string category;
    std::string categoryLabel;
    std::string family;
    std::string familyLabel;
    std::string unit;
    double netQuantity = 0;
    double grossQuantity = 0;
    // A fraction of the net quantity (0.1 is 10 %).
    double wasteFactor = 0;
    double sellCost = 0;
    std::optional<double> minRate;
    std::optional<double> maxRate;
    // Merchant key to that merchant's figure, in the reply's order.
    SuppliedBy suppliedBy;
    double purchaseTotal = 0;
    double purchaseQuantity = 0;
    std::vector<MaterialPurchase> purchases;
    std::vector<MaterialUsage> children;

    static MaterialListGroup fromJson(const Json& json);
};

struct LabourTimeSplit {
    double hours = 0;
    double cost = 0;

    static LabourTimeSplit fromJson(const Json& json);
};

// The labour of one trade and grade.
struct LabourSummaryRow {
    using TimeTypes = OrderedMap<std::string, LabourTimeSplit>;

    std::string trade;
    std::string grade;
    double hours = 0;
    double personDays = 0;
    double cost = 0;
    // The row's part of the labour amount, as a fraction.
    double costShare = 0;
    LabourTimeSplit productive;
    LabourTimeSplit nonProductive;
    TimeTypes timeTypes;
    // Lines whose labour is not counted in hours.
    std::vector<MaterialUsage> notInHours;
    std::vector<MaterialUsage> children;

    static LabourSummaryRow fromJson(const Json& json);
};

struct LabourSummary {
    std::vector<LabourSummaryRow> groups;
    double labourCost = 0;
    // The non-productive part of the labour amount, as a fraction.
    double nonProductiveCostShare = 0;

    static LabourSummary fromJson(const Json& json);
};

}  // namespace vondi
