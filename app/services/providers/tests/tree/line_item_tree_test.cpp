// The tree's arithmetic and its reply, through the tree holder of an
// assessment loaded from a loopback backend.
#include "app/services/providers/tests/tree/tree_fixture.h"

#include "vondi_common/models/tests/line_item_paths.h"
#include "vondi_common/utils/errors.h"

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <tuple>

using namespace quillory;
using namespace tree_testing;

namespace {

struct Expected {
    std::string itemId;
    LineItemField field;
    ComparableValue value;
};

struct ArithmeticCase {
    std::string name;
    Json tree;
    std::string itemId;
    Json edit;
    std::vector<Expected> expected;
    // Which fields of which items the journal holds, when the case says.
    std::map<std::string, std::set<LineItemField>> journaled{};
    std::function<void(const LineItemsGroupedData&)> more = nullptr;
};

std::string describe(const ComparableValue& value) {
    if (const auto* number = std::get_if<double>(&value)) return std::to_string(*number);
    if (const auto* text = std::get_if<std::string>(&value)) return '"' + *text + '"';
    return "none";
}

bool same(const ComparableValue& a, const ComparableValue& b) {
    const auto* x = std::get_if<double>(&a);
    const auto* y = std::get_if<double>(&b);
    if (x && y) return std::fabs(*x - *y) < 1e-9;
    return a == b;
}

using F = LineItemField;

class TreeArithmetic : public TreeTest {};

TEST_F(TreeArithmetic, EditsDeriveWhatTheirFieldsImply) {
    const std::vector<ArithmeticCase> cases = {
        {"a leaf given a quantity prices it at its margin and rolls the group up",
         treeReply({withChildren(item("g"), {item("l1", {{"unitPrice", 10}, {"quantity", 2}, {"margin", 0.2}}),
                                             item("l2", {{"unitPrice", 5}, {"quantity", 4}})})}),
         "l1",
         {{"quantity", 3}},
         {{"l1", F::costBeforeMargin, 30.0},
          {"l1", F::cost, 37.5},
          {"g", F::cost, 57.5},  // 45 before: up by 12.5
          {"g", F::margin, 1 - 50.0 / 57.5},
          {"g", F::pricingMode, std::string("aggregate")}}},
        {"a lump sum given a quantity keeps its cost and gets a unit price",
         treeReply({item("s", {{"unitPrice", 0}, {"cost", 500}, {"margin", 0}, {"discount", 0}})}),
         "s",
         {{"quantity", 4}},
         {{"s", F::cost, 500.0}, {"s", F::unitPrice, 125.0}, {"s", F::costBeforeMargin, 500.0}}},
        {"an aggregate group with a unit given a quantity only turns rate-based",
         treeReply({withChildren(item("g", {{"unit", "m2"}, {"pricingMode", "aggregate"}}),
                                 {item("l1", {{"unitPrice", 10}, {"quantity", 10}}),
                                  item("l2", {{"unitPrice", 20}, {"quantity", 5}})})}),
         "g",
         {{"quantity", 20}},
         {{"g", F::pricingMode, std::string("rateBased")},
          {"g", F::unitPrice, 10.0},  // 200 before margin over 20
          {"l1", F::unitPrice, 10.0},
          {"l1", F::quantity, 10.0},
          {"l2", F::unitPrice, 20.0}}},
        {"a group's cost scales its costable leaves; products stay and still count",
         treeReply({withChildren(item("g"), {item("l1", {{"unitPrice", 10}, {"quantity", 60}}),
                                             item("l2", {{"cost", 400}, {"costBeforeMargin", 400}}),
                                             item("p", {{"lineItemType", "PRODUCT"}, {"unitPrice", 99}, {"quantity", 1}})})}),
         "g",
         {{"cost", 1500}},
         {{"l1", F::unitPrice, 15.0},
          {"l1", F::cost, 900.0},
          {"l1", F::costBeforeMargin, 900.0},
          {"l2", F::cost, 600.0},
          {"l2", F::costBeforeMargin, 600.0},
          {"p", F::unitPrice, 99.0},
          {"g", F::cost, 1500.0}},
         {},
         [](const LineItemsGroupedData& data) { EXPECT_EQ(data.totalCount, 4); }},
        {"a group margin of 1 changes no leaf and is worked out again from them",
         treeReply({withChildren(item("g"), {item("l1", {{"unitPrice", 10}, {"quantity", 2}, {"margin", 0.2}}),
                                             item("l2", {{"cost", 100}, {"margin", 0.1}})})}),
         "g",
         {{"margin", 1}},
         {{"l1", F::margin, 0.2}, {"l1", F::cost, 25.0}, {"l2", F::margin, 0.1}, {"g", F::margin, 1 - 110.0 / 125}}},
        {"a negative group margin changes no leaf either",
         treeReply({withChildren(item("g"), {item("l1", {{"unitPrice", 10}, {"quantity", 2}, {"margin", 0.2}}),
                                             item("l2", {{"cost", 100}, {"margin", 0.1}})})}),
         "g",
         {{"margin", -0.1}},
         {{"l1", F::margin, 0.2}, {"l2", F::margin, 0.1}, {"g", F::margin, 1 - 110.0 / 125}}},
        {"a group margin of 0.3 reprices the leaves and claims every margin figure below",
         treeReply({withChildren(
             item("g"),
             {withChildren(item("sg"), {item("a", {{"unitPrice", 10}, {"quantity", 1}})}),
              item("b", {{"cost", 50}}),
              item("p", {{"lineItemType", "PRODUCT"}, {"unitPrice", 5}, {"quantity", 1}, {"costBeforeMargin", 5}})})}),
         "g",
         {{"margin", 0.3}},
         {{"a", F::margin, 0.3},
          {"a", F::cost, 10 / 0.7},
          {"b", F::cost, 50.0},
          {"b", F::costBeforeMargin, 35.0},
          {"g", F::margin, 0.3}},
         {{"g", {F::margin, F::cost, F::costBeforeMargin, F::unitPrice, F::pricingMode}},
          {"sg", {F::margin, F::cost, F::costBeforeMargin, F::unitPrice, F::pricingMode}},
          {"a", {F::margin, F::cost, F::costBeforeMargin}},
          {"b", {F::margin, F::cost, F::costBeforeMargin}}}},
        {"a cost given with a discount of 1 derives no quantity",
         treeReply({item("d", {{"unitPrice", 10}, {"quantity", 2}, {"discount", 1}})}),
         "d",
         {{"cost", 50}},
         {{"d", F::quantity, 2.0}, {"d", F::cost, 50.0}}},
    };

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const ArithmeticCase& row = cases[i];
        SCOPED_TRACE(row.name);
        const std::string assessment = "arith-" + std::to_string(i);
        trees[assessment] = row.tree;
        load(assessment);
        const std::optional<LineItemOptimisticMutation> mutation = tree(assessment)->applyOptimisticUpdate(row.itemId, row.edit);
        ASSERT_TRUE(mutation.has_value());
        const LineItemsGroupedData& data = current(assessment);
        for (const Expected& expected : row.expected) {
            vondi::LineItemPtr edited = findIn(data.allItems, expected.itemId);
            ASSERT_TRUE(edited) << expected.itemId;
            const ComparableValue actual = comparableValue(*edited, expected.field);
            EXPECT_TRUE(same(actual, expected.value))
                << expected.itemId << "." << lineItemFieldName(expected.field) << " is " << describe(actual)
                << ", expected " << describe(expected.value);
        }
        if (!row.journaled.empty()) {
            std::map<std::string, std::set<LineItemField>> journaled;
            for (const auto& [id, fields] : mutation->changes) {
                for (const auto& [field, change] : fields) journaled[id].insert(field);
            }
            EXPECT_EQ(journaled, row.journaled);
        }
        if (row.more) row.more(data);
    }
}

