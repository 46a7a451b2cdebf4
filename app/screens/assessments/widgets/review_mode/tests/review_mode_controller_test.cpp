#include "app/screens/assessments/widgets/review_mode/review_mode_controller.h"
#include "app/screens/assessments/widgets/review_mode/tests/review_fixtures.h"
#include "app/services/providers/change_signals.h"
#include "app/services/providers/tests/tree/tree_fixture.h"
#include "engine/state/scopes.h"
#include "engine/ui/toast_layer.h"
#include "testing/widgets.h"

#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace quillory;
using review_fixtures::approved;
using review_fixtures::group;
using review_fixtures::item;
using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;
using vondi::LineItemPtr;

const std::string kAssessment = "as1";
const char* const kBatchPath = "/go-api/line-items/batch-edit";
const char* const kTreePath = "/go-api/assessments/as1/line-items-tree";

class ReviewControllerTest : public tree_testing::TreeTest {
protected:
    std::optional<Reply> batchReply;  // none: 200 with no items
    std::optional<engine::ListenerScope> scope;

    void SetUp() override {
        TreeTest::SetUp();
        trees[kAssessment] = tree_testing::treeReply({tree_testing::item("A")});
        backend.on("PUT", kBatchPath, [this](const LoggedRequest&) {
            return batchReply ? *batchReply : Reply::json(200, Json::object({{"items", Json::array()}}));
        });
    }
    void TearDown() override {
        scope.reset();
        TreeTest::TearDown();
    }

    engine::Ref ref() {
        if (!scope) scope.emplace(c());
        return scope->ref();
    }
    std::shared_ptr<ReviewModeController> controller() {
        return c().read(reviewModeControllerProvider(kAssessment).notifier());
    }
    ReviewModeState state() { return c().read(reviewModeControllerProvider(kAssessment)); }
    int version() { return c().read(lineItemsVersionProvider); }
    std::shared_ptr<vondi::HttpClientWrapper> http() { return settle(c().read(vondi::httpClientProvider.future())); }
    // The batch bodies sent after the first `skip`.
    std::vector<Json> sentBodies(std::size_t skip = 0) {
        std::vector<Json> bodies;
        const std::vector<LoggedRequest> sent = backend.requestsTo("PUT", kBatchPath);
        for (std::size_t i = skip; i < sent.size(); ++i) bodies.push_back(Json::parse(sent[i].body));
        return bodies;
    }
    void start(std::optional<std::string> current) {
        controller()->toggle();
        if (current) controller()->goTo(*current);
    }
};

Json batch(std::vector<std::pair<std::string, bool>> entries) {
    Json items = Json::array();
    for (auto& [uid, value] : entries) items.push_back(Json::object({{"uid", uid}, {"approved", value}}));
    return Json::object({{"items", std::move(items)}});
}

TEST_F(ReviewControllerTest, CopyWithKeepsWhatIsLeftOut) {
    const ReviewModeState start{.enabled = true, .currentStepId = "A"};
    EXPECT_EQ(start.copyWith(), start);
    EXPECT_EQ(start.copyWith(false), (ReviewModeState{false, "A"}));
    EXPECT_EQ(start.copyWith(std::nullopt, "B"), (ReviewModeState{true, "B"}));
    EXPECT_EQ(start.copyWith(std::nullopt, std::nullopt).currentStepId, "A");
}

TEST_F(ReviewControllerTest, MovesBetweenSteps) {
    const ReviewStepsResult result = computeReviewSteps({group("A"), group("B"), group("C")});
    const std::vector<ReviewStep>& steps = *result.steps;
    struct Case {
        const char* what;
        std::optional<std::string> current;
        std::function<void(ReviewModeController&)> act;
        ReviewModeState expected;
    };
    const Case cases[] = {
        {"next without a current step: the first", std::nullopt, [&](auto& r) { r.next(steps); }, {true, "A"}},
        {"next from A", "A", [&](auto& r) { r.next(steps); }, {true, "B"}},
        {"next on the last: nothing", "C", [&](auto& r) { r.next(steps); }, {true, "C"}},
        {"next with an unknown current id: nothing", "gone", [&](auto& r) { r.next(steps); }, {true, "gone"}},
        {"next without steps: nothing", std::nullopt, [&](auto& r) { r.next({}); }, {true, std::nullopt}},
        {"previous from C", "C", [&](auto& r) { r.previous(steps); }, {true, "B"}},
        {"previous on the first: nothing", "A", [&](auto& r) { r.previous(steps); }, {true, "A"}},
        {"previous without a current step: nothing", std::nullopt, [&](auto& r) { r.previous(steps); },
         {true, std::nullopt}},
        {"goTo an unknown id, unchecked", "A", [&](auto& r) { r.goTo("nowhere"); }, {true, "nowhere"}},
        {"toggle keeps the current step", "B", [&](auto& r) { r.toggle(); }, {false, "B"}},
    };
    for (const Case& c : cases) {
        container.reset();  // a fresh container each case
        start(c.current);
        c.act(*controller());
        EXPECT_EQ(state(), c.expected) << c.what;
    }
    // goTo an unknown id: the list shows index 0 and the next reconcile makes the first step current.
    container.reset();
    start(std::nullopt);
    controller()->goTo("nowhere");
    EXPECT_EQ(resolveCurrentStepIndex(steps, state().currentStepId), 0u);
    controller()->reconcileAfterRefresh(steps, steps);
    EXPECT_EQ(state().currentStepId, "A");
}

