// The progress header and the approval button in a window, on the virtual clock.

#include "app/screens/assessments/widgets/review_mode/review_approval_button.h"
#include "app/screens/assessments/widgets/review_mode/review_progress_header.h"
#include "app/screens/assessments/widgets/review_mode/tests/review_fixtures.h"
#include "engine/async/clock.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "testing/loop.h"
#include "testing/widgets.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {
namespace {

using namespace review_fixtures;
using testing_support::findByName;
using testing_support::pumpUntilIdle;

class ReviewWidgetsTest : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> scope;
    std::unique_ptr<Gtk::Window> window;

    void SetUp() override {
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        container = std::make_shared<engine::ProviderContainer>();
        scope = std::make_unique<engine::ListenerScope>(*container);
    }
    void TearDown() override {
        if (window) window->hide();
        window.reset();
        pumpUntilIdle();
        scope.reset();
        if (container) container->dispose();
        pumpUntilIdle();
    }
    void show(Gtk::Widget& content) {
        if (window) window->hide();
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1000, 200);
        window->add(content);
        window->show_all();
        pumpUntilIdle();
    }
    std::string text(const char* name) {
        auto* label = dynamic_cast<Gtk::Label*>(findByName(*window, name));
        return label ? std::string(label->get_text()) : std::string("<none>");
    }
    bool sensitive(const char* name) {
        Gtk::Widget* widget = findByName(*window, name);
        return widget && widget->is_sensitive();
    }
    bool present(const char* name) { return findByName(*window, name) != nullptr; }
};

