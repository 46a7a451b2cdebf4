#include "app/screens/assessments/tender/widgets/material/material_cards.h"
#include "app/screens/assessments/tender/widgets/material/material_group_row.h"
#include "app/screens/assessments/tender/widgets/material/material_list_model.h"
#include "app/screens/assessments/tender/widgets/tests/material_tier_fixture.h"

#include <gtest/gtest.h>

using quillory::material_testing::withExactTier;

namespace {

using namespace quillory;
using vondi::Json;

vondi::MaterialListGroup groupOf(const char* json) { return vondi::MaterialListGroup::fromJson(Json::parse(json)); }

MaterialSchedule scheduleOf(const char* json) { return MaterialSchedule::fromJson(Json::parse(withExactTier(json))); }

std::vector<const vondi::MaterialListGroup*> all(const MaterialSchedule& schedule) {
    std::vector<const vondi::MaterialListGroup*> out;
    for (const auto& group : schedule.groups) out.push_back(&group);
    return out;
}

std::vector<std::string> keysOf(const std::vector<const vondi::MaterialListGroup*>& groups) {
    std::vector<std::string> out;
    for (const auto* group : groups) out.push_back(group->key);
    return out;
}

TEST(MaterialGroupFigures, RatesSourcesAndSuppliers) {
    struct RateCase {
        const char* json;
        std::optional<std::string> rate;
    } rates[] = {{R"({"minRate":12.5,"maxRate":12.504})", "$12.50"},
                 {R"({"minRate":12.5,"maxRate":12.505})", "$12.50–$12.51"},
                 {R"({"minRate":14,"maxRate":12})", "$14.00–$12.00"},
                 {R"({"minRate":12.5})", std::nullopt},
                 {R"({"maxRate":12.5})", std::nullopt}};
    for (const auto& c : rates) EXPECT_EQ(MaterialGroupRow::_rate(groupOf(c.json)), c.rate) << c.json;

    const std::pair<const char*, bool> sources[] = {
        {"https://shop.example/p/1", true}, {"http://shop.example", true}, {"HTTPS://shop.example/x", true},
        {"ftp://shop.example/p", false},    {"/p/1", false},               {"https:///p", false},
        {"javascript:alert(1)", false},     {"mailto:a@b.c", false},       {"", false}};
    for (const auto& [text, ok] : sources) EXPECT_EQ(MaterialGroupRow::_sourceUri(text).has_value(), ok) << text;

    EXPECT_EQ(materialSuppliedBy(groupOf(R"({"suppliedBy":{"unassigned":5,"Nil":0}})")), std::vector<std::string>{});
    EXPECT_EQ(materialSuppliedBy(groupOf(R"({"suppliedBy":{"Bo":2,"Acme":7,"Cy":2,"unassigned":9}})")),
              (std::vector<std::string>{"Acme", "Bo", "Cy"}));
    EXPECT_FALSE(materialHasPurchasePrice(groupOf(R"({"sellCost":40})")));
    EXPECT_TRUE(materialHasPurchasePrice(groupOf(R"({"purchaseTotal":3})")));
    EXPECT_TRUE(materialHasPurchasePrice(groupOf(R"({"purchases":[{"supplier":"A"}]})")));
}

TEST(MaterialListBuild, SearchTierShareAndView) {
    const auto schedule = scheduleOf(R"({"groups":[
      {"key":"a","label":"Plasterboard 13mm","displayLabel":"Gib board","tier":"EXACT","family":"lining","sellCost":50},
      {"key":"b","label":"Timber","tier":"ODD","family":"framing","sellCost":30,
       "children":[{"uid":"u1","name":"Kitchen wall framing","merchantKey":"m1","sellCost":30}]},
      {"key":"c","label":"Screws","tier":"NAME","family":"","sellCost":0}]})");
    struct Case {
        std::string query;
        std::string tier;
        std::optional<std::string> share;
        MaterialListView view;
        std::vector<std::string> visible;
    } cases[] = {
        {"", "All", std::nullopt, MaterialListView::materials, {"a", "b", "c"}},
        {"  GIB ", "All", std::nullopt, MaterialListView::materials, {"a"}},
        {"plasterboard", "All", std::nullopt, MaterialListView::materials, {"a"}},
        {"kitchen", "All", std::nullopt, MaterialListView::materials, {"b"}},
        {"", std::string(kExactMatchTier), std::nullopt, MaterialListView::materials, {"a"}},
        {"", "PARSED", std::nullopt, MaterialListView::materials, {}},
        {"", "All", std::string("framing"), MaterialListView::category, {"b"}},
        {"", "All", std::string("other"), MaterialListView::materials, {"c"}},
        // The merchant view's share limits the cards, not the groups.
        {"", "All", std::string("m1"), MaterialListView::merchant, {"a", "b", "c"}},
    };
    for (const auto& c : cases) {
        MaterialListTabState state;
        state.query = c.query;
        state.tier = c.tier;
        state.view = c.view;
        state.selectedShare = c.share;
        EXPECT_EQ(keysOf(buildMaterialList(schedule, state).visible), c.visible) << c.query << c.tier;
    }
}

