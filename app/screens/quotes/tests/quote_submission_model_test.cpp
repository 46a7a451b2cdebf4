#include "app/screens/quotes/quote_submission_model.h"

#include "vondi_common/models/contractor_quote.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillory::quote_submission_model_cases {
namespace {

using vondi::Json;

Json leaf(const std::string& id, std::optional<double> quantity = std::nullopt, std::optional<std::string> name = "") {
    Json j = Json::object({{"id", id}});
    if (name) j["name"] = name->empty() ? "Item " + id : *name;
    if (quantity) j["quantity"] = *quantity;
    return j;
}

Json group(const std::string& id, Json children, std::optional<std::string> name = "") {
    Json j = Json::object({{"id", id}, {"childLineItems", std::move(children)}});
    if (name) j["name"] = name->empty() ? "Group " + id : *name;
    return j;
}

std::vector<vondi::LineItemPtr> scope(const Json& items) {
    std::vector<vondi::LineItemPtr> out;
    for (const Json& item : items) out.push_back(vondi::LineItem::fromJson(item));
    return out;
}

vondi::ContractorQuote quote(Json lines, Json extra = Json::object()) {
    Json q = Json::object({{"uid", "q1"}, {"contractorName", "Acme Builders"}, {"status", "SUBMITTED"},
                           {"quoteLines", std::move(lines)}});
    for (auto it = extra.begin(); it != extra.end(); ++it) q[it.key()] = it.value();
    return vondi::ContractorQuote::fromJson(q);
}

Json priced(const std::string& source, Json fields) {
    fields["sourceLineItemUID"] = source;
    return fields;
}

TEST(SubmissionModel, LeafRowsTakeTheLinesQuantityElseTheLeafsAndNeverMultiplyIt) {
    struct Case {
        const char* name;
        Json item;
        Json line;  // null: no line for the item
        std::string unit, total;
    };
    const std::vector<Case> cases{
        {"unit, no quantity, leaf of 4", leaf("a", 4), Json::object({{"unitPrice", 10}}), "$10.00 × 4", "$10.00"},
        {"unit 2.5 × 3", leaf("a", 9), Json::object({{"unitPrice", 2.5}, {"quantity", 3}}), "$2.50 × 3", "$7.50"},
        {"quantity 1.5", leaf("a"), Json::object({{"unitPrice", 2.5}, {"quantity", 1.5}}), "$2.50 × 1.50", "$3.75"},
        {"unit, no quantity anywhere", leaf("a"), Json::object({{"unitPrice", 12.5}}), "$12.50", "$12.50"},
        {"total only", leaf("a", 2), Json::object({{"totalPrice", 80}}), "—", "$80.00"},
        {"no line", leaf("a", 2), nullptr, "—", "—"},
        {"an empty line", leaf("a", 2), Json::object(), "—", "—"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json lines = Json::array();
        if (!c.line.is_null()) lines.push_back(priced("a", c.line));
        const auto q = quote(lines);
        const auto rows = submissionRows(scope(Json::array({c.item})), quoteLinesBySource(q), "$");
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_FALSE(rows[0].group);
        EXPECT_EQ(rows[0].unitPrice, c.unit);
        EXPECT_EQ(rows[0].total, c.total);
    }
}

TEST(SubmissionModel, GroupsSumTheirLeavesAndReadZeroWhenNothingIsPriced) {
    // g1: 10 + 5.5 + unpriced; g2 (inside g1's sibling g3) nothing priced; g3 nests g2 and a leaf of 4.
    const Json items = Json::array({
        group("g1", Json::array({leaf("a"), leaf("b"), leaf("c")})),
        group("g3", Json::array({group("g2", Json::array({leaf("d"), leaf("e")})), leaf("f")})),
        group("g4", Json::array({leaf("x")}), std::nullopt),
    });
    const auto q = quote(Json::array({priced("a", Json::object({{"totalPrice", 10}})),
                                      priced("b", Json::object({{"unitPrice", 5.5}})),
                                      priced("f", Json::object({{"unitPrice", 2}, {"quantity", 2}}))}));
    const auto lines = quoteLinesBySource(q);
    const auto roots = scope(items);
    const auto rows = submissionRows(roots, lines, "$");
    std::vector<std::string> seen;
    for (const auto& row : rows) {
        seen.push_back(std::to_string(row.depth) + (row.group ? " G " : " L ") + row.name + " " + row.total);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "0 G Group g1 $15.50", "1 L Item a $10.00", "1 L Item b $5.50", "1 L Item c —",
                        "0 G Group g3 $4.00", "1 G Group g2 $0.00", "2 L Item d —", "2 L Item e —", "1 L Item f $4.00",
                        "0 G Unnamed group $0.00", "1 L Item x —"}));
    EXPECT_EQ(scopeItemTotal(*roots[0], lines), 15.5);
    EXPECT_EQ(scopeItemTotal(*roots[1], lines), 4);
    EXPECT_EQ(scopeItemTotal(*roots[1]->childLineItems[1], lines), 4);
}