TEST_F(TreeArithmetic, TheReplyDecodesWithItsDefaults) {
    trees["bare"] = Json::object(
        {{"allItems", Json::array({item("a"), withChildren(item("b"), {item("c")})})},
         {"quantitySources", Json::object({{"a", "formula"}, {"b", "magic"}, {"c", 3}, {"d", "none"}})}});
    const LineItemsGroupedData bare = load("bare");
    EXPECT_EQ(bare.totalCount, 2) << "absent, the count is that of the top-level items";
    EXPECT_EQ(bare.totalCost, 0);
    EXPECT_EQ(bare.totalCostBeforeMargin, 0);
    EXPECT_EQ(*bare.quantitySources,
              (QuantitySourceMap{{"a", QuantitySource::formula}, {"d", QuantitySource::none}}));

    // A local recompute counts every node, and keeps the fetched sources.
    tree("bare")->applyUpdatedItems({Json::object({{"id", "nope"}})});
    EXPECT_EQ(current("bare").totalCount, 3);
    EXPECT_EQ(current("bare").quantitySources->size(), 2u);

    // The server's count is only shown: an edit never sizes anything by it.
    trees["boastful"] = Json::object({{"allItems", Json::array({item("a", {{"unitPrice", 2}, {"quantity", 1}})})},
                                      {"totalCount", 4e18}});
    EXPECT_EQ(load("boastful").totalCount, 4000000000000000000);
    ASSERT_TRUE(tree("boastful")->applyOptimisticUpdate("a", Json::object({{"quantity", 3}})));
    EXPECT_EQ(current("boastful").totalCount, 1);
    EXPECT_EQ(current("boastful").totalCost, 6);

    trees["huge"] = Json::object({{"allItems", Json::array()}, {"totalCount", 1e30}});
    trees["typed"] = Json::object({{"allItems", "none"}});
    for (const std::string id : {"huge", "typed"}) {
        watchers.push_back(c().listen(assessmentLineItemsProvider(id), [](const auto&) {}));
        const std::string failure = testing_support::settledFailureText(*clock, c().read(assessmentLineItemsProvider(id).future()));
        EXPECT_NE(failure, "<no failure>") << id;
    }
    EXPECT_THROW(std::rethrow_exception(c().read(assessmentLineItemsProvider("huge")).error()), vondi::FormatException);
    EXPECT_THROW(std::rethrow_exception(c().read(assessmentLineItemsProvider("typed")).error()), vondi::TypeError);
}

