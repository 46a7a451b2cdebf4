#include "app/services/providers/tests/detail/detail_fixture.h"

#include "app/services/providers/change_signals.h"
#include "app/services/providers/measurement_signals.h"
#include "app/services/providers/report_signals.h"

namespace detail_testing {
namespace {

using quillory::AssessmentDetailController;
using vondi::ProcessingStatus;

class LiveTest : public DetailTest {
protected:
    std::shared_ptr<AssessmentDetailController> loaded(std::vector<Json> list) {
        assessments["a1"] = Json::object({{"id", "a1"}});
        photos["a1"] = std::move(list);
        auto controller = open("a1");
        await(controller->loadAssessment(assessmentRef("a1")));
        return controller;
    }
    std::size_t photoListRequests() const { return backend.requestsTo("GET", "/go-api/assessments/a1/files").size(); }
    // Moves to the next poll tick and lets it finish.
    void tick() { advance(AssessmentDetailController::pollInterval); }
};

TEST_F(LiveTest, PollsOnlyWhileAPhotoIsProcessing) {
    auto done = loaded({photoJson("p1", std::nullopt, "SUCCEEDED")});
    EXPECT_FALSE(done->isPolling());
    keep.clear();
    testing_support::pumpUntilIdle();

    auto controller = loaded({photoJson("p1", std::nullopt, "IN_PROGRESS")});
    EXPECT_TRUE(controller->isPolling());
    const std::size_t before = photoListRequests();
    advance(AssessmentDetailController::pollInterval - engine::milliseconds(1));
    EXPECT_EQ(photoListRequests(), before);
    advance(engine::milliseconds(1));
    ASSERT_TRUE(pumpUntil([&] { return photoListRequests() == before + 1; }));
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(controller->isPolling());
}

TEST_F(LiveTest, AFinishedPhotoRefreshesTheSelectionThenTheListAndStops) {
    damage["p1"] = {damageJson("d1")};
    trees["a1"] = {lineItemJson("li1", "p1"), lineItemJson("li0")};
    auto controller = loaded({photoJson("p1", std::nullopt, "IN_PROGRESS"), photoJson("p2", std::nullopt, "SUCCEEDED")});
    int listRebuilds = 0;
    keep.push_back(c().listen(quillory::allAssessmentLineItemsProvider("a1"), [&](const auto&) { ++listRebuilds; }));
    testing_support::pumpUntilIdle();
    listRebuilds = 0;

    damage["p1"] = {damageJson("d1"), damageJson("d1b")};
    photos["a1"][0]["status"] = "ERRORED";
    const std::size_t before = requestCount();
    tick();
    ASSERT_TRUE(pumpUntil([&] { return !controller->isPolling(); }));
    testing_support::pumpUntilIdle();
    auto sent = requestsSince(before);
    ASSERT_GE(sent.size(), 3u);
    sent.resize(3);
    EXPECT_EQ(sent, (std::vector<std::string>{
                        "GET /go-api/assessments/a1/files",
                        "GET /go-api/assessments/a1/damage-items?imageId=p1",
                        "GET /go-api/assessments/a1/line-items-tree",
                    }));
    EXPECT_EQ(state("a1").processingStatus.at("p1"), ProcessingStatus::errored);
    EXPECT_EQ(idsOf(state("a1").damageItems), (std::vector<std::string>{"d1", "d1b"}));
    // No assessment-level items on this path.
    EXPECT_EQ(idsOf(state("a1").lineItems), (std::vector<std::string>{"li1"}));
    EXPECT_GE(listRebuilds, 1);
    EXPECT_EQ(logged("AssessmentDetail: Image p1 completed: inProgress -> errored").size(), 1u);
}

TEST_F(LiveTest, AStartedPhotoOnlyUpdatesTheState) {
    auto controller = loaded({photoJson("p1", std::nullopt, "QUEUED")});
    photos["a1"][0]["status"] = "IN_PROGRESS";
    const std::size_t before = requestCount();
    tick();
    ASSERT_TRUE(pumpUntil([&] { return state("a1").processingStatus.at("p1") == ProcessingStatus::inProgress; }));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(requestsSince(before), (std::vector<std::string>{"GET /go-api/assessments/a1/files"}));
    EXPECT_TRUE(controller->isPolling());
    EXPECT_TRUE(logged("refreshing ALL assessment data").empty());
}

TEST_F(LiveTest, AFailedTickIsLoggedAndTheNextOneRuns) {
    auto controller = loaded({photoJson("p1", std::nullopt, "QUEUED")});
    photoListReplies = {Reply::json(404, Json::object({{"error", "gone"}}))};
    const std::size_t before = photoListRequests();
    tick();
    ASSERT_TRUE(pumpUntil([&] { return !logged("Polling error: ").empty(); }));
    EXPECT_TRUE(loggedAt("error", "Polling error: "));
    EXPECT_TRUE(controller->isPolling());
    tick();
    ASSERT_TRUE(pumpUntil([&] { return photoListRequests() == before + 2; }));
}

TEST_F(LiveTest, NoTickStartsWhileThePreviousOneWaits) {
    auto controller = loaded({photoJson("p1", std::nullopt, "QUEUED")});
    const engine::Duration loadedAt = engine::Clock::current().monotonicNow();
    photoListTimes.clear();
    photoListReplies = {Reply::never(), Reply::never(), Reply::never(), Reply::never(), Reply::never()};
    // The tick at 25 s waits on its reply; the client keeps trying past 85 s.
    for (int i = 0; i < 17; ++i) advance(engine::seconds(5));
    std::set<engine::Duration> asked;
    for (engine::Duration at : photoListTimes) asked.insert(at - loadedAt);
    EXPECT_TRUE(asked.count(engine::seconds(25)));
    // A tick of its own would have asked at 50 s or 75 s.
    EXPECT_FALSE(asked.count(engine::seconds(50)));
    EXPECT_FALSE(asked.count(engine::seconds(75)));
    EXPECT_TRUE(controller->isPolling());
}

TEST_F(LiveTest, MergingKeepsFreshLocalMetadata) {
    auto local = [](std::string id, std::optional<std::string> location, std::optional<std::string> name,
                    std::optional<std::string> description) {
        auto image = std::make_shared<vondi::AssessmentImage>(std::move(id));
        image->location = std::move(location);
        image->name = std::move(name);
        image->description = std::move(description);
        return image;
    };
    struct Case {
        const char* label;
        vondi::AssessmentImagePtr current;
        vondi::AssessmentImagePtr fetched;
        std::optional<std::string> location, name, description;
    };
    const Case cases[] = {
        {"a fresh local location wins", local("p1", "Hall", "n", "d"), local("p1", "Kitchen", "n", "d"), "Hall", "n", "d"},
        {"a blank local name takes the server's", local("p1", "L", "  ", "d"), local("p1", "L", "Server", "d"), "L",
         "Server", "d"},
        {"a missing local value erases nothing", local("p1", std::nullopt, std::nullopt, std::nullopt),
         local("p1", "L", "N", "D"), "L", "N", "D"},
        {"a local value fills a missing server one", local("p1", "L", "N", "D"),
         local("p1", std::nullopt, std::nullopt, std::nullopt), "L", "N", "D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto merged = AssessmentDetailController::mergeImagesPreservingMetadata({c.current}, {c.fetched});
        ASSERT_EQ(merged.size(), 1u);
        EXPECT_EQ(merged[0], c.fetched);
        EXPECT_EQ(merged[0]->location, c.location);
        EXPECT_EQ(merged[0]->name, c.name);
        EXPECT_EQ(merged[0]->description, c.description);
    }
    // Order and membership are the server's.
    auto merged = AssessmentDetailController::mergeImagesPreservingMetadata(
        {local("p1", "", "", ""), local("gone", "", "", "")}, {local("p3", "", "", ""), local("p1", "", "", "")});
    EXPECT_EQ(idsOf(merged), (std::vector<std::string>{"p3", "p1"}));
}

struct Counters {
    int lineItems = 0, files = 0, damage = 0, measurements = 0, reports = 0;
    bool operator==(const Counters&) const = default;
};

void PrintTo(const Counters& c, std::ostream* os) {
    *os << "{lineItems " << c.lineItems << ", files " << c.files << ", damage " << c.damage << ", measurements "
        << c.measurements << ", reports " << c.reports << "}";
}

TEST_F(LiveTest, EachEventHasItsEffect) {
    photoRecords["p9"] = Json::object({{"id", "p9"}, {"metadataAnalysisError", "blurry"}});
    auto controller = loaded({photoJson("p1"), photoJson("p2")});
    auto connection = openStream();
    ASSERT_TRUE(connection);
    auto counters = [&] {
        return Counters{c().read(quillory::lineItemsVersionProvider), c().read(quillory::filesVersionProvider),
                        c().read(quillory::damageItemsVersionProvider),
                        c().read(quillory::measurementVersionProvider), c().read(quillory::reportsVersionProvider)};
    };
    struct Row {
        std::string event;
        std::string data;
        std::vector<std::string> requests;
        Counters bumped;
        std::string warning;
    };
    const Row rows[] = {
        {"assessment_entity_changed", R"({"assessmentId":"a1","entityType":"line_item","action":"updated","entityIds":["x"]})",
         {"GET /go-api/assessments/a1/line-items-tree"}, {.lineItems = 1}, ""},
        {"assessment_entity_changed", R"({"assessmentId":"a1","entityType":"Line_Item","action":"updated"})", {}, {},
         "Assessment SSE: unknown entityType \"Line_Item\" in assessment_entity_changed"},
        {"assessment_entity_changed", R"({"entityType":"AssessmentFile","action":"created"})",
         {"GET /go-api/assessments/a1/files"}, {.files = 1}, ""},
        {"assessment_entity_changed", R"({"assessmentId":"a1","entityType":"damage_item"})", {}, {.damage = 1}, ""},
        {"assessment_entity_changed", R"({"assessmentId":"a1","entityType":"measurement"})", {}, {.measurements = 1},
         ""},
        // The shared report list reloads the assessment's reports.
        {"assessment_entity_changed", R"({"assessmentId":"a1","entityType":"report"})",
         {"GET /go-api/assessments/a1/reports"}, {.reports = 1}, ""},
        {"assessment_entity_changed", R"({"assessmentId":"a1","entityType":"assessment_image","entityIds":["p2"]})",
         {"GET /go-api/assessments/a1/files"}, {}, ""},
        {"assessment_entity_changed", R"({"assessmentId":"a1","entityType":"assessment_image"})", {}, {}, ""},
        {"image_analysis", R"({"imageId":"p9","analysisType":"metadata","status":"FAILED"})",
         {"GET /go-api/assessment-images/p9"}, {}, "Image analysis failed: blurry"},
        {"image_analysis", R"({"imageId":"p1","analysisType":"measurement","status":"COMPLETED"})",
         {"GET /go-api/assessment-images/p1/image-measurement-results"}, {.measurements = 1}, ""},
        {"image_analysis", R"({"imageId":"p2","analysisType":"damage","status":"COMPLETED"})",
         {"GET /go-api/assessments/a1/files"}, {}, ""},
    };
    int handled = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.data);
        const Counters before = counters();
        const std::size_t sent = requestCount();
        const std::size_t logsBefore = logged("Assessment SSE: ").size();
        connection->push(sseEvent(row.event, row.data));
        ASSERT_TRUE(pumpUntil([&] { return logged("Assessment SSE: ").size() > logsBefore; }));
        ASSERT_TRUE(pumpUntil([&] { return requestCount() >= sent + row.requests.size(); }));
        testing_support::pumpUntilIdle();
        EXPECT_EQ(requestsSince(sent), row.requests);
        const Counters after = counters();
        EXPECT_EQ((Counters{after.lineItems - before.lineItems, after.files - before.files, after.damage - before.damage,
                            after.measurements - before.measurements, after.reports - before.reports}),
                  row.bumped);
        if (!row.warning.empty()) EXPECT_TRUE(loggedAt("warn", row.warning));
        ++handled;
    }
    EXPECT_EQ(handled, static_cast<int>(std::size(rows)));
    // The photo of the failed analysis was not in the list: nothing changed.
    EXPECT_EQ(idsOf(state("a1").images), (std::vector<std::string>{"p1", "p2"}));
}

TEST_F(LiveTest, EventsAfterDisposalChangeNothing) {
    auto controller = loaded({photoJson("p1")});
    auto connection = openStream();
    ASSERT_TRUE(connection);
    // Another listener keeps the connection open after the screen goes.
    auto other = c().listen(quillory::assessmentEventStreamProvider("a1"), [](const auto&) {});
    int delivered = 0;
    auto counting = c().read(quillory::assessmentEventStreamProvider("a1"))->events().listen(
        [&](const vondi::GoAgentEvent&) { ++delivered; });
    keep.clear();
    ASSERT_TRUE(pumpUntil([&] { return controller->disposed(); }));
    const std::size_t sent = requestCount();
    const int files = c().read(quillory::filesVersionProvider);
    connection->push(sseEvent("assessment_entity_changed", R"({"assessmentId":"a1","entityType":"AssessmentFile"})"));
    ASSERT_TRUE(pumpUntil([&] { return delivered == 1; }));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(requestCount(), sent);
    EXPECT_EQ(c().read(quillory::filesVersionProvider), files);
    EXPECT_TRUE(logged("assessment_entity_changed entityType=AssessmentFile").empty());
}

}  // namespace
}  // namespace detail_testing