TEST(SubmissionModel, ANonFiniteGroupSumHasNoAmount) {
    const auto q = quote(Json::array({priced("a", Json::object({{"totalPrice", 1.7e308}})),
                                      priced("b", Json::object({{"totalPrice", 1.7e308}}))}));
    const auto rows = submissionRows(scope(Json::array({group("g", Json::array({leaf("a"), leaf("b")}))})),
                                     quoteLinesBySource(q), "$");
    EXPECT_EQ(rows[0].total, "—");
}

TEST(SubmissionModel, LinesBySourceAndAdditionalLines) {
    // Later lines win; lines without a source are additional; a flagged line is both.
    const auto q = quote(Json::array({
        priced("a", Json::object({{"totalPrice", 1}})),
        priced("a", Json::object({{"totalPrice", 2}, {"notes", "second"}})),
        Json::object({{"name", "   "}, {"unitPrice", 85}, {"quantity", 2}}),
        priced("b", Json::object({{"name", "Skip bin"}, {"totalPrice", 320}, {"isAdHoc", true},
                                  {"description", "Two lifts"}})),
        priced("zz", Json::object({{"totalPrice", 99}})),
        Json::object({{"description", "  "}}),
    }));
    const auto lines = quoteLinesBySource(q);
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_EQ(*lines.at("a")->totalPrice, 2);
    const auto rows = submissionRows(scope(Json::array({leaf("a")})), lines, "$");
    EXPECT_EQ(rows[0].notes, "second");
    EXPECT_EQ(rows[0].total, "$2.00");

    std::vector<std::string> seen;
    for (const auto& row : additionalRows(additionalQuoteLines(q), "$")) {
        seen.push_back(row.name + "|" + row.description + "|" + row.unitPrice + "|" + row.total);
    }
    // The unknown-source, unflagged line ("zz") is in neither list.
    EXPECT_EQ(seen, (std::vector<std::string>{"Additional item||$85.00 × 2|$170.00",
                                              "Skip bin|Two lifts|—|$320.00", "Additional item||—|—"}));
}

TEST(SubmissionModel, UnnamedItemsAndLineNotes) {
    const auto q = quote(Json::array({priced("a", Json::object({{"unitPrice", 1}, {"notes", ""}})),
                                      priced("b", Json::object({{"unitPrice", 1}, {"notes", "Second coat"}}))}));
    const auto rows = submissionRows(scope(Json::array({leaf("a", std::nullopt, std::nullopt), leaf("b")})),
                                     quoteLinesBySource(q), "£");
    EXPECT_EQ(rows[0].name, "Unnamed item");
    EXPECT_EQ(rows[0].notes, "");
    EXPECT_EQ(rows[0].unitPrice, "£1.00");
    EXPECT_EQ(rows[1].notes, "Second coat");
}

TEST(SubmissionModel, ButtonsFollowTheStatusAndTheEmail) {
    struct Case {
        const char* status;
        std::optional<std::string> email;
        std::vector<std::string> buttons;
    };
    const std::vector<Case> cases{
        {"OPEN", std::nullopt, {"Copy link", "Send email", "Edit contractor", "Remove contractor"}},
        {"OPEN", "", {"Copy link", "Send email", "Edit contractor", "Remove contractor"}},
        {"OPEN", "a@b.test", {"Copy link", "Resend invite", "Send email", "Edit contractor", "Remove contractor"}},
        {"SUBMITTED", "a@b.test",
         {"Copy link", "Resend invite", "Send email", "Apply Quote", "Edit contractor", "Remove contractor"}},
        {"APPLIED", "a@b.test", {"Copy link", "Send email", "Reapply"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.status) + " " + c.email.value_or("<none>"));
        Json extra = Json::object({{"status", c.status}});
        if (c.email) extra["contractorEmail"] = *c.email;
        EXPECT_EQ(contractorCardButtons(quote(Json::array(), extra)), c.buttons);
    }
}

}  // namespace
}  // namespace quillory::quote_submission_model_cases
