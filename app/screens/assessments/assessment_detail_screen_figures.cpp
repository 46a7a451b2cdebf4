#include "app/screens/assessments/assessment_detail_screen_figures.h"

#include "app/screens/assessments/widgets/main_content.h"

#include "vondi_common/models/assessment.h"
#include "vondi_common/models/user.h"

namespace quillory {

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

}  // namespace quillory
