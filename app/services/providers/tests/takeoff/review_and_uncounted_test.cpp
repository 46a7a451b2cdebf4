// The review questions and uncounted marks that follow the measurement and
// line-item counters, the answer to a question, and the take-off detail flags.
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/change_signals.h"
#include "app/services/providers/measurement_signals.h"
#include "app/services/providers/review_items_provider.h"
#include "app/services/providers/takeoff_detail_providers.h"
#include "app/services/providers/tests/takeoff/takeoff_fixture.h"
#include "app/services/providers/uncounted_marks_provider.h"

#include <algorithm>

using namespace quillory;
using testing_support::LoggedRequest;
using testing_support::Reply;
using testing_support::runUntilComplete;
using vondi::Json;

namespace {

class ReviewAndUncounted : public takeoff_testing::TakeoffStateTest {
protected:
    void SetUp() override {
        TakeoffStateTest::SetUp();
        backend.on("GET", "/go-api/assessments/:id/review-items", [this](const LoggedRequest&) {
            ++reviewFetches;
            if (failing) return Reply::json(400, Json{{"error", "no review"}});
            return Reply::json(200, Json{{"items", Json::array({Json{{"id", "r" + std::to_string(reviewFetches)},
                                                                     {"kind", "assumed"},
                                                                     {"questionId", "q1"}}})}});
        });
        backend.on("GET", "/go-api/assessments/:id/uncounted-marks", [this](const LoggedRequest&) {
            ++uncountedFetches;
            if (failing) return Reply::json(400, Json{{"error", "no marks"}});
            return Reply::json(200, Json{{"marks", Json::array({Json{{"annotationId", "m" + std::to_string(uncountedFetches)},
                                                                     {"reason", "headings_only"}}})}});
        });
        backend.on("POST", "/go-api/assessments/:id/review-items/answer",
                   [this](const LoggedRequest&) { return answerReply; });
        backend.on("GET", "/go-api/assessments/:id/line-items-tree",
                   Reply::json(200, Json::object({{"allItems", Json::array()}})));
    }

    long count(const std::string& line) const {
        const auto lines = requestLines();
        return std::count(lines.begin(), lines.end(), line);
    }
    std::string latestReview() {
        return runUntilComplete(container->read(reviewItemsProvider("a1").future())).at(0).id;
    }
    std::string latestUncounted() {
        return runUntilComplete(container->read(uncountedMarksProvider("a1").future())).at(0).annotationId;
    }

    static ReviewItem item() {
        ReviewItem out;
        out.questionId = "q7";
        out.marks = {ReviewMark{.id = "m2"}, ReviewMark{.id = "m1"}};
        return out;
    }

