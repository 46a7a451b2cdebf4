// The selection, the sheet scope and the clients of the details views.
#include "app/services/providers/tests/tree/tree_fixture.h"

#include "app/services/providers/line_item_view_state.h"

using namespace quillory;
using namespace tree_testing;

namespace {

class ViewState : public TreeTest {
protected:
    std::shared_ptr<SelectedLineItemNotifier> selection(const std::string& assessment) {
        return c().read(selectedLineItemIdProvider(assessment).notifier());
    }
    std::optional<std::string> selectedId(const std::string& assessment) {
        return c().read(selectedLineItemIdProvider(assessment));
    }
};

TEST_F(ViewState, SelectToggleAndClearSetTheOrigin) {
    auto selected = selection("a1");
    EXPECT_EQ(selectedId("a1"), std::nullopt);
    selected->select("x", LineItemSelectionOrigin::model);
    EXPECT_EQ(selectedId("a1"), "x");
    EXPECT_EQ(selected->origin(), LineItemSelectionOrigin::model);
    selected->toggle("y");
    EXPECT_EQ(selectedId("a1"), "y");
    EXPECT_EQ(selected->origin(), LineItemSelectionOrigin::list);
    selected->toggle("y");
    EXPECT_EQ(selectedId("a1"), std::nullopt);
    selected->select("z", LineItemSelectionOrigin::model);
    selected->clear();
    EXPECT_EQ(selectedId("a1"), std::nullopt);
    EXPECT_EQ(selected->origin(), LineItemSelectionOrigin::list);
    EXPECT_EQ(selectedId("a2"), std::nullopt) << "each assessment has its own selection";
}

TEST_F(ViewState, TheSelectedItemWakesWatchersOnlyForAnotherObject) {
    trees["a1"] = treeReply({withChildren(item("g"), {item("L", {{"unitPrice", 1}, {"quantity", 1}})})});
    selection("a1")->select("missing");
    std::vector<vondi::LineItemPtr> seen;
    auto watcher = c().listen(selectedLineItemProvider("a1"), [&](const vondi::LineItemPtr& next) { seen.push_back(next); },
                              {.fireImmediately = true});
    settle(c().read(assessmentLineItemsProvider("a1").future()));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(c().read(selectedLineItemProvider("a1")), nullptr) << "an absent id selects nothing";
    EXPECT_EQ(selectedId("a1"), "missing") << "and stays selected";

    // A refetch that brings the item selects it.
    trees["a1"] = treeReply({withChildren(item("g"), {item("L", {{"unitPrice", 1}, {"quantity", 1}}), item("missing")})});
    c().invalidate(assessmentLineItemsProvider("a1"));
    settle(c().read(assessmentLineItemsProvider("a1").future()));
    testing_support::pumpUntilIdle();
    ASSERT_NE(c().read(selectedLineItemProvider("a1")), nullptr);
    EXPECT_EQ(c().read(selectedLineItemProvider("a1"))->id, "missing");

    selection("a1")->select("L");
    testing_support::pumpUntilIdle();
    const vondi::LineItemPtr before = c().read(selectedLineItemProvider("a1"));
    const std::size_t wakes = seen.size();
    ASSERT_TRUE(c().read(assessmentLineItemsProvider("a1").notifier())->applyOptimisticUpdate("L", Json::object({{"quantity", 4}})));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(seen.size(), wakes) << "an edit in place is the same object";
    EXPECT_EQ(*c().read(selectedLineItemProvider("a1"))->quantity, 4);

    c().invalidate(assessmentLineItemsProvider("a1"));
    settle(c().read(assessmentLineItemsProvider("a1").future()));
    testing_support::pumpUntilIdle();
    ASSERT_GT(seen.size(), wakes) << "a refetch brings a new object";
    EXPECT_NE(seen.back(), before);
    EXPECT_EQ(seen.back()->id, "L");
}

Json citedOn(std::string id, std::string fileId, int page, Json fields = Json::object()) {
    Json out = item(std::move(id), std::move(fields));
    out["citations"] = Json::array({Json::object({{"id", "c"}, {"fileId", std::move(fileId)}, {"pageNumber", page}})});
    return out;
}

TEST_F(ViewState, TheSheetScopeKeepsThePathToMatchingItems) {
    const LineItemsGroupedData data = LineItemsGroupedData::fromJson(treeReply({
        withChildren(item("g1", {{"name", "kept as a path"}}),
                     {withChildren(item("sg"), {citedOn("hit", "f1", 2), item("miss")}), item("other")}),
        withChildren(item("g2"), {citedOn("elsewhere", "f1", 3)}),
        withChildren(citedOn("g3", "f1", 2), {item("child")}),
    }));
    const auto names = [](const std::vector<vondi::LineItemPtr>& items) {
        std::vector<std::string> out;
        std::function<void(const std::vector<vondi::LineItemPtr>&, const std::string&)> walk =
            [&](const std::vector<vondi::LineItemPtr>& level, const std::string& prefix) {
                for (const auto& one : level) {
                    out.push_back(prefix + one->id);
                    walk(one->childLineItems, prefix + one->id + "/");
                }
            };
        walk(items, "");
        return out;
    };

    EXPECT_EQ(applyLineItemScope(std::nullopt, data.allItems, 2, LineItemScope::currentSheet), data.allItems)
        << "no file open: everything";
    EXPECT_EQ(applyLineItemScope("", data.allItems, 2, LineItemScope::currentSheet), data.allItems);
    EXPECT_EQ(applyLineItemScope("f1", data.allItems, 2, LineItemScope::all), data.allItems);

    const auto scoped = applyLineItemScope("f1", data.allItems, 2, LineItemScope::currentSheet);
    EXPECT_EQ(names(scoped), (std::vector<std::string>{"g1", "g1/sg", "g1/sg/hit", "g3", "g3/child"}));
    EXPECT_NE(scoped[0], data.allItems[0]) << "a pruned group is a copy";
    EXPECT_EQ(*scoped[0]->name, "kept as a path");
    EXPECT_EQ(data.allItems[0]->childLineItems.size(), 2u) << "the tree itself is untouched";
    EXPECT_EQ(scoped[1], data.allItems[2]) << "a matching item stays whole";
}

TEST_F(ViewState, TheExplainClientFollowsTheHttpClient) {
    auto made = std::make_shared<int>(0);
    clientOverride = vondi::httpClientProvider.overrideWith(
        [made](engine::Ref&) -> engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> {
            ++*made;
            co_return newClient();
        });
    auto watcher = c().listen(lineItemExplainApiProvider, [](const auto&) {});
    const auto first = settle(c().read(lineItemExplainApiProvider.future()));
    EXPECT_EQ(settle(c().read(lineItemExplainApiProvider.future())), first) << "kept while the client stays";
    c().invalidate(vondi::httpClientProvider);
    testing_support::pumpUntilIdle();
    const auto second = settle(c().read(lineItemExplainApiProvider.future()));
    EXPECT_NE(second, first);
    EXPECT_EQ(*made, 2);
}

TEST_F(ViewState, PresentationDefaults) {
    EXPECT_EQ(c().read(lineItemDisplayModeProvider), LineItemDisplayMode::cards);
    EXPECT_FALSE(c().read(lineItemShowMarkupProvider));
    EXPECT_TRUE(c().read(lineItemShowPreMarginCostProvider));
    EXPECT_EQ(c().read(lineItemOutlinePreferenceProvider), std::nullopt);
    EXPECT_EQ(c().read(lineItemScopeProvider("a1")), LineItemScope::all);
    c().read(lineItemScopeProvider("a1").notifier())->setState(LineItemScope::currentSheet);
    EXPECT_EQ(c().read(lineItemScopeProvider("a1")), LineItemScope::currentSheet);
    EXPECT_EQ(c().read(lineItemScopeProvider("a2")), LineItemScope::all);
}

TEST_F(ViewState, AGroupSummaryIsFetchedPerPairOfIds) {
    backend.on("GET", "/go-api/assessments/a1/line-items/g%2F1/summary",
               Reply::json(200, Json::object({{"children", Json::array()}})));
    auto watcher = c().listen(lineItemGroupSummaryProvider({"a1", "g/1"}), [](const auto&) {});
    settle(c().read(lineItemGroupSummaryProvider({"a1", "g/1"}).future()));
    EXPECT_EQ(requestCount("GET", "/go-api/assessments/a1/line-items/g%2F1/summary"), 1u);
    EXPECT_THROW(settle(c().read(lineItemGroupSummaryProvider({"a1", ""}).future())), std::exception);
    EXPECT_EQ(backend.requests().size(), 1u) << "an empty id is never sent";
}

}  // namespace