TEST_F(ReviewControllerTest, StateOutlivesTheScreenInTheSameContainer) {
    {
        engine::ListenerScope screen(c());
        auto subscription = screen.ref().listen(reviewModeControllerProvider(kAssessment),
                                                [](const ReviewModeState*, const ReviewModeState&) {});
        screen.ref().read(reviewModeControllerProvider(kAssessment).notifier())->toggle();
        screen.ref().read(reviewModeControllerProvider(kAssessment).notifier())->goTo("B");
    }
    testing_support::pumpUntilIdle();
    engine::ListenerScope reopened(c());
    EXPECT_EQ(reopened.ref().read(reviewModeControllerProvider(kAssessment)), (ReviewModeState{true, "B"}));
}

TEST_F(ReviewControllerTest, ReconcilesAfterARefresh) {
    const auto stepsOf = [](const std::vector<std::string>& ids) {
        std::vector<LineItemPtr> roots;
        for (const std::string& id : ids) roots.push_back(group(id));
        return computeReviewSteps(roots);
    };
    struct Case {
        const char* what;
        std::vector<std::string> previous;
        std::vector<std::string> next;
        std::optional<std::string> current;
        bool enabled;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"still present", {"a", "b", "c"}, {"a", "b", "c"}, "b", true, "b"},
        {"deleted, the later neighbour survives", {"a", "b", "c"}, {"a", "c"}, "b", true, "c"},
        {"deleted, only the earlier survives", {"a", "b", "c"}, {"a"}, "b", true, "a"},
        {"distance 1 gone, one at distance 2", {"a", "b", "c", "d", "e"}, {"e"}, "c", true, "e"},
        {"distance 2 before", {"a", "b", "c", "d"}, {"a"}, "c", true, "a"},
        {"none surviving: the first", {"a", "b"}, {"x", "y"}, "b", true, "x"},
        {"not in the previous list: the first", {"a"}, {"x", "y"}, "q", true, "x"},
        {"no current step: the first", {"a"}, {"x", "y"}, std::nullopt, true, "x"},
        {"review mode off: nothing", {"a", "b"}, {"x"}, "b", false, "b"},
        {"empty new list: nothing", {"a", "b"}, {}, "b", true, "b"},
    };
    for (const Case& c : cases) {
        container.reset();
        if (c.enabled) controller()->toggle();
        if (c.current) controller()->goTo(*c.current);
        const ReviewStepsResult previous = stepsOf(c.previous);
        const ReviewStepsResult next = stepsOf(c.next);
        controller()->reconcileAfterRefresh(*next.steps, *previous.steps);
        EXPECT_EQ(state().currentStepId, c.expected) << c.what;
        EXPECT_EQ(state().enabled, c.enabled) << c.what;
    }
}

// Steps A (with sub-group b, whose items lie in A too) and C, then a finished D and E.
struct Estimate {
    LineItemPtr a1 = item("a1");
    LineItemPtr a2 = approved(item("a2"));
    LineItemPtr b1 = item("b1");
    LineItemPtr c1 = item("c1");
    LineItemPtr d1 = approved(item("d1"));
    LineItemPtr e1 = item("e1");
    LineItemPtr groupA = group("A", {a1, a2, group("b", {b1})});
    std::vector<LineItemPtr> roots{groupA, group("C", {c1}), group("D", {d1}), group("E", {e1})};
    ReviewStepsResult steps = computeReviewSteps(roots);

    const ReviewStep& step(const std::string& id) const {
        for (const ReviewStep& one : *steps.steps) {
            if (one.id == id) return one;
        }
        throw std::runtime_error("no step " + id);
    }
};

