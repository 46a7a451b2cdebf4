#include "app/screens/assessments/widgets/review_mode/review_mode_host.h"
#include "app/services/providers/tests/tree/tree_fixture.h"
#include "engine/state/scopes.h"
#include "testing/widgets.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/switch.h>
#include <gtkmm/window.h>

#include <memory>
#include <string>
#include <vector>

namespace review_host_test {

using namespace quillory;
using testing_support::findByName;
using testing_support::LoggedRequest;
using testing_support::Reply;
using tree_testing::item;
using tree_testing::withChildren;
using vondi::Json;

const char* const kBatchPath = "/go-api/line-items/batch-edit";

Json group(std::string id, std::vector<Json> children) {
    return withChildren(item(std::move(id), Json::object({{"lineItemType", "GROUP"}, {"cost", 100}})),
                        std::move(children));
}
Json approvedItem(std::string id) {
    return item(std::move(id), Json::object({{"approvedBy", Json::array({Json::object({{"id", "log"}})})}}));
}
Json withDependency(Json parent, Json dependency) {
    parent["dependencyLineItems"] = Json::array({std::move(dependency)});
    return parent;
}

class ReviewModeHostTest : public tree_testing::TreeTest {
protected:
    std::unique_ptr<engine::ListenerScope> scope;
    std::unique_ptr<Gtk::Window> window;
    ReviewModeHost* host = nullptr;

    void SetUp() override {
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        TreeTest::SetUp();
        backend.on("PUT", kBatchPath,
                   [](const LoggedRequest&) { return Reply::json(200, Json::object({{"items", Json::array()}})); });
    }
    void TearDown() override {
        if (window) window->hide();
        window.reset();
        testing_support::pumpUntilIdle();
        scope.reset();
        TreeTest::TearDown();
    }
    // Another host over a fresh container, for the next case of a table.
    void reset() {
        if (window) window->hide();
        window.reset();
        testing_support::pumpUntilIdle();
        scope.reset();
        container->dispose();
        container.reset();
        testing_support::pumpUntilIdle();
    }
    void show(ReviewModeHostInputs inputs) {
        scope = std::make_unique<engine::ListenerScope>(c());
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(900, 500);
        host = Gtk::manage(new ReviewModeHost(scope->ref(), std::move(inputs)));
        window->add(*host);
        window->show_all();
        settleTree();
    }
    void settleTree() {
        settle(c().read(assessmentLineItemsProvider("as1").future()));
        testing_support::pumpUntilIdle();
    }
    void reviewOn() {
        auto* toggle = dynamic_cast<Gtk::Switch*>(findByName(*window, "review_mode_switch"));
        ASSERT_NE(toggle, nullptr);
        toggle->set_active(true);
        testing_support::pumpUntilIdle();
    }
    bool shown(const std::string& name) {
        Gtk::Widget* widget = findByName(*window, name);
        return widget && widget->is_visible() && widget->get_parent() != nullptr;
    }
};

TEST_F(ReviewModeHostTest, OffersReviewModeOnlyWithAnIdAWritableListAndAStep) {
    struct Case {
        const char* name;
        std::vector<Json> items;
        bool withId;
        bool readOnly;
        bool offered;
    };
    const std::vector<Case> cases{
        {"a group", {group("g1", {item("i1")})}, true, false, true},
        {"only ordinary items make the ungrouped step", {item("x1")}, true, false, true},
        {"no items", {}, true, false, false},
        {"a snapshot", {group("g1", {item("i1")})}, true, true, false},
        {"no assessment id", {group("g1", {item("i1")})}, false, false, false},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        trees["as1"] = tree_testing::treeReply(one.items);
        ReviewModeHostInputs inputs;
        if (one.withId) inputs.assessmentId = "as1";
        inputs.readOnly = one.readOnly;
        show(inputs);
        EXPECT_EQ(host->offersReviewMode(), one.offered);
        EXPECT_EQ(shown("review_mode_controls"), one.offered);
        reset();
    }
}

TEST_F(ReviewModeHostTest, ApprovalButtonsOnlyOnReviewableRowsAndNeverOnDependencies) {
    // g1 holds i1 (with a dependency d1), an empty group g2 and an ordinary o1
    // whose child c1 is not reviewable; x1 is ungrouped.
    trees["as1"] = tree_testing::treeReply({
        group("g1", {withDependency(item("i1"), item("d1")), group("g2", {}),
                     withChildren(item("o1"), {item("c1")})}),
        item("x1"),
    });
    show({.assessmentId = "as1"});
    EXPECT_TRUE(shown("review_row_i1"));
    EXPECT_FALSE(shown("review_item_i1")) << "no approval buttons before review mode is on";
    reviewOn();

    EXPECT_TRUE(shown("review_progress_header"));
    EXPECT_FALSE(shown("review_row_g1")) << "a group's step shows its children";
    EXPECT_TRUE(shown("review_item_i1"));
    EXPECT_TRUE(shown("review_item_o1"));
    EXPECT_TRUE(shown("review_dependency_row_d1"));
    EXPECT_FALSE(shown("review_item_d1"));
    EXPECT_FALSE(shown("review_group_g2")) << "a group without reviewable items";
    EXPECT_FALSE(shown("review_item_c1")) << "the child of an ordinary item";
    EXPECT_FALSE(shown("review_row_x1")) << "only the current step's items show";
}

TEST_F(ReviewModeHostTest, OutlineOnlyWithTwoStepsAndUnmarkOnlyOnADoneStep) {
    struct Case {
        const char* name;
        std::vector<Json> items;
        bool outline;
        bool unmarkEnabled;
    };
    const std::vector<Case> cases{
        {"one step, not done", {group("g1", {item("i1")})}, false, false},
        {"one step, done", {group("g1", {approvedItem("i1")})}, false, true},
        {"two steps", {group("g1", {approvedItem("i1")}), item("x1")}, true, true},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        trees["as1"] = tree_testing::treeReply(one.items);
        show({.assessmentId = "as1"});
        reviewOn();
        EXPECT_EQ(shown("outline_rail_close"), one.outline);
        Gtk::Widget* unmark = findByName(*window, "review_unmark");
        EXPECT_EQ(unmark && unmark->is_sensitive(), one.unmarkEnabled);
        if (!one.unmarkEnabled) EXPECT_TRUE(shown("review_mark_next"));
        reset();
    }
}

TEST_F(ReviewModeHostTest, NextMovesOnFromTheStepShownWhenNoneWasChosen) {
    // Switched on without a current step, and after picking an id no step has:
    // the first step shows, and Next goes to the second.
    struct Case {
        const char* name;
        std::optional<std::string> picked;
    };
    const std::vector<Case> cases{{"switched on", std::nullopt}, {"an unknown step picked", "gone"}};
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        trees["as1"] = tree_testing::treeReply({group("g1", {item("i1")}), group("g2", {item("i2")})});
        show({.assessmentId = "as1"});
        reviewOn();
        if (one.picked) {
            c().read(reviewModeControllerProvider("as1").notifier())->goTo(*one.picked);
            testing_support::pumpUntilIdle();
        }
        ASSERT_TRUE(shown("review_item_i1"));
        testing_support::click(*window, "review_next");
        testing_support::pumpUntilIdle();
        EXPECT_TRUE(shown("review_item_i2"));
        EXPECT_EQ(c().read(reviewModeControllerProvider("as1")).currentStepId, std::optional<std::string>("g2"));
        reset();
    }
}

