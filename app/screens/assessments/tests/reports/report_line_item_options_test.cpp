#include "app/screens/assessments/reports/report_line_item_options.h"

#include "vondi_common/models/assessment.h"
#include "vondi_common/models/user.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace quillory {
namespace {

using vondi::ReportLineItemDisplayOptions;

TEST(ReportLineItemOptions, ScopeOfWorksIsTheTrimmedRenderTemplate) {
    const struct {
        std::optional<std::string> renderTemplate;
        bool expected;
    } cases[] = {
        {" scope-of-works ", true}, {"scope-of-works", true}, {"Scope-of-works", false},
        {"scope-of-works-v2", false}, {"", false},          {std::nullopt, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(usesScopeOfWorksLineItems(c.renderTemplate), c.expected) << c.renderTemplate.value_or("<none>");
    }
}

struct Columns {
    bool unitPrice, discount, totalPrice, totalWithTax;
};

Columns columnsOf(const ReportLineItemDisplayOptions& o) {
    return {o.showUnitPrice(), o.showDiscount(), o.showTotalPrice(), o.includeTotalWithTax()};
}

TEST(ReportLineItemOptions, ResultingOptionsByTemplateAndTax) {
    vondi::Assessment withRate("a1");
    withRate.taxRate = 0.2;
    withRate.taxName = "VAT";
    vondi::Assessment withoutRate("a2");
    const struct {
        const char* label;
        const vondi::Assessment* assessment;
        bool scopeOfWorks;
        Columns expected;
    } cases[] = {
        {"no scope, rate", &withRate, false, {false, false, true, true}},
        {"no scope, no rate", &withoutRate, false, {false, false, true, false}},
        {"scope, rate", &withRate, true, {false, false, false, false}},
        {"scope, no rate", &withoutRate, true, {false, false, false, false}},
    };
    for (const auto& c : cases) {
        const auto options =
            constrainReportLineItemOptions(reportOptionsWithTaxDefaults(c.assessment, nullptr, nullptr), c.scopeOfWorks);
        const Columns got = columnsOf(options);
        EXPECT_EQ(got.unitPrice, c.expected.unitPrice) << c.label;
        EXPECT_EQ(got.discount, c.expected.discount) << c.label;
        EXPECT_EQ(got.totalPrice, c.expected.totalPrice) << c.label;
        EXPECT_EQ(got.totalWithTax, c.expected.totalWithTax) << c.label;
        // The rate found is carried whatever the template.
        EXPECT_EQ(options.taxRate(), c.assessment->taxRate) << c.label;
        EXPECT_FALSE(options.showLevel() || options.showType() || options.showQuantity() || options.showUnit() ||
                     options.showSource())
            << c.label;
    }
}

TEST(ReportLineItemOptions, ConstrainingOnlyHides) {
    const auto shown =
        ReportLineItemDisplayOptions{}.copyWith({.showUnitPrice = true, .showDiscount = true, .taxRate = 0.1});
    const auto withTax = shown.copyWith({.includeTotalWithTax = true});
    ASSERT_TRUE(withTax.includeTotalWithTax());
    // A non-scope template keeps everything, the total with tax included.
    EXPECT_EQ(constrainReportLineItemOptions(withTax, false), withTax);

    const auto hidden = constrainReportLineItemOptions(withTax, true);
    // Back to a non-scope template: the hidden price columns stay hidden.
    const auto again = constrainReportLineItemOptions(hidden, false);
    EXPECT_FALSE(again.showUnitPrice() || again.showDiscount() || again.showTotalPrice() ||
                 again.includeTotalWithTax());
    EXPECT_EQ(again.taxRate(), std::optional<double>(0.1));
}

TEST(ReportLineItemOptions, TaxDefaultsComeFromAssessmentThenCompanyThenUser) {
    vondi::Assessment assessment("a1");
    vondi::User company;
    vondi::User user;
    company.taxRate = 0.15;
    company.taxName = std::string("GST");
    user.taxRate = 0.25;
    user.taxName = std::string("Sales tax");

    auto options = reportOptionsWithTaxDefaults(&assessment, &company, &user);
    EXPECT_EQ(options.taxRate(), std::optional<double>(0.15));
    EXPECT_EQ(options.taxName(), std::optional<std::string>("GST"));
    EXPECT_TRUE(options.includeTotalWithTax());

    assessment.taxRate = 0.2;
    assessment.taxName = "VAT";
    options = reportOptionsWithTaxDefaults(&assessment, &company, &user);
    EXPECT_EQ(options.taxRate(), std::optional<double>(0.2));
    EXPECT_EQ(options.taxName(), std::optional<std::string>("VAT"));

    // No assessment rate and no company: the user's.
    options = reportOptionsWithTaxDefaults(nullptr, nullptr, &user);
    EXPECT_EQ(options.taxRate(), std::optional<double>(0.25));
    EXPECT_EQ(options.taxName(), std::optional<std::string>("Sales tax"));

    // No rate anywhere: no total with tax and no rate carried.
    options = reportOptionsWithTaxDefaults(nullptr, nullptr, nullptr);
    EXPECT_FALSE(options.includeTotalWithTax());
    EXPECT_FALSE(options.taxRate().has_value());
    EXPECT_TRUE(options.showTotalPrice());
}

}  // namespace
}  // namespace quillory
