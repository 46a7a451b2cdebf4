#include "app/screens/assessments/reports/report_line_item_options.h"

#include "vondi_common/models/assessment.h"
#include "vondi_common/models/user.h"
#include "vondi_common/utils/text.h"

#include <string_view>

namespace quillory {

namespace {

std::optional<std::string> userTaxName(const vondi::User* user) {
    if (user == nullptr || !user->taxName) return std::nullopt;
    return *user->taxName;
}

}  // namespace

bool usesScopeOfWorksLineItems(const std::optional<std::string>& renderTemplate) {
    return renderTemplate && vondi::trimWhitespace(*renderTemplate) == "scope-of-works";
}

vondi::ReportLineItemDisplayOptions constrainReportLineItemOptions(const vondi::ReportLineItemDisplayOptions& options,
                                                                   bool scopeOfWorks) {
    vondi::ReportLineItemDisplayOptions out = options;
    if (scopeOfWorks) {
        out = out.copyWith({.showUnitPrice = false, .showDiscount = false, .showTotalPrice = false});
    }
    if (!out.showTotalPrice()) out = out.copyWith({.includeTotalWithTax = false});
    return out;
}

vondi::ReportLineItemDisplayOptions reportOptionsWithTaxDefaults(const vondi::Assessment* assessment,
                                                                 const vondi::User* company,
                                                                 const vondi::User* user) {
    std::optional<double> rate;
    if (assessment != nullptr) rate = assessment->taxRate;
    if (!rate && company != nullptr) rate = company->taxRate;
    if (!rate && user != nullptr) rate = user->taxRate;

    std::optional<std::string> name;
    if (assessment != nullptr) name = assessment->taxName;
    if (!name) name = userTaxName(company);
    if (!name) name = userTaxName(user);

    return vondi::ReportLineItemDisplayOptions{}.copyWith(
        {.includeTotalWithTax = rate.has_value(), .taxRate = rate, .taxName = name});
}

}  // namespace quillory
