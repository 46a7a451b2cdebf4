#include "vondi_common/models/line_item_type.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

using namespace vondi;

namespace {

using Bullets = std::vector<std::string>;

TEST(LineItemTypeTest, FromStringUpperCasesWithoutTrimmingAndFallsBackToMaterial) {
    const std::vector<std::pair<std::optional<std::string>, LineItemType>> cases = {
        {"epic", LineItemType::EPIC},
        {"SiteService", LineItemType::SITESERVICE},
        {"SOQ", LineItemType::SOQ},
        {"Site Service", LineItemType::MATERIAL},
        {" EPIC", LineItemType::MATERIAL},
        {"", LineItemType::MATERIAL},
        {"LABOR", LineItemType::MATERIAL},
        {std::nullopt, LineItemType::MATERIAL},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(LineItemType::fromString(text), expected) << text.value_or("(none)");
    }
}

TEST(LineItemTypeTest, EstimatingAndAgileContainerKinds) {
    std::string estimating, containers;
    for (LineItemType type : LineItemType::values()) {
        if (type.isEstimating()) estimating += std::string(type.wireText()) + " ";
        if (type.isAgileContainer()) containers += std::string(type.wireText()) + " ";
    }
    EXPECT_EQ(estimating, "SOQ MATERIAL PRODUCT LABOUR EQUIPMENT SUBCONTRACT OVERHEAD SITESERVICE GROUP ");
    EXPECT_EQ(containers, "EPIC SPRINT STORY FEATURE MILESTONE ");
    // Tasks and bugs are neither.
    for (LineItemType type : {LineItemType::TASK, LineItemType::BUG}) {
        EXPECT_FALSE(type.isEstimating());
        EXPECT_FALSE(type.isAgileContainer());
    }
    EXPECT_EQ(LineItemType(LineItemType::MATERIAL).toString(), "LineItemType.MATERIAL");
    EXPECT_EQ(LineItemType(LineItemType::MILESTONE).toJson(), Json("MILESTONE"));
}

TEST(CostTypeTest, MaybeFromJsonMatchesTrimmedTextExactly) {
    const std::vector<std::pair<Json, std::optional<CostType>>> cases = {
        {"LABOUR", CostType::labour},
        {"  LABOUR \n", CostType::labour},
        {"MATERIALS", CostType::materials},
        {"PLANT", CostType::plant},
        {"labour", std::nullopt},
        {"Labour", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {5, std::nullopt},
        {Json(), std::nullopt},
        {Json::array({"LABOUR"}), std::nullopt},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(CostType::maybeFromJson(value), expected) << value.dump();
    }
}

TEST(CostTypeTest, FromJsonFailsWithTheUntrimmedText) {
    EXPECT_EQ(CostType::fromJson(" OVERHEAD "), CostType::overhead);
    const std::vector<std::pair<Json, std::string>> failures = {
        {"Labour", "Unsupported cost type: Labour"},
        {Json(), "Unsupported cost type: null"},
        {" labour ", "Unsupported cost type:  labour "},
        {5, "Unsupported cost type: 5"},
    };
    for (const auto& [value, message] : failures) {
        try {
            CostType::fromJson(value);
            ADD_FAILURE() << "no failure for " << value.dump();
        } catch (const FormatException& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

TEST(CostTypeTest, WireTextsLabelsAndNames) {
    std::string all;
    for (CostType type : CostType::values()) {
        all += std::string(type.value()) + "/" + std::string(type.label()) + "/" + type.toString() + " ";
    }
    EXPECT_EQ(all,
              "LABOUR/Labour/CostType.labour MATERIALS/Materials/CostType.materials "
              "SUBCONTRACT/Subcontract/CostType.subcontract PLANT/Plant/CostType.plant "
              "OVERHEAD/Overhead/CostType.overhead ");
}

TEST(LineItemFactsTest, ReadsEveryField) {
    const auto facts = LineItemFacts::fromJson(Json::parse(R"({
        "why": ["Ceiling stained"], "how": "Area times rate", "assumptions": ["Standard height"],
        "quantity_formula": " 4.2 * 3 ", "rate_basis": "Supplier list\nplus margin",
        "wastage": "10%", "inclusions": ["Paint"], "exclusions": ["Scaffold"], "notes": [],
        "explained_at": "2024-03-05T04:07:09Z", "facts_hash": "f1", "current_basis_hash": "b1",
        "is_stale": true, "explanation_only": true
    })"));
    const LineItemFacts expected({"Ceiling stained"}, {"Area times rate"}, {"Standard height"}, " 4.2 * 3 ",
                                 "Supplier list\nplus margin", "10%", {"Paint"}, {"Scaffold"}, {},
                                 DateTime::utc(2024, 3, 5, 4, 7, 9), "f1", "b1", true, true);
    EXPECT_EQ(facts, expected);
}

TEST(LineItemFactsTest, DefaultsWhenMembersAreMissingOrUnparseable) {
    const auto empty = LineItemFacts::fromJson(Json::object());
    EXPECT_EQ(empty, LineItemFacts());
    EXPECT_FALSE(empty.isStale);
    EXPECT_EQ(empty.explainedAt, std::nullopt);
    EXPECT_EQ(LineItemFacts::fromJson({{"explained_at", "yesterday"}}).explainedAt, std::nullopt);
    EXPECT_EQ(LineItemFacts::fromJson({{"explained_at", ""}}).explainedAt, std::nullopt);
}

TEST(LineItemFactsTest, BulletsKeepOnlyNonEmptyTrimmedTexts) {
    const std::vector<std::pair<Json, Bullets>> cases = {
        {"  one bullet  ", {"one bullet"}},
        {"first\nsecond", {"first\nsecond"}},
        {Json::parse(R"([" a ", 3, "", "b", null, "  "])"), {"a", "b"}},
        {"   ", {}},
        {Json(), {}},
        {7, {}},
        {Json::object({{"why", "x"}}), {}},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(LineItemFacts::bulletsFromJson(value), expected) << value.dump();
        EXPECT_EQ(LineItemFacts::fromJson({{"why", value}}).why, expected) << value.dump();
    }
}

TEST(LineItemFactsTest, AssumptionsFallBackToTheSingularKeyOnlyWhenNull) {
    EXPECT_EQ(LineItemFacts::fromJson({{"assumptions", {"plural"}}, {"assumption", "singular"}}).assumptions,
              Bullets{"plural"});
    EXPECT_EQ(LineItemFacts::fromJson({{"assumptions", nullptr}, {"assumption", "singular"}}).assumptions,
              Bullets{"singular"});
    // An empty list is present, so it wins.
    EXPECT_EQ(LineItemFacts::fromJson({{"assumptions", Json::array()}, {"assumption", "singular"}}).assumptions,
              Bullets{});
}

TEST(LineItemFactsTest, WrongKindsFailAndNonObjectsGiveNone) {
    for (const char* key : {"quantity_formula", "rate_basis", "wastage", "facts_hash", "current_basis_hash",
                            "explained_at", "is_stale", "explanation_only"}) {
        Json json = {{key, Json::array()}};
        EXPECT_THROW(LineItemFacts::fromJson(json), TypeError) << key;
        EXPECT_THROW(LineItemFacts::tryFromJson(json), TypeError) << key;
    }
    EXPECT_THROW(LineItemFacts::fromJson({{"is_stale", "yes"}}), TypeError);
    EXPECT_EQ(LineItemFacts::tryFromJson(Json::array({"why"})), std::nullopt);
    EXPECT_EQ(LineItemFacts::tryFromJson("why"), std::nullopt);
    EXPECT_EQ(LineItemFacts::tryFromJson(Json()), std::nullopt);
    EXPECT_TRUE(LineItemFacts::tryFromJson(Json::object()).has_value());
}

TEST(LineItemFactsTest, RateBasisLines) {
    LineItemFacts facts;
    EXPECT_TRUE(facts.rateBasisLines().empty());
    facts.rateBasis = " Supplier list \n\n  plus 15% margin\r\n";
    EXPECT_EQ(facts.rateBasisLines(), (Bullets{"Supplier list", "plus 15% margin"}));
    facts.rateBasis = "\n \n";
    EXPECT_TRUE(facts.rateBasisLines().empty());
}

}  // namespace

namespace vondi {
namespace {

TEST(LineItemTypeTest, EveryTypeHasItsDisplayLabel) {
    std::vector<std::string> labels;
    for (LineItemType type : LineItemType::values()) labels.emplace_back(type.label());
    EXPECT_EQ(labels, (std::vector<std::string>{"SOQ", "Material", "Product", "Labour", "Equipment", "Subcontract",
                                                "Overhead", "Site Service", "Group", "Epic", "Sprint", "Story", "Task",
                                                "Bug", "Feature", "Milestone"}));
}

}  // namespace
}  // namespace vondi
