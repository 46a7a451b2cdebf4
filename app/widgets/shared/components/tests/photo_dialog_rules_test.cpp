// The photo dialogs' rules: findings merged by code and status into their
// tabs and sorted, the authenticity verdict and the percent texts.
#include "app/widgets/shared/components/photo_dialog_rules.h"

#include "vondi_common/models/damage_item.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quillory;
using vondi::Json;

namespace {

// A null argument leaves its key out, while "" writes the key with an empty value, so missing and
// empty can be tested apart. The id repeats the code, so findings with equal codes also share an
// id and must still be counted one by one.
Json finding(const std::string& code, const char* category, const char* status, const char* description = nullptr) {
    Json json = Json::object({{"id", code}, {"code", code}});
    if (category) json["category"] = category;
    if (status) json["status"] = status;
    if (description) json["description"] = description;
    return json;
}

// Json() leaves codeCompliances out altogether, which is a different input from an empty array.
vondi::DamageItemPtr damage(Json findings) {
    Json json = Json::object({{"id", "d"}});
    if (!findings.is_null()) json["codeCompliances"] = std::move(findings);
    return vondi::DamageItem::fromJson(json);
}

vondi::LineItemPtr line(Json findings) {
    Json json = Json::object({{"id", "l"}});
    if (!findings.is_null()) json["codeCompliances"] = std::move(findings);
    return vondi::LineItem::fromJson(json);
}

// "code status xN" per card.
std::vector<std::string> cards(const std::vector<ComplianceGroup>& groups) {
    std::vector<std::string> out;
    for (const auto& group : groups) {
        // The number counts the merged findings, including those whose description is empty or
        // repeated.
        out.push_back(group.code + " " + std::string(complianceStatusLabel(group.status())) + " x" +
                      std::to_string(group.findings.size()));
    }
    return out;
}

// Four findings from two items share E1 and REQUIRED, so they become one card. Its descriptions
// drop the empty text and the repeat, and keep the order of first appearance, which leaves two.
TEST(PhotoDialogRules, FindingsWithOneCodeAndStatusMergeAndListEachDescriptionOnce) {
    const auto tabs = groupCodeCompliances(
        {damage(Json::array({finding("E1", "SPECIFIC", "REQUIRED", "Handrail missing")})),
         damage(Json::array({finding("E1", "SPECIFIC", "REQUIRED", "Handrail missing"),
                             finding("E1", "SPECIFIC", "REQUIRED", ""),
                             finding("E1", "SPECIFIC", "REQUIRED", "Second flight too")}))},
        {});
    ASSERT_EQ(cards(tabs.damageItems), std::vector<std::string>{"E1 Required x4"});
    // The key joins the code and the lower-case status, the pair that decides which findings
    // merge.
    EXPECT_EQ(tabs.damageItems[0].key, "E1|required");
    EXPECT_EQ(tabs.damageItems[0].descriptions(), (std::vector<std::string>{"Handrail missing", "Second flight too"}));
}

// Codes compare byte by byte, not as numbers: "B10" and "B2" first differ at '1' against '2'.
// Within B2 the status decides the order. The lower-case "required" is read the same as the
// upper-case form.
TEST(PhotoDialogRules, TabsSortByCodeBytesThenNonCompliantRequiredCompliant) {
    const auto tabs = groupCodeCompliances(
        {damage(Json::array({finding("B2", "SPECIFIC", "COMPLIANT"), finding("B10", "SPECIFIC", "COMPLIANT"),
                             finding("B2", "SPECIFIC", "NON_COMPLIANT"), finding("B2", "SPECIFIC", nullptr),
                             finding("A1", "SPECIFIC", "required")}))},
        {});
    // A missing status is grouped, sorted and shown as required; "B10" before "B2".
    EXPECT_EQ(cards(tabs.damageItems), (std::vector<std::string>{"A1 Required x1", "B10 Compliant x1",
                                                                 "B2 Non-Compliant x1", "B2 Required x1",
                                                                 "B2 Compliant x1"}));
    // Index 3 is the finding built without a status; its key carries the default too, so it would
    // merge with an explicit REQUIRED under B2.
    EXPECT_EQ(tabs.damageItems[3].key, "B2|required");
}

// GENERAL findings from both kinds of item are pooled and can merge across them, while SPECIFIC
// ones go to the tab of the item that holds them. Null pointers and items without findings are
// passed over.
TEST(PhotoDialogRules, GeneralMergesBothItemKindsAndSpecificsGoByWhereTheySit) {
    const auto tabs = groupCodeCompliances(
        {damage(Json::array({finding("G1", "GENERAL", "NON_COMPLIANT", "From damage"),
                             finding("X9", nullptr, "COMPLIANT"), finding("D1", "SPECIFIC", "COMPLIANT")})),
         damage(Json()), nullptr},
        {line(Json::array({finding("G1", "GENERAL", "NON_COMPLIANT", "From scope"), finding("S1", "SPECIFIC", "REQUIRED")})),
         line(Json()), nullptr});
    // Asserted, not just expected, because the next check indexes the first group.
    ASSERT_EQ(cards(tabs.general), std::vector<std::string>{"G1 Non-Compliant x2"});
    // The damage item's finding came first.
    EXPECT_EQ(tabs.general[0].descriptions(), (std::vector<std::string>{"From damage", "From scope"}));
    // The finding without a category is in no tab.
    EXPECT_EQ(cards(tabs.damageItems), std::vector<std::string>{"D1 Compliant x1"});
    EXPECT_EQ(cards(tabs.scopeItems), std::vector<std::string>{"S1 Required x1"});
    // The tab counts groups, not findings, so the two merged G1 findings show as 1.
    EXPECT_EQ(complianceTabLabel(ComplianceTab::general, tabs.general.size()), "General (1)");
}

// An empty array on one side and a missing key on the other must both give empty tabs, each with
// its own text.
TEST(PhotoDialogRules, NoFindingsCountZeroEverywhereWithTheEmptyTexts) {
    const auto tabs = groupCodeCompliances({damage(Json::array())}, {line(Json())});
    const struct {
        ComplianceTab tab;
        const char* label;
        const char* empty;
    } cases[] = {
        {ComplianceTab::general, "General (0)", "No general code compliances found for this assessment image."},
        {ComplianceTab::damageItems, "Damage Items (0)",
         "No specific code compliances found for damage items in this assessment image."},
        {ComplianceTab::scopeItems, "Scope Items (0)",
         "No specific code compliances found for scope items in this assessment image."},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(tabs.of(c.tab).empty());
        EXPECT_EQ(complianceTabLabel(c.tab, tabs.of(c.tab).size()), c.label);
        EXPECT_EQ(complianceEmptyText(c.tab), c.empty);
    }
}

// The verdict uses the full score but the text drops the fraction, so 70.9 and 70 both read "70%"
// and get different verdicts. Infinity takes the lowest verdict even though it is greater than 90,
// so values that are not finite cannot be left to the comparisons alone. Minus 0.5 must read "0%",
// without a sign.
TEST(PhotoDialogRules, VerdictsAndPercentTexts) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double score;
        const char* verdict;
        const char* percent;
        std::size_t recommendations;
    } cases[] = {
        {95, "High confidence", "95%", 2},        // the caller's value for a photo without one
        {90.5, "High confidence", "90%", 2},      // the fraction is dropped, not rounded
        {90, "Possibly Altered", "90%", 3},       // strictly above 90
        {70.9, "Possibly Altered", "70%", 3},
        {70, "Likely Digital Generated", "70%", 4},
        {-0.5, "Likely Digital Generated", "0%", 4},
        {nan, "Likely Digital Generated", "0%", 4},
        {inf, "Likely Digital Generated", "0%", 4},
    };
    for (const auto& c : cases) {
        // Names the score in a failure message, since several rows share the same texts.
        SCOPED_TRACE(c.score);
        const auto& verdict = authenticityVerdict(c.score);
        EXPECT_EQ(verdict.title, c.verdict);
        EXPECT_EQ(verdict.recommendations.size(), c.recommendations);
        EXPECT_EQ(wholePercentText(c.score), c.percent);
    }
    EXPECT_EQ(authenticityVerdict(100).explanation, "This image appears to be authentic.");
    EXPECT_EQ(authenticityVerdict(80).tone, VerdictTone::doubtful);
    EXPECT_EQ(authenticityVerdict(0).recommendations.back(), "Flag for review by senior assessor");
    // This one takes a fraction and multiplies by 100, unlike wholePercentText, which takes a
    // score already in percent.
    EXPECT_EQ(confidencePercentText(0.85), "85.0%");
    EXPECT_EQ(confidencePercentText(nan), "0.0%");
    // The input is finite, but times 100 it overflows a double to infinity, so the check has to
    // cover the product as well.
    EXPECT_EQ(confidencePercentText(1e308), "0.0%");
    EXPECT_EQ(costText("$", 0), "$0.00");
    EXPECT_EQ(costText("€", 1234.5), "€1234.50");
}

}  // namespace
