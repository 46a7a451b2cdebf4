// Line-item edits of the tender workspace: optimistic, saved as a batch
// edit, rolled back on failure; deletes that say whether they deleted.

#include "app/services/providers/change_signals.h"
#include "app/services/providers/tests/tender/tender_fixture.h"

#include "engine/async/task_scope.h"
#include "vondi_common/api/api_error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>

namespace quillory::tender_testing {
namespace {

class TenderEditsTest : public TenderTest {
protected:
    std::deque<Reply> batchReplies;
    std::deque<Reply> deleteReplies;
    std::vector<engine::Subscription> held;

    void SetUp() override {
        TenderTest::SetUp();
        backend.on("PUT", "/go-api/line-items/batch-edit", [this](const LoggedRequest&) {
            if (batchReplies.empty()) return Reply::never();
            Reply reply = batchReplies.front();
            batchReplies.pop_front();
            return reply;
        });
        backend.on("DELETE", "/go-api/line-items/:id", [this](const LoggedRequest&) {
            if (deleteReplies.empty()) return Reply::empty(200);
            Reply reply = deleteReplies.front();
            deleteReplies.pop_front();
            return reply;
        });
        assessments[kId] = assessmentJson(kId);
        trees[kId] = treeReply({lineItemJson("li1", Json::object({{"name", "Framing"}, {"quantity", 5}, {"unitPrice", 10}})),
                                lineItemJson("li2", Json::object({{"name", "Lining"}, {"quantity", 1}}))});
        // The workspace's list watches the tree.
        held.push_back(container->listen(assessmentLineItemsProvider(kId), [](const auto&) {}));
        load();
        drainRequests();
    }
    void TearDown() override {
        held.clear();
        TenderTest::TearDown();
    }

    vondi::LineItemPtr item(const std::string& id) {
        for (const auto& one : state().lineItems) {
            if (one->id == id) return one;
        }
        return nullptr;
    }
    std::optional<double> quantity(const std::string& id) { return item(id) ? item(id)->quantity : std::nullopt; }
    std::optional<double> unitPrice(const std::string& id) { return item(id) ? item(id)->unitPrice : std::nullopt; }
    int version() { return container->read(lineItemsVersionProvider); }
    std::size_t owners() { return container->read(assessmentLineItemsProvider(kId).notifier())->journal().fieldOwners().size(); }
    static Reply itemsReply(std::vector<Json> items) {
        Json list = Json::array();
        for (Json& one : items) list.push_back(std::move(one));
        return Reply::json(200, Json::object({{"items", std::move(list)}}));
    }
};

TEST_F(TenderEditsTest, AnEditShowsAtOnceAndStaysWhenSaved) {
    const int before = version();
    auto saving = controller()->updateLineItem("li1", Json::object({{"quantity", 7}}));
    ASSERT_TRUE(backend.waitForRequests(backend.requests().size() + 1));
    ASSERT_TRUE(pumpUntil([&] { return quantity("li1") == 7.0; }));
    EXPECT_EQ(version(), before + 1);
    auto sent = backend.requestsTo("PUT", "/go-api/line-items/batch-edit");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.front().body, R"({"items":[{"uid":"li1","quantity":7}]})");

    backend.releasePending(itemsReply({Json::object({{"uid", "li1"}, {"id", "li1"}, {"quantity", 7}})}));
    testing_support::runUntilComplete(saving);
    EXPECT_EQ(quantity("li1"), 7.0);
    EXPECT_EQ(owners(), 0u);
    EXPECT_EQ(version(), before + 2);
}

// A row editor or dialog that closes before the reply: the save still lands
// with the server's values, the edit settles, nothing is reported, and the
// closed view's code after the save never runs.
TEST_F(TenderEditsTest, AnEditFromAViewThatClosesBeforeTheReplyStillLands) {
    const std::size_t errorsBefore = records("error").size();
    bool viewResumed = false;
    {
        engine::TaskScope view;
        view.spawn([&]() -> engine::Future<void> {
            co_await controller()->updateLineItem("li1", Json::object({{"quantity", 7}}));
            viewResumed = true;
        }());
        ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));
        EXPECT_EQ(quantity("li1"), 7.0);
    }
    drain();
    // The server took the edit and priced it itself.
    backend.releasePending(itemsReply({Json::object({{"uid", "li1"}, {"id", "li1"}, {"quantity", 7}, {"unitPrice", 11}})}));
    ASSERT_TRUE(pumpUntil([&] { return unitPrice("li1") == 11.0; }));
    EXPECT_EQ(quantity("li1"), 7.0);
    EXPECT_EQ(container->read(assessmentLineItemsProvider(kId)).value().allItems.front()->unitPrice, 11.0);
    EXPECT_EQ(owners(), 0u);
    drain();
    EXPECT_FALSE(viewResumed);
    EXPECT_EQ(records("error").size(), errorsBefore);
    EXPECT_EQ(engine::applicationTasks().activeCount(), 0u);
}

