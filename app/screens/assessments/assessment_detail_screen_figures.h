#pragma once

// The figures the damage page shows over its line items, without widgets:
// the count of a tree, its totals and the tax the page applies.

#include "vondi_common/models/model_fwd.h"

#include <optional>
#include <string>
#include <vector>

namespace vondi {
struct AppThemeData;
}

namespace quillory {

struct LineItemsTotals {
    int count = 0;
    // The roots' costs; a missing one counts 0.
    double total = 0;
    // The tree's pre-margin total when above 0, else the roots' own pre-margin
    // costs when their sum is above 0, else none.
    std::optional<double> costBeforeMargin;
};

LineItemsTotals lineItemsTotals(const std::vector<vondi::LineItemPtr>& roots, double treeCostBeforeMargin);

// The assessment's, else the company's, else the signed-in user's.
std::optional<double> resolveTaxRate(const vondi::Assessment* assessment, const vondi::User* company,
                                     const vondi::User* user);
std::optional<std::string> resolveTaxName(const vondi::Assessment* assessment, const vondi::User* company,
                                          const vondi::User* user);
// The resolved name, "TAX" when none resolves.
std::string taxLabel(const vondi::Assessment* assessment, const vondi::User* company, const vondi::User* user);

// What the pinned totals header of the narrow Items page draws; the theme
// only takes part in the rebuild test.
struct LineItemsTotalHeaderValues {
    int itemCount = 0;
    double totalCost = 0;
    std::optional<double> taxRate;
    std::string taxName = "TAX";
    const vondi::AppThemeData* theme = nullptr;
    std::optional<double> totalBeforeMargin;
    bool showPreMarginCost = false;
    bool showMarkup = false;
};

// True when any of the eight values differs; the theme by value, and a NaN
// total on either side always counts as a change.
bool totalsHeaderNeedsRebuild(const LineItemsTotalHeaderValues& now, const LineItemsTotalHeaderValues& old);

// Whether the records say the same: a reload brings new records of unchanged content.
bool sameRecord(const vondi::AssessmentPtr& a, const vondi::AssessmentPtr& b);
bool sameRecords(const std::vector<vondi::AssessmentImagePtr>& a, const std::vector<vondi::AssessmentImagePtr>& b);
bool sameRecords(const std::vector<vondi::DamageItemPtr>& a, const std::vector<vondi::DamageItemPtr>& b);

}  // namespace quillory
