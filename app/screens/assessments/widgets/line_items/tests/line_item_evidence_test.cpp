// Grounding bands, take-off tiers, explanation records and rate sources.
#include "app/screens/assessments/widgets/line_items/line_item_explanation_records.h"
#include "app/screens/assessments/widgets/line_items/line_item_grounding.h"
#include "app/screens/assessments/widgets/line_items/takeoff_tier.h"
#include "app/screens/assessments/widgets/line_items/tests/line_item_fixtures.h"
#include "vondi_common/theme/app_theme.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quillory {
namespace {

using Band = LineItemGroundingBand;
using line_item_fixtures::group;
using line_item_fixtures::item;

struct Axis {
    Band band;
    std::optional<std::string> note = std::nullopt;
};

struct GroundingCase {
    const char* what;
    std::optional<std::string> qtyField, costField, costExplanation, explanation;
    std::optional<Axis> quantity, cost;
    std::optional<Band> band;  // none: no summary
};

std::optional<LineItemGroundingAxis> axisOf(const std::optional<Axis>& axis) {
    if (!axis) return std::nullopt;
    return LineItemGroundingAxis{axis->band, axis->note};
}

TEST(LineItemGrounding, FromFieldsAndGroundingLines) {
    const std::string qtyLine = "**Grounding:** qty GROUNDED (measured)";
    const std::vector<GroundingCase> cases = {
        {"fields, explanation ignored", "inferred", "ALLOWED", std::nullopt, "**Grounding:** qty assumed (x)",
         Axis{Band::inferred}, Axis{Band::allowed}, Band::allowed},
        {"a leading space is no band", " grounded", std::nullopt, std::nullopt, std::nullopt, {}, {}, std::nullopt},
        {"one field, no text read", std::nullopt, "assumed", std::nullopt, qtyLine, std::nullopt, Axis{Band::assumed},
         Band::assumed},
        {"weaker line wins", std::nullopt, std::nullopt, std::nullopt,
         "**Grounding:** qty GROUNDED\n**Grounding:** qty ASSUMED (guess)", Axis{Band::assumed, "guess"},
         std::nullopt, Band::assumed},
        {"first of equals stays", std::nullopt, std::nullopt, std::nullopt,
         "**Grounding:** qty ASSUMED (a)\n**Grounding:** qty ASSUMED (b)", Axis{Band::assumed, "a"}, std::nullopt,
         Band::assumed},
        {"empty note", std::nullopt, std::nullopt, std::nullopt, "**Grounding:** qty inferred ()",
         Axis{Band::inferred}, std::nullopt, Band::inferred},
        {"any case", std::nullopt, std::nullopt, std::nullopt, "**grounding:** Cost grounded", std::nullopt,
         Axis{Band::grounded}, Band::grounded},
        {"inside a word", std::nullopt, std::nullopt, std::nullopt, "**Grounding:** subqty GROUNDED", {}, {},
         std::nullopt},
        {"cost text read first", std::nullopt, std::nullopt, "**Grounding:** qty INFERRED (cost text)",
         "**Grounding:** qty INFERRED (explanation), cost ALLOWED (no quote)", Axis{Band::inferred, "cost text"},
         Axis{Band::allowed, "no quote"}, Band::allowed},
        {"both axes on one line", std::nullopt, std::nullopt, std::nullopt,
         "Intro\n**Grounding:** qty GROUNDED (measured on sheet A2), cost ASSUMED (no supplier quote)\nMore",
         Axis{Band::grounded, "measured on sheet A2"}, Axis{Band::assumed, "no supplier quote"}, Band::assumed},
        {"not on the grounding line", std::nullopt, std::nullopt, std::nullopt, "qty GROUNDED\n**Grounding:**\n", {},
         {}, std::nullopt},
        {"invalid UTF-8 around", std::nullopt, std::nullopt, std::nullopt, "\xff**Grounding:** cost allowed \xfe", {},
         Axis{Band::allowed}, Band::allowed},
    };
    for (const GroundingCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto line = item("li");
        line->qtyGrounding = c.qtyField;
        line->costGrounding = c.costField;
        line->costExplanation = c.costExplanation;
        line->explanation = c.explanation;
        const auto summary = resolveLineItemGrounding(*line);
        ASSERT_EQ(summary.has_value(), c.band.has_value());
        if (!summary) continue;
        EXPECT_EQ(summary->quantity, axisOf(c.quantity));
        EXPECT_EQ(summary->cost, axisOf(c.cost));
        EXPECT_EQ(summary->band, *c.band);
        EXPECT_FALSE(summary->attributedItem);
    }
}

TEST(LineItemGrounding, RecursiveTakesTheWeakestCostableLeafOnce) {
    auto assumed = item("leaf-1");
    assumed->name = "Framing";
    assumed->qtyGrounding = "assumed";
    auto allowed = item("leaf-2");
    allowed->name = "Insulation";
    allowed->costGrounding = "allowed";
    auto root = group("g", {assumed, allowed});
    root->qtyGrounding = "grounded";
    auto summary = resolveLineItemGroundingRecursive(*root);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->band, Band::allowed);
    EXPECT_EQ(summary->attributedItem, "Insulation");
    EXPECT_NE(groundingTooltip(*summary).find("\nWeakest item: Insulation"), std::string::npos);