TEST_F(ReviewModeHostTest, AClosedRailLeavesTheOutlineInAMenu) {
    trees["as1"] = tree_testing::treeReply({group("g1", {item("i1")}), group("g2", {item("i2")})});
    show({.assessmentId = "as1"});
    reviewOn();
    EXPECT_FALSE(shown("outline_menu_button"));
    testing_support::click(*window, "outline_rail_close");
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(shown("outline_rail_close"));
    ASSERT_TRUE(shown("outline_menu_button"));
    // Labelled with the current step.
    std::vector<Gtk::Widget*> pending{findByName(*window, "outline_menu_button")};
    bool labelled = false;
    while (!pending.empty()) {
        Gtk::Widget* widget = pending.back();
        pending.pop_back();
        if (auto* label = dynamic_cast<Gtk::Label*>(widget)) labelled = labelled || label->get_text() == "g1";
        if (auto* container = dynamic_cast<Gtk::Container*>(widget)) {
            for (Gtk::Widget* child : container->get_children()) pending.push_back(child);
        }
    }
    EXPECT_TRUE(labelled);
}

TEST_F(ReviewModeHostTest, ApprovingAGroupSendsItsItemsAndTheRefreshKeepsTheStep) {
    // g3 sits inside g2, whose step shows it with its approval button.
    trees["as1"] = tree_testing::treeReply(
        {group("g1", {item("i1"), item("i2")}), group("g2", {group("g3", {item("i3")})})});
    show({.assessmentId = "as1"});
    reviewOn();
    c().read(reviewModeControllerProvider("as1").notifier())->goTo("g2");
    testing_support::pumpUntilIdle();
    ASSERT_TRUE(shown("review_group_g3"));

    // The server now holds i3 approved; the refetched tree keeps g2 current.
    trees["as1"] = tree_testing::treeReply(
        {group("g1", {item("i1"), item("i2")}), group("g2", {group("g3", {approvedItem("i3")})})});
    testing_support::click(*window, "review_group_g3");
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.requestsTo("GET", "/go-api/assessments/as1/line-items-tree").size() >= 2; }));
    settleTree();
    testing_support::pumpUntilIdle();

    const auto sent = backend.requestsTo("PUT", kBatchPath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Json::parse(sent[0].body),
              Json::object({{"items", Json::array({Json::object({{"uid", "i3"}, {"approved", true}})})}}));
    EXPECT_EQ(c().read(reviewModeControllerProvider("as1")).currentStepId, std::optional<std::string>("g2"));
    EXPECT_TRUE(shown("review_unmark")) << "g2's only item is reviewed now";
}

}  // namespace review_host_test