TEST_F(TreeArithmetic, TheFingerprintCountsAndTotals) {
    backend.onSequence("GET", "/go-api/assessments/a%2F1/line-items-fingerprint",
                       {Reply::json(200, Json::object({{"count", 12.9}, {"totalCost", 340.5}})),
                        Reply::json(200, Json::object()), Reply::empty(204),
                        Reply::json(200, Json::object({{"count", 1e40}}))});
    engine::ListenerScope scope(c());
    EXPECT_EQ(settle(fetchLineItemsFingerprint(scope.ref(), "a/1")), (LineItemsFingerprint{12, 340.5}));
    EXPECT_EQ(settle(fetchLineItemsFingerprint(scope.ref(), "a/1")), (LineItemsFingerprint{0, 0}));
    EXPECT_EQ(testing_support::settledFailureText(*clock, fetchLineItemsFingerprint(scope.ref(), "a/1")),
              "Failed to fetch fingerprint: 204");
    EXPECT_THROW(settle(fetchLineItemsFingerprint(scope.ref(), "a/1")), vondi::FormatException);
    EXPECT_THROW(settle(fetchLineItemsFingerprint(scope.ref(), "")), std::exception);
    EXPECT_EQ(requestCount("GET", "/go-api/assessments/a%2F1/line-items-fingerprint"), 4u);
    EXPECT_EQ(backend.requests().size(), 4u) << "an empty id sends nothing";
    EXPECT_EQ(std::hash<LineItemsFingerprint>{}({3, 1.5}), std::hash<LineItemsFingerprint>{}({3, 1.5}));
}

// The reply read in one pass, its lines straight from the parser, against
// the whole reply read as a value: the same tree, totals and errors.
TEST(TreeReply, TextReadsAsTheWholeValueReads) {
    const auto outcome = [](const std::function<LineItemsGroupedData()>& read) {
        try {
            const LineItemsGroupedData data = read();
            std::string out = std::to_string(data.totalCount) + " " + std::to_string(data.totalCost) + " " +
                              std::to_string(data.totalCostBeforeMargin) + " " +
                              std::to_string(data.quantitySources->size());
            for (const auto& item : data.allItems) out += "\n" + vondi::testing_paths::described(*item);
            return out;
        } catch (const std::exception& e) {
            return std::string(typeid(e).name()) + ": " + e.what();
        }
    };
    const std::string bodies[] = {
        R"({"allItems":[{"id":"a","childLineItems":[{"id":"b","cost":2}]},{"id":"c"}],"totalCount":3,"totalCost":5})",
        R"({"totalCost":1.5,"allItems":[{"id":"a"}],"quantitySources":{"a":"formula"}})",
        R"({"allItems":[{"id":"first"}],"allItems":[{"id":"second"}]})",
        R"({"allItems":[{"id":5}],"allItems":[{"id":"kept"}]})",
        R"({"allItems":[{"id":"a"}],"allItems":null})",
        R"({"allItems":[{"id":"a"}],"allItems":"none"})",
        R"({"allItems":null,"totalCount":2})",
        R"({"allItems":[{"id":5},{"id":"b","updatedAt":"soon"}]})",
        R"({"allItems":[{"id":5}],"totalCount":"x"})",
        R"({"allItems":[3]})",
        R"({"allItems":[{"id":"a"}],"totalCount":1e30})",
        R"({"allItems":[{"id":"a"}],"nested":{"allItems":[{"id":"x"}]}})",
        R"({"allItems":[{"id":"a"}]} trailing)",
        R"({"allItems":[{"id":"a"},)",
        R"([{"id":"a"}])",
        R"({})",
        "",
        "null",
        "\xEF\xBB\xBF{\"allItems\":[{\"id\":\"bom\"}]}",
        "{\"allItems\":[{\"id\":\"deep\",\"facts\":" + std::string(450, '[') + std::string(450, ']') + "}]}",
        "{\"allItems\":[{\"id\":\"a\"},{\"id\":\"deep\",\"facts\":" + std::string(450, '[') + std::string(450, ']') +
            "}],\"totalCount\":2}",
        "{\"allItems\":[{\"id\":5},{\"id\":\"deep\",\"facts\":" + std::string(450, '[') + std::string(450, ']') + "}]}",
        "{\"allItems\":[{\"id\":\"a\"}],\"allItems\":[{\"id\":5}]}",
    };
    for (const std::string& body : bodies) {
        vondi::HttpResponse reply;
        reply.statusCode = 200;
        reply.body = body;
        EXPECT_EQ(outcome([&] { return LineItemsGroupedData::fromReply(reply); }),
                  outcome([&] { return LineItemsGroupedData::fromJson(reply.json()); }))
            << body.substr(0, 80);
    }
}

}  // namespace
