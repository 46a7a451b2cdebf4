// Concurrent saves of one field through the save protocol, with the batch
// edit's replies held on the virtual clock and released in chosen orders.
#include "app/services/providers/tests/tree/tree_fixture.h"

#include "app/services/api/line_item_edit_service.h"
#include "app/services/providers/change_signals.h"

#include <exception>
#include <limits>
#include <stdexcept>

using namespace quillory;
using namespace tree_testing;

namespace {

// The save as the edit handlers run it: optimistic edit, bump, batch edit,
// then merge and complete, or roll back and bump again.
engine::Future<void> save(std::shared_ptr<AssessmentLineItems> tree, engine::Ref ref,
                          std::shared_ptr<vondi::HttpClientWrapper> http, std::string itemId, Json fields) {
    const std::optional<LineItemOptimisticMutation> mutation = tree->applyOptimisticUpdate(itemId, fields);
    notifyLineItemsVersionChanged(ref);
    Json sent = Json::object({{"uid", itemId}});
    for (const auto& [key, value] : fields.get_ref<const Json::object_t&>()) sent[std::string(key)] = value;
    std::exception_ptr failure;
    try {
        std::vector<Json> returned = co_await LineItemEditService(http).batchEditLineItems({sent});
        bool found = false;
        for (const Json& one : returned) found = found || (one.is_object() && one.value("uid", "") == itemId);
        if (!found) throw std::runtime_error("Line item " + itemId + " was not returned by the batch edit API");
        tree->applyUpdatedItems(returned);
        if (mutation) tree->completeOptimisticUpdate(*mutation);
        notifyLineItemsChangedWithoutTreeRefresh(ref);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (mutation) tree->restoreItemSnapshot(*mutation);
        notifyLineItemsVersionChanged(ref);
        std::rethrow_exception(failure);
    }
}

struct Outcome {
    bool succeeds;
    int afterSeconds;
};

struct Interleaving {
    std::string name;
    Outcome a;  // the older edit: quantity 2 and a new name
    Outcome b;  // the newer edit: quantity 3
    double quantityAfterFirst;
    std::string quantityOwnerAfterFirst;  // "A", "B" or "" (nobody)
    double finalQuantity;
    std::string finalName;
};

class TreeJournal : public TreeTest {
protected:
    std::shared_ptr<vondi::HttpClientWrapper> http = newClient();
    // The batch edit's answer by the quantity it was sent.
    std::map<double, Outcome> outcomes;
    std::optional<Json> fixedReply;

    void SetUp() override {
        TreeTest::SetUp();
        backend.on("PUT", "/go-api/line-items/batch-edit", [this](const LoggedRequest& request) {
            Json body = Json::parse(request.body);
            if (fixedReply) return Reply::json(200, *fixedReply);
            const Json& sent = body["items"][0];
            const Outcome outcome = outcomes.at(sent.value("quantity", 0.0));
            Reply reply = outcome.succeeds ? Reply::json(200, Json::object({{"items", Json::array({sent})}}))
                                           : Reply::json(409, Json::object({{"error", "edited elsewhere"}}));
            return reply.after(std::chrono::seconds(outcome.afterSeconds));
        });
    }