    bool failing = false;
    int reviewFetches = 0;
    int uncountedFetches = 0;
    Reply answerReply = Reply::json(200, Json{{"applied", 0}});
};

TEST_F(ReviewAndUncounted, BothListsFollowEitherCounterAndAreDroppedWhenUnwatched) {
    engine::ListenerScope scope{*container};
    auto review = container->listen(reviewItemsProvider("a1"), [](const auto&) {});
    auto uncounted = container->listen(uncountedMarksProvider("a1"), [](const auto&) {});
    EXPECT_EQ(latestReview(), "r1");
    EXPECT_EQ(latestUncounted(), "m1");
    EXPECT_EQ(runUntilComplete(container->read(uncountedMarksProvider("a1").future())).at(0).reason(),
              UncountedReason::headingsOnly);

    notifyMeasurementsChanged(scope.ref());
    EXPECT_EQ(latestReview(), "r2");
    EXPECT_EQ(latestUncounted(), "m2");
    notifyLineItemsVersionChanged(scope.ref());
    EXPECT_EQ(latestReview(), "r3");
    EXPECT_EQ(latestUncounted(), "m3");
    EXPECT_EQ(count("GET /go-api/assessments/a1/review-items"), 3);
    EXPECT_EQ(count("GET /go-api/assessments/a1/uncounted-marks"), 3);

    review.close();
    uncounted.close();
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(container->exists(reviewItemsProvider("a1")));
    EXPECT_FALSE(container->exists(uncountedMarksProvider("a1")));
    notifyMeasurementsChanged(scope.ref());
    notifyLineItemsVersionChanged(scope.ref());
    testing_support::pumpUntilIdle();
    EXPECT_EQ(reviewFetches, 3);
    EXPECT_EQ(uncountedFetches, 3);
}

TEST_F(ReviewAndUncounted, AFailedFetchIsTheErrorState) {
    failing = true;
    auto review = container->listen(reviewItemsProvider("a1"), [](const auto&) {});
    auto uncounted = container->listen(uncountedMarksProvider("a1"), [](const auto&) {});
    EXPECT_ANY_THROW(runUntilComplete(container->read(reviewItemsProvider("a1").future())));
    EXPECT_ANY_THROW(runUntilComplete(container->read(uncountedMarksProvider("a1").future())));
    EXPECT_TRUE(container->read(reviewItemsProvider("a1")).hasError());
    EXPECT_TRUE(container->read(uncountedMarksProvider("a1")).hasError());
}

TEST_F(ReviewAndUncounted, OnlyARealAnswerThatAppliedSomethingReloads) {
    engine::ListenerScope scope{*container};
    auto lineItems = container->listen(assessmentLineItemsProvider("a1"), [](const auto&) {});
    auto review = container->listen(reviewItemsProvider("a1"), [](const auto&) {});
    (void)latestReview();
    testing_support::pumpUntilIdle();
    const std::string tree = "GET /go-api/assessments/a1/line-items-tree";
    ASSERT_EQ(count(tree), 1);

    struct Row {
        const char* name;
        Json reply;
        bool preview;
        bool reloads;
    } rows[] = {
        {"preview applying 2", Json{{"applied", 2}, {"preview", true}}, true, false},
        {"answer applying 0", Json{{"applied", 0}, {"failed", 1}}, false, false},
        {"answer applying 2", Json{{"applied", 2}}, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        answerReply = Reply::json(200, row.reply);
        const auto before = requestLines().size();
        const long trees = count(tree);
        const auto measurements = container->read(measurementVersionProvider);
        const auto lines = container->read(lineItemsVersionProvider);
        const ReviewAnswerResult result =
            runUntilComplete(answerReviewItem(scope.ref(), "a1", Json{{"height", 2.4}}, item(), row.preview));
        testing_support::pumpUntilIdle();
        EXPECT_EQ(result.applied, row.reply.value("applied", 0));

        const LoggedRequest sent = backend.requests().at(before);
        EXPECT_EQ(sent.method + " " + sent.path, "POST /go-api/assessments/a1/review-items/answer");
        EXPECT_EQ(Json::parse(sent.body), (Json{{"questionId", "q7"},
                                                {"annotationIds", Json::array({"m2", "m1"})},
                                                {"facts", Json{{"height", 2.4}}},
                                                {"preview", row.preview}}));
        const int raised = row.reloads ? 1 : 0;
        EXPECT_EQ(container->read(measurementVersionProvider), measurements + raised);
        EXPECT_EQ(container->read(lineItemsVersionProvider), lines + raised);
        EXPECT_EQ(count(tree), trees + raised);
        // The review list follows the raised counters; nothing else is sent.
        EXPECT_EQ(requestLines().size(), before + 1 + (row.reloads ? 2 : 0));
    }
}

TEST_F(ReviewAndUncounted, AFailingAnswerReachesTheCaller) {
    engine::ListenerScope scope{*container};
    answerReply = Reply::json(400, Json{{"error", "question closed"}});
    EXPECT_ANY_THROW(runUntilComplete(answerReviewItem(scope.ref(), "a1", Json::object(), item(), false)));
    EXPECT_EQ(container->read(measurementVersionProvider), 0);
    EXPECT_EQ(container->read(lineItemsVersionProvider), 0);
}

TEST_F(ReviewAndUncounted, TheDetailFlagsStartUnsetAndOutliveTheirWatchers) {
    {
        auto flag = container->listen(takeoffDetailsInLeftPanelProvider("a1"), [](const auto&) {});
        auto jump = container->listen(takeoffDetailJumpProvider("a1"), [](const auto&) {});
        EXPECT_FALSE(container->read(takeoffDetailsInLeftPanelProvider("a1")));
        EXPECT_EQ(container->read(takeoffDetailJumpProvider("a1")), std::nullopt);
        container->read(takeoffDetailsInLeftPanelProvider("a1").notifier())->setState(true);
        container->read(takeoffDetailJumpProvider("a1").notifier())->setState(TakeoffDetailJump{});
        flag.close();
        jump.close();
    }
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(container->read(takeoffDetailsInLeftPanelProvider("a1")));
    EXPECT_EQ(container->read(takeoffDetailJumpProvider("a1")), TakeoffDetailJump{});
    EXPECT_FALSE(container->read(takeoffDetailsInLeftPanelProvider("a2")));
    EXPECT_EQ(container->read(takeoffDetailJumpProvider("a2")), std::nullopt);
}

}  // namespace
