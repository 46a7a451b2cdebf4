// The material schedule and labour summary follow every publication of the tree.
#include "app/services/providers/tests/tree/tree_fixture.h"

#include "app/services/providers/resource_schedule_providers.h"

using namespace quillory;
using namespace tree_testing;

namespace {

class Schedules : public TreeTest {
protected:
    void SetUp() override {
        TreeTest::SetUp();
        trees["a1"] = treeReply({item("L", {{"unitPrice", 2}, {"quantity", 1}})});
        trees["a2"] = treeReply({});
        backend.on("GET", "/go-api/assessments/:id/resource-schedule", [](const LoggedRequest& request) {
            if (request.queryValue("kind") == "material") {
                return Reply::json(200, Json::object({{"groups", Json::array()}, {"materialCost", 12.5}}));
            }
            return Reply::json(200, Json::object());
        });
    }
    std::size_t fetches(const std::string& assessment, const std::string& kind) {
        std::size_t n = 0;
        for (const auto& request : backend.requestsTo("GET", "/go-api/assessments/" + assessment + "/resource-schedule")) {
            if (request.queryValue("kind") == kind) ++n;
        }
        return n;
    }
    void settleFetches() {
        for (int i = 0; i < 5; ++i) {
            testing_support::pumpUntil([] { return false; }, std::chrono::milliseconds(20));
            if (!clock->advanceToNextTimer()) break;
        }
    }
};

TEST_F(Schedules, BothRefetchOnEachPublicationOfTheTree) {
    auto material = c().listen(assessmentMaterialListProvider("a1"), [](const auto&) {});
    auto labour = c().listen(assessmentLabourSummaryProvider("a1"), [](const auto&) {});
    settleFetches();
    EXPECT_EQ(requestCount("GET", "/go-api/assessments/a1/line-items-tree"), 1u) << "the tree loads with them";
    EXPECT_EQ(settle(c().read(assessmentMaterialListProvider("a1").future())).materialCost, 12.5);
    const std::size_t afterLoad = fetches("a1", "material");
    EXPECT_GE(afterLoad, 1u);
    EXPECT_EQ(fetches("a1", "labour"), afterLoad);

    auto tree = c().read(assessmentLineItemsProvider("a1").notifier());
    const auto mutation = tree->applyOptimisticUpdate("L", Json::object({{"quantity", 3}}));
    settleFetches();
    EXPECT_EQ(fetches("a1", "material"), afterLoad + 1) << "edit";
    tree->restoreItemSnapshot(*mutation);
    settleFetches();
    EXPECT_EQ(fetches("a1", "material"), afterLoad + 2) << "rollback";
    tree->applyUpdatedItems({Json::object({{"uid", "L"}, {"quantity", 3}})});
    settleFetches();
    EXPECT_EQ(fetches("a1", "material"), afterLoad + 3) << "merge";
    tree->restoreItemSnapshot(*mutation);
    settleFetches();
    EXPECT_EQ(fetches("a1", "material"), afterLoad + 3) << "a settled mutation puts nothing back and publishes nothing";
    c().invalidate(assessmentLineItemsProvider("a1"));
    settleFetches();
    // A refetch changes the tree twice: reloading, then the new tree.
    EXPECT_EQ(fetches("a1", "material"), afterLoad + 5) << "refetch";
    EXPECT_EQ(fetches("a1", "labour"), afterLoad + 5);
}

TEST_F(Schedules, InvalidatingOneLeavesTheOthers) {
    auto material = c().listen(assessmentMaterialListProvider("a1"), [](const auto&) {});
    auto labour = c().listen(assessmentLabourSummaryProvider("a1"), [](const auto&) {});
    auto other = c().listen(assessmentMaterialListProvider("a2"), [](const auto&) {});
    settleFetches();
    const std::size_t labourBefore = fetches("a1", "labour");
    const std::size_t otherBefore = fetches("a2", "material");
    const std::size_t materialBefore = fetches("a1", "material");
    c().invalidate(assessmentMaterialListProvider("a1"));
    settleFetches();
    EXPECT_EQ(fetches("a1", "material"), materialBefore + 1);
    EXPECT_EQ(fetches("a1", "labour"), labourBefore);
    EXPECT_EQ(fetches("a2", "material"), otherBefore);
}

}  // namespace