    // Only a product below: the group's own grounding, unnamed.
    auto product = item("p", "PRODUCT");
    product->qtyGrounding = "allowed";
    auto onlyProduct = group("g2", {product});
    onlyProduct->qtyGrounding = "inferred";
    summary = resolveLineItemGroundingRecursive(*onlyProduct);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->band, Band::inferred);
    EXPECT_FALSE(summary->attributedItem);

    // The same item met twice (and a tree holding itself) counts once and ends.
    auto twice = item("dup");
    twice->costGrounding = "assumed";
    auto looped = group("loop", {twice, twice});
    looped->childLineItems.push_back(looped);
    summary = resolveLineItemGroundingRecursive(*looped);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->band, Band::assumed);
    EXPECT_EQ(summary->attributedItem, "dup");  // display name falls back to the id
    EXPECT_FALSE(resolveLineItemGroundingRecursive(*group("empty")));
    looped->childLineItems.clear();
}

TEST(LineItemGrounding, RecursiveWalksADeepTreeWithoutRecursing) {
    // Far deeper than a reply can nest; each group also grounds itself, which
    // the leaf at the bottom overrides.
    constexpr int depth = 100000;
    std::vector<vondi::LineItemPtr> chain;
    for (int i = 0; i < depth; ++i) {
        chain.push_back(i + 1 < depth ? group("g" + std::to_string(i)) : item("bottom"));
        chain.back()->costGrounding = i + 1 < depth ? "grounded" : "inferred";
        if (i > 0) chain[i - 1]->childLineItems = {chain[i]};
    }
    const auto summary = resolveLineItemGroundingRecursive(*chain.front());
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->band, Band::inferred);
    EXPECT_EQ(summary->attributedItem, "bottom");
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->childLineItems.clear();
}

TEST(LineItemGrounding, TooltipLinesAndSummaryRules) {
    const LineItemGroundingSummary costOnly(std::nullopt, LineItemGroundingAxis{Band::assumed, std::nullopt},
                                            Band::assumed);
    EXPECT_EQ(groundingTooltip(costOnly),
              "Evidence: Assumed\nQuantity: Not classified\nCost: Assumed\nEffective band: Assumed");
    const LineItemGroundingSummary both(LineItemGroundingAxis{Band::grounded, "sheet A2"},
                                        LineItemGroundingAxis{Band::inferred, std::nullopt}, Band::inferred);
    EXPECT_EQ(groundingTooltip(both.attributedTo("Roof")),
              "Evidence: Inferred\nQuantity: Grounded - sheet A2\nCost: Inferred\nEffective band: Inferred\n"
              "Weakest item: Roof");
    EXPECT_THROW(LineItemGroundingSummary(std::nullopt, std::nullopt, Band::grounded), std::logic_error);
    EXPECT_EQ(toString(Band::assumed), "LineItemGroundingBand.assumed");
}

