#include "vondi_common/models/cost_code.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

using namespace vondi;

namespace {

TEST(CostCodeTest, RoundTripKeepsKeyOrderAndStoredTimes) {
    const std::string wire =
        R"({"id":"cc1","externalId":"x-9","code":"01-100","costType":"LABOUR","description":"Site labour",)"
        R"("generalLedgerAccount":"5100","isTimeSheetCost":true,"active":false,)"
        R"("createdAt":"2024-03-05T04:07:09.120Z","updatedAt":"2024-03-06T10:00:00.000"})";
    const CostCode code = CostCode::fromJson(Json::parse(wire));
    EXPECT_EQ(code.costType, CostType::labour);
    // Times are written as held: the local one stays without a zone.
    EXPECT_EQ(code.toJson().dump(), wire);
}

TEST(CostCodeTest, DefaultsAndMinimalForm) {
    const CostCode code = CostCode::fromJson(Json::object());
    EXPECT_EQ(code.toJson().dump(),
              R"({"id":"","code":"","costType":"","description":"","isTimeSheetCost":false,"active":true})");
}

TEST(CostCodeTest, IdFallsBackToUid) {
    EXPECT_EQ(CostCode::fromJson({{"uid", "u1"}}).id, "u1");
    EXPECT_EQ(CostCode::fromJson({{"id", nullptr}, {"uid", "u1"}}).id, "u1");
    EXPECT_EQ(CostCode::fromJson({{"id", "i1"}, {"uid", "u1"}}).id, "i1");
}

TEST(CostCodeTest, LenientCostTypesAndDates) {
    // Cost types match case and all; no match is no cost type, written as "".
    const CostCode lower = CostCode::fromJson({{"costType", "labour"}});
    EXPECT_EQ(lower.costType, std::nullopt);
    EXPECT_EQ(lower.toJson()["costType"], "");
    EXPECT_EQ(CostCode::fromJson({{"costType", 3}}).costType, std::nullopt);
    EXPECT_EQ(CostCode::fromJson({{"costType", " PLANT "}}).costType, CostType::plant);

    EXPECT_EQ(CostCode::fromJson({{"createdAt", "yesterday"}}).createdAt, std::nullopt);
    EXPECT_EQ(CostCode::fromJson({{"createdAt", true}}).createdAt, std::nullopt);
    EXPECT_EQ(CostCode::fromJson({{"createdAt", "\xff\xfe"}, {"costType", "\xff"}}).createdAt, std::nullopt);
    EXPECT_EQ(CostCode::fromJson({{"updatedAt", "2024-03-05T04:07:09Z"}}).updatedAt,
              DateTime::utc(2024, 3, 5, 4, 7, 9));
}

TEST(CostCodeTest, WrongKindsFail) {
    for (const auto& json : {Json{{"code", 5}}, Json{{"active", "yes"}}, Json{{"id", 1}}, Json{{"uid", 1}},
                             Json{{"externalId", false}}, Json{{"isTimeSheetCost", 0}}, Json{{"description", {1}}}}) {
        EXPECT_THROW(CostCode::fromJson(json), TypeError) << json.dump();
    }
    EXPECT_THROW(CostCode::fromJson(Json::array()), TypeError);
}

TEST(ComplianceEnumsTest, FromStringUpperCasesAndFallsBack) {
    const std::vector<std::pair<std::optional<std::string>, ComplianceStatus>> statuses = {
        {"COMPLIANT", ComplianceStatus::compliant},
        {"non_compliant", ComplianceStatus::nonCompliant},
        {"Required", ComplianceStatus::required},
        {"non compliant", ComplianceStatus::required},
        {" COMPLIANT", ComplianceStatus::required},
        {std::nullopt, ComplianceStatus::required},
    };
    for (const auto& [text, expected] : statuses) {
        EXPECT_EQ(ComplianceStatus::fromString(text), expected) << text.value_or("(none)");
    }
    EXPECT_EQ(ComplianceCategory::fromString("specific"), ComplianceCategory::specific);
    EXPECT_EQ(ComplianceCategory::fromString("special"), ComplianceCategory::general);
    EXPECT_EQ(ComplianceCategory::fromString(std::nullopt), ComplianceCategory::general);
}

TEST(CodeComplianceTest, RoundTripAndMinimalForm) {
    const std::string wire =
        R"({"id":"c1","code":"E2/AS1","description":"External moisture","category":"SPECIFIC","status":"NON_COMPLIANT"})";
    EXPECT_EQ(CodeCompliance::fromJson(Json::parse(wire)).toJson().dump(), wire);
    EXPECT_EQ(CodeCompliance::fromJson({{"id", nullptr}, {"code", nullptr}}).toJson().dump(),
              R"({"id":"","code":""})");
}

TEST(CodeComplianceTest, AbsentEnumerationsStayNoneWhilePresentOnesFallBack) {
    const auto absent = CodeCompliance::fromJson({{"id", "c1"}, {"status", nullptr}});
    EXPECT_EQ(absent.status, std::nullopt);
    EXPECT_EQ(absent.category, std::nullopt);
    const auto unknown = CodeCompliance::fromJson({{"id", "c1"}, {"status", "MAYBE"}, {"category", "x"}});
    EXPECT_EQ(unknown.status, ComplianceStatus::required);
    EXPECT_EQ(unknown.category, ComplianceCategory::general);
    EXPECT_EQ(CodeCompliance::fromJson({{"status", "non_compliant"}}).status, ComplianceStatus::nonCompliant);
}

TEST(CodeComplianceTest, WrongKindsFail) {
    for (const auto& json : {Json{{"id", 7}}, Json{{"code", 7}}, Json{{"description", 7}}, Json{{"status", 7}},
                             Json{{"category", true}}}) {
        EXPECT_THROW(CodeCompliance::fromJson(json), TypeError) << json.dump();
    }
}

TEST(CodeComplianceTest, MapLookupAndText) {
    const auto c = CodeCompliance::fromJson({{"id", "c1"}, {"code", "B1"}, {"status", "COMPLIANT"}});
    const AnyMap map = c.toMap();
    EXPECT_EQ(map.keys(), (std::vector<std::string>{"code", "description", "category", "status"}));
    EXPECT_TRUE(map.find("description")->isNull());
    EXPECT_EQ(c["status"], AnyValue(ComplianceStatus(ComplianceStatus::compliant)));
    EXPECT_EQ(c["id"], AnyValue("c1"));
    EXPECT_EQ(c.toString(), "CodeCompliance(code: B1, description: null, category: null, status: ComplianceStatus.compliant)");

    // A record of the root kind alone equals only itself.
    const CodeCompliance copy = c;
    EXPECT_FALSE(c == copy);
    EXPECT_TRUE(c == c);
}

TEST(WorkCategoryTest, NormalizeToken) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"__Site Works", "site-works"},
        {"p&g", "p&g"},
        {"  Make_Safe  ", "make-safe"},
        {"a - _ b", "a-b"},
        {"--x--", "x"},
        {"- _ -", ""},
        {"tab\there", "tab\there"},
        {"\xC3\x89T\xC3\x89_Works", "\xC3\xA9t\xC3\xA9-works"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(WorkCategory::normalizeToken(text), expected) << text;
}