TEST_F(ReviewControllerTest, MarksThroughOneBatchAndRefreshes) {
    using Act = std::function<engine::Future<void>(ReviewModeController&, const Estimate&, engine::Ref,
                                                   std::shared_ptr<vondi::HttpClientWrapper>)>;
    struct Case {
        const char* what;
        std::optional<std::string> current;
        Act act;
        std::optional<Json> body;  // none: nothing sent, nothing refreshed
        std::optional<std::string> currentAfter;
    };
    const Case cases[] = {
        {"one item approved, whatever its state", "A",
         [](auto& r, const Estimate& e, auto ref, auto http) { return r.setItemReviewed(http, e.a2, ref, true); },
         batch({{"a2", true}}), "A"},
        {"one item un-approved", "A",
         [](auto& r, const Estimate& e, auto ref, auto http) { return r.setItemReviewed(http, e.a1, ref, false); },
         batch({{"a1", false}}), "A"},
        {"a group already as asked", "A",
         [](auto& r, const Estimate& e, auto ref, auto http) { return r.setGroupReviewed(e.roots[2], http, ref, true); },
         std::nullopt, "A"},
        {"a group with differing items: one batch of them", "A",
         [](auto& r, const Estimate& e, auto ref, auto http) { return r.setGroupReviewed(e.groupA, http, ref, true); },
         batch({{"a1", true}, {"b1", true}}), "A"},
        {"un-approving a group", "A",
         [](auto& r, const Estimate& e, auto ref, auto http) { return r.setGroupReviewed(e.groupA, http, ref, false); },
         batch({{"a2", false}}), "A"},
        {"unmark a step: its reviewed items", "A",
         [](auto& r, const Estimate& e, auto ref, auto http) { return r.unmarkReviewed(http, ref, e.step("A")); },
         batch({{"a2", false}}), "A"},
        {"unmark a step with nothing reviewed", "C",
         [](auto& r, const Estimate& e, auto ref, auto http) { return r.unmarkReviewed(http, ref, e.step("C")); },
         std::nullopt, "C"},
        {"mark A and move on: b skipped, to C", "A",
         [](auto& r, const Estimate& e, auto ref, auto http) {
             return r.markReviewedAndNext(http, ref, e.step("A"), *e.steps.steps);
         },
         batch({{"a1", true}, {"b1", true}}), "C"},
        {"mark C: D is done, to E", "C",
         [](auto& r, const Estimate& e, auto ref, auto http) {
             return r.markReviewedAndNext(http, ref, e.step("C"), *e.steps.steps);
         },
         batch({{"c1", true}}), "E"},
        {"mark the last step: stays, still sends", "E",
         [](auto& r, const Estimate& e, auto ref, auto http) {
             return r.markReviewedAndNext(http, ref, e.step("E"), *e.steps.steps);
         },
         batch({{"e1", true}}), "E"},
        {"a finished step: nothing sent, still moves", "D",
         [](auto& r, const Estimate& e, auto ref, auto http) {
             return r.markReviewedAndNext(http, ref, e.step("D"), *e.steps.steps);
         },
         std::nullopt, "E"},
    };
    for (const Case& c : cases) {
        scope.reset();
        container.reset();
        const std::size_t sentBefore = requestCount("PUT", kBatchPath);
        load(kAssessment);
        start(c.current);
        const Estimate estimate;
        const int before = version();
        const std::size_t fetches = requestCount("GET", kTreePath);
        settle(c.act(*controller(), estimate, ref(), http()));
        testing_support::pumpUntilIdle();
        if (c.body) {
            EXPECT_EQ(sentBodies(sentBefore), std::vector<Json>{*c.body}) << c.what;
            EXPECT_GT(version(), before) << c.what;
            EXPECT_TRUE(testing_support::pumpUntil([&] { return requestCount("GET", kTreePath) > fetches; }))
                << c.what;
        } else {
            EXPECT_TRUE(sentBodies(sentBefore).empty()) << c.what;
            EXPECT_EQ(version(), before) << c.what;
            EXPECT_EQ(requestCount("GET", kTreePath), fetches) << c.what;
        }
        EXPECT_EQ(state().currentStepId, c.currentAfter) << c.what;
        watchers.clear();
    }
}

