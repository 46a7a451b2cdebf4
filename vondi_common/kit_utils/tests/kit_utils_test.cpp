// Currency, unit system and file permission read from users, companies,
// assessments and files as the backend sends them.
#include "vondi_common/kit_utils/file_permissions.h"
#include "vondi_common/kit_utils/record_currency.h"
#include "vondi_common/kit_utils/record_units.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/user.h"
#include "vondi_common/utils/json.h"

#include <gtest/gtest.h>

#include <string>

using namespace vondi;

namespace {

UserPtr user(const char* json) { return User::fromJson(Json::parse(json)); }

// A user whose first company has no currency or country and whose second has AUD in AU.
constexpr const char* kUserWithCompanies =
    R"({"id":"u1","entityRoles":[{"id":"r1","role":"OWNER","entity":{"id":"c0","currency":" ","country":"  "}},)"
    R"({"id":"r2","role":"ADMIN","entity":{"id":"c1","currency":"AUD","country":"au "}}]})";

}  // namespace

TEST(RecordCurrency, ResolvesThroughAssessmentUserAndCompany) {
    const CurrencyFormat fallback{std::nullopt, "$"};
    const auto company = user(kUserWithCompanies);
    const auto own = user(R"({"id":"u2","currency":"GBP","entityRoles":[{"id":"r","entity":{"id":"c","currency":"AUD"}}]})");
    const auto bare = user(R"({"id":"u3"})");
    const auto priced = Assessment::fromJson(Json::parse(R"({"id":"a1","currency":"eur"})"));
    const auto symbolOnly = Assessment::fromJson(Json::parse(R"({"id":"a2","currencySymbol":"R"})"));
    const auto plain = Assessment::fromJson(Json::parse(R"({"id":"a3"})"));

    EXPECT_EQ(resolveAssessmentCurrency(priced.get(), company.get()), (CurrencyFormat{"eur", "€"}));
    EXPECT_EQ(resolveAssessmentCurrency(symbolOnly.get(), own.get()), (CurrencyFormat{std::nullopt, "R"}));
    EXPECT_EQ(resolveAssessmentCurrency(plain.get(), own.get()), (CurrencyFormat{"GBP", "£"}));
    EXPECT_EQ(resolveAssessmentCurrency(plain.get(), company.get()), (CurrencyFormat{"AUD", "A$"}));
    EXPECT_EQ(resolveAssessmentCurrency(plain.get(), bare.get()), fallback);
    EXPECT_EQ(resolveAssessmentCurrency(nullptr, nullptr), fallback);

    EXPECT_EQ(resolveCurrencyFormat(nullptr), fallback);
    EXPECT_EQ(resolveCurrencyFormat(company.get(), {.currency = "XYZ"}), (CurrencyFormat{"AUD", "A$"}));
    EXPECT_EQ(companyCurrencyForUser(company.get()), (CurrencyFormat{"AUD", "A$"}));
    EXPECT_EQ(companyCurrencyForUser(bare.get()), std::nullopt);
    EXPECT_EQ(companyCurrencyForUser(nullptr), std::nullopt);
}

TEST(RecordUnits, FallsBackToTheUserThenTheCompany) {
    const auto company = user(kUserWithCompanies);
    const auto american = user(R"({"id":"u4","country":"US","entityRoles":[{"id":"r","entity":{"id":"c","country":"NZ"}}]})");
    EXPECT_EQ(companyCountryForUser(company.get()), "au ");  // as stored
    EXPECT_EQ(companyCountryForUser(nullptr), std::nullopt);
    EXPECT_EQ(resolveAssessmentUnitSystem(company.get()), "metric");
    EXPECT_EQ(resolveAssessmentUnitSystem(american.get()), "imperial");
    EXPECT_EQ(resolveAssessmentUnitSystem(american.get(), {.country = "NZ"}), "metric");
    EXPECT_EQ(resolveAssessmentUnitSystem(american.get(), {.unitSystem = "Metric"}), "metric");
    EXPECT_EQ(resolveAssessmentUnitSystem(nullptr), std::nullopt);
}

TEST(FilePermissions, OnlyOwnersAndAdminsOfTheFileManageIt) {
    const auto file = AssessmentFile::fromJson(Json::parse(
        R"({"id":"f1","userRoles":[{"id":"r1","role":"VIEWER","user":{"id":"viewer"}},)"
        R"({"id":"r2","role":"OWNER","user":{"id":"owner"}},{"id":"r3","role":"ADMIN","user":{"id":"admin"}},)"
        R"({"id":"r4","role":"OWNER","user":{"id":""}},{"id":"r5","role":"EDITOR"}]})"));
    EXPECT_TRUE(userCanManageFile(*file, "owner"));
    EXPECT_TRUE(userCanManageFile(*file, "admin"));
    EXPECT_FALSE(userCanManageFile(*file, "viewer"));
    EXPECT_FALSE(userCanManageFile(*file, "stranger"));
    EXPECT_FALSE(userCanManageFile(*file, ""));  // even though a role names an empty id
    EXPECT_FALSE(userCanManageFile(*file, std::nullopt));
}
