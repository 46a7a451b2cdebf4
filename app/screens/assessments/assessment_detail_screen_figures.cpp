/*
 * Computes the numbers and tax labels shown with line items, and decides whether a redraw is due.
 * Totals come from the root items plus a tree-wide pre-margin cost supplied by the caller. Tax
 * values fall through assessment, company and user in that order, tolerating null pointers. The
 * comparison functions let the screen tell reloaded but unchanged records from changed ones.
 * Nothing here keeps state, so the calls can come in any order.
 */
#include "app/screens/assessments/assessment_detail_screen_figures.h"

#include "vondi_common/theme/app_theme.h"

#include <cmath>

#include "app/screens/assessments/widgets/main_content.h"

#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/damage_item.h"
#include "vondi_common/models/user.h"

namespace quillory {

// With a tree cost of 0 and roots summing to 120 before margin, costBeforeMargin is 120; with both
// at 0 it stays unset rather than becoming 0.
LineItemsTotals lineItemsTotals(const std::vector<vondi::LineItemPtr>& roots, double treeCostBeforeMargin) {
    LineItemsTotals totals;
    totals.count = countLineItemsDeep(roots);
    totals.total = sumLineItemCost(roots);
    const double marginFree = sumLineItemCostBeforeMargin(roots);
    if (treeCostBeforeMargin > 0) {
        totals.costBeforeMargin = treeCostBeforeMargin;
    } else if (marginFree > 0) {
        totals.costBeforeMargin = marginFree;
    }
    return totals;
}

std::optional<double> resolveTaxRate(const vondi::Assessment* assessment, const vondi::User* company,
                                     const vondi::User* user) {
    if (assessment && assessment->taxRate) return assessment->taxRate;
    if (company && company->taxRate) return company->taxRate;
    if (user && user->taxRate) return user->taxRate;
    return std::nullopt;
}

// Rate and name are resolved separately, so the rate may come from the assessment while the name
// comes from the company.
std::optional<std::string> resolveTaxName(const vondi::Assessment* assessment, const vondi::User* company,
                                          const vondi::User* user) {
    if (assessment && assessment->taxName) return assessment->taxName;
    if (company && company->taxName) return *company->taxName;
    if (user && user->taxName) return *user->taxName;
    return std::nullopt;
}

std::string taxLabel(const vondi::Assessment* assessment, const vondi::User* company, const vondi::User* user) {
    return resolveTaxName(assessment, company, user).value_or("TAX");
}

namespace {

template <typename Record>
bool sameContent(const std::shared_ptr<Record>& a, const std::shared_ptr<Record>& b) {
    // Identity is tested first: it spares the JSON conversion and makes two null pointers equal.
    // One null against a record is unequal.
    if (a == b) return true;
    return a && b && a->toJson() == b->toJson();
}

template <typename Record>
bool sameContents(const std::vector<std::shared_ptr<Record>>& a, const std::vector<std::shared_ptr<Record>>& b) {
    // The size check keeps b[i] in range below. Order counts: the same records rearranged compare
    // as different.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!sameContent(a[i], b[i])) return false;
    }
    return true;
}

}  // namespace

bool sameRecord(const vondi::AssessmentPtr& a, const vondi::AssessmentPtr& b) { return sameContent(a, b); }

bool sameRecords(const std::vector<vondi::AssessmentImagePtr>& a, const std::vector<vondi::AssessmentImagePtr>& b) {
    return sameContents(a, b);
}

bool sameRecords(const std::vector<vondi::DamageItemPtr>& a, const std::vector<vondi::DamageItemPtr>& b) {
    return sameContents(a, b);
}

bool totalsHeaderNeedsRebuild(const LineItemsTotalHeaderValues& now, const LineItemsTotalHeaderValues& old) {
    if (std::isnan(now.totalCost) || std::isnan(old.totalCost) || now.totalCost != old.totalCost) return true;
    // Two distinct theme objects with equal values count as the same; a theme against null does
    // not.
    const bool sameTheme = now.theme == old.theme || (now.theme && old.theme && *now.theme == *old.theme);
    return now.itemCount != old.itemCount || now.taxRate != old.taxRate || now.taxName != old.taxName || !sameTheme ||
           now.totalBeforeMargin != old.totalBeforeMargin || now.showPreMarginCost != old.showPreMarginCost ||
           now.showMarkup != old.showMarkup;
}

}  // namespace quillory
