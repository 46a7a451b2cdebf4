#include "app/screens/assessments/reports/report_line_item_options.h"

#include "vondi_common/models/assessment.h"
#include "vondi_common/models/user.h"

#include <string_view>

namespace quillory {

namespace {

std::string_view trimmedView(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::optional<std::string> userTaxName(const vondi::User* user) {
    if (user == nullptr || !user->taxName) return std::nullopt;
    return *user->taxName;
}

}  // namespace

bool usesScopeOfWorksLineItems(const std::optional<std::string>& renderTemplate) {
    return renderTemplate && trimmedView(*renderTemplate) == "scope-of-works";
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