TEST(WorkCategoryTest, LookupThroughSlugsAndAliases) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Prelims", "preliminaries"},     {"Gas Fitting", "gasfitting"}, {"fire", "fire-services"},
        {"make_safe", "make-safe"},       {"formwork", "formwork"},      {"HVAC", "mechanical-hvac"},
        {"Fire Protection", "fire-services"}, {"site_works", "preliminaries"},
    };
    for (const auto& [text, slug] : cases) {
        const WorkCategory* category = WorkCategory::lookup(text);
        ASSERT_NE(category, nullptr) << text;
        EXPECT_EQ(category->slug, slug) << text;
    }
    for (const char* text : {"- -  -", "", "unknown trade", "gasfitting-extra"}) {
        EXPECT_EQ(WorkCategory::lookup(text), nullptr) << text;
    }
}

TEST(WorkCategoryTest, CatalogueShape) {
    const auto& all = WorkCategory::values();
    ASSERT_EQ(all.size(), 44u);
    EXPECT_EQ(all.front().slug, "preliminaries");
    EXPECT_EQ(all.back().slug, "restoration");
    char previous = 'A';
    for (const auto& category : all) {
        // Groups run A to G in catalogue order, and every slug finds itself.
        EXPECT_GE(category.group, previous);
        EXPECT_LE(category.group, 'G');
        previous = category.group;
        EXPECT_EQ(WorkCategory::lookup(category.slug), &category);
        for (auto alias : category.aliases) EXPECT_EQ(WorkCategory::lookup(alias), &category) << alias;
    }
}

}  // namespace