TEST_F(TenderEditsTest, AReplyWithoutTheItemRestoresItAndFails) {
    for (Reply reply : {itemsReply({Json::object({{"uid", "li2"}, {"quantity", 7}})}),
                        Reply::json(200, Json::array({Json::object({{"uid", "li1"}})}))}) {
        batchReplies.push_back(reply);
        auto saving = controller()->updateLineItem("li1", Json::object({{"quantity", 7}}));
        EXPECT_EQ(testing_support::settledFailureText(*clock, saving),
                  "Line item li1 was not returned by the batch edit API");
        EXPECT_EQ(quantity("li1"), 5.0);
        EXPECT_EQ(owners(), 0u);
    }
    EXPECT_TRUE(loggedStartingWith("Error updating line item: "));
}

TEST_F(TenderEditsTest, OfTwoFieldEditsOnlyTheFailedOneReverts) {
    auto first = controller()->updateLineItem("li1", Json::object({{"quantity", 7}}));
    auto second = controller()->updateLineItem("li1", Json::object({{"unitPrice", 12}}));
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 2; }));
    EXPECT_EQ(quantity("li1"), 7.0);
    EXPECT_EQ(unitPrice("li1"), 12.0);

    // Answered in real time: moving the clock would time the held one out.
    // The two saves travel side by side, so each reply goes to its own edit.
    const auto editing = [](const char* field) {
        return [field](const LoggedRequest& request) { return Json::parse(request.body)["items"][0].contains(field); };
    };
    ASSERT_TRUE(backend.releaseOldestPending(editing("quantity"), itemsReply({})));
    EXPECT_EQ(testing_support::failureText(first), "Line item li1 was not returned by the batch edit API");
    EXPECT_EQ(quantity("li1"), 5.0);
    EXPECT_EQ(unitPrice("li1"), 12.0);
    ASSERT_TRUE(backend.releaseOldestPending(
        editing("unitPrice"), itemsReply({Json::object({{"uid", "li1"}, {"id", "li1"}, {"unitPrice", 12}})})));
    testing_support::runUntilComplete(second);
    EXPECT_EQ(quantity("li1"), 5.0);
    EXPECT_EQ(unitPrice("li1"), 12.0);
}

TEST_F(TenderEditsTest, ANonFiniteNumberFailsBeforeAnythingHappens) {
    const int before = version();
    const std::size_t requests = backend.requests().size();
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        auto saving = controller()->updateLineItem("li1", Json::object({{"name", "Studs"}, {"quantity", bad}}));
        try {
            settle(saving);
            ADD_FAILURE() << "the edit was accepted";
        } catch (const vondi::ValidationError& e) {
            EXPECT_EQ(e.code(), "VALIDATION_ERROR");
        }
    }
    drainRequests();
    EXPECT_EQ(backend.requests().size(), requests);
    EXPECT_EQ(version(), before);
    EXPECT_EQ(item("li1")->name, "Framing");
    EXPECT_EQ(quantity("li1"), 5.0);
}

TEST_F(TenderEditsTest, AnEditWithoutALoadedAssessmentIsOnlySent) {
    auto other = controller("a9");
    batchReplies.push_back(itemsReply({Json::object({{"uid", "li1"}, {"quantity", 9}})}));
    settle(other->updateLineItem("li1", Json::object({{"quantity", 9}})));
    EXPECT_EQ(backend.requestsTo("PUT", "/go-api/line-items/batch-edit").size(), 1u);
    EXPECT_EQ(quantity("li1"), 5.0);
}

TEST_F(TenderEditsTest, ADeletedItemLeavesAfterTheRefetch) {
    // The tree's refetch is held to see the item still listed meanwhile.
    holdTrees = true;
    auto deleting = controller()->deleteLineItem("li1");
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));
    EXPECT_TRUE(item("li1"));
    EXPECT_FALSE(deleting.isDone());

    backend.releasePending(Reply::json(200, treeReply({lineItemJson("li2")})));
    EXPECT_TRUE(testing_support::runUntilComplete(deleting));
    EXPECT_FALSE(item("li1"));
    EXPECT_TRUE(item("li2"));
    EXPECT_EQ(backend.requestsTo("DELETE", "/go-api/line-items/li1").size(), 1u);
}

TEST_F(TenderEditsTest, AFailedDeleteReportsFalseAndKeepsTheItem) {
    deleteReplies.push_back(Reply::json(404, Json::object({{"error", "no such item"}})));
    EXPECT_FALSE(settle(controller()->deleteLineItem("li1")));
    EXPECT_TRUE(item("li1"));
    EXPECT_TRUE(loggedStartingWith("Error deleting line item: "));
}

}  // namespace
}  // namespace quillory::tender_testing