TEST_F(ReviewControllerTest, MovesOnBeforeTheBatchIsAnswered) {
    batchReply = Reply::never();
    load(kAssessment);
    start("A");
    const Estimate estimate;
    const engine::Future<void> marking =
        controller()->markReviewedAndNext(http(), ref(), estimate.step("A"), *estimate.steps.steps);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.pendingCount() == 1; }));
    EXPECT_EQ(state().currentStepId, "C");
    EXPECT_FALSE(marking.isDone());
    const int before = version();
    backend.releasePending(Reply::json(200, Json::object({{"items", Json::array()}})));
    settle(marking);
    EXPECT_GT(version(), before);
}

TEST_F(ReviewControllerTest, FailuresBecomeToastsAndChangeNothing) {
    Gtk::Window window;
    auto* toastLayer = Gtk::manage(new engine::ui::ToastLayer());
    toastLayer->setMaxVisible(20);
    auto* context = Gtk::manage(new Gtk::Label("list"));
    toastLayer->setContent(*context);
    window.add(*toastLayer);
    window.show_all();
    testing_support::pumpUntilIdle();
    const auto toasts = [&] {
        std::vector<std::string> out;
        for (auto* widget : testing_support::findAllByName(*toastLayer, "toast-text")) {
            out.push_back(static_cast<Gtk::Label*>(widget)->get_text());
        }
        return out;
    };

    using Act = std::function<engine::Future<void>(const std::shared_ptr<ReviewModeController>&, Gtk::Widget&,
                                                   const Estimate&, engine::Ref, std::shared_ptr<vondi::HttpClientWrapper>)>;
    using Ext = ReviewModeControllerContextExt;
    struct Case {
        Act act;
        std::string toast;
        std::string currentAfter;
    };
    const Case cases[] = {
        {[](auto& r, auto& w, const Estimate& e, auto ref, auto http) {
             return Ext::setItemReviewedWithToast(r, w, http, e.a1, ref, true);
         },
         "Failed to mark item: ", "A"},
        {[](auto& r, auto& w, const Estimate& e, auto ref, auto http) {
             return Ext::setItemReviewedWithToast(r, w, http, e.a2, ref, false);
         },
         "Failed to unmark item: ", "A"},
        {[](auto& r, auto& w, const Estimate& e, auto ref, auto http) {
             return Ext::setGroupReviewedWithToast(r, w, e.groupA, http, ref, true);
         },
         "Failed to approve group: ", "A"},
        {[](auto& r, auto& w, const Estimate& e, auto ref, auto http) {
             return Ext::setGroupReviewedWithToast(r, w, e.groupA, http, ref, false);
         },
         "Failed to unapprove group: ", "A"},
        {[](auto& r, auto& w, const Estimate& e, auto ref, auto http) {
             return Ext::markReviewedAndNextWithToast(r, w, http, ref, e.step("A"), *e.steps.steps);
         },
         "Failed to mark reviewed: ", "C"},
        {[](auto& r, auto& w, const Estimate& e, auto ref, auto http) {
             return Ext::unmarkReviewedWithToast(r, w, http, ref, e.step("A"));
         },
         "Failed to unmark reviewed: ", "A"},
    };
    batchReply = Reply::json(500, Json::object({{"error", "the server is down"}}));
    const std::string serverError = "the server is down";
    load(kAssessment);
    start("A");
    for (const Case& c : cases) {
        controller()->goTo("A");
        const Estimate estimate;
        const int before = version();
        const std::size_t fetches = requestCount("GET", kTreePath);
        settle(c.act(controller(), *context, estimate, ref(), http()));
        testing_support::pumpUntilIdle();
        const std::vector<std::string> shown = toasts();
        EXPECT_EQ(std::count(shown.begin(), shown.end(), c.toast + serverError), 1) << c.toast;
        EXPECT_EQ(version(), before) << c.toast;
        EXPECT_EQ(requestCount("GET", kTreePath), fetches) << c.toast;
        EXPECT_EQ(state().currentStepId, c.currentAfter) << c.toast;
        EXPECT_FALSE(estimate.a1->approvedBy.size() || !estimate.a2->approvedBy.size());
    }

    // Once the view is gone, no toast.
    batchReply = Reply::never();
    const Estimate estimate;
    auto* gone = Gtk::manage(new Gtk::Label("gone"));
    const engine::Future<void> marking =
        Ext::setItemReviewedWithToast(controller(), *gone, http(), estimate.a1, ref(), true);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.pendingCount() == 1; }));
    delete gone;
    backend.releasePending(Reply::json(500, Json::object({{"error", "late"}})));
    settle(marking);
    testing_support::pumpUntilIdle();
    for (const std::string& shown : toasts()) EXPECT_EQ(shown.find("late"), std::string::npos) << shown;
}

}  // namespace