TEST(LineItemGrounding, BandAndTierColoursByBrightness) {
    const auto light = vondi::AppTheme::build(std::nullopt, vondi::Brightness::light, vondi::AppStyle::material, 1);
    const auto dark = vondi::AppTheme::build(std::nullopt, vondi::Brightness::dark, vondi::AppStyle::material, 1);
    const vondi::Argb lightColours[] = {0xFF176B3A, 0xFF0E5A82, 0xFF805600, 0xFF9A3412};
    const vondi::Argb darkColours[] = {0xFF78D69A, 0xFF7FC4E8, 0xFFFFCB66, 0xFFFF9F7A};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lineItemGroundingColor(light, static_cast<Band>(i)), lightColours[i]);
        EXPECT_EQ(lineItemGroundingColor(dark, static_cast<Band>(i)), darkColours[i]);
    }
    const std::vector<std::pair<std::optional<std::string>, TakeoffTier>> tiers = {
        {" Derived ", TakeoffTier::derived}, {"MEASURED", TakeoffTier::measured}, {"allowance", TakeoffTier::allowance},
        {"estimate", TakeoffTier::unknown},  {std::nullopt, TakeoffTier::unknown}};
    for (const auto& [text, tier] : tiers) EXPECT_EQ(takeoffTierOf(text), tier) << text.value_or("<none>");
    EXPECT_EQ(takeoffTierColor(light, TakeoffTier::derived), 0xFF176B3Au);
    EXPECT_EQ(takeoffTierColor(dark, TakeoffTier::allowance), 0xFFFF9F7Au);
    EXPECT_EQ(takeoffTierColor(light, TakeoffTier::unknown), light.colorScheme.onSurfaceVariant);
    EXPECT_EQ(takeoffTierColor(dark, TakeoffTier::unknown), dark.colorScheme.onSurfaceVariant);
    EXPECT_EQ(toString(TakeoffTier::derived), "TakeoffTier.derived");
}

TEST(ExplanationRecords, KeysValuesAndTheAssumptionBlock) {
    const auto records = parseExplanationRecords(
        "**Method:** take-off\n**method:** ignored\n**Based On:** drawings\n**based on:** later\n"
        "**Assumption:**\nwalls are 2.4 m\n**Confidence:** medium");
    const ExplanationRecords expected = {{"method", "take-off"},
                                         {"based on", "drawings"},
                                         {"assumption", "walls are 2.4 m"},
                                         {"confidence", "medium"}};
    EXPECT_EQ(records, expected);
    // A key ending its line takes the next line, record or not.
    EXPECT_EQ(parseExplanationRecords("**Assumption:**\n**Method:** x"),
              (ExplanationRecords{{"assumption", "**Method:** x"}}));
    EXPECT_TRUE(parseExplanationRecords("").empty());
    EXPECT_TRUE(parseExplanationRecords(std::nullopt).empty());

    EXPECT_EQ(parseAssumptionBlock("**Assumption:** slab 100 mm\n**Method:** ratio\n**Confidence:** "),
              (AssumptionBlock{"slab 100 mm", std::nullopt, "ratio", std::nullopt}));
    EXPECT_FALSE(parseAssumptionBlock("**Method:** ratio\n**Assumption:**   "));
    EXPECT_FALSE(parseAssumptionBlock("**Method:** ratio"));
}

TEST(RateSources, FirstWordDecidesAndEachClassHasItsLabel) {
    const std::vector<std::tuple<std::optional<std::string>, RateSourceClass, std::string>> cases = {
        {"User_Provided", RateSourceClass::userRates, "Your rates"},
        {"webinar notes", RateSourceClass::publicWeb, "Web / public"},
        {"company memory", RateSourceClass::companyRates, "Company rates"},
        {"supplier web price", RateSourceClass::publicWeb, "Web / public"},
        {" UNPRICED ", RateSourceClass::unsupported, "Unpriced"},
        {"from memory", RateSourceClass::memory, "From memory"},
        {"", RateSourceClass::unknown, ""},
        {std::nullopt, RateSourceClass::unknown, ""},
        {"quote", RateSourceClass::unknown, ""},
    };
    for (const auto& [text, rateClass, label] : cases) {
        SCOPED_TRACE(text.value_or("<none>"));
        EXPECT_EQ(classifyRateSource(text), rateClass);
        EXPECT_EQ(rateSourceLabel(rateClass), label);
    }
    EXPECT_EQ(toString(RateSourceClass::userRates), "RateSourceClass.userRates");
}

}  // namespace
}  // namespace quillory