TEST_F(ReviewWidgetsTest, HeaderShowsPositionPlaceProgressAndAction) {
    vondi::LineItemPtr warned = item("w");
    warned->warningMessage = "check the quantity";
    const std::vector<vondi::LineItemPtr> roots{
        named(costing(group("A", {approved(item("a1")), item("a2"), named(group("b", {approved(item("b1"))}), "Bee")}),
                      12),
              "Aye"),
        named(group("E"), "Empty"),
        named(group("W", {warned, item("w2"), item("w3")}), "Warned"),
    };
    const ReviewStepsResult result = computeReviewSteps(roots);
    const auto stepOf = [&](const std::string& id) {
        for (const ReviewStep& step : *result.steps) {
            if (step.id == id) return step;
        }
        throw std::runtime_error(id);
    };
    struct Case {
        const char* what;
        std::string stepId;
        std::size_t index;
        std::size_t count;
        bool withUnmark;
        std::string position;
        bool prev;
        bool next;
        std::string path;  // "<none>" when not shown
        std::string summary;
        bool done;
        const char* action;  // nullptr: none
        bool actionEnabled;
    };
    const Case cases[] = {
        {"first step of three, top level", "A", 0, 3, false, "Step 1 of 3", false, true, "<none>",
         "2/3 reviewed · $12.00", false, "review_mark_next", true},
        {"nested and fully reviewed, last", "b", 2, 3, true, "Step 3 of 3", true, false, "Aye › ",
         "1/1 reviewed · $0.00", true, "review_unmark", true},
        {"fully reviewed without onUnmarkAll", "b", 1, 3, false, "Step 2 of 3", true, true, "Aye › ",
         "1/1 reviewed · $0.00", true, "review_unmark", false},
        {"a single step without items", "E", 0, 1, false, "Step 1 of 1", false, false, "<none>",
         "No items to review · $0.00", false, nullptr, false},
        {"warnings last", "W", 1, 3, false, "Step 2 of 3", true, true, "<none>", "0/3 reviewed · $0.00 · ⚠ 1", false,
         "review_mark_next", true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> pressed;
        ReviewProgressHeaderInputs inputs{
            .step = stepOf(c.stepId),
            .stepIndex = c.index,
            .stepCount = c.count,
            .canGoPrevious = c.index > 0,
            .canGoNext = c.index + 1 < c.count,
            .onPrevious = [&] { pressed.push_back("previous"); },
            .onNext = [&] { pressed.push_back("next"); },
            .onMarkReviewedAndNext = [&] { pressed.push_back("mark"); },
        };
        if (c.withUnmark) inputs.onUnmarkAll = [&] { pressed.push_back("unmark"); };
        show(*Gtk::manage(new ReviewProgressHeader(scope->ref(), std::move(inputs))));
        EXPECT_EQ(text("review_step_position"), c.position) << c.what;
        EXPECT_EQ(sensitive("review_prev"), c.prev) << c.what;
        EXPECT_EQ(sensitive("review_next"), c.next) << c.what;
        EXPECT_EQ(text("review_step_path"), c.path) << c.what;
        EXPECT_EQ(text("review_step_label"), stepOf(c.stepId).label) << c.what;
        EXPECT_EQ(text("review_step_summary"), c.summary) << c.what;
        EXPECT_EQ(present("review_step_done"), c.done) << c.what;
        EXPECT_EQ(present("review_mark_next"), c.action && std::string(c.action) == "review_mark_next") << c.what;
        EXPECT_EQ(present("review_unmark"), c.action && std::string(c.action) == "review_unmark") << c.what;
        if (c.action) {
            EXPECT_EQ(sensitive(c.action), c.actionEnabled) << c.what;
            if (c.actionEnabled) testing_support::tap(*findByName(*window, c.action));
        }
        if (c.prev) testing_support::tap(*findByName(*window, "review_prev"));
        if (c.next) testing_support::tap(*findByName(*window, "review_next"));
        pumpUntilIdle();
        std::vector<std::string> expected;
        if (c.action && c.actionEnabled) expected.push_back(std::string(c.action) == "review_unmark" ? "unmark" : "mark");
        if (c.prev) expected.push_back("previous");
        if (c.next) expected.push_back("next");
        EXPECT_EQ(pressed, expected) << c.what;
    }
}

TEST_F(ReviewWidgetsTest, ApprovalButtonByScopeStateAndForm) {
    struct Case {
        ReviewApprovalScope scope;
        bool approved;
        bool compact;
        std::optional<std::string> summary;
        std::string key;
        std::string text;  // "<none>" for the compact form
        std::string tooltip;
        bool sends;
    };
    const std::string by = "Approved by Ana Ruiz on 3 May 2026";
    const Case cases[] = {
        {ReviewApprovalScope::group, false, false, std::nullopt, "review_group_g1", "Approve all",
         "Approve all items in this group", true},
        {ReviewApprovalScope::item, false, false, std::nullopt, "review_item_i1", "Approve", "Approve item", true},
        {ReviewApprovalScope::group, true, false, by, "review_group_g1", "Approved",
         by + "\nTap to unapprove all items in this group", false},
        {ReviewApprovalScope::item, true, false, std::nullopt, "review_item_i1", "Approved", "Tap to unapprove", false},
        {ReviewApprovalScope::item, true, true, by, "review_item_i1", "<none>", by + "\nTap to unapprove", false},
        {ReviewApprovalScope::group, false, true, std::nullopt, "review_group_g1", "<none>",
         "Approve all items in this group", true},
    };
    for (const Case& c : cases) {
        std::vector<bool> sent;
        const std::string id = c.scope == ReviewApprovalScope::group ? "g1" : "i1";
        auto* button = Gtk::manage(new ReviewApprovalButton(
            scope->ref(), {.targetId = id,
                           .scope = c.scope,
                           .approved = c.approved,
                           .approvalSummary = c.summary,
                           .onChanged = [&](bool approve) { sent.push_back(approve); },
                           .compact = c.compact}));
        auto* box = Gtk::manage(new Gtk::Box());
        box->pack_start(*button, Gtk::PACK_SHRINK);
        show(*box);
        Gtk::Widget* found = findByName(*window, c.key);
        ASSERT_EQ(found, button) << c.key;
        EXPECT_EQ(text("review_approval_text"), c.text) << c.tooltip;
        EXPECT_EQ(std::string(button->get_tooltip_text()), c.tooltip);
        EXPECT_TRUE(button->is_sensitive());
        if (c.compact) {
            EXPECT_EQ(button->get_allocated_width(), 32) << c.tooltip;
            EXPECT_EQ(button->get_allocated_height(), 32) << c.tooltip;
        } else {
            EXPECT_EQ(button->get_allocated_height(), 44) << c.tooltip;
        }
        testing_support::tap(*button);
        testing_support::tap(*button);
        pumpUntilIdle();
        // No state of its own: each press asks for the same change again.
        EXPECT_EQ(sent, std::vector<bool>(2, c.sends)) << c.tooltip;
    }
}

}  // namespace
}  // namespace quillory
