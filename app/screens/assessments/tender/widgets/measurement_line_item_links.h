#pragma once

// Which measurements back which line items, how measured figures convert into
// a line item's unit, and whether a priced quantity still agrees with them.
// Pure functions: no widget, no service, no state.

#include "vondi_common/models/model_fwd.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

struct AssessmentMeasurementListItem;

// One row of the unit table. dimension: 0 count, 1 length, 2 area, 3 volume, 4 mass.
struct MeasurementUnitDimension {
    std::string_view unit;
    int dimension = 0;
    // Base units per unit (metre, square metre, cubic metre, kilogram, each).
    double factor = 1.0;
};

// At most one field is set; neither when there was nothing to sum.
struct MeasuredResultsTotal {
    std::optional<double> total;
    std::optional<std::string> mismatch;
};

struct QuantityDrift {
    std::optional<double> quantity;
    double measured = 0;
    std::string unit;
};

struct MeasurementLinkedLineItem {
    vondi::LineItemPtr item;
    std::vector<vondi::LineItemPtr> materialRows;
    std::optional<QuantityDrift> drift;
    std::optional<std::string> unitMismatchReason;
    int toMeasureCount = 0;

    bool unitMismatch() const { return unitMismatchReason.has_value(); }
};

using MeasurementResultList = std::vector<const AssessmentMeasurementListItem*>;

// "—" for none or a non-finite number; whole numbers without decimals, others with two.
std::string formatQuantity(std::optional<double> quantity);

// The lookup token: trimmed, lower-cased, without blanks and "-_/.^", "²³" as digits.
std::string measurementUnitToken(std::optional<std::string_view> unit);
std::optional<MeasurementUnitDimension> measurementUnitDimension(std::optional<std::string_view> unit);
// The canonical unit when known, else the unit trimmed, lower-cased and without blanks.
std::string normalizeMeasurementUnit(std::optional<std::string_view> unit);
// "a count", "a length", ...
std::string_view measurementDimensionName(int dimension);

// Agreement within half a per cent of the larger magnitude.
bool quantityMatchesFigure(std::optional<double> quantity, double figure);

// The measurements that count as measured results, in input order.
MeasurementResultList measurementResults(const std::vector<const AssessmentMeasurementListItem*>& measurements);
MeasurementResultList measurementResults(const std::vector<AssessmentMeasurementListItem>& measurements);
MeasuredResultsTotal measuredResultsTotal(std::optional<std::string_view> lineItemUnit,
                                          const MeasurementResultList& results);

bool lineItemBacksMeasurement(const vondi::LineItem& item, const AssessmentMeasurementListItem& measurement);
std::vector<vondi::LineItemPtr> materialRowsUnder(const vondi::LineItem& item);
std::vector<vondi::LineItemPtr> flattenLineItems(const std::vector<vondi::LineItemPtr>& roots);

MeasurementLinkedLineItem lineItemMeasurementComparison(const vondi::LineItemPtr& item,
                                                        const std::vector<AssessmentMeasurementListItem>& measurements);
std::vector<MeasurementLinkedLineItem> linkedLineItemsForMeasurement(
    const AssessmentMeasurementListItem& measurement, const std::vector<vondi::LineItemPtr>& roots,
    const std::vector<AssessmentMeasurementListItem>& measurements);

// The table itself, for tests that walk every token.
struct MeasurementUnitToken {
    std::string_view token;
    MeasurementUnitDimension row;
};
const std::vector<MeasurementUnitToken>& measurementUnitTokens();

}  // namespace quillory