TEST(MaterialListBuild, OtherBucketHoldsFamiliesAfterTheFifthEvenAtZero) {
    const auto schedule = scheduleOf(R"({"groups":[
      {"key":"g1","family":"f1","sellCost":60},{"key":"g2","family":"f2","sellCost":50},
      {"key":"g3","family":"f3","sellCost":40},{"key":"g4","family":"f4","sellCost":30},
      {"key":"g5","family":"f5","sellCost":20},{"key":"g6","family":"f6","sellCost":10},
      {"key":"g7","family":"f7","sellCost":0}]})");
    MaterialListTabState state;
    state.selectedShare = kMaterialOtherKey;
    EXPECT_EQ(keysOf(buildMaterialList(schedule, state).visible), (std::vector<std::string>{"g6", "g7"}));
    const auto entries = MaterialShareCard::entries(buildMaterialList(schedule, {}).shares);
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries.back().label, "Other (1)");  // the zero family is left out of the card
    EXPECT_EQ(entries.back().key, kMaterialOtherKey);
}

TEST(MaterialListState, ViewChangeClearsTheShareOthersKeepIt) {
    MaterialListTabState state;
    EXPECT_FALSE(state.purchase);
    EXPECT_EQ(state.view, MaterialListView::materials);
    EXPECT_EQ(state.tier, "All");
    state.selectedShare = "f1";
    state.purchase = true;
    state.query = "x";
    state.setView(MaterialListView::materials);
    EXPECT_EQ(state.selectedShare, "f1");
    state.setView(MaterialListView::merchant);
    EXPECT_FALSE(state.selectedShare);
}

TEST(MaterialFamilies, OtherLastCategoriesByAmountUncategorisedLabel) {
    const auto schedule = scheduleOf(R"({"groups":[
      {"key":"a","family":"","sellCost":500},
      {"key":"b","family":"lining","familyLabel":"Linings","category":"board","sellCost":10},
      {"key":"c","family":"lining","category":"","sellCost":40},
      {"key":"d","family":"framing","familyLabel":"Framing","category":"stud","categoryLabel":"Studs","sellCost":20}]})");
    const auto families = materialFamilySections(all(schedule), false);
    ASSERT_EQ(families.size(), 3u);
    EXPECT_EQ(families[0].label, "Linings");
    EXPECT_EQ(families[1].label, "Framing");
    EXPECT_EQ(families[2].key, "other");
    EXPECT_EQ(families[2].label, "Other");
    ASSERT_EQ(families[0].categories.size(), 2u);
    EXPECT_EQ(families[0].categories[0].label, "Uncategorised");
    EXPECT_EQ(families[0].categories[1].label, "board");
    EXPECT_EQ(families[1].categories[0].label, "Studs");
}