    std::string owner(const std::string& assessment, const std::string& itemId, LineItemField field) {
        const auto& owners = tree(assessment)->journal().fieldOwners();
        auto item = owners.find(itemId);
        if (item == owners.end()) return "";
        auto it = item->second.find(field);
        if (it == item->second.end()) return "";
        return it->second == 1 ? "A" : it->second == 2 ? "B" : "#" + std::to_string(it->second);
    }
    static std::string outcomeText(const engine::Future<void>& future) {
        if (!future.isDone()) return "pending";
        try {
            future.value();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "saved";
    }
};

TEST_F(TreeJournal, TwoEditsOfOneFieldSettleInAnyOrder) {
    const std::vector<Interleaving> cases = {
        {"A fails while B is pending", {false, 1}, {true, 2}, 3, "B", 3, "orig"},
        {"B fails while A is pending, then A fails", {false, 2}, {false, 1}, 2, "", 2, "orig"},
        {"A succeeds while B is pending", {true, 1}, {true, 2}, 2, "B", 3, "A-name"},
        {"B succeeds, then A fails", {false, 2}, {true, 1}, 3, "", 3, "orig"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Interleaving& row = cases[i];
        SCOPED_TRACE(row.name);
        const std::string assessment = "journal-" + std::to_string(i);
        trees[assessment] = treeReply({withChildren(
            item("g"), {item("L", {{"name", "orig"}, {"unitPrice", 10}, {"quantity", 1}}), item("M", {{"cost", 5}})})});
        load(assessment);
        outcomes = {{2.0, row.a}, {3.0, row.b}};
        engine::ListenerScope view(c());
        const int bumpsBefore = c().read(lineItemsVersionProvider);

        engine::Future<void> a = save(tree(assessment), view.ref(), http, "L", Json::object({{"quantity", 2}, {"name", "A-name"}}));
        engine::Future<void> b = save(tree(assessment), view.ref(), http, "L", Json::object({{"quantity", 3}}));
        EXPECT_EQ(*find(assessment, "L")->quantity, 3) << "both edits show before any reply";
        EXPECT_EQ(owner(assessment, "L", LineItemField::quantity), "B");

        const bool aFirst = row.a.afterSeconds < row.b.afterSeconds;
        const engine::Future<void>& first = aFirst ? a : b;
        const engine::Future<void>& second = aFirst ? b : a;
        testing_support::settledFailureText(*clock, first);
        EXPECT_EQ(outcomeText(second), "pending");
        EXPECT_EQ(*find(assessment, "L")->quantity, row.quantityAfterFirst);
        EXPECT_EQ(owner(assessment, "L", LineItemField::quantity), row.quantityOwnerAfterFirst);

        testing_support::settledFailureText(*clock, second);
        EXPECT_EQ(outcomeText(a), row.a.succeeds ? "saved" : "ApiError: edited elsewhere (code: HTTP_409)");
        EXPECT_EQ(*find(assessment, "L")->quantity, row.finalQuantity);
        EXPECT_EQ(*find(assessment, "L")->name, row.finalName);
        EXPECT_TRUE(tree(assessment)->journal().fieldOwners().empty()) << "every mutation settled";
        EXPECT_EQ(c().read(lineItemsVersionProvider) - bumpsBefore, 4) << "one bump before each save, one after";
        EXPECT_EQ(current(assessment).totalCost, *find(assessment, "g")->cost());
    }
}

TEST_F(TreeJournal, AFailedSavePutsTheCostTypeBack) {
    trees["a1"] = treeReply({item("L", {{"costType", "MATERIALS"}, {"unitPrice", 4}, {"quantity", 1}})});
    load("a1");
    engine::ListenerScope view(c());
    outcomes = {{0.0, {false, 0}}};
    EXPECT_NE(testing_support::settledFailureText(
                  *clock, save(tree("a1"), view.ref(), http, "L", Json::object({{"costType", "LABOUR"}}))),
              "<no failure>");
    EXPECT_EQ(find("a1", "L")->costType->value(), "MATERIALS");

    // A reply without the item is a failed save too.
    fixedReply = Json::object({{"items", Json::array({Json::object({{"uid", "other"}})})}});
    EXPECT_EQ(testing_support::settledFailureText(
                  *clock, save(tree("a1"), view.ref(), http, "L", Json::object({{"costType", "PLANT"}}))),
              "Line item L was not returned by the batch edit API");
    EXPECT_EQ(find("a1", "L")->costType->value(), "MATERIALS");
    const Json sent = Json::parse(backend.requestsTo("PUT", "/go-api/line-items/batch-edit").back().body);
    EXPECT_EQ(sent.dump(), R"({"items":[{"uid":"L","costType":"PLANT"}]})");
}

TEST_F(TreeJournal, MergesMatchByIdOrUidAndAlwaysRecompute) {
    trees["a1"] = treeReply({withChildren(item("g"), {item("L", {{"unitPrice", 2}, {"quantity", 5}})})});
    load("a1");
    int publications = 0;
    auto counting = c().listen(assessmentLineItemsProvider("a1"), [&](const auto&) { ++publications; });

    tree("a1")->applyUpdatedItems({Json::object({{"uid", "L"}, {"quantity", 7}, {"description", "kept"}})});
    EXPECT_EQ(*find("a1", "L")->quantity, 7);
    EXPECT_EQ(*find("a1", "g")->cost(), 14);
    EXPECT_EQ(publications, 1);

    tree("a1")->applyUpdatedItems({Json::object({{"id", "unknown"}, {"quantity", 1}}), Json::object({{"name", "no id"}}),
                                   Json("not a map")});
    EXPECT_EQ(publications, 2) << "published even when nothing matched";
    EXPECT_EQ(*find("a1", "g")->pricingMode, "aggregate") << "recomputed";

    // The reply is untrusted: a wrong type leaves the field as it was.
    tree("a1")->applyUpdatedItems({Json::object({{"uid", "L"},
                                                 {"quantity", "7"},
                                                 {"name", 5},
                                                 {"costType", 3},
                                                 {"unitPrice", Json::array()},
                                                 {"supplier", Json::object({{"id", 9}})},
                                                 {"margin", std::numeric_limits<double>::infinity()}})});
    const vondi::LineItemPtr after = find("a1", "L");
    EXPECT_EQ(*after->quantity, 7);
    EXPECT_EQ(*after->unitPrice, 2);
    EXPECT_FALSE(after->name.has_value());
    EXPECT_FALSE(after->margin.has_value());
    EXPECT_FALSE(after->supplier.has_value());
    EXPECT_EQ(*after->description, "kept");

    // Null clears; a supplier that is not an object clears it.
    tree("a1")->applyUpdatedItems({Json::object({{"uid", "L"}, {"supplier", Json::object({{"id", "s1"}, {"name", "Bo"}})}})});
    EXPECT_EQ(find("a1", "L")->supplier->name, "Bo");
    tree("a1")->applyUpdatedItems({Json::object({{"uid", "L"}, {"supplier", "none"}, {"description", nullptr}})});
    EXPECT_FALSE(find("a1", "L")->supplier.has_value());
    EXPECT_FALSE(find("a1", "L")->description.has_value());
}

TEST_F(TreeJournal, EditsThatCannotApplyChangeNothing) {
    trees["slow"] = treeReply({item("L", {{"unitPrice", 2}, {"quantity", 5}})});
    backend.on("GET", "/go-api/assessments/slow/line-items-tree", Reply::json(200, trees["slow"]).after(std::chrono::seconds(5)));
    watchers.push_back(c().listen(assessmentLineItemsProvider("slow"), [](const auto&) {}));
    EXPECT_FALSE(tree("slow")->applyOptimisticUpdate("L", Json::object({{"quantity", 1}})).has_value())
        << "a loading tree takes no edit";
    tree("slow")->applyUpdatedItems({Json::object({{"uid", "L"}, {"quantity", 1}})});
    settle(c().read(assessmentLineItemsProvider("slow").future()));
    EXPECT_EQ(*find("slow", "L")->quantity, 5);

    int publications = 0;
    auto counting = c().listen(assessmentLineItemsProvider("slow"), [&](const auto&) { ++publications; });
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(tree("slow")->applyOptimisticUpdate("L", Json::object({{"name", "x"}, {"quantity", inf}})));
    EXPECT_FALSE(tree("slow")->applyOptimisticUpdate("L", Json::object({{"cost", -inf}})));
    EXPECT_FALSE(tree("slow")->applyOptimisticUpdate("missing", Json::object({{"quantity", 1}})));
    EXPECT_FALSE(tree("slow")->applyOptimisticUpdate("L", Json("quantity")));
    EXPECT_EQ(publications, 0);
    EXPECT_FALSE(find("slow", "L")->name.has_value());
    EXPECT_EQ(*find("slow", "L")->quantity, 5);
    EXPECT_EQ(tree("slow")->journal().mutationCounter(), 0);
}

}  // namespace
