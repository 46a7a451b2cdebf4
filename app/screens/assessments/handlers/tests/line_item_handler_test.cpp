// Creating, editing and deleting line items through the screen's handler:
// progress dialogs, requests, the shared tree and the toasts.
#include "handlers_fixture.h"

namespace handlers_testing {
namespace {

class LineItemHandlerTest : public HandlersTest {};

TEST_F(LineItemHandlerTest, AddWithoutSelectedImageSendsNothing) {
    script("POST", "/go-api/line-items", Reply::json(200, Json::object({{"id", "new"}})));
    settle(lineItems->addLineItem(lineItem(Json::object({{"id", ""}, {"description", "Patch"}}))));
    EXPECT_EQ(count("POST", "/go-api/line-items"), 0u);
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(loadingTitles().empty());
    EXPECT_EQ(toasts(), std::vector<std::string>{"Error creating line item: No image selected"});
}

TEST_F(LineItemHandlerTest, AddAndAddChildOnTheSelectedPhoto) {
    const struct {
        bool child;
        std::string message;
        std::string body;
    } cases[] = {
        {false, "Creating line item...",
         R"({"name":"Patch","lineItemType":"LABOUR","description":"Patch wall","quantity":0,"unit":"hours",)"
         R"("unitPrice":null,"margin":null,"discount":null,"isChecked":true,"assessmentImage":{"id":"p1"}})"},
        {true, "Creating child line item...",
         R"({"name":"Patch","lineItemType":"LABOUR","description":"Patch wall","quantity":0,"unit":"hours",)"
         R"("unitPrice":null,"margin":null,"discount":null,"isChecked":true,"assessmentImage":{"id":"p1"},)"
         R"("parentLineItem":{"id":"parent"}})"},
    };
    load();
    script("POST", "/go-api/line-items", Reply::never());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const auto posts = count("POST", "/go-api/line-items");
        const auto trees = count("GET", "/go-api/assessments/a1/line-items-tree");
        const auto photoReads = count("GET", "/go-api/assessments/a1/damage-items");
        const int version = lineItemsVersion();
        auto item = lineItem(Json::object({{"id", ""}, {"name", "Patch"}, {"lineItemType", "LABOUR"},
                                           {"description", "Patch wall"}}));
        auto work = c.child ? lineItems->addChildLineItem(item, lineItem(Json::object({{"id", "parent"}})))
                            : lineItems->addLineItem(item);
        ASSERT_TRUE(waitForHeld());
        EXPECT_EQ(loadingTitles(), std::vector<std::string>{"Creating Scope of Work | " + c.message});
        backend.releasePending(Reply::json(200, Json::object({{"id", "new"}})));
        settle(work);
        testing_support::pumpUntilIdle();
        ASSERT_EQ(count("POST", "/go-api/line-items"), posts + 1);
        EXPECT_EQ(sent("POST", "/go-api/line-items").back().body, c.body);
        EXPECT_EQ(lineItemsVersion(), version + 1);
        // Only the photo's forced reselect reads the tree again.
        EXPECT_EQ(count("GET", "/go-api/assessments/a1/line-items-tree"), trees + 1);
        EXPECT_EQ(count("GET", "/go-api/assessments/a1/damage-items"), photoReads + 1);
        EXPECT_TRUE(loadingTitles().empty());
        EXPECT_EQ(toasts().back(), "Scope of work \"Patch wall\" created successfully");
    }
}

TEST_F(LineItemHandlerTest, AddWithoutDescriptionNamesTheItem) {
    load();
    script("POST", "/go-api/line-items", Reply::json(200, Json::object({{"id", "new"}})));
    settle(lineItems->addLineItem(lineItem(Json::object({{"id", ""}, {"name", "Skirting"}}))));
    settle(lineItems->addLineItem(lineItem(Json::object({{"id", ""}}))));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(toasts(), (std::vector<std::string>{"Scope of work \"Skirting\" created successfully",
                                                  "Scope of work \"\" created successfully"}));
}

TEST_F(LineItemHandlerTest, AddFailureIsLoggedAndToasted) {
    load();
    script("POST", "/go-api/line-items", Reply::json(500, Json::object({{"error", "server down"}})));
    settle(lineItems->addLineItem(lineItem(Json::object({{"id", ""}, {"description", "Patch"}}))));
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(loadingTitles().empty());
    ASSERT_EQ(toasts().size(), 1u);
    EXPECT_EQ(toasts()[0].rfind("Error creating line item: ", 0), 0u) << toasts()[0];
    EXPECT_NE(toasts()[0].find("server down"), std::string::npos) << toasts()[0];
    EXPECT_TRUE(loggedError("Error creating line item: "));
}

class LineItemUpdateTest : public HandlersTest {
protected:
    void SetUp() override {
        tree = {Json::object({{"id", "l1"}, {"name", "Wall"}, {"description", "Old"}, {"unitPrice", 10.0},
                              {"quantity", 2.0}})};
        HandlersTest::SetUp();
        if (window) load();
    }
};

TEST_F(LineItemUpdateTest, OptimisticValueWhileHeldThenMerged) {
    script("PUT", "/go-api/line-items/batch-edit", Reply::never());
    const int version = lineItemsVersion();
    auto work = lineItems->updateLineItem(treeItem("l1"), Json::object({{"description", "New"}, {"quantity", 3.0}}));
    ASSERT_TRUE(waitForHeld());
    EXPECT_EQ(treeItem("l1")->description, "New");
    EXPECT_EQ(treeItem("l1")->quantity, 3.0);
    EXPECT_EQ(lineItemsVersion(), version + 1);
    EXPECT_EQ(sent("PUT", "/go-api/line-items/batch-edit").back().body,
              R"({"items":[{"uid":"l1","description":"New","quantity":3.0}]})");
    backend.releasePending(Reply::json(
        200, Json::object({{"items", Json::array({Json::object({{"uid", "l1"}, {"description", "Server"}})})}})));
    settle(work);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(treeItem("l1")->description, "Server");
    EXPECT_EQ(toasts(), std::vector<std::string>{"Line item updated successfully"});
}

TEST_F(LineItemUpdateTest, ReplyWithoutTheItemRestoresAndFails) {
    const struct {
        std::string name;
        Reply reply;
    } cases[] = {
        {"other item", Reply::json(200, Json::object({{"items", Json::array({Json::object({{"uid", "l9"}})})}}))},
        {"no object", Reply::json(200, Json::array())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script("PUT", "/go-api/line-items/batch-edit", Reply::never());
        const int version = lineItemsVersion();
        auto work = lineItems->updateLineItem(treeItem("l1"), Json::object({{"description", "New"}}));
        ASSERT_TRUE(waitForHeld());
        EXPECT_EQ(treeItem("l1")->description, "New");
        backend.releasePending(c.reply);
        EXPECT_EQ(testing_support::settledFailureText(*clock, work),
                  "Line item l1 was not returned by the batch edit API");
        testing_support::pumpUntilIdle();
        EXPECT_EQ(treeItem("l1")->description, "Old");
        EXPECT_EQ(lineItemsVersion(), version + 2);
        EXPECT_EQ(toasts().back(), "Error updating line item: Line item l1 was not returned by the batch edit API");
    }
}

TEST_F(LineItemUpdateTest, UnawaitedFormReportsOnlyOnce) {
    script("PUT", "/go-api/line-items/batch-edit", Reply::json(400, Json::object({{"error", "refused"}})));
    lineItems->startLineItemUpdate(treeItem("l1"), Json::object({{"description", "New"}}));
    ASSERT_TRUE(pumpUntil([&] { return !toasts().empty(); }));
    EXPECT_EQ(treeItem("l1")->description, "Old");
    EXPECT_EQ(toasts().size(), 1u);
    EXPECT_EQ(toasts()[0].rfind("Error updating line item: ", 0), 0u);
}

TEST_F(HandlersTest, UpdateWithTheTreeNotLoadedStillSends) {
    treeReply = Reply::json(400, Json::object({{"error", "no tree"}}));
    load();
    script("PUT", "/go-api/line-items/batch-edit",
               Reply::json(200, Json::object({{"items", Json::array({Json::object({{"uid", "l1"}})})}})));
    settle(lineItems->updateLineItem(lineItem(Json::object({{"id", "l1"}})), Json::object({{"name", "X"}})));
    EXPECT_EQ(count("PUT", "/go-api/line-items/batch-edit"), 1u);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(toasts(), std::vector<std::string>{"Line item updated successfully"});
}

class LineItemDeleteTest : public HandlersTest {
protected:
    void SetUp() override {
        tree = {Json::object({{"id", "l1"}, {"description", "Fix wall"}, {"assessmentImage", Json::object({{"id", "p1"}})}})};
        HandlersTest::SetUp();
        if (window) load();
    }
};

TEST_F(LineItemDeleteTest, AsksAboutTheDescription) {
    const struct {
        Json item;
        std::string message;
    } cases[] = {
        {Json::object({{"id", "l1"}, {"description", "Fix wall"}}), "Are you sure you want to delete \"Fix wall\"?"},
        {Json::object({{"id", "l1"}}), "Are you sure you want to delete \"this item\"?"},
    };
    for (const auto& c : cases) {
        auto work = lineItems->deleteLineItem(lineItem(c.item));
        testing_support::pumpUntilIdle();
        EXPECT_EQ(text("confirmation_dialog_title"), "Delete Scope of Work");
        EXPECT_EQ(text("confirmation_dialog_message"), c.message);
        tap("confirmation_dialog_cancel");
        settle(work);
    }
}

TEST_F(LineItemDeleteTest, CancelAndATapOutsideDeleteNothing) {
    script("DELETE", "/go-api/line-items/:id", Reply::json(200, Json::object()));
    for (const std::string way : {"confirmation_dialog_cancel", "confirmation_dialog_overlay-scrim"}) {
        auto work = lineItems->deleteLineItem(treeItem("l1"));
        testing_support::pumpUntilIdle();
        tap(way);
        settle(work);
        testing_support::pumpUntilIdle();
        EXPECT_EQ(find("confirmation_dialog"), nullptr) << way;
    }
    EXPECT_EQ(count("DELETE", "/go-api/line-items/l1"), 0u);
    EXPECT_TRUE(toasts().empty());
}

TEST_F(LineItemDeleteTest, ConfirmDeletesRefreshesAndReports) {
    script("DELETE", "/go-api/line-items/:id", Reply::never());
    const auto trees = count("GET", "/go-api/assessments/a1/line-items-tree");
    const auto photoReads = count("GET", "/go-api/assessments/a1/damage-items");
    const int version = lineItemsVersion();
    auto work = lineItems->deleteLineItem(treeItem("l1"));
    testing_support::pumpUntilIdle();
    tap("confirmation_dialog_delete");
    ASSERT_TRUE(waitForHeld());
    EXPECT_EQ(loadingTitles(), std::vector<std::string>{"Deleting Scope of Work | Deleting line item..."});
    tree.clear();
    backend.releasePending(Reply::empty(204));
    settle(work);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(count("DELETE", "/go-api/line-items/l1"), 1u);
    EXPECT_GE(count("GET", "/go-api/assessments/a1/line-items-tree"), trees + 1);
    EXPECT_EQ(count("GET", "/go-api/assessments/a1/damage-items"), photoReads + 1);
    EXPECT_EQ(lineItemsVersion(), version + 1);
    EXPECT_TRUE(state().lineItems.empty());
    EXPECT_TRUE(loadingTitles().empty());
    EXPECT_EQ(toasts(), std::vector<std::string>{"Line item deleted successfully"});
}

TEST_F(LineItemDeleteTest, FailureIsToasted) {
    script("DELETE", "/go-api/line-items/:id", Reply::json(409, Json::object({{"error", "<b>in use</b>"}})));
    auto work = lineItems->deleteLineItem(treeItem("l1"));
    testing_support::pumpUntilIdle();
    tap("confirmation_dialog_delete");
    settle(work);
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(loadingTitles().empty());
    ASSERT_EQ(toasts().size(), 1u);
    EXPECT_EQ(toasts()[0].rfind("Error deleting line item: ", 0), 0u);
    // Shown as plain text, markup and all.
    EXPECT_NE(toasts()[0].find("<b>in use</b>"), std::string::npos) << toasts()[0];
}

}  // namespace
}  // namespace handlers_testing