TEST(MaterialMerchants, SharesAndCardsFollowTheScheduleMerchants) {
    const auto schedule = scheduleOf(R"({"merchants":[{"key":"m1","name":"Acme"},{"key":"m2","name":"Bo"},
      {"key":"idle","name":"Idle"}],"groups":[
      {"key":"a","children":[{"uid":"u1","merchantKey":"m1","sellCost":5,"purchaseTotal":3},
                             {"uid":"u2","merchantKey":"m2","sellCost":9},
                             {"uid":"u3","merchantKey":"ghost","sellCost":50}]}]})");
    const auto shares = materialMerchantShares(schedule.merchants, all(schedule), false);
    ASSERT_EQ(shares.size(), 2u);
    EXPECT_EQ(shares[0].label, "Bo");
    EXPECT_EQ(materialMerchantShares(schedule.merchants, all(schedule), true)[0].label, "Acme");
    EXPECT_EQ(materialMerchantCards(schedule.merchants, all(schedule), {}).size(), 2u);
    const auto only = materialMerchantCards(schedule.merchants, all(schedule), {"m2"});
    ASSERT_EQ(only.size(), 1u);
    EXPECT_EQ(only[0].merchant.name, "Bo");
}

TEST(MaterialOrderList, LinesToText) {
    const vondi::MaterialMerchant acme = vondi::MaterialMerchant::fromJson(Json::parse(R"({"key":"m","name":"Acme"})"));
    struct Case {
        const char* groups;
        std::string text;
    } cases[] = {
        {R"([{"key":"g","label":"Board","unit":"sheets","children":[{"uid":"u","quantity":9,"purchases":[
             {"materialName":"Gib","brand":"Winstone","productId":"P1","packSize":"2400","supplier":"Acme","unit":"sheets","quantity":3},
             {"materialName":"Gib","brand":"Winstone","productId":"P1","packSize":"2400","supplier":"Acme","unit":"sheets","quantity":2}]}]}])",
         "Acme — order list\n• Gib · Winstone · P1 · 2400 · source: Acme: 5 sheets"},
        {R"([{"key":"g","label":"Screws","unit":"ea","children":[{"uid":"u","quantity":4}]}])",
         "Acme — order list\n• Screws: 4 ea (gross requirement; order quantity unavailable)"},
        {R"([{"key":"g","label":"Paint","displayLabel":"Paint white","unit":"l","children":[{"uid":"u","quantity":2.5,
             "purchases":[{"unit":"l","quantity":3},{"unit":"l"}]}]}])",
         "Acme — order list\n• Paint white: 2.50 l (gross requirement; order quantity unavailable)"},
        {R"([{"key":"g","label":"Sand","unit":"m3","children":[{"uid":"u1","quantity":1.25},{"uid":"u2","quantity":1}]}])",
         "Acme — order list\n• Sand: 2.25 m³ (gross requirement; order quantity unavailable)"},
        {R"([{"key":"g","label":"Tile","unit":"m2","children":[{"uid":"u1","quantity":2},
             {"uid":"u2","quantity":3,"purchases":[{"unit":"m2","quantity":3}]}]}])",
         "Acme — order list\n• Tile: 2.00 m² (gross requirement; order quantity unavailable)\n• Tile: 3.00 m²"},
        {R"([{"key":"g","label":"Labour","unit":"hrs","children":[{"uid":"u","quantity":2.25}]}])",
         "Acme — order list\n• Labour: 2.3 hrs (gross requirement; order quantity unavailable)"},
        {R"([{"key":"g","label":"Bolt","children":[{"uid":"u","quantity":1,"purchases":[{"quantity":1200}]}]}])",
         "Acme — order list\n• Bolt: 1,200.00"},
        {R"([])", "Acme — order list"},
    };
    for (const auto& c : cases) {
        const auto schedule = MaterialSchedule::fromJson(Json::object({{"groups", Json::parse(c.groups)}}));
        std::vector<MerchantLine> lines;
        for (const auto& group : schedule.groups)
            for (const auto& usage : group.children) lines.push_back({&group, &usage});
        EXPECT_EQ(merchantOrderList(acme, lines), c.text) << c.groups;
    }
}

}  // namespace
